#include "QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <unistd.h>

namespace {
int GSignalPipe[2] = {-1, -1};

void WriteToPipe(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(GSignalPipe[1], &byte, 1);
}
} // namespace

bool QuitOnSignals(QObject* AParent) {
    if (::pipe(GSignalPipe) != 0)
        return false;
    auto* quitter = new QSocketNotifier(GSignalPipe[0], QSocketNotifier::Read, AParent);
    QObject::connect(quitter, &QSocketNotifier::activated, qApp, &QCoreApplication::quit);
    std::signal(SIGINT, WriteToPipe);
    std::signal(SIGTERM, WriteToPipe);
    return true;
}
