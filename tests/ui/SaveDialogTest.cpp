/*
 * Drives the journal page's save dialog through TScriptedSaveDialog. It runs a script on the
 * opened dialog and records the runs, messages and questions, and whether the dialog was left
 * open. The SaveDialog fixture connects, sets assembly 115 and id 42, and sends a packet so that a
 * recording log exists; OpenDialog clicks the save-as button. The tests cover the dialog's fixed
 * size and texts, the starting path, path completion and refusals, the browse file dialog, a
 * dialog with no log, keys in the comment, and the question before replacing a file. A successful
 * save leaves the recording without a log, so Packet() starts a new one before the next case.
 */
#include "JournalTestSupport.h"
#include "LogNames.h"
#include "SavePath.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <optional>

#include <gtest/gtest.h>

namespace {
class SaveDialog : public JournalPage {
protected:
    // The parameters are set before the packet, so the log and its suggested comment carry 115 and
    // 42.
    void SetUp() override {
        Connect();
        Params().AssemblyDevice = 115;
        Params().IdDevice = 42;
        Packet();
        ASSERT_NE(recording.Log(), nullptr);
    }
    void OpenDialog() { Button("FSaveAsButton")->click(); }
};

// A freshly made log name, e.g. log_2026-12-13_12-00-00.txt.
const QRegularExpression
    NewLogName(QStringLiteral("log_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.txt"));
} // namespace

TEST_F(SaveDialog, OpensAsAFixedWindowWithTheLogsPathAndComment) {
    QSize size, minimum, maximum;
    QString title;
    Qt::WindowFlags flags;
    QStringList texts;
    QString path, comment;
    // The dialog is modal, so its state is read by the script while it is open.
    TScriptedSaveDialog dialog([&](QDialog& ADialog) {
        size = ADialog.size();
        minimum = ADialog.minimumSize();
        maximum = ADialog.maximumSize();
        title = ADialog.windowTitle();
        flags = ADialog.windowFlags();
        for (const QLabel* label : ADialog.findChildren<QLabel*>())
            texts << label->text();
        for (const QPushButton* button : ADialog.findChildren<QPushButton*>())
            texts << button->text();
        path = TScriptedSaveDialog::PathEdit(ADialog)->text();
        comment = TScriptedSaveDialog::CommentEdit(ADialog)->toPlainText();
    });
    OpenDialog();
    ASSERT_EQ(dialog.Runs, 1);
    // Minimum and maximum equal the size, so the window cannot be resized.
    EXPECT_EQ(size, QSize(500, 350));
    EXPECT_EQ(minimum, size);
    EXPECT_EQ(maximum, size);
    EXPECT_EQ(title, "Сохранение лога");
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    for (const char* text : {"Сохранение журнала работы", "Путь сохранения:",
                             "Комментарий (необязательно):", "Обзор...", "💾 Сохранить", "❌ Отмена"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    // The default path is the documents' logs folder plus the log's file name.
    EXPECT_EQ(path, SavePath::DocumentsLogsFolder() + recording.Log()->FileName());
    EXPECT_EQ(comment, "Лог работы устройства 30QZ, сборка: 115, серийный: 42");
}

TEST_F(SaveDialog, StartsInTheLogsLastFolderElseItsOwnElseTheDocuments) {
    // The cases run in order and build on each other: each Set changes the same log, and the last
    // case keeps the own folder set by the one before it.
    TLogging* log = recording.Log();
    const QString own = app.Path(QStringLiteral("own/"));
    const QString last = app.Path(QStringLiteral("last/"));
    struct Case {
        const char* Name;
        std::function<void()> Set;
        QString Folder;
    };
    // chopped(1) removes the trailing slash from each folder, so the dialog must add it back.
    const Case cases[] = {
        {"the documents' logs, never the program's folder", [] {}, SavePath::DocumentsLogsFolder()},
        {"own folder, delimiter added",
         [&] {
             log->SetRememberLastPath(false);
             log->SetSavePath(own.chopped(1));
         },
         own},
        {"last folder first, delimiter added", [&] { log->SetLastUsedPath(last.chopped(1)); },
         last},
    };
    for (const Case& c : cases) {
        c.Set();
        QString path;
        TScriptedSaveDialog dialog(
            [&](QDialog& ADialog) { path = TScriptedSaveDialog::PathEdit(ADialog)->text(); });
        OpenDialog();
        EXPECT_EQ(path, c.Folder + log->FileName()) << c.Name;
    }
}

TEST_F(SaveDialog, CompletesThePathAndRefusesWhatCannotBeSaved) {
    const QString logs = app.Path(QStringLiteral("logs/"));
    const QString fileName = recording.Log()->FileName();
    QFile blocker(app.Path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // blocker is a file, so no folder can be made through it. taken.txt is made as a folder, so a
    // save to "taken", completed to taken.txt, meets a folder.
    ASSERT_TRUE(QDir().mkpath(logs + QStringLiteral("taken.txt")));
    struct Case {
        const char* Name;
        QString Typed;
        QString Comment;
        QString Saved;     // empty: refused
        QString Message;   // the refusal, or the start of it
        QString FirstLine; // of the saved file
    };
    // With a comment, the saved file begins "// comment". With an empty or blank comment, it
    // begins with the application's name.
    const Case cases[] = {
        {"a folder takes the log's name", logs, "первый", logs + fileName, {}, "// первый"},
        {"no extension takes .txt", logs + "run", "второй", logs + "run.txt", {}, "// второй"},
        {"another extension is kept",
         logs + "run.csv",
         "",
         logs + "run.csv",
         {},
         QCoreApplication::applicationName()},
        {"blanks around are dropped",
         " \t" + logs + "sub/deep/run.log\n ",
         " \t ",
         logs + "sub/deep/run.log",
         {},
         QCoreApplication::applicationName()},
        {"empty", "", "", {}, "Пожалуйста, укажите путь для сохранения файла.", {}},
        {"blanks only", "   ", "", {}, "Ошибка при сохранении файла: в пути не указана папка", {}},
        {"a name without a folder",
         "run",
         "",
         {},
         "Ошибка при сохранении файла: в пути не указана папка",
         {}},
        {"a folder that is a file",
         app.Path("blocker/run.txt"),
         "",
         {},
         "Не удалось создать директорию: " + app.Path("blocker/"),
         {}},
        {"a file that is a folder",
         logs + "taken",
         "",
         {},
         "Это папка, а не файл: " + logs + "taken.txt",
         {}},
    };
    for (const Case& c : cases) {
        bool pausedMeanwhile = false;
        TScriptedSaveDialog dialog([&](QDialog& ADialog) {
            TScriptedSaveDialog::Save(ADialog, c.Typed, c.Comment);
            // The script checks that the recording is paused while the dialog is open.
            pausedMeanwhile = !recording.IsActive();
        });
        OpenDialog();
        ASSERT_EQ(dialog.Runs, 1) << c.Name;
        EXPECT_TRUE(pausedMeanwhile) << c.Name;
        // A refused save gives exactly one message, leaves the dialog open, and lets the recording
        // go on.
        if (c.Saved.isEmpty()) {
            EXPECT_TRUE(dialog.LeftOpen) << c.Name;
            ASSERT_EQ(dialog.Messages.size(), 1u) << c.Name;
            EXPECT_TRUE(dialog.Messages[0].startsWith(c.Message))
                << c.Name << ": " << dialog.Messages[0].toStdString();
            if (c.Message.endsWith(u'\n')) {
                EXPECT_GT(dialog.Messages[0].size(), c.Message.size()) << "the system's reason";
            }
            // The dialog is left with the window's close icon: the recording goes on.
            EXPECT_TRUE(recording.IsActive()) << c.Name;
            continue;
        }
        EXPECT_FALSE(dialog.LeftOpen) << c.Name;
        EXPECT_TRUE(dialog.Messages.empty()) << c.Name;
        const QByteArray bytes = ReadBytes(c.Saved);
        EXPECT_TRUE(bytes.startsWith(LogFileBytes({c.FirstLine}))) << c.Name;
        EXPECT_EQ(recording.Log(), nullptr) << c.Name;
        // The next case needs a recording with a log again.
        Packet(); // the next recording for the next case
    }
}

TEST_F(SaveDialog, BrowseStartsAtThePathTypedAndTakesTheFileChosen) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows' Documents folder is the profile's own, not one under HOME";
#endif
    const QString logs = app.Path(QStringLiteral("logs/"));
    const QString last = app.Path(QStringLiteral("last/"));
    const QString fileName = recording.Log()->FileName();
    // A home of the test's own, whose Documents folder has no Logs folder yet.
    const QString home = app.Path(QStringLiteral("home/"));
    // HOME is replaced for the test; the scope guard restores it even when an ASSERT returns
    // early.
    const QByteArray realHome = qgetenv("HOME");
    qputenv("HOME", home.toUtf8());
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", realHome); });
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Makes sure that QStandardPaths follows the replaced HOME.
    ASSERT_TRUE(documents.startsWith(home));
    struct Case {
        const char* Name;
        QString Typed;
        QString LastUsed;
        QString Folder;
        QString File; // empty: a new log name
        std::optional<QString> Chosen;
        QString Shown;
    };
    // A nullopt Chosen is a cancelled browse, which leaves the typed path as it was. An empty File
    // expects a freshly made log name.
    const Case cases[] = {
        {"the path typed",
         logs + "run.txt",
         {},
         logs,
         "run.txt",
         logs + "other.txt",
         logs + "other.txt"},
        {"cancelled", logs + "run.txt", {}, logs, "run.txt", std::nullopt, logs + "run.txt"},
        {"nothing typed, the log's last folder", "", last, last, fileName, std::nullopt, ""},
        {"nothing typed and no last folder, none of the Documents' folders yet",
         "",
         {},
         home,
         {},
         std::nullopt,
         ""},
        {"nothing typed and no last folder", "", {}, documents + "/Logs/", {}, std::nullopt, ""},
    };
    std::vector<const QFileDialog*> fileDialogs;
    for (const Case& c : cases) {
        // The Documents logs folder is made only before the last case, so the case before it finds
        // none.
        if (c.Folder == documents + "/Logs/")
            QDir().mkpath(c.Folder);
        recording.Log()->SetLastUsedPath(c.LastUsed);
        QString title, suffix, folder, file;
        QStringList filters;
        // The hook stands in for showing the file dialog: it records the dialog's settings and
        // returns the case's choice.
        const TScopedHook browse(
            &TSaveDialogForm::SetBrowseHook,
            TSaveDialogForm::TBrowseHook([&](QFileDialog& AFiles) -> std::optional<QString> {
                fileDialogs.push_back(&AFiles);
                title = AFiles.windowTitle();
                suffix = AFiles.defaultSuffix();
                filters = AFiles.nameFilters();
                // A slash is appended so that the folder compares with the Folder values, which
                // end in one.
                folder = AFiles.directory().absolutePath() + u'/';
                // This is the first selected file's name, or an empty string when nothing is
                // selected.
                file = QFileInfo(AFiles.selectedFiles().value(0)).fileName();
                return c.Chosen;
            }));
        QString shown;
        TScriptedSaveDialog dialog([&](QDialog& ADialog) {
            TScriptedSaveDialog::PathEdit(ADialog)->setText(c.Typed);
            TScriptedSaveDialog::Press(ADialog, "BrowseButton");
            shown = TScriptedSaveDialog::PathEdit(ADialog)->text();
        });
        OpenDialog();
        EXPECT_EQ(title, "Выберите место для сохранения лога") << c.Name;
        EXPECT_EQ(suffix, "txt") << c.Name;
        EXPECT_EQ(filters, QStringList({"TXT файлы (*.txt)", "Все файлы (*.*)"})) << c.Name;
        EXPECT_EQ(folder, c.Folder) << c.Name;
        if (c.File.isEmpty()) {
            EXPECT_TRUE(NewLogName.match(file).hasMatch()) << c.Name << ": " << file.toStdString();
        } else {
            EXPECT_EQ(file, c.File) << c.Name;
        }
        EXPECT_EQ(shown, c.Shown) << c.Name;
    }
    ASSERT_EQ(fileDialogs.size(), std::size(cases));
    // Each case browsed once, and the same QFileDialog object served every opening.
    EXPECT_EQ(fileDialogs.front(), fileDialogs.back()) << "one file dialog, kept";
}

TEST(SaveDialogAlone, WithoutALogOffersADocumentsPathAndRefusesToSave) {
    const TTemporaryAppFolder app;
    TSession session;
    TSessionRecording recording(session);
    TSaveDialogForm saveDialog;
    // The recording has no log. Its suggested path is given with three empty strings.
    saveDialog.Prepare(recording.SuggestedPath(), QString(), QString(), QString());
    QObject::connect(&saveDialog, &TSaveDialogForm::SaveRequested, &saveDialog,
                     [&](const QString& APath, const QString& AComment, bool AReplace) {
                         // A refusal text from SaveAs goes to Refuse, which keeps the dialog open;
                         // no refusal accepts the dialog.
                         if (const std::optional<QString> refusal =
                                 recording.SaveAs(APath, AComment, AReplace))
                             saveDialog.Refuse(*refusal);
                         else
                             saveDialog.accept();
                     });
    QString path;
    TScriptedSaveDialog dialog([&](QDialog& ADialog) {
        path = TScriptedSaveDialog::PathEdit(ADialog)->text();
        TScriptedSaveDialog::Save(ADialog, app.Path(QStringLiteral("x/run.txt")), QString());
    });
    const int result = saveDialog.Run();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                              QStringLiteral("/Logs/");
    EXPECT_TRUE(path.startsWith(documents)) << path.toStdString();
    // What follows the documents' logs folder must be a freshly made log name.
    EXPECT_TRUE(NewLogName.match(path.mid(documents.size())).hasMatch()) << path.toStdString();
    EXPECT_EQ(dialog.Messages, std::vector<QString>{"Ошибка: лог не инициализирован"});
    EXPECT_NE(result, QDialog::Accepted);
    EXPECT_FALSE(recording.IsActive()) << "no recording to resume";
}

// In the comment Tab moves on instead of typing a tab, Enter saves and Shift+Enter breaks the line.
TEST_F(SaveDialog, TabLeavesTheCommentAndEnterSaves) {
    const QString file = app.Path(QStringLiteral("keys/run.txt"));
    QString comment;
    QWidget* afterTab = nullptr;
    TScriptedSaveDialog dialog([&](QDialog& ADialog) {
        TScriptedSaveDialog::PathEdit(ADialog)->setText(file);
        QPlainTextEdit* edit = TScriptedSaveDialog::CommentEdit(ADialog);
        edit->setPlainText(QString());
        edit->setFocus();
        QTest::keyClicks(edit, "first");
        // Shift+Return breaks the line inside the comment.
        QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(edit, "second");
        comment = edit->toPlainText();
        // Tab must move the focus out of the comment instead of typing a tab.
        QTest::keyClick(edit, Qt::Key_Tab);
        afterTab = ADialog.focusWidget();
        // The focus goes back to the comment, so Return is tested as pressed inside it.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
    });
    OpenDialog();
    EXPECT_EQ(comment, "first\nsecond");
    EXPECT_NE(afterTab, nullptr);
    EXPECT_FALSE(qobject_cast<QPlainTextEdit*>(afterTab)) << "Tab typed into the comment";
    EXPECT_FALSE(dialog.LeftOpen) << "Enter did not save";
    // The two-line comment is written as "// first" followed by "second".
    EXPECT_TRUE(ReadBytes(file).startsWith(LogFileBytes({"// first", "second"})))
        << ReadBytes(file).left(40).toStdString();
}

// The log's own name never goes over another file; a name the engineer typed does, after a "Да".
TEST_F(SaveDialog, AsksBeforeReplacingAFileAndNumbersTheLogsOwnName) {
    const QString logs = app.Path(QStringLiteral("logs/"));
    ASSERT_TRUE(QDir().mkpath(logs));
    const QString own = recording.Log()->FileName();
    // Files holding "earlier file" sit under both the log's own name and run.txt.
    for (const QString& name : {own, QStringLiteral("run.txt")}) {
        QFile earlier(logs + name);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier file\r\n");
    }
    struct Case {
        const char* Name;
        QString Typed;
        bool Replace;     // the answer to the question
        QString Question; // asked, or empty
        QString Saved;    // empty: the window stays open
    };
    // A folder alone takes the next free numbered name, starting at 2. A typed name that exists is
    // asked about: "no" keeps the window open, "yes" replaces the file.
    const Case cases[] = {
        {"the folder: the next free name", logs, false, {}, logs + LogNames::Numbered(own, 2)},
        // The log's name is taken just before: the window offers the next one.
        {"the suggested path", {}, false, {}, {}},
        {"a typed name, kept",
         logs + "run",
         false,
         "Файл «run.txt» уже существует.\nЗаменить его?",
         {}},
        {"a typed name, replaced", logs + "run.txt", true,
         "Файл «run.txt» уже существует.\nЗаменить его?", logs + "run.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QString saved = c.Saved;
        // The log's current name is made to be taken, by creating an empty file if none exists,
        // and the expected path is the first free number from 2 upward.
        if (c.Typed.isEmpty()) {
            const QString name = recording.Log()->FileName();
            QFile taken(logs + name);
            if (!taken.exists()) {
                ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
            }
            int copy = 2;
            while (QFile::exists(logs + LogNames::Numbered(name, copy)))
                ++copy;
            saved = logs + LogNames::Numbered(name, copy);
        }
        TScriptedSaveDialog dialog([&](QDialog& ADialog) {
            QString typed = c.Typed;
            // Nothing is typed: the script saves whatever path the dialog suggested.
            if (typed.isEmpty())
                typed = TScriptedSaveDialog::PathEdit(ADialog)->text();
            TScriptedSaveDialog::Save(ADialog, typed, QString());
        });
        // Replace is the scripted answer to the question.
        dialog.Replace = c.Replace;
        OpenDialog();
        EXPECT_TRUE(dialog.Messages.empty());
        EXPECT_EQ(dialog.Questions,
                  c.Question.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.Question});
        if (saved.isEmpty()) {
            EXPECT_TRUE(dialog.LeftOpen);
            // While the window stays open, run.txt keeps its earlier content.
            EXPECT_EQ(ReadBytes(logs + "run.txt"), "earlier file\r\n");
            continue;
        }
        EXPECT_FALSE(dialog.LeftOpen);
        EXPECT_EQ(recording.LastSavedFile(), saved);
        // The byte order mark shows that a new log was written, not the earlier file.
        EXPECT_TRUE(ReadBytes(saved).startsWith("\xEF\xBB\xBF")) << "a log, not the earlier file";
        Packet(); // the next recording for the next case
    }
    // The log's own original file is never replaced.
    EXPECT_EQ(ReadBytes(logs + own), "earlier file\r\n");
}
