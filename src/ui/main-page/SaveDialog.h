#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// The modal window in which the engineer picks where a recording is saved, with an optional
// comment. "💾 Сохранить" asks its caller to save the path and the comment (after asking whether
// a file of that name may be replaced); the caller either
// accepts the window or refuses, and the refusal is shown over the window, which stays open. Made
// by the main page on first use and kept (std::unique_ptr); its widgets are its Qt children, and it
// owns its file-save dialog from the first browse on.
class TSaveDialogForm : public QDialog {
    Q_OBJECT

public:
    // Each hook has the modal step done some other way (tests answer through them); an empty
    // hook is the real dialog. Each setter returns the hook it replaces.
    // Runs the window modally and returns its result (QDialog::Accepted when saved).
    using TRunHook = std::function<int(QDialog& ADialog)>;
    // Runs the configured file-save dialog and returns the chosen file, none when cancelled.
    using TBrowseHook = std::function<std::optional<QString>(QFileDialog& ADialog)>;
    // Shows AText in a modal message box over AParent.
    using TMessageHook = std::function<void(QWidget* AParent, const QString& AText)>;

    static TRunHook SetRunHook(TRunHook AHook);
    static TBrowseHook SetBrowseHook(TBrowseHook AHook);
    static TMessageHook SetMessageHook(TMessageHook AHook);
    // Asks AText over AParent with "Да" and "Нет"; true for "Да".
    using TQuestionHook = std::function<bool(QWidget* AParent, const QString& AText)>;
    static TQuestionHook SetQuestionHook(TQuestionHook AHook);

    TSaveDialogForm();
    ~TSaveDialogForm() override;

    // APath and AComment fill the window; ALastFolder and AFileName are where browsing starts
    // when the path is emptied.
    void Prepare(const QString& APath, const QString& AComment, const QString& ALastFolder,
                 const QString& AFileName);
    // Runs the window modally; QDialog::Accepted once saved.
    int Run();
    // Shows why the path and the comment asked for were not saved; the window stays open.
    void Refuse(const QString& AReason);

    QString Path() const;
    QString Comment() const;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

signals:
    // AReplace: the path names a file that exists and the engineer agreed to replace it.
    void SaveRequested(const QString& APath, const QString& AComment, bool AReplace);

private:
    void CreateControls();
    // Asks before a file of the typed name is replaced; a "no" keeps the window open.
    void RequestSave();
    bool Ask(const QString& AText);
    void BrowseClick();
    void ShowMessage(const QString& AText);

    QString FLastFolder;
    QString FFileName;
    QLineEdit* FedtPath{nullptr};
    QPlainTextEdit* FedtComment{nullptr};
    std::unique_ptr<QFileDialog> FSaveDialog;
};
