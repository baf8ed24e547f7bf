#pragma once

#include "AlphaColors.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <tuple>

enum class TCardType { ctDefault, ctBoolean, ctNumeric, ctWarning, ctError };

// A tile of the main page: a white rounded card with an icon, a value line, a title and, for
// on/off values, a round lamp. Painted by itself; owned by its Qt parent (the tile layout).
class TStatusCard : public QWidget {
    Q_OBJECT

public:
    explicit TStatusCard(QWidget* AOwner = nullptr);

    QString Title() const { return FTitle; }
    void SetTitle(const QString& AValue);
    QString Value() const { return FValue; }
    void SetValue(const QString& AValue);
    QString Icon() const { return FIcon; }
    void SetIcon(const QString& AValue);

    TCardType CardType() const { return FCardType; }
    // Applies the kind's lamp, value font and colours.
    void SetCardType(TCardType AValue);

    // True exactly while the lamp is lime green.
    bool Status() const { return FLampFill == TColorNames::LimeGreen; }
    // Colours the lamp and the value text; works on every kind, lamp shown or not.
    void SetStatus(bool AValue);

    void UpdateValue(const QString& NewValue, bool NewStatus);
    // No reading: "—", drawn in the neutral colour, the lamp off.
    void ShowNoValue();
    // Drawn faded while what it shows is no longer current; the value stays readable.
    void SetDimmed(bool AValue);
    bool Dimmed() const { return FDimmed; }
    void SetColorScheme(TAlphaColor BaseColor);
    void SetNumericValue(const QString& Value, const QString& UnitText);

    // What the card paints, for whoever needs to check it.
    TAlphaColor IconColor() const { return FIconColor; }
    TAlphaColor ValueColor() const { return FValueColor; }
    TAlphaColor GlowColor() const { return FGlowColor; }
    double GlowOpacity() const { return FGlowOpacity; }
    TAlphaColor LampFill() const { return FLampFill; }
    bool LampVisible() const { return FLampVisible; }
    static inline const QString NoValue = QStringLiteral("—");
    int ValueFontSize() const { return FValueFontSize; }
    bool ValueBold() const { return FValueBold; }
    double CardOpacity() const { return FCardOpacity; }

    QSize sizeHint() const override { return {220, 120}; }

signals:
    void clicked(TStatusCard* ACard);

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void enterEvent(QEnterEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    void DoCardMouseEnter();
    void DoCardMouseLeave();
    void DoCardClick();

    // Stores AValue into AField and repaints when it differs.
    template <typename T> void Change(T& AField, const T& AValue);
    const QPixmap& IconPixmap(const QSize& ASize, qreal ARatio);

    QString FTitle{QStringLiteral("Заголовок")};
    QString FValue{QStringLiteral("Значение")};
    QString FIcon{QStringLiteral("\u2699\uFE0F")};
    TCardType FCardType{TCardType::ctDefault};
    TAlphaColor FIconColor{TColorNames::DodgerBlue};
    TAlphaColor FValueColor{TColorNames::DarkGrey};
    TAlphaColor FLampFill{TColorNames::LightGrey};
    bool FLampVisible{false};
    bool FDimmed{false};
    int FValueFontSize{16};
    bool FValueBold{true};
    double FCardOpacity{1.0};
    TAlphaColor FGlowColor{TColorNames::LightGrey};
    double FGlowOpacity{0.5};
    bool FPressed{false};
    QPixmap FIconPixmap;
    std::tuple<QString, TAlphaColor, QSize, qreal> FIconPixmapKey;
};
