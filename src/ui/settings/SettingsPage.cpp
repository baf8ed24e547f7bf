/*
 * Builds the settings page as a hidden widget with one scrolling column. From top to bottom the
 * column holds the connection panel, a separator line, the save button, the state line, the
 * workshop name field and the paths of the settings files. The page saves nothing itself: a press
 * of the save button is passed on as SaveRequested, and a confirmed workshop name as
 * WorkshopEdited. The window answers through ShowState, which rewrites the state line.
 */
#include "SettingsPage.h"

#include "ConnectionSettingsLayout.h"
#include "Logging.h"
#include "Panels.h"
#include "StyleColors.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The one-pixel line between the panel and the save row is filled with this colour.
constexpr TAlphaColor SeparatorColor = 0xFFC0C0C0;
} // namespace

TSettingsPage::TSettingsPage(QWidget* AParent, IMainForm* AForm, const QString& AWorkshop)
    : QWidget(AParent) {
    setObjectName(QStringLiteral("FSettingsPage"));
    // The page starts hidden; its owner decides when it is shown.
    hide();
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(50, 20, 50, 20);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the scroll area. With the horizontal bar turned off, long
    // text such as the file paths wraps instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pageLayout->addWidget(scroll);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The panel gets AForm so that its reports reach the window directly, not through this page.
    FConnectionSettings = new TConnectionSettingsLayout(content, AForm);
    FConnectionSettings->setObjectName(QStringLiteral("FConnectionSettings"));
    auto* panelBox = new QWidget(content);
    // The box has a fixed height and the panel is aligned top-left inside it, so the panel keeps
    // its own size instead of being stretched across the column.
    panelBox->setFixedHeight(320);
    auto* panelLayout = new QVBoxLayout(panelBox);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(FConnectionSettings, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(panelBox);
    column->addSpacing(20);

    auto* separator = FilledBox(content, SeparatorColor);
    separator->setFixedHeight(1);
    column->addWidget(separator);
    column->addSpacing(40);

    auto* saveRow = new QWidget(content);
    saveRow->setFixedHeight(50);
    auto* saveLayout = new QHBoxLayout(saveRow);
    saveLayout->setContentsMargins(0, 0, 0, 0);
    auto* saveButton = new QPushButton(QStringLiteral("💾 Сохранить все настройки"), saveRow);
    saveButton->setObjectName(QStringLiteral("ButtonSaveSettings"));
    // The button is at least 200 px wide and wider when its label needs it. Its 40 px height sits
    // inside the 50 px row.
    saveButton->setFixedSize(qMax(200, saveButton->sizeHint().width()), 40);
    saveLayout->addWidget(saveButton, 0, Qt::AlignCenter);
    // The click is connected straight to the page's signal, so every press emits SaveRequested
    // with nothing in between.
    connect(saveButton, &QPushButton::clicked, this, &TSettingsPage::SaveRequested);
    column->addWidget(saveRow);
    column->addSpacing(10);

    // The line keeps this grey text until the window first calls ShowState.
    FStatusLabel = TextLabel(QStringLiteral("Настройки не применены"), content, 14,
                             TColorNames::Grey, "FStatusLabel");
    FStatusLabel->setFixedHeight(30);
    column->addWidget(FStatusLabel);
    // Where the settings are kept: beside a portable copy, in the user's folder when installed.
    auto* files = TextLabel(QStringLiteral("Файлы настроек: %1; %2")
                                .arg(QFileInfo(TConnectionSettings::FilePath()).absoluteFilePath(),
                                     QFileInfo(TLogging::SettingsFilePath()).absoluteFilePath()),
                            content, 12, TColorNames::Grey, "FlblSettingsFiles");
    files->setWordWrap(true);
    files->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The workshop's name heads every diagnostic report; kept as it is typed.
    auto* workshopRow = new QHBoxLayout;
    auto* workshopLabel = new QLabel(QStringLiteral("&Мастерская в шапке отчёта:"), content);
    auto* workshop = new QLineEdit(AWorkshop, content);
    workshop->setObjectName(QStringLiteral("FWorkshopEdit"));
    workshop->setAccessibleName(QStringLiteral("Мастерская в шапке отчёта"));
    workshop->setPlaceholderText(QStringLiteral("не указана"));
    workshop->setMaxLength(120);
    // The ampersand in the label makes its letter a keyboard shortcut, and the buddy link moves
    // focus to the field when that shortcut is used.
    workshopLabel->setBuddy(workshop);
    // editingFinished fires on Return or when the field loses focus, not on every keystroke. The
    // lambda sends the text as it stands.
    connect(workshop, &QLineEdit::editingFinished, this,
            [this, workshop] { emit WorkshopEdited(workshop->text()); });
    workshopRow->setSpacing(8);
    workshopRow->addWidget(workshopLabel);
    workshopRow->addWidget(workshop, 1);
    column->addSpacing(10);
    // The row was created without a parent, and adding it here puts it under the column.
    column->addLayout(workshopRow);
    column->addSpacing(10);
    column->addWidget(files);
    // The stretch takes up any spare height, so the rows stay packed at the top of a tall page.
    column->addStretch(1);
}

// The whole style sheet is replaced, so the 14 px size is given again beside the new colour.
void TSettingsPage::ShowState(const QString& AText, TAlphaColor AColor) {
    FStatusLabel->setText(AText);
    FStatusLabel->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px;").arg(ColorName(AColor)));
}
