/*
 * A fixed-size panel of hand-placed controls for the serial port, its rate and the display mode,
 * with a painted on/off switch for the mode. Selections go into the FSettings model through
 * SaveSettings, and the model's change notice leaves as SettingsChanged. Opening and closing go
 * out as OpenPortRequested and ClosePortRequested; the open state changes only through
 * SetIsPortOpen, which locks both lists while the port is open. Status text goes to the main form
 * when one was given. The constructor builds the controls before anything fills or selects them,
 * and LoadSettings then restores the saved port and rate.
 */
#include "ConnectionSettingsLayout.h"

#include "AlphaColors.h"
#include "MainForm.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

namespace {
const QString NoPortEntry = QStringLiteral("-");
// Rate selected when a saved rate is not in the list, and when the previously chosen port has gone
// from it.
constexpr std::int32_t FallbackBaudRate = 2400;
// Rate that BaudRate() returns when nothing is selected, and the entry SetBaudRate falls back to
// for a rate not offered.
constexpr std::int32_t UnknownSelectionBaudRate = 9600;

// Linux port names (ttyUSB10) do not fit a port list made for COM10: the list is this much
// wider, the two buttons of its row move right by as much, and the rate list, the separator and
// the panel grow with it so that the right edges stay in line.
constexpr int PortListExtraWidth = 40;
// 320 + 40 = 360 pixels; the rate list (140 + 180 + 40) and the open/close button (250 + 40 + 70)
// both end at this edge.
constexpr int PanelWidth = 320 + PortListExtraWidth;
constexpr int PanelHeight = 280;

// QRgb values in 0xAARRGGBB order, read through QColor::fromRgba.
constexpr TAlphaColor CurrentModeColor = 0xFF0000FF;
constexpr TAlphaColor OtherModeColor = 0xFF808080;
constexpr TAlphaColor SeparatorColor = 0xFFC0C0C0;
constexpr TAlphaColor SwitchOnColor = 0xFF1E90FF;
constexpr TAlphaColor SwitchOffColor = 0xFFA9A9A9;

template <typename TControl>
TControl* Place(TControl* AControl, const QString& AName, const QRect& AGeometry) {
    AControl->setObjectName(AName);
    AControl->setGeometry(AGeometry);
    return AControl;
}

QLabel* MakeLabel(QWidget* AParent, const QString& AName, const QString& AText,
                  const QRect& AGeometry) {
    return Place(new QLabel(AText, AParent), AName, AGeometry);
}

QPushButton* MakeFlatButton(QWidget* AParent, const QString& AName, const QRect& AGeometry) {
    auto* const button = Place(new QPushButton(AParent), AName, AGeometry);
    button->setFlat(true);
    return button;
}

void SetBold(QWidget* AWidget, bool ABold) {
    QFont font = AWidget->font();
    font.setBold(ABold);
    AWidget->setFont(font);
}

void SetTextColor(QWidget* AWidget, TAlphaColor AColor) {
    QPalette palette = AWidget->palette();
    // QLabel draws its text with the WindowText role, so this recolours a label without a style
    // sheet.
    palette.setColor(QPalette::WindowText, QColor::fromRgba(AColor));
    AWidget->setPalette(palette);
}

// The current mode's label is bold in CurrentModeColor, the other plain in OtherModeColor.
void StyleModeLabel(QLabel* ALabel, bool ACurrent) {
    SetBold(ALabel, ACurrent);
    SetTextColor(ALabel, ACurrent ? CurrentModeColor : OtherModeColor);
}
} // namespace

// Checkable, so a click flips isChecked and emits toggled, which the panel listens to.
TOnOffSwitch::TOnOffSwitch(QWidget* AParent) : QAbstractButton(AParent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

QSize TOnOffSwitch::sizeHint() const {
    return {60, 25};
}

void TOnOffSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The track is inset 2 px at the sides and 4 px at top and bottom, with corners of half its
    // height: at 60×25 it is 56×17 with radius 8.5.
    const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
    const qreal trackRadius = track.height() / 2;
    // A disabled switch is drawn at half opacity.
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    painter.setBrush(QColor::fromRgba(isChecked() ? SwitchOnColor : SwitchOffColor));
    painter.drawRoundedRect(track, trackRadius, trackRadius);
    const qreal inset = 2;
    // At 60×25 the knob is 17 − 4 = 13 px; checked it starts at x = 58 − 2 − 13 = 43, unchecked at
    // x = 2 + 2 = 4, both 2 px inside the track.
    const qreal knobSize = track.height() - 2 * inset;
    const qreal knobLeft = isChecked() ? track.right() - inset - knobSize : track.left() + inset;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(knobLeft, track.top() + inset, knobSize, knobSize));
}

TConnectionSettingsLayout::TConnectionSettingsLayout(QWidget* AParent, IMainForm* AForm)
    : QWidget(AParent), FForm(AForm) {
    // Set before anything is selected, so every change notice from the model, including those
    // while LoadSettings restores the selections, leaves as SettingsChanged.
    FSettings.OnChange = [this](TConnectionSettings*) { emit SettingsChanged(); };
    setFixedSize(PanelWidth, PanelHeight);
    BuildControls();
    UpdatePortButtonState();
    UpdateCOMPorts();
    LoadSettings();
}

void TConnectionSettingsLayout::Report(const QString& AText, TAlphaColor AColor) const {
    // Without a main form the status text is dropped.
    if (FForm)
        FForm->UpdateProgramStatus(AText, AColor);
}

void TConnectionSettingsLayout::BuildControls() {
    // The bold title is wider than the 200 pixels it was laid out for: it takes the panel's width.
    FlblTitle =
        MakeLabel(this, QStringLiteral("FlblTitle"), QStringLiteral("⚙ Настройки подключения"),
                  QRect(10, 10, PanelWidth - 20, 25));
    QFont titleFont = FlblTitle->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(14);
    FlblTitle->setFont(titleFont);

    FlblCOMPort = MakeLabel(this, QStringLiteral("FlblCOMPort"), QStringLiteral("COM порт:"),
                            QRect(10, 48, 120, 25));
    // The port list is PortListExtraWidth wider than the COM-sized layout, and the refresh and
    // open buttons sit that much further right.
    FcmbCOMPort = Place(new QComboBox(this), QStringLiteral("FcmbCOMPort"),
                        QRect(140, 48, 70 + PortListExtraWidth, 25));
    FbtnRefreshPorts = MakeFlatButton(this, QStringLiteral("FbtnRefreshPorts"),
                                      QRect(215 + PortListExtraWidth, 48, 30, 25));
    FbtnRefreshPorts->setText(QStringLiteral("🔄"));
    FbtnRefreshPorts->setToolTip(QStringLiteral("Обновить список COM портов"));
    FbtnRefreshPorts->setAccessibleName(QStringLiteral("Обновить список COM портов"));
    FbtnOpenClosePort = MakeFlatButton(this, QStringLiteral("FbtnOpenClosePort"),
                                       QRect(250 + PortListExtraWidth, 48, 70, 25));

    FlblBaudRate = MakeLabel(this, QStringLiteral("FlblBaudRate"),
                             QStringLiteral("Скорость обмена:"), QRect(10, 81, 120, 25));
    FcmbBaudRate = Place(new QComboBox(this), QStringLiteral("FcmbBaudRate"),
                         QRect(140, 81, 180 + PortListExtraWidth, 25));
    {
        // Filling the list is no choice of the user's: it starts with nothing selected.
        const QSignalBlocker blocker(FcmbBaudRate);
        // Filled in OfferedBaudRates order, which BaudRate() relies on to map an index back to a
        // rate.
        for (const std::int32_t rate : OfferedBaudRates)
            FcmbBaudRate->addItem(TConnectionSettings::BaudRateToString(rate));
        // Adding the first item makes QComboBox select it, so the selection is cleared afterwards.
        FcmbBaudRate->setCurrentIndex(-1);
    }

    auto* const separator = Place(new QFrame(this), QStringLiteral("FlnSeparator"),
                                  QRect(10, 114, 300 + PortListExtraWidth, 1));
    separator->setAutoFillBackground(true);
    QPalette separatorPalette = separator->palette();
    separatorPalette.setColor(QPalette::Window, QColor::fromRgba(SeparatorColor));
    separator->setPalette(separatorPalette);

    FlblDisplayMode = MakeLabel(this, QStringLiteral("FlblDisplayMode"),
                                QStringLiteral("📊 Режим отображения:"), QRect(10, 124, 220, 25));
    SetBold(FlblDisplayMode, true);
    FlblDisplayModeJournal = MakeLabel(this, QStringLiteral("FlblDisplayModeJournal"),
                                       QStringLiteral("📝 Журнал"), QRect(10, 157, 80, 25));
    // Checked means tiles, unchecked means journal.
    FswDisplayMode =
        Place(new TOnOffSwitch(this), QStringLiteral("FswDisplayMode"), QRect(90, 157, 60, 25));
    FswDisplayMode->setAccessibleName(QStringLiteral("Режим отображения: плитки"));
    FlblDisplayModeTiles = MakeLabel(this, QStringLiteral("FlblDisplayModeTiles"),
                                     QStringLiteral("🧩 Плитки"), QRect(170, 157, 80, 25));
    UpdateDisplayModeLabels();

    // Connected only after every list is built, so building raises no handler; the first
    // selections that do are those of UpdateCOMPorts and LoadSettings.
    connect(FcmbCOMPort, &QComboBox::currentIndexChanged, this,
            &TConnectionSettingsLayout::COMPortSelectionChanged);
    connect(FcmbBaudRate, &QComboBox::currentIndexChanged, this,
            &TConnectionSettingsLayout::BaudRateSelectionChanged);
    connect(FbtnRefreshPorts, &QPushButton::clicked, this,
            &TConnectionSettingsLayout::RefreshPortsClicked);
    connect(FbtnOpenClosePort, &QPushButton::clicked, this,
            &TConnectionSettingsLayout::OpenClosePortClicked);
    connect(FswDisplayMode, &TOnOffSwitch::toggled, this,
            &TConnectionSettingsLayout::DisplayModeSwitched);
}

void TConnectionSettingsLayout::LoadSettings() {
    // The port list is filled before the saved port is looked up in it.
    UpdateCOMPorts();
    try {
        FSettings.LoadFromFile(TConnectionSettings::FilePath());
    } catch (const EConnectionSettingsError&) {
        // A file that cannot be read leaves the model as it was; the main window reads the file
        // itself right after and reports the defaults it falls back to.
    }
    // The selections below save into the model, so the file's port must be noted first.
    const QString savedPort = FSettings.COMPort();
    // For instance, with COM3 in the file and COM1 shown, picking the rate fires
    // BaudRateSelectionChanged, whose save writes COM1 into the model; a rate missing from the
    // list selects 2400.
    SelectBaudRate(FSettings.GetBaudRateValue());
    const int savedIndex = FcmbCOMPort->findText(savedPort);
    // A saved port that is in the list is selected again; otherwise the first entry is taken, with
    // a warning only when a port had been saved and a default notice when none had.
    if (savedIndex >= 0) {
        FcmbCOMPort->setCurrentIndex(savedIndex);
        Report(QStringLiteral("Восстановлен сохраненный порт: %1").arg(savedPort),
               TStatusColors::Progress);
    } else if (FcmbCOMPort->count() == 0) {
        FcmbCOMPort->setCurrentIndex(-1);
        Report(QStringLiteral("COM порты не обнаружены"), TStatusColors::Error);
    } else {
        FcmbCOMPort->setCurrentIndex(0);
        const QString firstPort = FcmbCOMPort->itemText(0);
        if (!savedPort.isEmpty())
            Report(QStringLiteral("Сохраненный порт %1 недоступен. Выбран %2")
                       .arg(savedPort, firstPort),
                   TStatusColors::Warning);
        else
            Report(QStringLiteral("Выбран порт по умолчанию: %1").arg(firstPort),
                   TStatusColors::Progress);
    }
    UpdateDisplayModeLabels();
    UpdatePortButtonState();
}

void TConnectionSettingsLayout::SaveSettings() {
    // Port and rate both come from the lists' text, so each save writes the pair on screen, not
    // only the one that changed.
    FSettings.SetCOMPort(COMPort());
    FSettings.SetBaudRate(TConnectionSettings::StringToBaudRate(FcmbBaudRate->currentText()));
    Report(QStringLiteral("Настройки сохранены"), TStatusColors::Progress);
}

void TConnectionSettingsLayout::UpdateCOMPorts() {
    // The list is left alone while the port is open, since its selection names the port in use.
    if (FIsPortOpen)
        return;
    const QString previousPort = COMPort();
    const QStringList ports = TConnectionSettings::GetAvailableCOMPorts();
    {
        // Refilling the list is no change of selection when the same port ends up selected; the
        // selection handler runs below only for a port that differs from the one before.
        const QSignalBlocker blocker(FcmbCOMPort);
        FcmbCOMPort->clear();
        // With no ports the list holds the single "-" entry, so there is always something to
        // select.
        FcmbCOMPort->addItems(ports.isEmpty() ? QStringList{NoPortEntry} : ports);
        // A long path is cut in the list; the hint of each entry and of the list keep it whole.
        for (int index = 0; index < FcmbCOMPort->count(); ++index)
            FcmbCOMPort->setItemData(index, FcmbCOMPort->itemText(index), Qt::ToolTipRole);
        FcmbCOMPort->setToolTip(FcmbCOMPort->currentText());
        // The old port is reselected quietly; when it has gone, the index becomes -1 here.
        FcmbCOMPort->setCurrentIndex(FcmbCOMPort->findText(previousPort));
    }
    // Outside the blocker, setCurrentIndex(0) fires the selection handler when the index changes,
    // which saves the new port. Example: COM3 chosen and now COM1 and COM4 found: the blocked
    // lookup leaves -1, then index 0 selects and saves COM1, and the rate goes back to 2400.
    if (ports.isEmpty()) {
        FcmbCOMPort->setCurrentIndex(0);
        Report(QStringLiteral("COM порты не обнаружены"), TStatusColors::Warning);
        return;
    }
    if (!ports.contains(previousPort)) {
        FcmbCOMPort->setCurrentIndex(0);
        // The rate reset is saved too, through BaudRateSelectionChanged.
        FcmbBaudRate->setCurrentIndex(
            FcmbBaudRate->findText(TConnectionSettings::BaudRateToString(FallbackBaudRate)));
    }
    Report(QStringLiteral("Найдено %1 COM порт(ов)").arg(ports.size()), TStatusColors::Progress);
}

void TConnectionSettingsLayout::UpdatePortButtonState() {
    FbtnOpenClosePort->setText(FIsPortOpen ? QStringLiteral("Закрыть") : QStringLiteral("Открыть"));
    FbtnOpenClosePort->setToolTip(FIsPortOpen ? QStringLiteral("Закрыть COM порт (F5)")
                                              : QStringLiteral("Открыть COM порт (F5)"));
    // Both lists are locked while the port is open.
    FcmbCOMPort->setEnabled(!FIsPortOpen);
    FcmbBaudRate->setEnabled(!FIsPortOpen);
}

void TConnectionSettingsLayout::SetIsPortOpen(bool AValue) {
    // PortStateChanged fires only on a real change of state.
    if (FIsPortOpen == AValue)
        return;
    FIsPortOpen = AValue;
    UpdatePortButtonState();
    emit PortStateChanged(AValue);
}

void TConnectionSettingsLayout::SetSettings(const TConnectionSettings& AValue) {
    FSettings.Assign(AValue);
    LoadSettings();
}

// Set from outside: the switch moves with its signals blocked, so neither DisplayModeChanged nor a
// status message comes back from it.
void TConnectionSettingsLayout::SetDisplayMode(TDisplayMode AValue) {
    if (FDisplayMode == AValue)
        return;
    FDisplayMode = AValue;
    {
        const QSignalBlocker blocker(FswDisplayMode);
        FswDisplayMode->setChecked(AValue == TDisplayMode::dmTiles);
    }
    UpdateDisplayModeLabels();
}

QString TConnectionSettingsLayout::COMPort() const {
    return FcmbCOMPort->currentText();
}

void TConnectionSettingsLayout::SetCOMPort(const QString& AValue) {
    int index = FcmbCOMPort->findText(AValue);
    // An unknown port falls back to the first entry; with an empty list the selection is left as
    // it is.
    if (index < 0 && FcmbCOMPort->count() > 0)
        index = 0;
    if (index >= 0)
        FcmbCOMPort->setCurrentIndex(index);
}

std::int32_t TConnectionSettingsLayout::BaudRate() const {
    const int index = FcmbBaudRate->currentIndex();
    // The index maps by position onto OfferedBaudRates; -1, nothing selected, gives 9600.
    if (index < 0 || index >= static_cast<int>(OfferedBaudRates.size()))
        return UnknownSelectionBaudRate;
    return OfferedBaudRates[static_cast<std::size_t>(index)];
}

void TConnectionSettingsLayout::SetBaudRate(std::int32_t AValue) {
    // Refused while the port is open, with a warning.
    if (FIsPortOpen) {
        Report(QStringLiteral("Невозможно изменить скорость при открытом соединении"),
               TStatusColors::Warning);
        return;
    }
    int index = FcmbBaudRate->findText(TConnectionSettings::BaudRateToString(AValue));
    // Example: 12345 is not offered, so the 9600 entry is selected and the report below says 9600.
    if (index < 0)
        index =
            FcmbBaudRate->findText(TConnectionSettings::BaudRateToString(UnknownSelectionBaudRate));
    FcmbBaudRate->setCurrentIndex(index);
    // A changed index already saves through BaudRateSelectionChanged; this call also saves when
    // the index stayed the same.
    SaveSettings();
    // The rate that was set, which for a rate not offered is not the one asked for.
    Report(QStringLiteral("Установлена скорость: %1 бод").arg(BaudRate()), TStatusColors::Progress);
}

void TConnectionSettingsLayout::COMPortSelectionChanged() {
    FcmbCOMPort->setToolTip(FcmbCOMPort->currentText());
    // While the port is open the list is disabled, so this path is reached by selections made from
    // code; it puts back the model's port.
    if (FIsPortOpen) {
        Report(QStringLiteral("Невозможно изменить порт при открытом соединении"),
               TStatusColors::Warning);
        FcmbCOMPort->setCurrentIndex(FcmbCOMPort->findText(FSettings.COMPort()));
        return;
    }
    SaveSettings();
    Report(QStringLiteral("Выбран порт: %1").arg(COMPort()), TStatusColors::Progress);
}

void TConnectionSettingsLayout::BaudRateSelectionChanged() {
    if (FIsPortOpen) {
        Report(QStringLiteral("Невозможно изменить скорость при открытом соединении"),
               TStatusColors::Warning);
        const int savedIndex = FcmbBaudRate->findText(
            TConnectionSettings::BaudRateToString(FSettings.GetBaudRateValue()));
        // A saved rate that is not offered has no entry to go back to: the selection stays.
        if (savedIndex >= 0)
            FcmbBaudRate->setCurrentIndex(savedIndex);
        return;
    }
    SaveSettings();
    Report(QStringLiteral("Установлена скорость: %1 бод").arg(FcmbBaudRate->currentText()),
           TStatusColors::Progress);
}

void TConnectionSettingsLayout::OpenPort() {
    // Only opens: an open port is left open, unlike TogglePort.
    if (!FIsPortOpen)
        OpenClosePortClicked();
}

void TConnectionSettingsLayout::TogglePort() {
    OpenClosePortClicked();
}

void TConnectionSettingsLayout::OpenClosePortClicked() {
    // An index of -1 means no port is selected.
    if (FcmbCOMPort->currentIndex() < 0) {
        Report(QStringLiteral("Ошибка: выберите COM порт"), TStatusColors::Error);
        return;
    }
    if (FIsPortOpen) {
        Report(QStringLiteral("Закрытие COM порта..."), TStatusColors::Progress);
        // The request goes out only when something is connected to it; the open state itself is
        // not changed here.
        if (isSignalConnected(
                QMetaMethod::fromSignal(&TConnectionSettingsLayout::ClosePortRequested)))
            emit ClosePortRequested();
        else
            Report(QStringLiteral("Не настроен обработчик закрытия порта"), TStatusColors::Error);
        return;
    }
    Report(QStringLiteral("Открытие COM порта..."), TStatusColors::Progress);
    // The shown port and rate are saved before being sent, so the model holds what was requested.
    SaveSettings();
    if (isSignalConnected(QMetaMethod::fromSignal(&TConnectionSettingsLayout::OpenPortRequested)))
        emit OpenPortRequested(COMPort(), BaudRate());
    else
        Report(QStringLiteral("Не настроен обработчик открытия порта"), TStatusColors::Error);
}

void TConnectionSettingsLayout::RefreshPortsClicked() {
    // Refused while the port is open, as UpdateCOMPorts would skip the refill anyway.
    if (FIsPortOpen) {
        Report(QStringLiteral("Невозможно обновить порты при открытом соединении"),
               TStatusColors::Warning);
        return;
    }
    Report(QStringLiteral("Обновление списка COM портов..."), TStatusColors::Progress);
    // UpdateCOMPorts reports how many ports it found; the message below then replaces it on the
    // status line.
    UpdateCOMPorts();
    Report(QStringLiteral("Список COM портов обновлен"), TStatusColors::Success);
}

void TConnectionSettingsLayout::DisplayModeSwitched(bool AOn) {
    // Reached by user toggles only, since SetDisplayMode blocks the switch's signal.
    FDisplayMode = AOn ? TDisplayMode::dmTiles : TDisplayMode::dmJournal;
    UpdateDisplayModeLabels();
    Report(AOn ? QStringLiteral("Режим отображения: Плитки")
               : QStringLiteral("Режим отображения: Журнал"),
           TStatusColors::Progress);
    emit DisplayModeChanged(FDisplayMode);
}

void TConnectionSettingsLayout::UpdateDisplayModeLabels() {
    StyleModeLabel(FlblDisplayModeJournal, FDisplayMode == TDisplayMode::dmJournal);
    StyleModeLabel(FlblDisplayModeTiles, FDisplayMode == TDisplayMode::dmTiles);
}

void TConnectionSettingsLayout::SelectBaudRate(std::int32_t ABaudRate) {
    // Unlike SetBaudRate, an unknown rate falls back to 2400, the port's state is not checked and
    // there is no save of its own; a save comes only through the selection handler when the index
    // changes.
    int index = FcmbBaudRate->findText(TConnectionSettings::BaudRateToString(ABaudRate));
    if (index < 0)
        index = FcmbBaudRate->findText(TConnectionSettings::BaudRateToString(FallbackBaudRate));
    FcmbBaudRate->setCurrentIndex(index);
}
