/*
 * Checks how recordings left unsaved by an earlier run are recovered. The Leftover fixture moves
 * the current folder to a temporary one and points TRecoveryFile at FRoot/recovery through a
 * scoped hook. It then writes one leftover file there. StartAnswering replaces the offer's
 * question with a hook that returns a scripted answer, opens TFormMain, and waits until the window
 * has asked and changed its status label. TRecoveryOffer::Save is also tested directly on path
 * completion. A last test kills a live program that is recording a simulated heater and inspects
 * its recovery copy.
 */
#include "FakeMainForm.h"
#include "JournalTestSupport.h"
#include "LinkTestSupport.h"
#include "Main.h"
#include "RecoveryFile.h"
#include "RecoveryOffer.h"

#include <QDirIterator>
#include <QLabel>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {
// The leftover is a byte order mark followed by CRLF lines; after each outcome it is compared byte
// for byte.
const QByteArray LeftoverBytes =
    "\xEF\xBB\xBF// Лог работы устройства 30QZ\r\nOvrix Monitor\r\n\r\nName: 30QZ\r\n";

// A window started with a recording an earlier run left unsaved.
class Leftover : public testing::Test {
protected:
    // FPreviousFolder keeps the real current folder so that TearDown can restore it.
    void SetUp() override {
        ASSERT_TRUE(FCurrent.isValid());
        FPreviousFolder = QDir::currentPath();
        QDir::setCurrent(FCurrent.path());
        // The recovery folder is made first because opening a QFile does not create folders.
        QDir().mkpath(Recovery());
        QFile file(LeftoverFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(LeftoverBytes);
    }
    void TearDown() override { QDir::setCurrent(FPreviousFolder); }

    QString Recovery() const { return FRoot.filePath("recovery"); }
    QString LeftoverFile() const { return Recovery() + "/2026-12-12 08-00-00 [115_1234567].txt"; }
    // Starts the window and lets it ask, with AAnswer as the engineer's answer.
    QString StartAnswering(const TRecoveryAnswer& AAnswer) {
        // The hook exists only for this call. Capturing AAnswer by reference is valid because the
        // hook dies before the call returns. Each question appends the offered file to Asked.
        const TScopedHook<TRecoveryOffer::TAskHook> ask(&TRecoveryOffer::SetAskHook,
                                                        [&](QWidget*, const QString& AFile) {
                                                            Asked << AFile;
                                                            return AAnswer;
                                                        });
        // Asked collects questions across calls, so a new question is detected by its growth from
        // this count.
        const qsizetype askedBefore = Asked.size();
        TFormMain window;
        // The label is read right after construction, before the event loop lets the window ask,
        // so it holds the announcement.
        const QString announced = window.ProgramStatusLabel()->text();
        // The window asks once it runs, and says what became of the leftover.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return Asked.size() > askedBefore &&
                       window.ProgramStatusLabel()->text() != announced;
            },
            5000));
        Said = window.ProgramStatusLabel()->text();
        return announced;
    }

    QTemporaryDir FRoot;
    // Members are initialised in declaration order, so FRoot must stay declared above this hook
    // for its path to exist here.
    const TScopedHook<QString> FRecoveryFolder{&TRecoveryFile::SetFolder,
                                               FRoot.filePath("recovery")};
    QStringList Asked;
    QString Said;

private:
    QTemporaryDir FCurrent;
    QString FPreviousFolder;
};
} // namespace

TEST_F(Leftover, IsAnnouncedAndSavedWhereTheEngineerChooses) {
    // The trailing slash makes the target a folder, so the save keeps the leftover's own name, as
    // traced below.
    const QString target = FRoot.filePath("chosen/");
    EXPECT_EQ(StartAnswering({TRecoveryAnswer::TAction::Save, target}),
              "Найдена несохранённая запись прошлого запуска: 2026-12-12 08-00-00 "
              "[115_1234567].txt");
    EXPECT_EQ(Asked, QStringList{LeftoverFile()});
    const QString saved = target + "2026-12-12 08-00-00 [115_1234567].txt";
    EXPECT_EQ(Said, "Несохранённая запись сохранена: " + saved);
    EXPECT_EQ(ReadBytes(saved), LeftoverBytes);
    // Saving moves the leftover: it is gone from the recovery folder.
    EXPECT_FALSE(QFile::exists(LeftoverFile()));
}

// The same leftover is offered three times. "Later" keeps it, a save onto its own path is refused
// and keeps it, and "Discard" deletes it.
TEST_F(Leftover, StaysUntilTheEngineerDecides) {
    StartAnswering({TRecoveryAnswer::TAction::Later, {}});
    EXPECT_EQ(Said, "Несохранённая запись оставлена до следующего запуска");
    EXPECT_EQ(ReadBytes(LeftoverFile()), LeftoverBytes);

    StartAnswering({TRecoveryAnswer::TAction::Save, LeftoverFile()});
    EXPECT_EQ(Said, "❌ Не удалось сохранить несохранённую запись: запись нельзя сохранить поверх "
                    "неё самой")
        << Said.toStdString();
    EXPECT_EQ(ReadBytes(LeftoverFile()), LeftoverBytes) << "a save over itself is refused";

    StartAnswering({TRecoveryAnswer::TAction::Discard, {}});
    EXPECT_EQ(Said, "Несохранённая запись удалена");
    EXPECT_FALSE(QFile::exists(LeftoverFile()));
    EXPECT_EQ(Asked.size(), 3);
}

TEST(RecoveryOffer, SavePathFollowsTheSaveDialogRules) {
    QTemporaryDir root;
    const QString source = root.filePath("left.txt");
    struct Case {
        const char* Typed;
        const char* Written;
    };
    // Typed paths and what they become: no extension takes .txt, another extension is kept, a
    // trailing slash takes the source's name, and blanks around the path are dropped.
    const Case cases[] = {{"a/run", "a/run.txt"},
                          {"a/run.log", "a/run.log"},
                          {"b/", "b/left.txt"},
                          {"  c/x  ", "c/x.txt"}};
    for (const Case& c : cases) {
        // The source is rewritten for each case, since every successful Save moves it away.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x\r\n");
        file.close();
        const QString typed = QString::fromUtf8(c.Typed);
        // For the padded case the blanks go around the absolute path, so the trimming itself is
        // what is tested.
        const QString path = typed.startsWith(' ') ? "  " + root.filePath(typed.trimmed()) + "  "
                                                   : root.filePath(typed);
        EXPECT_EQ(TRecoveryOffer::Save(source, path), root.filePath(c.Written));
        EXPECT_EQ(ReadBytes(root.filePath(c.Written)), "x\r\n");
        EXPECT_FALSE(QFile::exists(source));
    }
    // A path of blanks only throws std::runtime_error.
    EXPECT_THROW(TRecoveryOffer::Save(source, "   "), std::runtime_error);
}

// The program records a heater in the journal view and is killed: its copy on disk holds every
// row written up to the kill, as the saved log would.
TEST(RecoveryAfterKill, TheCopyHoldsEveryRowUpToTheLastSecond) {
    // XDG_DATA_HOME and the working folder both point at data, so the recovery copy is looked for
    // under it.
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    TSimulatedPort heater;
    ASSERT_TRUE(heater.Start());

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_DATA_HOME", data.path());
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(data.path());
    program.start(QStringLiteral(OVRIX_MONITOR),
                  {"--port", heater.Path(), "--page", "main", "--open"});
    ASSERT_TRUE(program.waitForStarted());

    // Returns the first .txt file anywhere under data, or an empty string when there is none.
    const auto copyFile = [&] {
        QDirIterator found(data.path(), {"*.txt"}, QDir::Files, QDirIterator::Subdirectories);
        return found.hasNext() ? found.next() : QString();
    };
    const auto rows = [&] {
        const QString file = copyFile();
        // Seven header lines precede the rows. Ten CRLFs, for example, mean 3 rows; no file means
        // 0 rows.
        return file.isEmpty() ? 0 : static_cast<int>(ReadBytes(file).count("\r\n")) - 7;
    };
    // Recording counts as begun at three rows; the program gets up to 30 s to reach them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() >= 3; }, 30000)) << "no recording began";
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    // SIGKILL gives the program no chance to write more, so only what was already on disk counts.
    ASSERT_TRUE(program.waitForFinished());
    const int written = rows();
    EXPECT_GE(written, 3);

    const QString file = copyFile();
    EXPECT_TRUE(file.contains("/recovery/")) << file.toStdString();
    const QByteArray bytes = ReadBytes(file);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // A final CRLF means that the last row is whole.
    ASSERT_TRUE(bytes.endsWith("\r\n")) << "only whole lines";
    // The 3-byte mark is skipped. The final CRLF leaves an empty last element, so the rows are
    // size − 8: 7 header lines plus that empty one.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n");
    // lines.value(7) is the first row compared with itself, so the check covers the seven header
    // lines and that a row follows them.
    EXPECT_EQ(
        lines.mid(0, 8),
        QStringList({"// Лог работы устройства 30QZ, сборка: 115, серийный: 1234567",
                     "Ovrix Monitor", "", "Name: 30QZ", "Version:  :22.3.5.7. Date: 14.11.2026",
                     "SerialNumber: 115.1234567", LogHeader, lines.value(7)}));
    // Every row between the header and the trailing empty element has 22 fields.
    for (const QString& row : lines.mid(7, lines.size() - 8))
        EXPECT_EQ(row.split(u';').size(), 22) << row.toStdString();
    EXPECT_EQ(lines.size() - 8, written);
}
