#include <QCoreApplication>
#include <QStandardPaths>

#include "TestGuards.h"

#include <gtest/gtest.h>

// Main of the runners whose code needs an event loop (timers, serial ports, files).
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    testing::InitGoogleTest(&argc, argv);
    InstallTestGuards();
    return RUN_ALL_TESTS();
}
