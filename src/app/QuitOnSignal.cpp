/*
 * Turns POSIX signals into calls in the Qt event loop through one pipe per signal, kept in GPipes
 * by signal number. The handler only writes a byte to the write end. A notifier on the read end
 * wakes the loop, which empties the pipe and runs the action.
 */
#include "QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The pipe of each signal that is listened to: [read end, write end].
std::array<std::array<int, 2>, NSIG> GPipes = [] {
    std::array<std::array<int, 2>, NSIG> pipes{};
    for (auto& pipe : pipes)
        pipe = {-1, -1};
    return pipes;
}();

void WriteToPipe(int ASignal) {
    const char byte = 1;
    // Both ends are non-blocking, so on a full pipe the write fails rather than stalls the
    // handler.
    [[maybe_unused]] const ssize_t written = ::write(GPipes[ASignal][1], &byte, 1);
}
} // namespace

bool OnSignal(int ASignal, QObject* AContext, std::function<void()> AAction) {
    if (ASignal <= 0 || ASignal >= NSIG)
        return false;
    int* ends = GPipes[ASignal].data();
    if (::pipe(ends) != 0)
        return false;
    for (const int end : {ends[0], ends[1]})
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, AContext);
    QObject::connect(notifier, &QSocketNotifier::activated, AContext,
                     [reader = ends[0], action = std::move(AAction)] {
                         char bytes[64];
                         // Draining all waiting bytes turns several quick signals into one call of
                         // the action.
                         while (::read(reader, bytes, sizeof bytes) > 0) {
                         }
                         action();
                     });
    struct sigaction handler {};
    handler.sa_handler = WriteToPipe;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    return ::sigaction(ASignal, &handler, nullptr) == 0;
}

bool QuitOnSignals(QObject* AParent) {
    const auto quit = [] { QCoreApplication::quit(); };
    return OnSignal(SIGINT, AParent, quit) && OnSignal(SIGTERM, AParent, quit);
}
