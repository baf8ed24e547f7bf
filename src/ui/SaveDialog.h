#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QFileDialog;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class TMainPage;

// The modal window in which the engineer saves the paused recording of the main page to a file
// of their choice, with an optional comment. Made by the page on first use and owned by it
// (std::unique_ptr); every ShowDialog builds the window anew and destroys it when it ends. Owns
// its file-save dialog from the first browse on.
class TSaveDialogForm {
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

    explicit TSaveDialogForm(TMainPage* AMainPage);
    ~TSaveDialogForm();

    TSaveDialogForm(const TSaveDialogForm&) = delete;
    TSaveDialogForm& operator=(const TSaveDialogForm&) = delete;

    // Runs the window and then tells the page whether the log was saved.
    void ShowDialog();
    // The last ShowDialog saved the log.
    bool IsSaved() const { return FIsSaved; }

private:
    std::unique_ptr<QDialog> CreateWindow();
    QString InitialPath() const;
    void BrowseClick();
    void SaveClick();
    // Saves to the path typed; returns the message that refuses it, or nothing on success.
    std::optional<QString> TrySave();
    void ShowMessage(const QString& AText) const;

    TMainPage* FMainPage;
    QDialog* FDialog{nullptr};
    QLineEdit* FedtPath{nullptr};
    QPlainTextEdit* FedtComment{nullptr};
    std::unique_ptr<QFileDialog> FSaveDialog;
    bool FIsSaved{false};
};
