#pragma once

#include "FakeMainForm.h"
#include "Logging.h"
#include "MainPage.h"
#include "TestGuards.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

// A program folder of its own for the logs' settings file, given back when the test ends.
class TTemporaryAppFolder {
public:
    TTemporaryAppFolder() { TLogging::SetDefaultAppPathForTests(FDir.path()); }
    ~TTemporaryAppFolder() { TLogging::SetDefaultAppPathForTests(QString()); }

    TTemporaryAppFolder(const TTemporaryAppFolder&) = delete;
    TTemporaryAppFolder& operator=(const TTemporaryAppFolder&) = delete;

    // A path inside the folder; a trailing "/" names a folder, which is made.
    QString Path(const QString& ARelative) const {
        const QString path = FDir.filePath(ARelative);
        if (ARelative.endsWith(u'/'))
            QDir().mkpath(path);
        return path;
    }

private:
    QTemporaryDir FDir;
};

// A main page in the journal view whose exchanger stands still on a port that does not exist,
// so that the test alone decides what the codec holds and when a packet arrives.
class JournalPage : public testing::Test {
protected:
    void Connect() {
        page.Repository =
            std::make_unique<TDataExchanger>("ovrix-no-such-port", 9600, "Protocol_3");
        for (QTimer* timer : {&page.Repository->getDataTimer, &page.Repository->timeoutTimer,
                              &page.Repository->tmrReconnecting})
            timer->stop();
        page.Repository->FCountPacks = 4;
    }
    TParams& Params() { return page.Repository->Protocol3->ParamsRef(); }
    // The refreshes of one accepted packet.
    void Packet(const TBytes& AVersion = {22, 1, 1, 9, 7, 14, 11, 26}) {
        Params().Version = AVersion;
        page.UpdateProductInfo();
        page.UpdateCardValues();
    }
    QPushButton* Button(const char* AName) {
        return page.findChild<QPushButton*>(QLatin1String(AName));
    }

    TTemporaryAppFolder app;
    TFakeMainForm form{TDisplayMode::dmJournal};
    TMainPage page{nullptr, QString(), 0};
};
