/*
 * Builds and runs the modal window in which the main page's log is saved to a chosen file with an
 * optional comment. ShowDialog makes the window through CreateWindow, which fills the path field
 * from InitialPath and the comment field from the log, then runs it modally or through the run
 * hook. Browse goes through BrowseClick to a file dialog that writes its choice back into the path
 * field, and Save goes through SaveClick to TrySave, which accepts the window only after the log
 * is saved. FDialog, FedtPath and FedtComment point into the window only while ShowDialog runs.
 * Each of the three hooks, when empty, falls back to the real Qt dialog or message box.
 */
#include "SaveDialog.h"

#include "Logging.h"
#include "MainPage.h"
#include "Utilities.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>

#include <exception>
#include <utility>

namespace {
const QString WindowTitle = QStringLiteral("Сохранение лога");
const QString BrowseTitle = QStringLiteral("Выберите место для сохранения лога");

// Function-local statics are made on first use, so they do not depend on the static initialisation
// order of other translation units. Every TSaveDialogForm shares each hook.
TSaveDialogForm::TRunHook& RunHook() {
    static TSaveDialogForm::TRunHook hook;
    return hook;
}

TSaveDialogForm::TBrowseHook& BrowseHook() {
    static TSaveDialogForm::TBrowseHook hook;
    return hook;
}

TSaveDialogForm::TMessageHook& MessageHook() {
    static TSaveDialogForm::TMessageHook hook;
    return hook;
}

// A forward slash splits paths on every platform, and so does the native separator. On Windows
// this means both '/' and '\\' count.
bool IsPathDelimiter(QChar AChar) {
    return AChar == u'/' || AChar == QDir::separator();
}

// Scans from the end and returns -1 when there is no delimiter, so callers that add 1 start at 0.
// Example: "D:/Logs/a.txt" gives 7.
qsizetype LastDelimiter(const QString& APath) {
    for (qsizetype i = APath.size() - 1; i >= 0; --i)
        if (IsPathDelimiter(APath[i]))
            return i;
    return -1;
}

// The folder part of a path, delimiter included; empty when the path names no folder.
QString ExtractFilePath(const QString& APath) {
    // Example: "D:/Logs/a.txt" gives "D:/Logs/", and "a.txt" gives an empty string because left(0)
    // is taken.
    return APath.left(LastDelimiter(APath) + 1);
}

QString ExtractFileName(const QString& APath) {
    // The whole string when there is no delimiter, and empty when the path ends in one. Example:
    // "D:/Logs/a.txt" gives "a.txt".
    return APath.mid(LastDelimiter(APath) + 1);
}

QString WithDelimiter(const QString& AFolder) {
    // Appends '/' unless the folder already ends in a delimiter, so an empty folder becomes "/".
    return !AFolder.isEmpty() && IsPathDelimiter(AFolder.back()) ? AFolder : AFolder + u'/';
}

// Only builds the path: TrySave creates the folder with mkpath when the log is saved there.
QString DocumentsLogsFolder() {
    return WithDelimiter(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)) +
           QStringLiteral("Logs/");
}

// The name has one-second resolution, so two names made within the same second are identical.
QString NewLogFileName() {
    return QStringLiteral("log_") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
           QStringLiteral(".txt");
}

// A file dialog opens only in a folder that exists: the nearest one up the path that does.
QString NearestExistingFolder(const QString& AFolder) {
    // Makes the folder absolute against the current directory and normalises it, so a relative or
    // empty path can still climb toward a root.
    QString folder = QDir::cleanPath(QDir(AFolder).absolutePath());
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        // At a root, path() returns the same string, so the loop stops there even when nothing
        // along the path exists.
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

// Copies the base font so the family is kept, and sets the size in pixels to match the window's
// fixed pixel geometry.
QFont PixelFont(const QFont& ABase, int APixelSize, bool ABold = false) {
    QFont font = ABase;
    font.setPixelSize(APixelSize);
    font.setBold(ABold);
    return font;
}
} // namespace

// std::exchange hands back the previous hook, so a caller can put it back afterwards.
TSaveDialogForm::TRunHook TSaveDialogForm::SetRunHook(TRunHook AHook) {
    return std::exchange(RunHook(), std::move(AHook));
}

TSaveDialogForm::TBrowseHook TSaveDialogForm::SetBrowseHook(TBrowseHook AHook) {
    return std::exchange(BrowseHook(), std::move(AHook));
}

TSaveDialogForm::TMessageHook TSaveDialogForm::SetMessageHook(TMessageHook AHook) {
    return std::exchange(MessageHook(), std::move(AHook));
}

TSaveDialogForm::TSaveDialogForm(TMainPage* AMainPage) : FMainPage(AMainPage) {}

TSaveDialogForm::~TSaveDialogForm() = default;

// Guards against reentry: a call made while the window is still running returns at once and does
// not notify the page.
void TSaveDialogForm::ShowDialog() {
    if (FDialog)
        return;
    // Cleared first so IsSaved does not report the previous run's result while this run is open.
    FIsSaved = false;
    int result = QDialog::Rejected;
    {
        // The inner block destroys the window before the page is told. The guard is declared after
        // the window, so it clears the widget pointers first, whether exec returns or throws.
        const std::unique_ptr<QDialog> dialog = CreateWindow();
        FDialog = dialog.get();
        const auto forget = qScopeGuard([this] {
            FDialog = nullptr;
            FedtPath = nullptr;
            FedtComment = nullptr;
        });
        // Only SaveClick accepts the window. Cancel and the close button reject it.
        result = RunHook() ? RunHook()(*dialog) : dialog->exec();
    }
    FIsSaved = result == QDialog::Accepted;
    if (FMainPage)
        FMainPage->SaveDialogClosed(FIsSaved);
}

// The window has no parent, so only the returned unique_ptr owns it. All child widgets and layouts
// are parented to it and die with it.
std::unique_ptr<QDialog> TSaveDialogForm::CreateWindow() {
    // Closable, but neither minimisable nor resizable.
    auto dialog = std::make_unique<QDialog>(
        nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                     Qt::MSWindowsFixedSizeDialogHint);
    dialog->setObjectName(QStringLiteral("FDialog"));
    dialog->setWindowTitle(WindowTitle);
    dialog->setFixedSize(500, 350);
    // The fixed size is set first, so rect() already has its final size and the centring is exact.
    // Centring is skipped when there is no primary screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dialog->move(screen->availableGeometry().center() - dialog->rect().center());
    const QFont base = dialog->font();

    // The window is split into three bands with no outer margin: a fixed 60 px title band, a
    // stretching middle band, and a fixed 50 px button band. The middle band gets 350 - 60 - 50 =
    // 240 px.
    auto* root = new QVBoxLayout(dialog.get());
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* top = new QWidget(dialog.get());
    top->setFixedHeight(60);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 20, 0, 0);
    auto* title = new QLabel(QStringLiteral("Сохранение журнала работы"), top);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(PixelFont(base, 14, true));
    topLayout->addWidget(title);
    root->addWidget(top);

    auto* middle = new QWidget(dialog.get());
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(20, 10, 20, 10);
    middleLayout->setSpacing(0);
    const auto addLabel = [&](const QString& AText) {
        auto* label = new QLabel(AText, middle);
        label->setFixedHeight(25);
        label->setFont(PixelFont(base, 12));
        middleLayout->addWidget(label);
    };
    addLabel(QStringLiteral("Путь сохранения:"));
    auto* pathRow = new QWidget(middle);
    pathRow->setFixedHeight(40);
    auto* pathLayout = new QHBoxLayout(pathRow);
    pathLayout->setContentsMargins(0, 0, 0, 10);
    pathLayout->setSpacing(10);
    FedtPath = new QLineEdit(InitialPath(), pathRow);
    FedtPath->setObjectName(QStringLiteral("FedtPath"));
    auto* browse = new QPushButton(QStringLiteral("Обзор..."), pathRow);
    browse->setObjectName(QStringLiteral("BrowseButton"));
    browse->setFixedWidth(80);
    // Without auto-default, pressing Enter in the path field activates Save, the default button,
    // instead of Browse.
    browse->setAutoDefault(false);
    // Using the window as the context object drops the connection when the window is destroyed.
    QObject::connect(browse, &QPushButton::clicked, dialog.get(), [this] { BrowseClick(); });
    pathLayout->addWidget(FedtPath, 1);
    pathLayout->addWidget(browse);
    middleLayout->addWidget(pathRow);
    middleLayout->addSpacing(10);
    addLabel(QStringLiteral("Комментарий (необязательно):"));
    middleLayout->addSpacing(5);
    FedtComment = new QPlainTextEdit(middle);
    FedtComment->setObjectName(QStringLiteral("FedtComment"));
    // The comment field starts with the log's current comment, so an earlier comment reappears
    // when the window is opened again.
    const TLogging* log = FMainPage ? FMainPage->Log() : nullptr;
    if (log)
        FedtComment->setPlainText(log->GetComment());
    middleLayout->addWidget(FedtComment, 1);
    root->addWidget(middle, 1);

    // Both buttons stand at the right, the confirming one outermost.
    auto* bottom = new QWidget(dialog.get());
    bottom->setFixedHeight(50);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(20, 0, 20, 10);
    bottomLayout->setSpacing(0);
    auto* save = new QPushButton(QStringLiteral("💾 Сохранить"), bottom);
    save->setObjectName(QStringLiteral("SaveButton"));
    // Default button: Enter anywhere in the window that a child widget does not consume goes to
    // SaveClick.
    save->setDefault(true);
    QObject::connect(save, &QPushButton::clicked, dialog.get(), [this] { SaveClick(); });
    auto* cancel = new QPushButton(QStringLiteral("❌ Отмена"), bottom);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    for (QPushButton* button : {save, cancel})
        button->setFixedWidth(120);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(cancel);
    bottomLayout->addSpacing(10);
    bottomLayout->addWidget(save);
    root->addWidget(bottom);

    FedtPath->setFocus();
    return dialog;
}

// The folder comes from the last used folder, then the custom path, then the application default,
// and the file name from the log. Without a log, a timestamped name in Documents/Logs is used.
QString TSaveDialogForm::InitialPath() const {
    const TLogging* log = FMainPage ? FMainPage->Log() : nullptr;
    if (!log)
        return DocumentsLogsFolder() + NewLogFileName();
    QString folder = log->LastUsedPath();
    if (folder.isEmpty())
        folder = log->CustomPath();
    folder = folder.isEmpty() ? TLogging::GetDefaultAppPath() : WithDelimiter(folder);
    return folder + log->FileName();
}

// The file dialog is made on first use and kept by this object rather than by the window, so it
// outlives each window. Its title, suffix and filters are reapplied on every click.
void TSaveDialogForm::BrowseClick() {
    try {
        if (!FSaveDialog) {
            FSaveDialog = std::make_unique<QFileDialog>();
            FSaveDialog->setObjectName(QStringLiteral("FSaveDialog"));
            FSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
        }
        FSaveDialog->setWindowTitle(BrowseTitle);
        FSaveDialog->setDefaultSuffix(QStringLiteral("txt"));
        FSaveDialog->setNameFilters(
            {QStringLiteral("TXT файлы (*.txt)"), QStringLiteral("Все файлы (*.*)")});

        const TLogging* log = FMainPage ? FMainPage->Log() : nullptr;
        const QString typed = FedtPath->text();
        QString folder = DocumentsLogsFolder();
        QString name = NewLogFileName();
        // Typed text wins: "report.txt" gives an empty folder and the name "report.txt". Next
        // comes the last used folder with the log's file name, and last of all Documents/Logs with
        // a new name.
        if (!typed.isEmpty()) {
            folder = ExtractFilePath(typed);
            name = ExtractFileName(typed);
        } else if (log && !log->LastUsedPath().isEmpty()) {
            folder = log->LastUsedPath();
            name = log->FileName();
        }
        // The folder may not exist yet, so the dialog opens at its nearest existing ancestor.
        FSaveDialog->setDirectory(NearestExistingFolder(folder));
        FSaveDialog->selectFile(name);

        // Stays empty when the dialog is cancelled or returns no file, which leaves the path field
        // unchanged.
        std::optional<QString> chosen;
        if (BrowseHook()) {
            chosen = BrowseHook()(*FSaveDialog);
        } else if (FSaveDialog->exec() == QDialog::Accepted &&
                   !FSaveDialog->selectedFiles().isEmpty()) {
            chosen = FSaveDialog->selectedFiles().constFirst();
        }
        if (chosen && FedtPath)
            FedtPath->setText(*chosen);
    } catch (const std::exception& error) {
        ShowMessage(QStringLiteral("Ошибка при выборе файла: ") + QString::fromUtf8(error.what()));
    }
}

// On a refusal the window stays open so the path or comment can be corrected. Only a successful
// save closes it.
void TSaveDialogForm::SaveClick() {
    if (const std::optional<QString> refusal = TrySave()) {
        ShowMessage(*refusal);
        return;
    }
    FDialog->accept();
}

std::optional<QString> TSaveDialogForm::TrySave() {
    if (FedtPath->text().isEmpty())
        return QStringLiteral("Пожалуйста, укажите путь для сохранения файла.");
    try {
        TLogging* log = FMainPage ? FMainPage->Log() : nullptr;
        QString path = TUtils::TrimControl(FedtPath->text());
        // A path ending in a delimiter counts as a folder. Example: "D:/Logs/" gets the log's file
        // name, or a timestamped name when there is no log.
        if (!path.isEmpty() && IsPathDelimiter(path.back()))
            path += log ? log->FileName() : NewLogFileName();
        // Only the name part is checked for a dot. "D:/v1.2/run" becomes "D:/v1.2/run.txt", while
        // "run.v2" is kept as it is.
        if (!ExtractFileName(path).contains(u'.'))
            path += QStringLiteral(".txt");

        // A name without a folder would land wherever the program happens to run.
        const QString folder = ExtractFilePath(path);
        // The exception is caught below and turned into a refusal message.
        if (folder.isEmpty())
            throw std::runtime_error("в пути не указана папка");
        // mkpath creates every missing level of the folder and also succeeds when the folder
        // already exists.
        if (!QDir().mkpath(folder))
            return QStringLiteral("Не удалось создать директорию: ") + folder;

        const QString comment = TUtils::TrimControl(FedtComment->toPlainText());
        if (!log)
            return QStringLiteral("Ошибка: лог не инициализирован");
        // The comment is set before writing, so it stays on the log even when SaveToFile fails.
        log->SetComment(comment);
        if (!log->SaveToFile(path)) {
            // The log's own reason goes on a second line, and only when it is not empty.
            const QString reason = log->LastSaveError();
            return QStringLiteral("Не удалось сохранить файл: ") + path +
                   (reason.isEmpty() ? QString() : QStringLiteral("\n") + reason);
        }
        FIsSaved = true;
        // The stored folder keeps its trailing delimiter. InitialPath and BrowseClick start from
        // it next time.
        log->SetLastUsedPath(folder);
        return std::nullopt;
    } catch (const std::exception& error) {
        return QStringLiteral("Ошибка при сохранении файла: ") + QString::fromUtf8(error.what());
    }
}

// FDialog is null outside ShowDialog, so a message shown then has no parent window.
void TSaveDialogForm::ShowMessage(const QString& AText) const {
    if (MessageHook()) {
        MessageHook()(FDialog, AText);
        return;
    }
    QMessageBox::warning(FDialog, WindowTitle, AText);
}
