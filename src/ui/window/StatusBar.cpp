/*
 * Builds the window's bottom bar from two self-painted TStatusRect shapes: a round lamp with a
 * label for the COM link on the left, and a framed status line filling the rest. ShowStatus
 * colours the status line by the kind of report. StartErrorFrame and EndErrorFrame drive the
 * line's frame thickness through a 500 ms animation. StartComActivity starts a timer whose ticks
 * alternate the lamp between lime and yellow; SetComIndicator and StopComActivity stop it, so a
 * colour set afterwards is not overwritten by a later tick.
 */
#include "StatusBar.h"

#include "Panels.h"
#include "StyleColors.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr TAlphaColor StatusBarColor = 0xFF808080;
constexpr TAlphaColor NeutralStroke = 0xFFC0C0C0;
constexpr TAlphaColor NeutralFill = 0xFFA9A9A9;
} // namespace

// Mouse events pass through to the widget underneath, so the lamp and the status background never
// take clicks.
TStatusRect::TStatusRect(QWidget* AParent, qreal ARadius) : QWidget(AParent), FRadius(ARadius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Each setter repaints only when the value changes, so ShowStatus repeating the same colours
// causes no redraw.
void TStatusRect::SetFill(TAlphaColor AValue) {
    if (FFill != AValue) {
        FFill = AValue;
        update();
    }
}

void TStatusRect::SetStroke(TAlphaColor AValue) {
    if (FStroke != AValue) {
        FStroke = AValue;
        update();
    }
}

void TStatusRect::SetStrokeThickness(qreal AValue) {
    if (FStrokeThickness != AValue) {
        FStrokeThickness = AValue;
        update();
    }
}

// The pen is centred on the outline, so the shape is inset by half the stroke to keep the frame
// inside the widget: a 2 px frame on a 100 px wide widget puts the outline from 1 to 99. A
// thickness of zero draws only the fill.
void TStatusRect::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = FStrokeThickness / 2;
    const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(FStrokeThickness > 0 ? QPen(QColor::fromRgba(FStroke), FStrokeThickness)
                                        : QPen(Qt::NoPen));
    painter.setBrush(QColor::fromRgba(FFill));
    painter.drawRoundedRect(shape, FRadius, FRadius);
}

TStatusBar::TStatusBar(QWidget* AParent) : QWidget(AParent) {
    setObjectName(QStringLiteral("FBottomStatusPanel"));
    FillBackground(this, StatusBarColor);
    setFixedHeight(50);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* comPanel = new QWidget(this);
    comPanel->setObjectName(QStringLiteral("FComIndicatorPanel"));
    comPanel->setFixedWidth(ComIndicatorWidth);
    auto* indicator = new QHBoxLayout(comPanel);
    indicator->setContentsMargins(6, 0, 0, 0);
    indicator->setSpacing(10);
    // A radius of half the 16 px side turns the rounded rectangle into a circle.
    FComIndicatorRect = new TStatusRect(comPanel, 8);
    FComIndicatorRect->setObjectName(QStringLiteral("FComIndicatorRect"));
    FComIndicatorRect->setFixedSize(16, 16);
    FComIndicatorRect->SetFill(TColorNames::Red);
    FComIndicatorLabel = TextLabel(QStringLiteral("COM порт закрыт"), comPanel, 16,
                                   TColorNames::White, "FComIndicatorLabel");
    FComIndicatorLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FComIndicatorLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    indicator->addWidget(FComIndicatorRect);
    indicator->addWidget(FComIndicatorLabel, 1);

    auto* statusPanel = new QWidget(this);
    statusPanel->setObjectName(QStringLiteral("FProgramStatusPanel"));
    auto* statusLayout = new QVBoxLayout(statusPanel);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    // Radius 0 gives a plain rectangle. The status label is laid out inside it, so the fill and
    // frame paint behind the text.
    FProgramStatusRect = new TStatusRect(statusPanel, 0);
    FProgramStatusRect->setObjectName(QStringLiteral("FProgramStatusRect"));
    FProgramStatusRect->SetFill(NeutralFill);
    statusLayout->addWidget(FProgramStatusRect);
    auto* textLayout = new QVBoxLayout(FProgramStatusRect);
    textLayout->setContentsMargins(10, 0, 10, 0);
    FProgramStatusLabel = TextLabel(QStringLiteral("Статус программы"), FProgramStatusRect, 16,
                                    TColorNames::White, "FProgramStatusLabel");
    FProgramStatusLabel->setAlignment(Qt::AlignCenter);
    FProgramStatusLabel->setWordWrap(true);
    textLayout->addWidget(FProgramStatusLabel);

    row->addWidget(comPanel);
    row->addWidget(statusPanel, 1);

    FErrorFrameAnimation = new QVariantAnimation(this);
    FErrorFrameAnimation->setDuration(500);
    FErrorFrameAnimation->setEasingCurve(QEasingCurve::InOutCirc);
    connect(FErrorFrameAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& AWidth) {
                FProgramStatusRect->SetStrokeThickness(AWidth.toReal());
            });
    FComActivityTimer.setInterval(500);
    connect(&FComActivityTimer, &QTimer::timeout, this, &TStatusBar::ComActivityTick);
}

// An error is recognised only by exact equality with TStatusColors::Error. Only the four
// TStatusColors values get their own frame; any other colour still tints the text but keeps the
// neutral grey frame and fill. The frame colour shows only while the thickness is above zero.
void TStatusBar::ShowStatus(const QString& AText, TAlphaColor AColor) {
    const bool error = AColor == TStatusColors::Error;
    FProgramStatusLabel->setText(error ? QStringLiteral("❌ ") + AText : AText);
    FProgramStatusLabel->setStyleSheet(
        QStringLiteral("color: %1; font-size: 16px;").arg(ColorName(AColor)));

    TAlphaColor stroke = NeutralStroke;
    TAlphaColor fill = NeutralFill;
    switch (AColor) {
    case TStatusColors::Success:
        stroke = 0xFF66BB6A;
        break;
    case TStatusColors::Error:
        stroke = 0xFFFF6B6B;
        break;
    case TStatusColors::Warning:
        stroke = 0xFFFFA726;
        break;
    case TStatusColors::Progress:
        stroke = 0xFFFFEE58;
        break;
    default:
        break;
    }
    // The fill of a kind is its frame colour at an alpha of 0x22.
    if (stroke != NeutralStroke)
        fill = (stroke & 0x00FFFFFF) | 0x22000000;
    // For an error the frame becomes 0xFFFF6B6B and the fill 0x22FF6B6B: the colour bits are kept
    // and the alpha is replaced.
    FProgramStatusRect->SetStroke(stroke);
    FProgramStatusRect->SetFill(fill);
}

// Stopping first makes a call during a running fade restart it from 2 px. The fade ends at 0 and
// leaves no frame, while the red stroke colour stays until the next ShowStatus.
void TStatusBar::StartErrorFrame(const QString& AHint) {
    FProgramStatusLabel->setToolTip(AHint);
    FProgramStatusRect->SetStroke(TColorNames::Red);
    FErrorFrameAnimation->stop();
    FErrorFrameAnimation->setStartValue(2.0);
    FErrorFrameAnimation->setEndValue(0.0);
    FErrorFrameAnimation->start();
}

// Cuts a running fade short and removes the frame at once; the stroke colour is left as it is.
void TStatusBar::EndErrorFrame() {
    FProgramStatusLabel->setToolTip(QString());
    FErrorFrameAnimation->stop();
    FProgramStatusRect->SetStrokeThickness(0);
}

// The timer stops before the lamp is set, so no pending tick repaints it; an empty APort ignores
// ARate.
void TStatusBar::SetComIndicator(bool AOpen, const QString& APort, const QString& ARate) {
    FComActivityTimer.stop();
    if (!AOpen) {
        FComIndicatorRect->SetFill(TColorNames::Red);
        SetComIndicatorText(QStringLiteral("COM порт закрыт"));
        return;
    }
    FComIndicatorRect->SetFill(Lime);
    if (APort.isEmpty())
        SetComIndicatorText(QStringLiteral("COM порт открыт"));
    else if (ARate.isEmpty())
        SetComIndicatorText(QStringLiteral("✅ %1").arg(APort));
    else
        SetComIndicatorText(QStringLiteral("✅ %1 (%2 бод)").arg(APort, ARate));
}

void TStatusBar::SetComIndicatorText(const QString& AText) {
    FComIndicatorLabel->setToolTip(AText);
    // Measured in the font its style sheet gives it.
    FComIndicatorLabel->ensurePolished();
    // The panel less its margin, the lamp and the space after it.
    const int room = ComIndicatorWidth - 6 - 16 - 10;
    // With ComIndicatorWidth 180 the room is 148 px. A wider text is elided in its middle to fit;
    // a narrower one is shown unchanged.
    const QFontMetrics metrics = FComIndicatorLabel->fontMetrics();
    FComIndicatorLabel->setText(metrics.horizontalAdvance(AText) <= room
                                    ? AText
                                    : metrics.elidedText(AText, Qt::ElideMiddle, room));
}

// Does not stop the blink timer, so while blinking runs, the next tick replaces this colour.
void TStatusBar::SetLamp(TAlphaColor AColor) {
    FComIndicatorRect->SetFill(AColor);
}

// A second call while the lamp blinks changes nothing, not even the text. The phase starts true,
// so the lamp is yellow now, lime after 500 ms and yellow again after 1000 ms.
void TStatusBar::StartComActivity() {
    if (FComActivityTimer.isActive())
        return;
    FComActivityTimer.start();
    FIsComIndicatorActive = true;
    FComIndicatorRect->SetFill(Yellow);
    SetComIndicatorText(QStringLiteral("Подключение..."));
}

// Leaves the lamp on whichever colour the last tick gave and keeps the "Подключение..." text.
bool TStatusBar::StopComActivity() {
    if (!FComActivityTimer.isActive())
        return false;
    FComActivityTimer.stop();
    return true;
}

void TStatusBar::ComActivityTick() {
    FComIndicatorRect->SetFill(FIsComIndicatorActive ? Lime : Yellow);
    FIsComIndicatorActive = !FIsComIndicatorActive;
}
