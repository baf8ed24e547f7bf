/*
 * Paints a rounded tile with an icon on the left, a value with a title below it, an optional
 * status lamp on the right and a tinted glow inside the edge. Every setter stores its field
 * through Change, which repaints only when the value really differs. SetCardType picks the lamp
 * and the value style, while SetStatus, ShowNoValue and SetColorScheme recolour the tile. Hovering
 * lowers the opacity, and a left click inside the tile emits clicked. The icon is drawn once into
 * a cached pixmap and reused on later paints.
 */
#include "StatusCard.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// Pixel layout: padding around the content, an icon column on the left, a lamp at the right edge,
// and a value box of fixed height with the title below it.
constexpr int Padding = 12;
constexpr int IconWidth = 40;
constexpr int IconGap = 8;
constexpr int LampSize = 12;
constexpr int LampGap = 8;
constexpr int ValueHeight = 40;
constexpr int ValueGap = 4;
constexpr qreal CornerRadius = 12;
// A tile whose value is no longer current is drawn at this share of its opacity.
constexpr qreal DimmedOpacity = 0.45;
// The number of one-pixel rings that make up the glow.
constexpr int GlowWidth = 4;

QColor ToColor(TAlphaColor AColor) {
    return QColor::fromRgba(AColor);
}

QFont PixelFont(const QFont& ABase, int APixelSize, bool ABold) {
    QFont font(ABase);
    font.setPixelSize(APixelSize);
    font.setBold(ABold);
    return font;
}
// AFont, made smaller step by step where a long text would spill out of ABox.
QFont FittingFont(QFont AFont, const QRect& ABox, const QString& AText) {
    // The box is measured 10000 px tall so that boundingRect returns the full wrapped height. Once
    // the font reaches 9 px it is kept, even if the text still does not fit.
    constexpr int SmallestPixelSize = 9;
    while (AFont.pixelSize() > SmallestPixelSize &&
           QFontMetrics(AFont)
                   .boundingRect(QRect(0, 0, ABox.width(), 10000), Qt::TextWordWrap, AText)
                   .height() > ABox.height())
        AFont.setPixelSize(AFont.pixelSize() - 1);
    return AFont;
}
} // namespace

TStatusCard::TStatusCard(QWidget* AOwner) : QWidget(AOwner) {
    resize(220, 120);
    setCursor(Qt::PointingHandCursor);
    // WA_Hover makes Qt send hover events to the tile.
    setAttribute(Qt::WA_Hover);
}

template <typename T> void TStatusCard::Change(T& AField, const T& AValue) {
    // Skipping equal values avoids a repaint when the same data arrives again.
    if (AField == AValue)
        return;
    AField = AValue;
    update();
}

// A screen reader hears the title as the tile's name and the value as its description, which
// the accessibility bus carries as it changes (a widget's own value text it does not).
void TStatusCard::SetTitle(const QString& AValue) {
    Change(FTitle, AValue);
    // CRLF breaks become spaces and runs of whitespace collapse, so a title written as "A\r\nB" is
    // read as "A B". The name is set even when the title is unchanged.
    setAccessibleName(
        QString(AValue).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).simplified());
}
void TStatusCard::SetValue(const QString& AValue) {
    Change(FValue, AValue);
    // The description is set only when it differs, so a repeated value sends no further
    // accessibility change.
    if (accessibleDescription() != AValue)
        setAccessibleDescription(AValue);
}
void TStatusCard::SetIcon(const QString& AValue) {
    Change(FIcon, AValue);
}

void TStatusCard::SetCardType(TCardType AValue) {
    // The type is stored without a repaint because painting never reads it. Each branch touches
    // only some fields and the rest carry over: after ctNumeric, ctDefault keeps the 16 px bold
    // value, and ctBoolean keeps the previous colours.
    FCardType = AValue;
    switch (AValue) {
    case TCardType::ctBoolean:
        Change(FLampVisible, true);
        Change(FValueFontSize, 14);
        break;
    case TCardType::ctNumeric:
        Change(FLampVisible, false);
        Change(FValueFontSize, 16);
        Change(FValueBold, true);
        break;
    case TCardType::ctWarning:
        Change(FLampVisible, false);
        SetColorScheme(TColorNames::Orange);
        break;
    case TCardType::ctError:
        Change(FLampVisible, false);
        SetColorScheme(TColorNames::Red);
        break;
    case TCardType::ctDefault:
        Change(FLampVisible, false);
        SetColorScheme(TColorNames::DodgerBlue);
        break;
    }
}

void TStatusCard::SetStatus(bool AValue) {
    // true gives a lime lamp and a green value; false makes both grey.
    Change(FLampFill, AValue ? TColorNames::LimeGreen : TColorNames::Grey);
    Change(FValueColor, AValue ? TColorNames::Green : TColorNames::Grey);
}

void TStatusCard::UpdateValue(const QString& NewValue, bool NewStatus) {
    SetValue(NewValue);
    // Only boolean tiles use NewStatus; the other types ignore it.
    if (FCardType == TCardType::ctBoolean)
        SetStatus(NewStatus);
}

void TStatusCard::ShowNoValue() {
    SetValue(NoValue);
    // The lamp turns light grey, and paintEvent draws NoValue in grey whatever FValueColor holds.
    Change(FLampFill, TColorNames::LightGrey);
}

void TStatusCard::SetDimmed(bool AValue) {
    Change(FDimmed, AValue);
}

void TStatusCard::SetColorScheme(TAlphaColor BaseColor) {
    Change(FIconColor, BaseColor);
    Change(FValueColor, BaseColor);
    Change(FGlowColor, BaseColor);
    // Every scheme uses the same glow strength.
    Change(FGlowOpacity, 0.3);
}

void TStatusCard::SetNumericValue(const QString& Value, const QString& UnitText) {
    // For example, "12.5" with the unit "В" gives "12.5 В"; an empty unit leaves the value alone.
    SetValue(UnitText.isEmpty() ? Value : Value + QLatin1Char(' ') + UnitText);
}

void TStatusCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Hover and dimming multiply: a hovered dimmed tile is drawn at 0.8 × 0.45 = 0.36, and a
    // dimmed tile that is not hovered at 0.45.
    painter.setOpacity(FDimmed ? FCardOpacity * DimmedOpacity : FCardOpacity);

    // The half-pixel inset puts one-pixel lines on pixel centres, inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ToColor(TColorNames::White));
    painter.drawRoundedRect(card, CornerRadius, CornerRadius);
    // The glow is drawn as a soft band just inside the edge, so a tile paints only itself.
    painter.setBrush(Qt::NoBrush);
    for (int ring = 0; ring < GlowWidth; ++ring) {
        QColor glow = ToColor(FGlowColor);
        // With opacity 0.3 the rings fade from the edge inward: 0.24, 0.18, 0.12, 0.06. The radius
        // shrinks with each ring so the rings stay concentric.
        glow.setAlphaF(FGlowOpacity * (GlowWidth - ring) / (GlowWidth + 1));
        painter.setPen(QPen(glow, 1));
        painter.drawRoundedRect(card.adjusted(ring, ring, -ring, -ring), CornerRadius - ring,
                                CornerRadius - ring);
    }
    // The border is drawn last, over the outermost glow ring.
    painter.setPen(QPen(ToColor(TColorNames::LightGrey), 1));
    painter.drawRoundedRect(card, CornerRadius, CornerRadius);

    const QRect inner = rect().adjusted(Padding, Padding, -Padding, -Padding);
    const QRect icon(inner.left(), inner.top(), IconWidth, inner.height());
    // The icon column spans the full inner height, and the cached pixmap centres the glyph within
    // it.
    painter.drawPixmap(icon.topLeft(),
                       IconPixmap(icon.size(), painter.device()->devicePixelRatioF()));

    int textRight = inner.right();
    if (FLampVisible) {
        // An 11 px circle offset by half a pixel, flush right and centred vertically. For a
        // 220×120 tile it spans x 196.5–207.5 and y 54.5–65.5.
        const QRectF lamp(inner.right() + 1 - LampSize + 0.5,
                          inner.center().y() + 1 - LampSize / 2.0 + 0.5, LampSize - 1,
                          LampSize - 1);
        painter.setPen(QPen(ToColor(TColorNames::DarkGrey), 1));
        painter.setBrush(ToColor(FLampFill));
        painter.drawEllipse(lamp);
        // A visible lamp takes 20 px from the right of the text area.
        textRight -= LampSize + LampGap;
    }

    const int textLeft = icon.right() + 1 + IconGap;
    // For a 220×120 tile: inner 12..207 × 12..107 and textLeft = 51 + 1 + 8 = 60. The value box is
    // 148 px wide, or 128 with the lamp, and spans y 12–51. The title then runs from y 56 with
    // height 107 − 51 − 4 = 52.
    const QRect value(textLeft, inner.top(), textRight - textLeft + 1, ValueHeight);
    painter.setFont(FittingFont(PixelFont(font(), FValueFontSize, FValueBold), value, FValue));
    painter.setPen(ToColor(FValue == NoValue ? TColorNames::Grey : FValueColor));
    painter.drawText(value, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, FValue);

    const QRect title(textLeft, value.bottom() + 1 + ValueGap, value.width(),
                      inner.bottom() - value.bottom() - ValueGap);
    painter.setFont(PixelFont(font(), 12, false));
    painter.setPen(ToColor(TColorNames::Grey));
    QString titleText = FTitle;
    // CRLF becomes LF so that the painter breaks the line there.
    titleText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, titleText);
}

const QPixmap& TStatusCard::IconPixmap(const QSize& ASize, qreal ARatio) {
    // Colour emoji are decoded from bitmaps: draw the icon once per look, not on every paint.
    if (FIconPixmapKey != std::tuple(FIcon, FIconColor, ASize, ARatio)) {
        FIconPixmapKey = std::tuple(FIcon, FIconColor, ASize, ARatio);
        // The pixmap is allocated in device pixels with its ratio set, so it paints back at the
        // logical size.
        FIconPixmap = QPixmap(ASize * ARatio);
        FIconPixmap.setDevicePixelRatio(ARatio);
        FIconPixmap.fill(Qt::transparent);
        QPainter painter(&FIconPixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(PixelFont(font(), 20, false));
        painter.setPen(ToColor(FIconColor));
        painter.drawText(QRect(QPoint(0, 0), ASize), Qt::AlignCenter, FIcon);
    }
    return FIconPixmap;
}

void TStatusCard::enterEvent(QEnterEvent*) {
    DoCardMouseEnter();
}
void TStatusCard::leaveEvent(QEvent*) {
    DoCardMouseLeave();
}

void TStatusCard::mousePressEvent(QMouseEvent* AEvent) {
    // Only a left press arms the click; any other button clears it.
    FPressed = AEvent->button() == Qt::LeftButton;
}

void TStatusCard::mouseReleaseEvent(QMouseEvent* AEvent) {
    // A click needs a left press and a left release, with the release inside the tile. Dragging
    // out before releasing cancels it.
    const bool click = FPressed && AEvent->button() == Qt::LeftButton &&
                       rect().contains(AEvent->position().toPoint());
    FPressed = false;
    if (click)
        DoCardClick();
}

void TStatusCard::DoCardMouseEnter() {
    // While the pointer is over the tile it is drawn at 0.8 opacity, and at full opacity once the
    // pointer leaves.
    Change(FCardOpacity, 0.8);
}
void TStatusCard::DoCardMouseLeave() {
    Change(FCardOpacity, 1.0);
}

void TStatusCard::DoCardClick() {
    // The tile passes itself, so one slot can serve many tiles.
    emit clicked(this);
}
