/*
 * A fixed-size dialog that collects a path and an optional comment for saving the log and, on
 * confirmation, emits SaveRequested instead of saving anything itself. The caller fills it with
 * Prepare, shows it with Run and reports a refused save back through Refuse. Browse opens a file
 * dialog that is created once and reused, starting from the typed path, else from the last folder
 * and name, else from the documents logs folder with a new name. RequestSave asks before an
 * existing file is replaced and passes that decision along. Four function-local static hooks (run,
 * browse, message, question) stand in for exec, the file dialog, the warning box and the yes/no
 * question; each setter returns the hook it replaced.
 */
#include "SaveDialog.h"

#include "SavePath.h"
#include "Utilities.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <exception>
#include <utility>

namespace {
const QString WindowTitle = QStringLiteral("Сохранение лога");
const QString BrowseTitle = QStringLiteral("Выберите место для сохранения лога");

// Every hook starts empty, and while it is empty the matching Qt dialog is used.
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

TSaveDialogForm::TQuestionHook& QuestionHook() {
    static TSaveDialogForm::TQuestionHook hook;
    return hook;
}

// A file dialog opens only in a folder that exists: the nearest one up the path that does.
QString NearestExistingFolder(const QString& AFolder) {
    // Example: for "C:/a/b/c" where only "C:/a" exists, the loop climbs from c to b to a and
    // returns "C:/a".
    QString folder = QDir::cleanPath(QDir(AFolder).absolutePath());
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        // At a root the parent is the path itself, so the loop stops there even when no folder
        // along the path exists.
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

QFont PixelFont(const QFont& ABase, int APixelSize, bool ABold = false) {
    // Starts from the dialog's own font, so its family is kept and only the size and weight
    // change.
    QFont font = ABase;
    font.setPixelSize(APixelSize);
    font.setBold(ABold);
    return font;
}
} // namespace

TSaveDialogForm::TRunHook TSaveDialogForm::SetRunHook(TRunHook AHook) {
    return std::exchange(RunHook(), std::move(AHook));
}

TSaveDialogForm::TBrowseHook TSaveDialogForm::SetBrowseHook(TBrowseHook AHook) {
    return std::exchange(BrowseHook(), std::move(AHook));
}

TSaveDialogForm::TMessageHook TSaveDialogForm::SetMessageHook(TMessageHook AHook) {
    return std::exchange(MessageHook(), std::move(AHook));
}

TSaveDialogForm::TQuestionHook TSaveDialogForm::SetQuestionHook(TQuestionHook AHook) {
    return std::exchange(QuestionHook(), std::move(AHook));
}

// Closable, but neither minimisable nor resizable.
TSaveDialogForm::TSaveDialogForm()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
    CreateControls();
}

// Call this before every Run; FLastFolder and FFileName are used only by Browse, and only while
// the path box is empty.
void TSaveDialogForm::Prepare(const QString& APath, const QString& AComment,
                              const QString& ALastFolder, const QString& AFileName) {
    FedtPath->setText(APath);
    FedtComment->setPlainText(AComment);
    FLastFolder = ALastFolder;
    FFileName = AFileName;
    FedtPath->setFocus();
}

TSaveDialogForm::~TSaveDialogForm() = default;

int TSaveDialogForm::Run() {
    // When a run hook is installed, exec is never called and the hook's return value stands in for
    // the dialog result.
    return RunHook() ? RunHook()(*this) : exec();
}

QString TSaveDialogForm::Path() const {
    return FedtPath->text();
}

QString TSaveDialogForm::Comment() const {
    return FedtComment->toPlainText();
}

void TSaveDialogForm::CreateControls() {
    setObjectName(QStringLiteral("FDialog"));
    setWindowTitle(WindowTitle);
    setFixedSize(500, 350);
    // The size is fixed on the line above, so rect() already has its final size and the dialog is
    // centred correctly on the available area.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    const QFont base = font();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* top = new QWidget(this);
    top->setFixedHeight(60);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 20, 0, 0);
    auto* title = new QLabel(QStringLiteral("Сохранение журнала работы"), top);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(PixelFont(base, 14, true));
    topLayout->addWidget(title);
    root->addWidget(top);

    auto* middle = new QWidget(this);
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
    FedtPath = new QLineEdit(pathRow);
    FedtPath->setObjectName(QStringLiteral("FedtPath"));
    auto* browse = new QPushButton(QStringLiteral("Обзор..."), pathRow);
    browse->setObjectName(QStringLiteral("BrowseButton"));
    browse->setFixedWidth(80);
    // This keeps Browse from becoming the default button when it has focus, so Enter in the path
    // box still reaches the save button.
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, &TSaveDialogForm::BrowseClick);
    pathLayout->addWidget(FedtPath, 1);
    pathLayout->addWidget(browse);
    middleLayout->addWidget(pathRow);
    middleLayout->addSpacing(10);
    addLabel(QStringLiteral("Комментарий (необязательно):"));
    middleLayout->addSpacing(5);
    FedtComment = new QPlainTextEdit(middle);
    FedtComment->setObjectName(QStringLiteral("FedtComment"));
    // Tab moves on and Enter saves, as in the rest of the window; Shift+Enter breaks the line.
    FedtComment->setTabChangesFocus(true);
    // Lets eventFilter turn Enter in the comment box into a save instead of a new line.
    FedtComment->installEventFilter(this);
    middleLayout->addWidget(FedtComment, 1);
    root->addWidget(middle, 1);

    // Both buttons stand at the right, the confirming one outermost.
    auto* bottom = new QWidget(this);
    bottom->setFixedHeight(50);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(20, 0, 20, 10);
    bottomLayout->setSpacing(0);
    auto* save = new QPushButton(QStringLiteral("💾 Сохранить"), bottom);
    save->setObjectName(QStringLiteral("SaveButton"));
    // As the default button, save is pressed by Enter in the path box, which routes that key
    // through RequestSave as well.
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, &TSaveDialogForm::RequestSave);
    auto* cancel = new QPushButton(QStringLiteral("❌ Отмена"), bottom);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setAutoDefault(false);
    // Cancel closes the dialog at once; RequestSave only emits, so closing after a save is left to
    // whoever handles SaveRequested.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QPushButton* button : {save, cancel})
        button->setFixedWidth(120);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(cancel);
    bottomLayout->addSpacing(10);
    bottomLayout->addWidget(save);
    root->addWidget(bottom);

    FedtPath->setFocus();
}

void TSaveDialogForm::BrowseClick() {
    try {
        // Created on the first click and kept, so the file dialog keeps its state between clicks;
        // it has no parent and belongs to the unique_ptr.
        if (!FSaveDialog) {
            FSaveDialog = std::make_unique<QFileDialog>();
            FSaveDialog->setObjectName(QStringLiteral("FSaveDialog"));
            FSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
        }
        FSaveDialog->setWindowTitle(BrowseTitle);
        FSaveDialog->setDefaultSuffix(QStringLiteral("txt"));
        FSaveDialog->setNameFilters(
            {QStringLiteral("TXT файлы (*.txt)"), QStringLiteral("Все файлы (*.*)")});

        const QString typed = FedtPath->text();
        QString folder = SavePath::DocumentsLogsFolder();
        QString name = SavePath::NewLogFileName();
        // A non-empty typed path wins and is split into folder and name; if it is empty, the
        // folder and name from Prepare are used, if given; otherwise the documents logs folder
        // with a new file name.
        if (!typed.isEmpty()) {
            folder = SavePath::FolderOf(typed);
            name = SavePath::FileNameOf(typed);
        } else if (!FLastFolder.isEmpty()) {
            folder = FLastFolder;
            name = FFileName;
        }
        // The chosen folder may not exist yet, so the dialog opens at its nearest existing
        // ancestor.
        FSaveDialog->setDirectory(NearestExistingFolder(folder));
        FSaveDialog->selectFile(name);

        std::optional<QString> chosen;
        if (BrowseHook()) {
            chosen = BrowseHook()(*FSaveDialog);
        } else if (FSaveDialog->exec() == QDialog::Accepted &&
                   !FSaveDialog->selectedFiles().isEmpty()) {
            chosen = FSaveDialog->selectedFiles().constFirst();
        }
        if (chosen)
            FedtPath->setText(*chosen);
    } catch (const std::exception& error) {
        ShowMessage(QStringLiteral("Ошибка при выборе файла: ") + QString::fromUtf8(error.what()));
    }
}

bool TSaveDialogForm::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == FedtComment && AEvent->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(AEvent);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            RequestSave();
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TSaveDialogForm::RequestSave() {
    // The resolved path is used only to decide whether to ask about replacing; the signal carries
    // the raw text of the path box.
    const QString path = SavePath::Resolved(TUtils::TrimControl(Path()));
    const QFileInfo file(path);
    // A path without a folder is refused by the save itself; nothing to ask about.
    const bool replace = !SavePath::FolderOf(path).isEmpty() &&
                         !SavePath::FileNameOf(path).isEmpty() && file.exists() && !file.isDir();
    if (replace &&
        !Ask(QStringLiteral("Файл «%1» уже существует.\nЗаменить его?").arg(file.fileName())))
        return;
    emit SaveRequested(Path(), Comment(), replace);
}

bool TSaveDialogForm::Ask(const QString& AText) {
    if (QuestionHook())
        return QuestionHook()(this, AText);
    // No is the default answer, so pressing Enter on the question keeps the existing file.
    return QMessageBox::question(this, WindowTitle, AText, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void TSaveDialogForm::Refuse(const QString& AReason) {
    // Uses the same route as the dialog's other warnings, so an installed message hook also
    // catches refusals.
    ShowMessage(AReason);
}

void TSaveDialogForm::ShowMessage(const QString& AText) {
    // When set, the hook replaces the warning box entirely.
    if (MessageHook()) {
        MessageHook()(this, AText);
        return;
    }
    QMessageBox::warning(this, WindowTitle, AText);
}
