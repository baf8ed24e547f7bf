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
// comment. It returns the path and the comment; its caller saves, through the save handler, and
// a refusal is shown over the window, which stays open. Made by the main page on first use and
// kept (std::unique_ptr); its widgets are its Qt children, and it owns its file-save dialog from
// the first browse on.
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

    // Saves to the path and comment given; the message that refuses them, none when saved.
    using TSaveHandler =
        std::function<std::optional<QString>(const QString& APath, const QString& AComment)>;

    TSaveDialogForm();
    ~TSaveDialogForm() override;

    // APath and AComment fill the window; ALastFolder and AFileName are where browsing starts
    // when the path is emptied.
    void Prepare(const QString& APath, const QString& AComment, const QString& ALastFolder,
                 const QString& AFileName);
    void SetSaveHandler(TSaveHandler AHandler) { FSaveHandler = std::move(AHandler); }
    // Runs the window modally; QDialog::Accepted once saved.
    int Run();

    QString Path() const;
    QString Comment() const;

private:
    void CreateControls();
    void BrowseClick();
    void SaveClick();
    void ShowMessage(const QString& AText);

    QString FLastFolder;
    QString FFileName;
    TSaveHandler FSaveHandler;
    QLineEdit* FedtPath{nullptr};
    QPlainTextEdit* FedtComment{nullptr};
    std::unique_ptr<QFileDialog> FSaveDialog;
};
