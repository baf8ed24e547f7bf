#pragma once

#include "CardConfig.h"
#include "DisplayedValues.h"
#include "JournalView.h"
#include "Session.h"
#include "SessionRecording.h"
#include "StatusCard.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class IMainForm;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class TInfoPanel;
class TSaveDialogForm;

// The working page, a view of one session: a button bar over one scrollable area that shows the
// tiles or the journal view, and the information panel in the main window's sidebar. It starts the
// session's recording when the journal is shown and saves it when the engineer asks. Its widgets
// and the journal models are owned by their Qt parents; the session and its recording belong to
// the main window and must outlive the page.
class TMainPage : public QWidget {
    Q_OBJECT

public:
    // AForm is the window the page reports to and whose sidebar holds the information panel;
    // null: no window, every call that needs one is skipped.
    TMainPage(QWidget* AOwner, TSession& ASession, TSessionRecording& ARecording, IMainForm* AForm);
    ~TMainPage() override;

    // The data exchanger of the session's open link; null while it is closed.
    TDataExchanger* Repository() const { return FSession.Exchanger(); }

    // Makes the product current (an unregistered key is ignored); tiles are not rebuilt.
    void SetProduct(const QString& AProductName);
    // Shows the view the settings panel asks for; nothing happens while it does not exist.
    void UpdateDisplayMode();

    // The refreshes of an accepted packet, run by the session's signals.
    void UpdateProductInfo();
    // ARecord is the packet's, as the session made it.
    void UpdateCardValues(const TDeviceLogRecord& ARecord);
    void UpdateInfoPanel();

    // Tile columns that fit AWidth: from one to six on a pitch of 228.
    static int CalcCardColumns(int AWidth);
    void ArrangeCards();

    const TCardConfigManager& CardManager() const { return FCardManager; }
    const QList<TStatusCard*>& Cards() const { return FCards; }
    const TJournalView& JournalView() const { return *FTableLayout; }
    const TJournalModel& Journal() const { return FTableLayout->Journal(); }

    // The key of the one product whose tiles the page shows.
    static inline const QString ProductKey = QStringLiteral("30/35QZ");

    // Enabled while the session's port is open.
    QPushButton* FStartStopDataExchangerButton;
    QPushButton* FStartStopButton;
    QPushButton* FStartStopWaterPumpButton;
    QPushButton* FRemoveLockButton;

signals:
    // "📄" was pressed: a diagnostic report is wanted.
    void ReportRequested();
    // "Испытание по плану..." was pressed.
    void TestPlanRequested();
    // "Подробнее…" of the information panel: the device's whole identity and counters.
    void DeviceInfoRequested();

protected:
    void resizeEvent(QResizeEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void ConnectSession();
    void Report(const QString& AText, TAlphaColor AColor) const;
    void CreateWatchBanner();
    void ShowWatchBanner();
    void CreateTopButtons();
    void CreateRecordingLine();
    void UpdateRecordingLine();
    void CreateSaveButtons();
    QPushButton* CreateCommandButton(QWidget* AParent, const QString& ACaption, int AWidth,
                                     void (TMainPage::*AClick)());
    void CreateInfoPanel();
    void RegisterProductCards();
    void BuildCards();
    // Sizes the scroll box's content to the visible view and centres the tile layout in it.
    void LayoutScrollContent();
    void UpdateButtonsState();
    void UpdateControlButtons();
    static QString Caption(TSession::TCommand ACommand);
    QPushButton* CommandButton(TSession::TCommand ACommand) const;
    // Before the first packet of a connection and after it: no tile shows a reading.
    void ShowNoValues();
    void ShowStale(bool AStale);
    void RefreshCards(const TDeviceLogRecord& ARecord);
    void RefreshFaultCard(std::int32_t AErrorCode);
    TStatusCard* Tile(TValueId AValue) const { return FTiles[static_cast<std::size_t>(AValue)]; }

    // Empties the journal; the recording goes on untouched.
    void ClearTableClick();

    void RecordingStarted();
    void RecordingFinished();
    void ShowRowFailure(const QString& AReason);
    void QuickSaveClick();
    void SaveAsClick();
    void ShowSaveDialog();

    void StartStopClick();
    void PumpClick();
    void RemoveLockClick();
    void DataExchangeClick();

    TSession& FSession;
    TSessionRecording& FRecording;
    IMainForm* FForm;

    QWidget* FMainLayout;
    QScrollArea* FScrollBox;
    QWidget* FScrollContent;
    QWidget* FGridLayout;
    TJournalView* FTableLayout;
    TInfoPanel* FInfoPanel{nullptr};
    QList<TStatusCard*> FCards;
    // The tile of every value, null for a value without one.
    std::array<TStatusCard*, DisplayedValueCount> FTiles{};
    QWidget* FWatchBanner{nullptr};
    QLabel* FWatchLabel{nullptr};
    QWidget* FTopButtonsContainer;
    QWidget* FSaveButtonsLayout;
    QPushButton* FSaveButton;
    QPushButton* FSaveAsButton;
    QPushButton* FReportButton;
    QPushButton* FClearTableButton;
    QLabel* FRecordingLabel{nullptr};
    QPushButton* FOpenFolderButton{nullptr};
    QTimer* FRecordingTicker{nullptr};
    std::unique_ptr<TSaveDialogForm> FSaveDialogForm;
    bool FSaveDialogOpen{false};

    TCardConfigManager FCardManager;
    std::int32_t FUpdateCounter{0};
    // The fault code the fault tile shows, as a code or explained; none while it shows no value.
    std::optional<std::int32_t> FShownFaultCode;
};
