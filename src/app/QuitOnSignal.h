#pragma once

#include <QObject>

// Ends the event loop on SIGINT or SIGTERM. A signal handler may only write to a pipe, so the
// handler writes there and the event loop reads it and quits. Call once, after the application
// object exists.
bool QuitOnSignals(QObject* AParent);
