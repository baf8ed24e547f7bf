#pragma once

#include "AlphaColors.h"

#include <QColor>
#include <QString>

// A colour as a style sheet writes it: #AARRGGBB.
inline QString ColorName(TAlphaColor AColor) {
    return QColor::fromRgba(AColor).name(QColor::HexArgb);
}
