#include <QApplication>
#include <QStandardPaths>

#include "TestGuards.h"

#include <gtest/gtest.h>

// Main of the runners that build widgets: an application on the offscreen platform, so no
// display is needed and nothing appears on a desktop.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    testing::InitGoogleTest(&argc, argv);
    InstallTestGuards();
    return RUN_ALL_TESTS();
}
