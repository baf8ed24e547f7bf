#pragma once

#include "ConnectionSettings.h"
#include "MainForm.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;

// An on/off switch drawn as a track with a knob, which sits on the right while on. Owned by its
// Qt parent.
class TOnOffSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit TOnOffSwitch(QWidget* AParent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
};

// The panel of the settings page where the user picks the port and the baud rate, opens and
// closes the port and switches the main page between journal and tiles. It owns its settings
// model by value and its controls through Qt parenthood; it opens nothing itself but asks its
// owner through its signals, and the owner tells it through SetIsPortOpen whether the port is
// open. Every action is reported to the window it is given, and dropped while there is none.
class TConnectionSettingsLayout : public QWidget {
    Q_OBJECT

public:
    // Lists the ports at once and reads the settings file of the current folder; AForm hears the
    // reports from the first on.
    explicit TConnectionSettingsLayout(QWidget* AParent = nullptr, IMainForm* AForm = nullptr);

    void LoadSettings();
    // Puts the two selections into the model; the file is written by the main window.
    void SaveSettings();
    void UpdateCOMPorts();
    void UpdatePortButtonState();
    // Does what "Открыть" does while the port is closed.
    void OpenPort();
    // Does what the open/close button does.
    void TogglePort();

    bool IsPortOpen() const { return FIsPortOpen; }
    void SetIsPortOpen(bool AValue);
    TConnectionSettings& Settings() { return FSettings; }
    const TConnectionSettings& Settings() const { return FSettings; }
    // Copies AValue into the model and loads the settings again.
    void SetSettings(const TConnectionSettings& AValue);
    TDisplayMode DisplayMode() const { return FDisplayMode; }
    // Moves the switch and restyles its labels, without a report or OnDisplayModeChanged.
    void SetDisplayMode(TDisplayMode AValue);
    // The selected port, empty when none is selected.
    QString COMPort() const;
    // Selects the port named AValue exactly, else the first one.
    void SetCOMPort(const QString& AValue);
    // The selected rate; 9600 when none is selected.
    std::int32_t BaudRate() const;
    // Selects AValue, or 9600 when it is not offered; refused while the port is open.
    void SetBaudRate(std::int32_t AValue);

signals:
    // After every change of the settings model.
    void SettingsChanged();
    void DisplayModeChanged(TDisplayMode ANewMode);
    void PortStateChanged(bool AIsOpen);
    void OpenPortRequested(const QString& APort, std::int32_t ABaudRate);
    void ClosePortRequested();

private:
    void Report(const QString& AText, TAlphaColor AColor) const;
    void BuildControls();
    void COMPortSelectionChanged();
    void BaudRateSelectionChanged();
    void OpenClosePortClicked();
    void RefreshPortsClicked();
    void DisplayModeSwitched(bool AOn);
    void UpdateDisplayModeLabels();
    // Selects the rate entry of ABaudRate, or 2400 when it is not offered.
    void SelectBaudRate(std::int32_t ABaudRate);

    IMainForm* FForm;
    TConnectionSettings FSettings;
    TDisplayMode FDisplayMode{TDisplayMode::dmJournal};
    bool FIsPortOpen{false};
    QLabel* FlblTitle{nullptr};
    QLabel* FlblCOMPort{nullptr};
    QComboBox* FcmbCOMPort{nullptr};
    QPushButton* FbtnRefreshPorts{nullptr};
    QPushButton* FbtnOpenClosePort{nullptr};
    QLabel* FlblBaudRate{nullptr};
    QComboBox* FcmbBaudRate{nullptr};
    QLabel* FlblDisplayMode{nullptr};
    TOnOffSwitch* FswDisplayMode{nullptr};
    QLabel* FlblDisplayModeJournal{nullptr};
    QLabel* FlblDisplayModeTiles{nullptr};
};
