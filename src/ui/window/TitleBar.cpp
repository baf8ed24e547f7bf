/*
 * Builds the title bar: a grey strip 50 px high with the program's name at the left and a
 * self-painted mark pushed to the right edge.
 */
#include "TitleBar.h"

#include "Panels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr TAlphaColor TitleColor = 0xFF808080;

// The program's own mark for the title bar: a flame in a ring beside the name.
class TLogo : public QWidget {
public:
    // The fixed 200 × 40 px is the area paintEvent draws into: the ring takes the first 40 px and
    // the caption the remaining 154.
    explicit TLogo(QWidget* AParent) : QWidget(AParent) {
        setObjectName(QStringLiteral("RectangleLogo"));
        setFixedSize(200, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF ring(4, 4, 32, 32);
        painter.setPen(QPen(Qt::white, 2.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring);
        // Five cubic segments run from the top point (20, 10) round and back to it. The path
        // closes on itself, so fillPath fills it inside the 32 px ring.
        QPainterPath flame;
        flame.moveTo(20, 10);
        flame.cubicTo(28, 18, 29, 24, 26, 29);
        flame.cubicTo(24, 32, 16, 32, 14, 29);
        flame.cubicTo(11, 24, 14, 19, 17, 16);
        flame.cubicTo(17, 20, 19, 22, 21, 22);
        flame.cubicTo(22, 18, 21, 14, 20, 10);
        painter.fillPath(flame, QColor(0xFF, 0x8C, 0x00));
        QFont font = painter.font();
        font.setPixelSize(22);
        font.setBold(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // The caption's box starts at 46, clear of the ring's right edge at 36.
        painter.drawText(QRectF(46, 0, 154, 40), Qt::AlignVCenter | Qt::AlignLeft,
                         QStringLiteral("OVRIX"));
    }
};
} // namespace

TTitleBar::TTitleBar(QWidget* AParent) : QWidget(AParent) {
    setObjectName(QStringLiteral("RectangleTitle"));
    FillBackground(this, TitleColor);
    setFixedHeight(50);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(5, 5, 5, 5);
    auto* name = new QLabel(QStringLiteral("Ovrix Monitor. 30QZ,35QZ"), this);
    name->setObjectName(QStringLiteral("LabelProgrammName"));
    QFont font(QStringLiteral("JetBrains Mono"));
    font.setPixelSize(24);
    name->setFont(font);
    name->setStyleSheet(QStringLiteral("color: white;"));
    name->setAlignment(Qt::AlignCenter);
    row->addWidget(name);
    // The stretch takes all spare width, keeping the name at the left and the mark at the right
    // however wide the bar is.
    row->addStretch(1);
    row->addWidget(new TLogo(this));
}
