#pragma once

#include <QObject>

#include <functional>

// Runs AAction in the event loop whenever the process receives ASignal. A signal handler may only
// write to a pipe, so the handler writes there and the event loop reads it. Call once per signal,
// after the application object exists.
bool OnSignal(int ASignal, QObject* AContext, std::function<void()> AAction);
// Ends the event loop on SIGINT or SIGTERM.
bool QuitOnSignals(QObject* AParent);
