#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "RecoveryFile.h"
#include "RecoveryOffer.h"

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
    // Recordings keep their copies in a folder of this run, never in the home folder, and no
    // test is left waiting at the question about a leftover one.
    QTemporaryDir recovery;
    TRecoveryFile::SetFolder(recovery.path());
    TRecoveryOffer::SetAskHook([](QWidget*, const QString& AFile) {
        ADD_FAILURE() << "asked about the leftover recording " << AFile.toStdString();
        return TRecoveryAnswer{};
    });
    return RUN_ALL_TESTS();
}
