#pragma once

#include "AlphaColors.h"
#include "LogReader.h"
#include "Session.h"
#include "TrendSeries.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QAreaSeries;
class QPainter;
class QChart;
class QChartView;
class QDateTimeAxis;
class QGraphicsLineItem;
class QGraphicsSimpleTextItem;
class QLabel;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QValueAxis;
class IMainForm;

// The charts page: the session's temperatures, voltage and fan speeds stacked over one time
// axis, with a band coloured by the operating stage and the fault code marked where it changes.
// It follows the newest samples over a chosen window, zooms with the wheel, pans by dragging,
// tells the values at a clicked moment, shows a saved log in place of the session and saves the
// charts as a picture. A view of the session it is given, which must outlive it: it follows its
// packets and shows the log the session shows. Widgets and chart items are owned by their Qt
// parents; the page owns the session's samples and those of a shown log.
class TTrendsPage : public QWidget {
    Q_OBJECT

public:
    // Asks for a file to open or to save to, over AParent; none when cancelled. An empty hook is
    // the real file dialog; tests answer through the hooks. Each setter returns what it replaces.
    using TChooseFileHook = std::function<std::optional<QString>(QWidget* AParent)>;
    static TChooseFileHook SetOpenLogHook(TChooseFileHook AHook);
    static TChooseFileHook SetSaveImageHook(TChooseFileHook AHook);

    // How much time the view spans while it follows the newest samples.
    enum class TWindow { Minute, TenMinutes, Hour, All };

    // AForm hears the page's reports; null: they are dropped.
    TTrendsPage(QWidget* AParent, TSession& ASession, IMainForm* AForm = nullptr);
    ~TTrendsPage() override;

    // One sample of the session at ATime (ms since the epoch). The charts redraw on their own
    // while the page is on screen and shows the session.
    void AddSample(qint64 ATime, const TDeviceLogRecord& ARecord);
    // Forgets the session's samples: a heater watched on a bench begins or ends.
    void ClearSamples();

    // Shows the rows of the session's log instead of its samples, one a second from the moment
    // in the log's name, the whole log in view; the samples go on being collected out of sight.
    void ShowReplay(const TSessionReplay& AReplay);
    void EndReplay();
    bool IsReplaying() const { return FLiveSession.IsReplaying(); }
    // When a log's rows began: the moment in a name the program gave the log, else midnight of
    // the first day of 2000, so that the axis reads as time from the start.
    static qint64 ReplayStart(const QString& AFileName);

    void SetWindow(TWindow AWindow);
    TWindow Window() const { return FWindow; }
    bool IsFollowing() const { return FFollowing; }
    void SetFollowing(bool AFollowing);
    // The stretch of time the charts show.
    qint64 ViewFrom() const { return FViewFrom; }
    qint64 ViewTo() const { return FViewTo; }
    // Narrows (AFactor < 1) or widens the view about ATime, which stays where it is; stops
    // following.
    void ZoomAt(qint64 ATime, double AFactor);
    // Moves the view by ADelta ms; stops following.
    void Pan(qint64 ADelta);
    // The time under AX pixels of a chart's own coordinates.
    qint64 TimeAt(qreal AX) const;
    // Marks the sample nearest to ATime on every chart and tells its values below them.
    void ShowValuesAt(qint64 ATime);
    QString ValuesText() const;

    const TTrendSeries& Samples() const { return FSamples; }
    // The samples on the charts: the session's or the shown log's.
    const TTrendSeries& Shown() const { return IsReplaying() ? FReplay : FSamples; }
    // The points each chart line holds, as last drawn, run after run.
    QList<QPointF> LinePoints(TTrendChannel AChannel) const;
    // How many unbroken runs a chart line was last drawn in.
    int LineRunCount(TTrendChannel AChannel) const;
    // The stretches the band last marked "нет данных".
    const std::vector<std::pair<qint64, qint64>>& BandGaps() const { return FBandGaps; }
    // The stages of the band as last drawn, in time order.
    const std::vector<TStageRun>& BandRuns() const { return FBandRuns; }
    const std::vector<TFaultMark>& FaultMarks() const { return FFaultMarkList; }
    // The colour of a stage on the band.
    static QColor StageColor(std::int32_t AStage);
    static QString StageName(std::int32_t AStage);

    // Asks for a saved log to open, as "Открыть лог..." does.
    void ChooseLogToOpen();

    // Draws the charts for the view now.
    void Redraw();
    // Draws the charts of everything shown (the whole session or log) into ATarget of APainter,
    // as vectors where the painter's device keeps them; the page's own view is left as it was.
    void RenderCharts(QPainter& APainter, const QRectF& ATarget);
    // Writes the charts to AFile as PNG; true when written.
    bool SaveImage(const QString& AFile);

signals:
    // The engineer picked AFile through "Открыть лог...".
    void OpenLogRequested(const QString& AFile);
    // "📄 Отчёт..." and "🖨 Печать..." were pressed.
    void ReportRequested();
    void PrintRequested();

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    // One of the stacked charts with its axes.
    struct TChart {
        QChartView* View{nullptr};
        QChart* Chart{nullptr};
        QDateTimeAxis* Time{nullptr};
        QValueAxis* Values{nullptr};
        QValueAxis* Right{nullptr};
        QGraphicsLineItem* Marker{nullptr};
    };

    void CreateButtonBar();
    void CreateCharts();
    TChart& AddChart(const QString& AName, const QString& AUnit, int AStretch);
    void AddLine(TChart& AChart, TTrendChannel AChannel, const QString& AName, QColor AColor,
                 QValueAxis* AAxis);
    void CreateBand();
    // Draws AChannel's points split at AGaps into runs of their own.
    void DrawLine(TTrendChannel AChannel, const QList<QPointF>& APoints,
                  const std::vector<std::pair<qint64, qint64>>& AGaps);
    void ScheduleAlign();
    void AlignPlotAreas();
    void ScheduleRedraw();
    void UpdateViewRange();
    void FitValueAxis(QValueAxis* AAxis, std::initializer_list<TTrendChannel> AChannels,
                      double AMinimumSpan);
    void DrawBand(int AColumns);
    void PlaceMarkers();
    void UpdateButtons();
    void SaveImageClick();
    void Report(const QString& AText, TAlphaColor AColor) const;

    // The stages the heaters number alike, 0 to 5, then one slot for any other.
    static constexpr std::int32_t OtherStage = 6;
    static std::size_t StageSlot(std::int32_t AStage);

    TSession& FLiveSession;
    // Where "Открыть лог..." starts.
    QString FLastLogFolder;
    IMainForm* FForm;
    TTrendSeries FSamples;
    TTrendSeries FReplay{1};
    TWindow FWindow{TWindow::TenMinutes};
    bool FFollowing{true};
    qint64 FViewFrom{0};
    qint64 FViewTo{0};
    bool FRedrawPending{false};
    bool FAlignPending{false};
    std::optional<qint64> FMarkedTime;

    std::vector<TChart> FCharts;
    std::array<QLineSeries*, TrendChannelCount> FLines{};
    // Every channel's line is drawn in runs, broken where the data has a gap: FLines holds the
    // first run (the one named in the legend), this the further ones, made as they are needed.
    std::array<std::vector<QLineSeries*>, TrendChannelCount> FLineRuns;
    QLineSeries* FGapEdge{nullptr};
    std::vector<std::pair<qint64, qint64>> FBandGaps;
    std::vector<QLineSeries*> FStageEdges;
    std::vector<QAreaSeries*> FStageAreas;
    QScatterSeries* FFaultSeries{nullptr};
    QScatterSeries* FClearSeries{nullptr};
    QList<QGraphicsSimpleTextItem*> FFaultLabels;
    std::vector<TStageRun> FBandRuns;
    std::vector<TFaultMark> FFaultMarkList;

    QWidget* FChartsArea{nullptr};
    QList<QAbstractButton*> FWindowButtons;
    QPushButton* FFollowButton{nullptr};
    QPushButton* FEndReplayButton{nullptr};
    QLabel* FReplayLabel{nullptr};
    QLabel* FValuesLabel{nullptr};

    // A drag in progress: where it began and the view it began with.
    std::optional<QPointF> FDragStart;
    qint64 FDragFrom{0};
    qint64 FDragTo{0};
    bool FDragMoved{false};
};
