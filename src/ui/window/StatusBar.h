#pragma once

#include "AlphaColors.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QVariantAnimation;

// A filled shape with an optional frame: the COM lamp (a circle) and the status line's background.
// Painted by itself; owned by its Qt parent.
class TStatusRect : public QWidget {
    Q_OBJECT

public:
    TStatusRect(QWidget* AParent, qreal ARadius);

    TAlphaColor Fill() const { return FFill; }
    void SetFill(TAlphaColor AValue);
    TAlphaColor Stroke() const { return FStroke; }
    void SetStroke(TAlphaColor AValue);
    qreal StrokeThickness() const { return FStrokeThickness; }
    void SetStrokeThickness(qreal AValue);

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    qreal FRadius;
    TAlphaColor FFill{0};
    TAlphaColor FStroke{0};
    qreal FStrokeThickness{0};
};

// The window's status bar: the COM lamp with its text on the left, the program's status line
// filling the rest. Shows what the window tells it; decides nothing about the link. Owned by
// its Qt parent.
class TStatusBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int ComIndicatorWidth = 180;
    static constexpr TAlphaColor Lime = 0xFF00FF00;
    static constexpr TAlphaColor Yellow = 0xFFFFFF00;

    explicit TStatusBar(QWidget* AParent);

    // Paints the status line by the colour of the report; an error's text begins with "❌ ".
    void ShowStatus(const QString& AText, TAlphaColor AColor);
    // A red frame round the status line that fades in half a second; AHint on the line's hint.
    void StartErrorFrame(const QString& AHint);
    void EndErrorFrame();
    QLabel* StatusLabel() const { return FProgramStatusLabel; }

    // Stops the blinking; lime with "COM порт открыт", "✅ port" or "✅ port (rate бод)" when
    // open, red with "COM порт закрыт" when not.
    void SetComIndicator(bool AOpen, const QString& APort = QString(),
                         const QString& ARate = QString());
    // A long text is cut in its middle, where port paths differ least; the hint keeps it whole.
    void SetComIndicatorText(const QString& AText);
    // The lamp's colour, steady.
    void SetLamp(TAlphaColor AColor);
    // The lamp blinks lime and yellow with "Подключение..." until stopped.
    void StartComActivity();
    // Ends the blinking; true when the lamp was blinking.
    bool StopComActivity();
    QLabel* ComIndicatorLabel() const { return FComIndicatorLabel; }

private:
    void ComActivityTick();

    TStatusRect* FComIndicatorRect;
    QLabel* FComIndicatorLabel;
    QTimer FComActivityTimer;
    bool FIsComIndicatorActive{false};
    TStatusRect* FProgramStatusRect;
    QLabel* FProgramStatusLabel;
    QVariantAnimation* FErrorFrameAnimation;
};
