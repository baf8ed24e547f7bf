/*
 * Builds the sidebar's device panel hidden: a rounded grey label fills the widget and holds a
 * column of four fixed-height, wrapping labels and a link-like button. ShowDevice shows the panel
 * and writes its values after the fixed captions. The button's click is forwarded as
 * DeviceInfoRequested.
 */
#include "InfoPanel.h"

#include "StyleColors.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr TAlphaColor InfoTextColor = 0xFF00008B; // navy
} // namespace

TInfoPanel::TInfoPanel(QWidget* AParent) : QWidget(AParent) {
    setObjectName(QStringLiteral("FInfoPanel"));
    // The fixed heights inside are 36 + 36 + 25 + 25 for the labels and 22 for the button, 144 in
    // all; with the 5 + 5 margins that makes 154, leaving 6 pixels to the closing stretch.
    setFixedHeight(160);
    hide();
    // The background is a child label in a layout with no margins, so its rounded corners cover
    // the whole panel; the other widgets sit in a second layout on that label.
    auto* background = new QLabel(this);
    background->setStyleSheet(QStringLiteral("background: %1; border: none; border-radius: 5px;")
                                  .arg(ColorName(TColorNames::LightGrey)));
    auto* backgroundLayout = new QVBoxLayout(this);
    backgroundLayout->setContentsMargins(0, 0, 0, 0);
    backgroundLayout->addWidget(background);
    auto* inner = new QVBoxLayout(background);
    inner->setContentsMargins(10, 5, 10, 5);
    inner->setSpacing(0);

    // Each label gets a fixed height, word wrap and top-left alignment, so a long value wraps
    // within that height instead of growing the panel. Its text is navy on a transparent
    // background, and bold where asked.
    const auto makeLabel = [&](QLabel*& ALabel, const char* AName, const QString& AText,
                               int AHeight, int APixelSize, bool ABold) {
        ALabel = new QLabel(AText, background);
        ALabel->setObjectName(QLatin1String(AName));
        ALabel->setFixedHeight(AHeight);
        ALabel->setWordWrap(true);
        ALabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        ALabel->setStyleSheet(
            QStringLiteral("background: transparent; color: %1; font-size: %2px; %3")
                .arg(ColorName(InfoTextColor))
                .arg(APixelSize)
                .arg(ABold ? QStringLiteral("font-weight: bold;") : QString()));
    };
    // Two lines each for the date and the serial number, whose values wrap under their captions;
    // the panel's 160 pixels also hold "Подробнее…".
    makeLabel(FSerialNumberLabel, "FSerialNumberLabel", QStringLiteral("Серийный номер: "), 36, 12,
              false);
    makeLabel(FDateVersionLabel, "FDateVersionLabel", QStringLiteral("Дата ввода ПО: "), 36, 12,
              false);
    makeLabel(FVersionLabel, "FVersionLabel", QStringLiteral("Версия ПО: "), 25, 12, false);
    makeLabel(FProductNameLabel, "FProductNameLabel", QStringLiteral("Изделие: "), 25, 14, true);
    // Stacked from the top in the reverse of their creation, the newest above.
    for (QLabel* label : {FProductNameLabel, FVersionLabel, FDateVersionLabel, FSerialNumberLabel})
        inner->addWidget(label);
    auto* more = new QPushButton(QStringLiteral("Подробнее…"), background);
    more->setObjectName(QStringLiteral("FDeviceInfoButton"));
    more->setToolTip(QStringLiteral("Сведения об изделии: версии, счётчики, байты неисправностей, "
                                    "события сеанса"));
    more->setAccessibleName(QStringLiteral("Сведения об изделии"));
    more->setCursor(Qt::PointingHandCursor);
    more->setFixedHeight(22);
    // With no border the button reads as a link; the blue border appears only while it has focus.
    more->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; color: %1; "
                       "font-size: 12px; text-decoration: underline; text-align: left; }"
                       "QPushButton:focus { border: 1px solid #1E90FF; }")
            .arg(ColorName(InfoTextColor)));
    // A signal-to-signal connection: the click is re-emitted as the panel's own signal.
    connect(more, &QPushButton::clicked, this, &TInfoPanel::DeviceInfoRequested);
    inner->addWidget(more);
    inner->addStretch(1);
}

void TInfoPanel::ShowDevice(const QString& AProduct, const QString& AVersion, const QString& ADate,
                            const QString& ASerialNumber) {
    // The panel stays hidden from construction until the first device is shown.
    show();
    FProductNameLabel->setText(QStringLiteral("Изделие: ") + AProduct);
    FVersionLabel->setText(QStringLiteral("Версия ПО: ") + AVersion);
    // A bench's messages do not carry the date: a dash rather than nothing.
    FDateVersionLabel->setText(QStringLiteral("Дата ввода ПО: ") +
                               (ADate.isEmpty() ? QStringLiteral("—") : ADate));
    FSerialNumberLabel->setText(QStringLiteral("Серийный номер: ") + ASerialNumber);
}
