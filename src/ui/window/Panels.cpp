/*
 * Small helpers that build filled boxes and coloured labels; each new widget is owned by the
 * parent it is given, so Qt deletes it with that parent.
 */
#include "Panels.h"

#include "StyleColors.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

void FillBackground(QWidget* AWidget, TAlphaColor AColor) {
    // Without auto-fill the palette's Window colour set below is never painted behind the widget.
    AWidget->setAutoFillBackground(true);
    QPalette palette = AWidget->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(AColor));
    AWidget->setPalette(palette);
}

QWidget* FilledBox(QWidget* AParent, TAlphaColor AColor) {
    auto* box = new QWidget(AParent);
    FillBackground(box, AColor);
    return box;
}

QLabel* TextLabel(const QString& AText, QWidget* AParent, int APixelSize, TAlphaColor AColor,
                  const char* AName) {
    auto* label = new QLabel(AText, AParent);
    if (AName)
        label->setObjectName(QLatin1String(AName));
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px;").arg(ColorName(AColor)).arg(APixelSize));
    return label;
}
