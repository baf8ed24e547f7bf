/*
 * Sends debug lines to one replaceable hook kept in a function-local static, falling back to
 * qDebug when the hook is empty.
 */
#include "DebugOutput.h"

#include <QDebug>

#include <utility>

namespace {

DebugOutput::THook& Hook() {
    static DebugOutput::THook hook;
    return hook;
}

} // namespace

DebugOutput::THook DebugOutput::SetHook(THook AHook) {
    return std::exchange(Hook(), std::move(AHook));
}

void DebugOutput::Write(const QString& ALine) {
    if (Hook()) {
        Hook()(ALine);
        return;
    }
    qDebug().noquote() << ALine;
}
