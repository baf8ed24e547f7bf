#pragma once

#include "Logging.h"
#include "TestGuards.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

// gtest prints QStrings and QByteArrays readably.
inline void PrintTo(const QString& AText, std::ostream* AOut) {
    *AOut << '"' << AText.toStdString() << '"';
}

inline void PrintTo(const QByteArray& ABytes, std::ostream* AOut) {
    *AOut << '"' << ABytes.toStdString() << '"';
}

// The seconds a piece of work ran in, as texts of a date-time format.
struct TTimeWindow {
    QDateTime Before;
    QDateTime After;

    QStringList Stamps(const QString& AFormat) const {
        QStringList stamps;
        QDateTime second = Before.addMSecs(-Before.time().msec());
        for (; second <= After; second = second.addSecs(1))
            stamps << second.toString(AFormat);
        return stamps;
    }
};

template <typename TWork> TTimeWindow Timed(TWork AWork) {
    TTimeWindow window;
    window.Before = QDateTime::currentDateTime();
    AWork();
    window.After = QDateTime::currentDateTime();
    return window;
}

// Every test runs with the program folder and every save target inside one temporary folder, a
// known application title and no dialogs unless a test scripts them; the hooks installed before
// it are back afterwards.
class LogTest : public testing::Test {
protected:
    static inline const QString Title = QStringLiteral("Ovrix Монитор");

    void SetUp() override {
        ASSERT_TRUE(FRoot.isValid());
        FPreviousTitle = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(Title);
        ASSERT_TRUE(QDir().mkpath(FRoot.filePath("program")));
        TLogging::SetDefaultAppPathForTests(FRoot.filePath("program"));
    }

    void TearDown() override {
        TLogging::SetDefaultAppPathForTests(QString());
        QCoreApplication::setApplicationName(FPreviousTitle);
    }

    QString ProgramFolder() const { return FRoot.filePath("program") + '/'; }
    QString SettingsFile() const { return ProgramFolder() + "LoggingSettings.ini"; }

    // A path inside the temporary folder; nothing is created.
    QString PathIn(const QString& ARelative) const { return FRoot.filePath(ARelative); }

    // A folder made inside the temporary folder, with a delimiter at its end.
    QString MakeFolder(const QString& ARelative) const {
        EXPECT_TRUE(QDir().mkpath(PathIn(ARelative)));
        return PathIn(ARelative) + '/';
    }

    static QByteArray FileBytes(const QString& APath) {
        QFile file(APath);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("<no file>");
        return file.readAll();
    }

    static void WriteFile(const QString& APath, const QByteArray& ABytes) {
        QFile file(APath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(ABytes), ABytes.size());
    }

    // The bytes of a file of the log format holding ALines.
    static QByteArray LogBytes(const QStringList& ALines) {
        QByteArray bytes("\xEF\xBB\xBF");
        for (const QString& line : ALines)
            bytes += line.toUtf8() + "\r\n";
        return bytes;
    }

    static QString CrLfText(const QStringList& ALines) {
        QString text;
        for (const QString& line : ALines)
            text += line + "\r\n";
        return text;
    }

    // Every file below AFolder, as paths relative to it.
    static QStringList FilesBelow(const QString& AFolder) {
        QStringList files;
        const QDir folder(AFolder);
        for (const QFileInfo& info :
             folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (info.isDir()) {
                for (const QString& inner : FilesBelow(info.filePath()))
                    files << info.fileName() + '/' + inner;
            } else {
                files << info.fileName();
            }
        }
        files.sort();
        return files;
    }

    void WriteSettings(const QString& ARemember, const std::optional<QString>& ALastUsedPath) {
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        settings.setValue("Settings/RememberLastPath", ARemember);
        if (ALastUsedPath)
            settings.setValue("Settings/LastUsedPath", *ALastUsedPath);
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }

    QVariant Setting(const QString& AKey) const {
        return QSettings(SettingsFile(), QSettings::IniFormat).value("Settings/" + AKey);
    }

    // The location dialog answers every question with AAnswer (nullopt: cancel) and keeps the
    // requests it was shown.
    void ScriptLocation(const std::optional<QString>& AAnswer) {
        TLogging::SetChooseLocationHook([this, AAnswer](const TSaveLocationRequest& ARequest) {
            FLocationRequests.push_back(ARequest);
            return AAnswer;
        });
    }

    struct TCommentQuestion {
        QString Caption;
        QString Prompt;
        QString Default;
    };

    void ScriptComment(const std::optional<QString>& AAnswer) {
        TLogging::SetAskCommentHook([this, AAnswer](const QString& ACaption, const QString& APrompt,
                                                    const QString& ADefault) {
            FCommentQuestions.push_back({ACaption, APrompt, ADefault});
            return AAnswer;
        });
    }

    std::vector<TSaveLocationRequest> FLocationRequests;
    std::vector<TCommentQuestion> FCommentQuestions;

private:
    QTemporaryDir FRoot;
    QString FPreviousTitle;
    TScopedHook<TLogging::TChooseLocationHook> FNoLocationDialog{&TLogging::SetChooseLocationHook,
                                                                 {}};
    TScopedHook<TLogging::TAskCommentHook> FNoCommentBox{&TLogging::SetAskCommentHook, {}};
};
