#pragma once

#include "FakeMainForm.h"
#include "Logging.h"
#include "MainPage.h"
#include "SaveDialog.h"
#include "StandingExchanger.h"
#include "TestGuards.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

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
    // Has the logs remember AFolder, as an earlier save elsewhere would have.
    void RememberFolder(const QString& AFolder) const {
        QSettings settings(FDir.filePath(QStringLiteral("LoggingSettings.ini")),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("Settings/RememberLastPath"), 1);
        settings.setValue(QStringLiteral("Settings/LastUsedPath"), AFolder);
    }

private:
    QTemporaryDir FDir;
};

// Plays the engineer at the save dialog: runs the script on the open window, and whatever the
// script leaves open is closed with the window's close icon. Records every message box.
class TScriptedSaveDialog {
public:
    explicit TScriptedSaveDialog(std::function<void(QDialog&)> AScript = {})
        : Script(std::move(AScript)) {}

    static QLineEdit* PathEdit(QDialog& ADialog) {
        return ADialog.findChild<QLineEdit*>(QStringLiteral("FedtPath"));
    }
    static QPlainTextEdit* CommentEdit(QDialog& ADialog) {
        return ADialog.findChild<QPlainTextEdit*>(QStringLiteral("FedtComment"));
    }
    static void Press(QDialog& ADialog, const char* AButton) {
        auto* button = ADialog.findChild<QPushButton*>(QLatin1String(AButton));
        ASSERT_NE(button, nullptr) << AButton;
        button->click();
    }
    // Types APath and AComment and presses "💾 Сохранить".
    static void Save(QDialog& ADialog, const QString& APath, const QString& AComment) {
        PathEdit(ADialog)->setText(APath);
        CommentEdit(ADialog)->setPlainText(AComment);
        Press(ADialog, "SaveButton");
    }

    std::function<void(QDialog&)> Script;
    std::vector<QString> Messages;
    // Asked before a file is replaced: the question, and the answer given ("Нет" unless set).
    std::vector<QString> Questions;
    bool Replace = false;
    int Runs = 0;
    // Whether the window was still open when the script was done.
    bool LeftOpen = false;

private:
    TScopedHook<TSaveDialogForm::TRunHook> FRun{&TSaveDialogForm::SetRunHook,
                                                [this](QDialog& ADialog) {
                                                    ++Runs;
                                                    ADialog.show();
                                                    if (Script)
                                                        Script(ADialog);
                                                    LeftOpen = ADialog.isVisible();
                                                    if (LeftOpen)
                                                        ADialog.close();
                                                    return ADialog.result();
                                                }};
    TScopedHook<TSaveDialogForm::TMessageHook> FMessage{
        &TSaveDialogForm::SetMessageHook,
        [this](QWidget*, const QString& AText) { Messages.push_back(AText); }};
    TScopedHook<TSaveDialogForm::TQuestionHook> FQuestion{&TSaveDialogForm::SetQuestionHook,
                                                          [this](QWidget*, const QString& AText) {
                                                              Questions.push_back(AText);
                                                              return Replace;
                                                          }};
};

// The header line of every recording: the 22 names of a row.
inline const QString LogHeader = QStringLiteral(
    "Режим работы;Стадия;Режим;Вр. работы;Вр. на режиме;Кн. пуск;Кн. помпа;Кн. эко. реж.;"
    "Кн. реж. догр.;Об. зад.;Об. изм.;Блок розж.;Топл. кл.;Помпа;ТЭН;Индик. плам.;Темп. жидк.;"
    "Темп. перег.;Темп. платы;Напряжение;Пламя;Неисправность");

inline QByteArray ReadBytes(const QString& APath) {
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A log file as written: byte order mark, every line ended by CR LF.
inline QByteArray LogFileBytes(const QStringList& ALines) {
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : ALines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// The refreshes of one accepted packet, as the exchanger makes them.
inline void RefreshPacket(TSession& ASession) {
    ASession.UpdateProductInfo(*ASession.Exchanger());
    ASession.UpdateCardValues(*ASession.Exchanger());
}

// A main page in the journal view over a session whose exchanger stands still.
class JournalPage : public testing::Test {
protected:
    void Connect() { ConnectStandingStill(session); }
    TParams& Params() { return session.Exchanger()->Protocol3->ParamsRef(); }
    // The refreshes of one accepted packet.
    void Packet(const TBytes& AVersion = {22, 1, 1, 9, 7, 14, 11, 26}) {
        Params().Version = AVersion;
        RefreshPacket(session);
    }
    QTimer* LogTimer() { return &recording.RowTimer(); }
    QPushButton* Button(const char* AName) {
        return page.findChild<QPushButton*>(QLatin1String(AName));
    }
    QStringList LogLines() const {
        return recording.Log() ? *recording.Log()->MemoryLog() : QStringList();
    }
    bool Reported(const QString& AText, TAlphaColor AColor) const {
        const TStatusReport wanted{AText, AColor};
        return std::find(form.Reports.begin(), form.Reports.end(), wanted) != form.Reports.end();
    }

    TTemporaryAppFolder app;
    TFakeMainForm form{TDisplayMode::dmJournal};
    TSession session;
    TSessionRecording recording{session};
    TMainPage page{nullptr, session, recording, &form};
};
