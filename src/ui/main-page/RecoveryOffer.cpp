/*
 * Offers recordings that an earlier run left unsaved. Announce puts a warning naming the first
 * leftover in the form's status line and tells the caller whether there are any. Run goes through
 * every leftover, gets an answer from the installed hook or from a message box followed by a
 * save-file dialog, and then deletes the file, copies it or leaves it, reporting each outcome in
 * the status line. Save builds the target path, writes the copy through QSaveFile and removes the
 * source only after the commit. The ask hook is a function-local static shared by every call, and
 * SetAskHook swaps it out and hands back the previous one.
 */
#include "RecoveryOffer.h"

#include "AlphaColors.h"
#include "LogLines.h"
#include "MainForm.h"
#include "RecoveryFile.h"
#include "Utilities.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace {
const QString Title = QStringLiteral("Несохранённая запись");

// The hook is built on first use and starts empty, in which case Run falls back to AskWithDialogs.
TRecoveryOffer::TAskHook& AskHook() {
    static TRecoveryOffer::TAskHook hook;
    return hook;
}

// Only the Delete and Save buttons lead anywhere; closing the box, pressing Later or cancelling
// the file dialog all give the default answer, which is Later.
TRecoveryAnswer AskWithDialogs(QWidget* AParent, const QString& AFile) {
    const QString name = QFileInfo(AFile).fileName();
    QMessageBox box(
        QMessageBox::Question, Title,
        QStringLiteral("Прошлый запуск программы завершился, не сохранив запись\n«%1».\n"
                       "Сохранить её?")
            .arg(name),
        QMessageBox::NoButton, AParent);
    QPushButton* save = box.addButton(QStringLiteral("Сохранить..."), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("Удалить"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("Позже"), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() == discard)
        return {TRecoveryAnswer::TAction::Discard, {}};
    // This also covers closing the box with Escape or from the title bar, where the clicked button
    // is the reject button or null.
    if (box.clickedButton() != save)
        return {};
    // The file dialog proposes the leftover's own file name inside the user's documents folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path =
        QFileDialog::getSaveFileName(AParent, Title, documents + u'/' + name,
                                     QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*.*)"));
    if (path.isEmpty())
        return {};
    return {TRecoveryAnswer::TAction::Save, path};
}
} // namespace

TRecoveryOffer::TAskHook TRecoveryOffer::SetAskHook(TAskHook AHook) {
    // Passing an empty function brings the dialogs back for later Run calls.
    return std::exchange(AskHook(), std::move(AHook));
}

bool TRecoveryOffer::Announce(IMainForm& AForm) {
    // The status line names only the first leftover, even when there are several.
    const QStringList leftovers = TRecoveryFile::Leftovers();
    if (leftovers.isEmpty())
        return false;
    AForm.UpdateProgramStatus(QStringLiteral("Найдена несохранённая запись прошлого запуска: ") +
                                  QFileInfo(leftovers.constFirst()).fileName(),
                              TStatusColors::Warning);
    return true;
}

void TRecoveryOffer::Run(QWidget* AParent, IMainForm& AForm) {
    // Each file is handled on its own, so a failed delete or save on one file still lets the loop
    // ask about the rest.
    for (const QString& file : TRecoveryFile::Leftovers()) {
        const TRecoveryAnswer answer =
            AskHook() ? AskHook()(AParent, file) : AskWithDialogs(AParent, file);
        switch (answer.Action) {
        case TRecoveryAnswer::TAction::Later:
            AForm.UpdateProgramStatus(
                QStringLiteral("Несохранённая запись оставлена до следующего запуска"),
                TStatusColors::Warning);
            break;
        case TRecoveryAnswer::TAction::Discard:
            // QFile::remove fails when, for example, the file is already gone; the full path is
            // reported so it can be found.
            if (QFile::remove(file))
                AForm.UpdateProgramStatus(QStringLiteral("Несохранённая запись удалена"),
                                          TStatusColors::Progress);
            else
                AForm.UpdateProgramStatus(
                    QStringLiteral("Не удалось удалить несохранённую запись: ") + file,
                    TStatusColors::Error);
            break;
        case TRecoveryAnswer::TAction::Save:
            // When Save throws, the leftover stays where it is, because Save removes it only as
            // its very last step.
            try {
                AForm.UpdateProgramStatus(QStringLiteral("Несохранённая запись сохранена: ") +
                                              Save(file, answer.Path),
                                          TStatusColors::Success);
            } catch (const std::exception& AError) {
                AForm.UpdateProgramStatus(
                    QStringLiteral("Не удалось сохранить несохранённую запись: ") +
                        QString::fromUtf8(AError.what()),
                    TStatusColors::Error);
            }
            break;
        }
    }
}

QString TRecoveryOffer::Save(const QString& AFile, const QString& APath) {
    // Worked cases: for the folder "D:/logs/" and the leftover "rec.txt", the result is
    // "D:/logs/rec.txt"; "D:/logs/run" becomes "D:/logs/run.txt"; "D:/logs/run.v2" keeps its name
    // because it already has a dot.
    QString path = TUtils::TrimControl(APath);
    if (path.isEmpty())
        throw std::runtime_error("не указан путь");
    if (path.endsWith(u'/'))
        path += QFileInfo(AFile).fileName();
    if (!QFileInfo(path).fileName().contains(u'.'))
        path += QStringLiteral(".txt");
    const QString folder = QFileInfo(path).path();
    // mkpath also succeeds when the folder already exists, so this throws only when the folder
    // cannot be made.
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("не удалось создать директорию " + folder).toStdString());

    // Without this check, the copy would replace the leftover itself and the remove below would
    // then delete the only copy.
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(AFile).absoluteFilePath())
        throw std::runtime_error("запись нельзя сохранить поверх неё самой");

    QFile source(AFile);
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error(source.errorString().toStdString());
    // The whole recording is read into memory before the target is opened.
    const QByteArray bytes = source.readAll();
    source.close();
    // The copy replaces a file of that name only once it is whole.
    QSaveFile target(path);
    // If any step fails, QSaveFile drops its temporary file, so neither an existing target nor the
    // leftover is touched.
    if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        !LogLines::WriteAll(target, bytes) || !target.flush() || !target.commit())
        throw std::runtime_error(target.errorString().toStdString());
    // This point is reached only after a successful commit, so the recording now exists at path.
    QFile::remove(AFile);
    return path;
}
