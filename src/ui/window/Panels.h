#pragma once

#include "AlphaColors.h"

class QLabel;
class QString;
class QWidget;

// Fills AWidget's background with AColor.
void FillBackground(QWidget* AWidget, TAlphaColor AColor);
// A box filled with AColor, owned by AParent.
QWidget* FilledBox(QWidget* AParent, TAlphaColor AColor);
// A label of AText in AColor at APixelSize, named AName when given; owned by AParent.
QLabel* TextLabel(const QString& AText, QWidget* AParent, int APixelSize, TAlphaColor AColor,
                  const char* AName = nullptr);
