#pragma once

#include "Utilities.h"

#include <gtest/gtest.h>

// Installed by every test main before any test runs: a test that reaches the real shutdown
// without its own recording hook fails instead of powering the machine off.
inline void InstallTestGuards() {
    TUtils::SetShutdownHook([](const QString&, const QStringList&) {
        ADD_FAILURE() << "a test reached the shutdown command without a recording hook";
    });
}
