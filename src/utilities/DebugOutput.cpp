#include "DebugOutput.h"

#include <QDebug>

namespace {

DebugOutput::THook& Hook() {
    static DebugOutput::THook hook;
    return hook;
}

} // namespace

void DebugOutput::SetHook(THook AHook) {
    Hook() = std::move(AHook);
}

void DebugOutput::Write(const QString& ALine) {
    if (Hook()) {
        Hook()(ALine);
        return;
    }
    qDebug().noquote() << ALine;
}
