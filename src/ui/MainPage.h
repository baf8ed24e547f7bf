#pragma once

#include "CardConfig.h"
#include "DataExchanger.h"
#include "JournalModel.h"
#include "Logging.h"
#include "ProductVersionInfo.h"
#include "RecoveryFile.h"
#include "StatusCard.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractItemModel;
class QLabel;
class QPushButton;
class QScrollArea;
class QTableView;
class TLogJournalModel;
class TSaveDialogForm;

// The working page: a button bar over one scrollable area that shows the tiles or the journal,
// and the information panel in the main window's sidebar; it also records the device's run into
// a log. Its widgets, the journal model and the log timer are owned by their Qt parents; the page
// owns the tile catalogue, and through std::unique_ptr the log of the recording, the save dialog
// and, while a port is open, the data exchanger in Repository.
class TMainPage : public QWidget {
    Q_OBJECT

public:
    // The port and the rate are not used: the exchanger is made by UpdateSourceRepository.
    TMainPage(QWidget* AOwner, const QString& Port, std::int32_t Rate);
    ~TMainPage() override;

    // Replaces the current exchanger by a new one, which opens the port at once.
    void UpdateSourceRepository(const QString& Port, std::int32_t Rate,
                                const QString& ProtocolLink);
    void DeleteRepository();

    // Makes the product current (an unregistered key is ignored); tiles are not rebuilt.
    void SetProduct(const QString& AProductName);
    // Shows the view the settings panel asks for; nothing happens while it does not exist.
    void UpdateDisplayMode();

    // The two refreshes of an accepted packet.
    void UpdateProductInfo();
    void UpdateCardValues();
    void UpdateInfoPanel();

    // Tile columns that fit AWidth: from one to six on a pitch of 228.
    static int CalcCardColumns(int AWidth);
    void ArrangeCards();

    // Empties the journal; the recording goes on untouched.
    void ClearTableData();
    // Shows the rows of a saved log in the journal view instead of the session's, under a banner
    // naming ACaption; the session's rows go on being added out of sight meanwhile.
    void ShowReplay(std::vector<TDeviceLogRecord> ARecords, const QString& ACaption);
    // Back to the session's rows, following the newest.
    void EndReplay();
    bool IsReplaying() const { return FReplaying; }
    const TLogJournalModel& ReplayJournal() const { return *FReplayJournal; }
    // The values of the journal's next row: the device log's row for the current packet; none
    // without an exchanger.
    std::optional<TDeviceLogRecord> CurrentRecord() const;
    // The save dialog ends; the recording ends when ASaved, otherwise it goes on.
    void SaveDialogClosed(bool ASaved);

    const TCardConfigManager& CardManager() const { return FCardManager; }
    bool IsLoggingActive() const { return FIsLoggingActive; }
    const QList<TStatusCard*>& Cards() const { return FCards; }
    const TProductInfo& ProductInfo() const { return FProductInfo; }
    QString Version() const { return FVersion; }
    QString DateVersion() const { return FDateVersion; }
    // The log of the current recording; null between recordings.
    TLogging* Log() const { return FLog.get(); }
    const TJournalModel& Journal() const { return *FJournal; }
    const std::vector<float>& MaxColumnWidths() const { return FMaxColumnWidths; }
    bool UserScrolled() const { return FUserScrolled; }

    // The key of the one product whose tiles the page shows.
    static inline const QString ProductKey = QStringLiteral("30/35QZ");

    // Raised with the values of every row the journal adds, one per refreshed packet.
    std::function<void(const TDeviceLogRecord& ARecord)> OnJournalRow;
    // Raised when the engineer leaves the replay from the journal's banner; without a handler
    // the page ends the replay itself.
    std::function<void()> OnEndReplay;

    std::unique_ptr<TDataExchanger> Repository;
    // Enabled by the main window while the port is open.
    QPushButton* FStartStopDataExchangerButton;
    QPushButton* FStartStopButton;
    QPushButton* FStartStopWaterPumpButton;
    QPushButton* FRemoveLockButton;

protected:
    void resizeEvent(QResizeEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateTopButtons();
    void CreateSaveButtons();
    QPushButton* CreateCommandButton(QWidget* AParent, const QString& ACaption, int AWidth,
                                     void (TMainPage::*AClick)());
    void CreateInfoPanel();
    void RegisterProductCards();
    void BuildCards();
    // Sizes the scroll box's content to the visible view and centres the tile layout in it.
    void LayoutScrollContent();
    void UpdateButtonsState();
    void RefreshCards();
    void RefreshFaultCard(const TParams& AParams);

    void CreateTableGrid();
    void SetupTable();
    void AddTableRow();
    void FillTableRow(QStringList& ARow) const;
    void ScrollToLastRow();
    bool IsScrolledToBottom() const;
    void TableViewportChange(int AOldY, int ANewY);
    void CalcColumnWidths();
    void ApplyColumnWidths();
    void ClearTableClick();
    void CreateReplayBanner();
    // Puts AModel under the grid, dropping the selection model of the one before.
    void SetGridModel(QAbstractItemModel* AModel);

    void StartLogging();
    void SaveLogsTimerTick();
    void StopLogging();
    void FinishLogging();
    // Starts the recording's copy on disk; false when it cannot be kept.
    bool BeginRecoveryCopy();
    // Adds the log's new lines to its copy on disk; false when the copy cannot be kept.
    bool KeepRecoveryCopy();
    void ReportNoRecoveryCopy();
    void QuickSaveClick();
    void SaveAsClick();
    void ShowSaveDialog();
    // The parameters of the exchanger's codec; null while there is none.
    const TParams* CurrentParams() const;

    void CardClick(TStatusCard* ASender);
    void ControlButtonClick();
    void DataExchangeClick();
    void ToggleDataExchange();

    QWidget* FMainLayout;
    QScrollArea* FScrollBox;
    QWidget* FScrollContent;
    QWidget* FGridLayout;
    QWidget* FTableLayout;
    QTableView* FTableGrid{nullptr};
    TJournalModel* FJournal{nullptr};
    TLogJournalModel* FReplayJournal{nullptr};
    QWidget* FReplayBanner{nullptr};
    QLabel* FReplayLabel{nullptr};
    bool FReplaying{false};
    QWidget* FInfoPanel{nullptr};
    QLabel* FProductNameLabel{nullptr};
    QLabel* FVersionLabel{nullptr};
    QLabel* FDateVersionLabel{nullptr};
    QLabel* FSerialNumberLabel{nullptr};
    QList<TStatusCard*> FCards;
    QWidget* FTopButtonsContainer;
    QWidget* FSaveButtonsLayout;
    QPushButton* FSaveButton;
    QPushButton* FSaveAsButton;
    QPushButton* FClearTableButton;
    QTimer* FSaveLogsTimer;
    std::unique_ptr<TSaveDialogForm> FSaveDialogForm;

    TCardConfigManager FCardManager;
    std::int32_t FEconomyState{0};
    std::int32_t FEngineState{0};
    std::int32_t FTEHState{0};
    QString FVersion;
    QString FDateVersion;
    TProductInfo FProductInfo;
    std::unique_ptr<TLogging> FLog;
    // The recording's copy on disk, and how many of its lines it holds.
    TRecoveryFile FRecovery;
    qsizetype FRecoveredLines{0};
    bool FIsLoggingActive{false};
    bool FUserScrolled{false};
    // The vertical scroll position last seen, to tell how far a scroll went.
    int FLastScrollY{0};
    std::vector<float> FMaxColumnWidths;
    std::int32_t FUpdateCounter{0};
};
