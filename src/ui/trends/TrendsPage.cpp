/*
 * Shows the heater's readings over time as a stack of charts: temperatures, voltage and fan speed,
 * with a stage band at the bottom. Live packets from the session are added to FSamples. A replayed
 * log is loaded whole into FReplay. Drawing always works on the series that Shown() returns.
 * Redraw fixes the time window, splits each line at gaps in the data, fits the value scales, gives
 * every chart the same time axis and then fills the band. Wheel, drag and click on any chart
 * viewport arrive through eventFilter and change the one shared view range. Geometry changes are
 * queued into AlignPlotAreas, which keeps one moment at the same x on every chart. Choosing a file
 * goes through a hook when one is set and through a dialog otherwise.
 */
#include "TrendsPage.h"

#include "MainForm.h"
#include "StyleColors.h"

#include <QAreaSeries>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QGraphicsLineItem>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <utility>

namespace {

constexpr qint64 Second = 1000;
constexpr qint64 Minute = 60 * Second;
constexpr qint64 Hour = 60 * Minute;
// Bounds for zooming: ZoomAt clamps the view span to ShortestView..LongestView. UpdateViewRange
// also keeps the view at least ShortestView wide.
constexpr qint64 ShortestView = 10 * Second;
constexpr qint64 LongestView = 31 * 24 * Hour;
// Room around every plot area, the same on every chart so that their time axes line up.
constexpr qreal PlotLeft = 86;
constexpr qreal PlotRight = 72;
constexpr qreal PlotTop = 34;
constexpr qreal PlotBottom = 8;
// Used instead of PlotBottom on a chart whose time labels are visible; only the stage band turns
// them on.
constexpr qreal BandBottom = 26;
// The least height between two marks of a value axis that keeps their labels whole.
constexpr qreal MinTickSpacing = 26;
// The band's view has this fixed height. Its layout stretch is 0, so it does not grow with the
// window.
constexpr int BandHeight = 110;
// A press that moves less than this is a click, not a drag.
constexpr qreal ClickSlack = 4;
// One wheel notch narrows the view to this part of itself.
constexpr double ZoomPerNotch = 0.8;

// A function-local static, so every page shares one hook. While the hook is empty, ChooseLogToOpen
// falls back to the file dialog.
TTrendsPage::TChooseFileHook& OpenLogHook() {
    static TTrendsPage::TChooseFileHook hook;
    return hook;
}

TTrendsPage::TChooseFileHook& SaveImageHook() {
    static TTrendsPage::TChooseFileHook hook;
    return hook;
}

// Ticks at a round step: the spread of ten or fewer steps that fit the span. The axis spreads
// its ticks evenly, so the chosen windows (a minute, ten, an hour) get round steps.
int TimeTickCount(qint64 ASpan) {
    // Worked through: a 10-minute span (600000 ms) gives 600, 300, 120, 60, 40 and 20 steps for
    // the second-based steps, then 10 for Minute, so it returns 11 ticks, one per minute. A 1500
    // ms span gives 1 step and is raised to 2, so it returns 3.
    static constexpr qint64 Steps[] = {
        Second, 2 * Second, 5 * Second, 10 * Second, 15 * Second, 30 * Second,
        Minute, 2 * Minute, 5 * Minute, 10 * Minute, 15 * Minute, 30 * Minute,
        Hour,   2 * Hour,   3 * Hour,   6 * Hour,    12 * Hour,   24 * Hour};
    for (const qint64 step : Steps)
        if (ASpan / step <= 10)
            return static_cast<int>(std::max<qint64>(2, ASpan / step)) + 1;
    // Reached only for spans over 240 hours, where even 24-hour steps number more than ten.
    return 9;
}

// Seconds are shown up to two hours of view, and the day appears only beyond two days.
QString TimeFormat(qint64 ASpan) {
    if (ASpan <= 2 * Hour)
        return QStringLiteral("HH:mm:ss");
    if (ASpan <= 2 * 24 * Hour)
        return QStringLiteral("HH:mm");
    return QStringLiteral("dd.MM HH:mm");
}

QString Number(float AValue, int ADecimals = 0) {
    QLocale locale;
    // Without group separators, so a reading such as 1234 does not pick up the locale's thousands
    // mark.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(AValue, 'f', ADecimals);
}

// A chart's legend for paper: every entry whole, wrapped onto further lines rather than cut.
// Paints it at ATop when given a painter; returns its height either way. The legend's own
// layout hides entries it has no room for, so an entry is left out only for a hidden series or
// one AHidden names (a further run of a line that has its entry already).
qreal PaperLegend(QPainter* APainter, const QLegend& ALegend, qreal AWidth, qreal ATop,
                  const std::set<const QAbstractSeries*>& AHidden) {
    constexpr qreal Swatch = 10;
    constexpr qreal Gap = 5;
    constexpr qreal Spacing = 16;
    // In the scene's pixels, as the charts are drawn, whatever the resolution of the paper.
    QFont font = ALegend.font();
    // Fixes the size in pixels, so a point-sized font measures and draws the same on a printer as
    // on screen.
    font.setPixelSize(QFontInfo(font).pixelSize());
    const QFontMetricsF metrics(font);
    const qreal lineHeight = std::max(metrics.height(), Swatch) + 4;
    qreal x = 0;
    qreal y = 0;
    bool any = false;
    if (APainter) {
        APainter->save();
        APainter->setFont(font);
    }
    for (QLegendMarker* marker : ALegend.markers()) {
        if (!marker->series()->isVisible() || AHidden.contains(marker->series()))
            continue;
        const QString label = marker->label();
        // Clamped to the line width, so a label wider than a line takes a line of its own and
        // wraps inside its text rectangle.
        const qreal entry = std::min(Swatch + Gap + metrics.horizontalAdvance(label), AWidth);
        // Wraps only when something already stands on this line; the first entry of a line is
        // always placed.
        if (x > 0 && x + entry > AWidth) {
            x = 0;
            y += lineHeight;
        }
        any = true;
        if (APainter) {
            const qreal middle = ATop + y + lineHeight / 2;
            // Keeps an explicit NoPen, so an area without a border also gets a swatch without one.
            APainter->setPen(marker->pen().style() == Qt::NoPen ? QPen(Qt::NoPen) : marker->pen());
            APainter->setBrush(marker->brush());
            APainter->drawRect(QRectF(x, middle - Swatch / 2, Swatch, Swatch));
            APainter->setPen(QColor(0x30, 0x30, 0x30));
            APainter->drawText(
                QRectF(x + Swatch + Gap, ATop + y, AWidth - x - Swatch - Gap, lineHeight),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, label);
        }
        x += entry + Spacing;
    }
    if (APainter)
        APainter->restore();
    // Returns zero when no entry is drawn, so the caller reserves no legend room. Otherwise it
    // adds 4 px of padding below the last line.
    return any ? y + lineHeight + 4 : 0;
}
} // namespace

// Returns the hook it replaces, so the caller can put it back afterwards.
TTrendsPage::TChooseFileHook TTrendsPage::SetOpenLogHook(TChooseFileHook AHook) {
    return std::exchange(OpenLogHook(), std::move(AHook));
}

TTrendsPage::TChooseFileHook TTrendsPage::SetSaveImageHook(TChooseFileHook AHook) {
    return std::exchange(SaveImageHook(), std::move(AHook));
}

// The order matters: the column must be the page's layout before CreateButtonBar and CreateCharts
// add to it through layout(). UpdateButtons needs the buttons those calls create.
TTrendsPage::TTrendsPage(QWidget* AParent, TSession& ASession, IMainForm* AForm)
    : QWidget(AParent), FLiveSession(ASession), FForm(AForm) {
    setObjectName(QStringLiteral("TrendsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(4);
    CreateButtonBar();
    CreateCharts();
    FValuesLabel = new QLabel(QStringLiteral("Щёлкните по графику, чтобы увидеть значения"), this);
    FValuesLabel->setObjectName(QStringLiteral("FValuesLabel"));
    FValuesLabel->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px;").arg(ColorName(TColorNames::Grey)));
    FValuesLabel->setWordWrap(true);
    column->addWidget(FValuesLabel);
    UpdateButtons();
    // Sets the first FViewFrom/FViewTo before any sample arrives.
    UpdateViewRange();

    // Every packet the session refreshes is one sample of its charts.
    connect(&FLiveSession, &TSession::PacketRefreshed, this,
            [this](const TDeviceLogRecord& ARecord) {
                // The sample is stamped with its arrival time on this machine, not with a time
                // taken from the record.
                AddSample(QDateTime::currentMSecsSinceEpoch(), ARecord);
            });
    // While a replay runs, new live samples are still stored but trigger no redraw (see
    // AddSample).
    connect(&FLiveSession, &TSession::ReplayStarted, this, &TTrendsPage::ShowReplay);
    connect(&FLiveSession, &TSession::ReplayEnded, this, &TTrendsPage::EndReplay);
    // Another heater is shown from here on: no line joins its samples to the one before.
    connect(&FLiveSession, &TSession::WatchStarted, this, &TTrendsPage::ClearSamples);
    connect(&FLiveSession, &TSession::WatchEnded, this, &TTrendsPage::ClearSamples);
}

// Emptying the live samples forces no redraw while IsReplaying(). That redraw happens when the
// replay ends.
void TTrendsPage::ClearSamples() {
    FSamples.Clear();
    if (!IsReplaying())
        ScheduleRedraw();
}

TTrendsPage::~TTrendsPage() = default;

void TTrendsPage::CreateButtonBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("FTrendsButtonBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(bar);
    // The order must follow TWindow's values: UpdateButtons checks the button whose index equals
    // static_cast<int>(FWindow).
    const std::pair<const char*, TWindow> windows[] = {{"1 мин", TWindow::Minute},
                                                       {"10 мин", TWindow::TenMinutes},
                                                       {"1 ч", TWindow::Hour},
                                                       {"Всё", TWindow::All}};
    for (const auto& [caption, window] : windows) {
        auto* button = new QPushButton(QString::fromUtf8(caption), bar);
        button->setObjectName(QStringLiteral("FWindowButton") + QString::fromUtf8(caption));
        button->setCheckable(true);
        group->addButton(button);
        // The window is captured by value, so each button keeps its own window.
        connect(button, &QPushButton::clicked, this, [this, window] { SetWindow(window); });
        FWindowButtons.append(button);
        row->addWidget(button);
    }
    FFollowButton = new QPushButton(bar);
    FFollowButton->setObjectName(QStringLiteral("FFollowButton"));
    connect(FFollowButton, &QPushButton::clicked, this, [this] { SetFollowing(!FFollowing); });
    row->addWidget(FFollowButton);
    row->addSpacing(20);

    FReplayLabel = new QLabel(bar);
    FReplayLabel->setObjectName(QStringLiteral("FTrendsReplayLabel"));
    // A long file name is cut rather than squeezing the buttons; the whole caption is its hint.
    FReplayLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FReplayLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: bold;")
                                    .arg(ColorName(0xFF00008B)));
    row->addWidget(FReplayLabel, 1);
    FEndReplayButton = new QPushButton(QStringLiteral("Вернуться к сеансу"), bar);
    FEndReplayButton->setObjectName(QStringLiteral("FTrendsEndReplayButton"));
    // Goes straight to the session. The page's EndReplay then runs when the session emits
    // ReplayEnded.
    connect(FEndReplayButton, &QPushButton::clicked, &FLiveSession, &TSession::EndReplay);
    row->addWidget(FEndReplayButton);

    auto* open = new QPushButton(QStringLiteral("Открыть лог..."), bar);
    open->setObjectName(QStringLiteral("FOpenLogButton"));
    open->setToolTip(QStringLiteral("Открыть сохранённый лог (Ctrl+O)"));
    connect(open, &QPushButton::clicked, this, &TTrendsPage::ChooseLogToOpen);
    row->addWidget(open);
    auto* save = new QPushButton(QStringLiteral("Сохранить изображение..."), bar);
    save->setObjectName(QStringLiteral("FSaveImageButton"));
    connect(save, &QPushButton::clicked, this, &TTrendsPage::SaveImageClick);
    row->addWidget(save);
    auto* report = new QPushButton(QStringLiteral("📄 Отчёт..."), bar);
    report->setObjectName(QStringLiteral("FTrendsReportButton"));
    report->setToolTip(QStringLiteral("Записать отчёт о диагностике в PDF (Ctrl+P)"));
    report->setAccessibleName(QStringLiteral("Отчёт"));
    // Reports and printing are only signalled from here; the page itself builds no PDF.
    connect(report, &QPushButton::clicked, this, &TTrendsPage::ReportRequested);
    row->addWidget(report);
    auto* print = new QPushButton(QStringLiteral("🖨 Печать..."), bar);
    print->setObjectName(QStringLiteral("FTrendsPrintButton"));
    print->setToolTip(QStringLiteral("Напечатать отчёт о диагностике"));
    print->setAccessibleName(QStringLiteral("Печать отчёта"));
    connect(print, &QPushButton::clicked, this, &TTrendsPage::PrintRequested);
    row->addWidget(print);
    layout()->addWidget(bar);
}

TTrendsPage::TChart& TTrendsPage::AddChart(const QString& AName, const QString& AUnit,
                                           int AStretch) {
    // Returned by reference into FCharts. CreateCharts reserves room first, so earlier references
    // stay valid.
    TChart chart;
    chart.Chart = new QChart;
    chart.Chart->setObjectName(AName);
    chart.Chart->legend()->setAlignment(Qt::AlignTop);
    chart.Chart->setMargins(QMargins(0, 0, 0, 0));
    chart.Chart->setBackgroundRoundness(0);
    // Time labels start hidden; only the band turns its own labels on, so the stack shows one time
    // scale at the bottom.
    chart.Time = new QDateTimeAxis(chart.Chart);
    // A first value only; Redraw sets the tick count from the span each time.
    chart.Time->setTickCount(9);
    chart.Time->setLabelsVisible(false);
    chart.Chart->addAxis(chart.Time, Qt::AlignBottom);
    chart.Values = new QValueAxis(chart.Chart);
    chart.Values->setTitleText(AUnit);
    chart.Values->setLabelFormat(QStringLiteral("%.0f"));
    // Small enough that a chart of the smallest window still has room for every label.
    QFont labels = chart.Values->labelsFont();
    labels.setPixelSize(10);
    chart.Values->setLabelsFont(labels);
    chart.Time->setLabelsFont(labels);
    chart.Chart->addAxis(chart.Values, Qt::AlignLeft);
    chart.View = new QChartView(chart.Chart, FChartsArea);
    chart.View->setObjectName(AName + QStringLiteral("View"));
    chart.View->setRenderHint(QPainter::Antialiasing);
    // Sends the view's mouse and wheel events to this page's eventFilter.
    chart.View->viewport()->installEventFilter(this);
    // A child of the chart, so it draws in chart coordinates. PlaceMarkers sets its line and shows
    // it once a time is marked.
    chart.Marker = new QGraphicsLineItem(chart.Chart);
    chart.Marker->setPen(QPen(QColor(0x30, 0x30, 0x30), 1, Qt::DashLine));
    chart.Marker->setZValue(10);
    chart.Marker->hide();
    static_cast<QVBoxLayout*>(FChartsArea->layout())->addWidget(chart.View, AStretch);
    FCharts.push_back(chart);
    // Once the chart's own layout has settled for its new size.
    connect(FCharts.back().Chart, &QChart::geometryChanged, this, &TTrendsPage::ScheduleAlign,
            Qt::QueuedConnection);
    return FCharts.back();
}

void TTrendsPage::AddLine(TChart& AChart, TTrendChannel AChannel, const QString& AName,
                          QColor AColor, QValueAxis* AAxis) {
    auto* line = new QLineSeries(AChart.Chart);
    line->setName(AName);
    line->setPen(QPen(AColor, 2));
    AChart.Chart->addSeries(line);
    line->attachAxis(AChart.Time);
    line->attachAxis(AAxis);
    // FLines is indexed by channel. DrawLine and LinePoints rely on every channel having its line
    // here.
    FLines[static_cast<std::size_t>(AChannel)] = line;
}

void TTrendsPage::CreateCharts() {
    FChartsArea = new QWidget(this);
    FChartsArea->setObjectName(QStringLiteral("FChartsArea"));
    auto* stack = new QVBoxLayout(FChartsArea);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    layout()->addWidget(FChartsArea);
    // Stretch 1 gives the charts all spare height; the button bar and values label keep their
    // preferred heights.
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(FChartsArea, 1);
    // The vector holds every chart before a reference to one is kept.
    FCharts.reserve(4);

    using enum TTrendChannel;
    // Stretches 3, 2 and 2 share the height, and the band adds 0. Redraw expects FCharts in this
    // order: 0 temperatures, 1 voltage, 2 fans, and the band last.
    TChart& temperatures = AddChart(QStringLiteral("TemperatureChart"), QStringLiteral("°C"), 3);
    // The flame runs hundreds of degrees above the coolant: it gets a scale of its own.
    temperatures.Right = new QValueAxis(temperatures.Chart);
    temperatures.Right->setTitleText(QStringLiteral("пламя, °C"));
    temperatures.Right->setLabelFormat(QStringLiteral("%.0f"));
    temperatures.Chart->addAxis(temperatures.Right, Qt::AlignRight);
    AddLine(temperatures, LiquidTemperature, QStringLiteral("Жидкость"), QColor(0x1E, 0x88, 0xE5),
            temperatures.Values);
    AddLine(temperatures, OverheatTemperature, QStringLiteral("Перегрев"), QColor(0xE5, 0x39, 0x35),
            temperatures.Values);
    AddLine(temperatures, PlateTemperature, QStringLiteral("Плата"), QColor(0x43, 0xA0, 0x47),
            temperatures.Values);
    AddLine(temperatures, FlameTemperature, QStringLiteral("Пламя (правая шкала)"),
            QColor(0xFB, 0x8C, 0x00), temperatures.Right);

    TChart& voltage = AddChart(QStringLiteral("VoltageChart"), QStringLiteral("В"), 2);
    voltage.Values->setLabelFormat(QStringLiteral("%.1f"));
    AddLine(voltage, Voltage, QStringLiteral("Напряжение"), QColor(0x8E, 0x24, 0xAA),
            voltage.Values);

    TChart& fans = AddChart(QStringLiteral("FanChart"), QStringLiteral("об/с"), 2);
    AddLine(fans, FanSetPoint, QStringLiteral("Обороты: задано"), QColor(0x75, 0x75, 0x75),
            fans.Values);
    AddLine(fans, FanSpeed, QStringLiteral("Обороты: измерено"), QColor(0x00, 0x89, 0x7B),
            fans.Values);
    // A loop over one line. The dashed pen keeps the colour already given by AddLine.
    for (QLineSeries* line : {FLines[static_cast<std::size_t>(FanSetPoint)]})
        line->setPen(QPen(line->pen().color(), 2, Qt::DashLine));

    CreateBand();
}

void TTrendsPage::CreateBand() {
    // No unit and stretch 0: the band's height comes from BandHeight alone.
    TChart& band = AddChart(QStringLiteral("StageBand"), QString(), 0);
    band.View->setFixedHeight(BandHeight);
    band.Time->setLabelsVisible(true);
    // The areas and marks use y from 0 to 1. Fixing the hidden axis to that range makes every
    // stage run fill the full band height.
    band.Values->setRange(0, 1);
    band.Values->setLineVisible(false);
    band.Values->setGridLineVisible(false);
    band.Values->setVisible(false);
    // One area series per stage slot, OtherStage included, so FStageEdges[slot] matches
    // StageSlot's index.
    for (std::int32_t stage = 0; stage <= OtherStage; ++stage) {
        auto* edge = new QLineSeries(band.Chart);
        // The area is filled below its edge series. DrawBand draws stage runs by replacing the
        // edge's points.
        auto* area = new QAreaSeries(edge);
        area->setName(StageName(stage));
        area->setColor(StageColor(stage));
        // No border: a stage with no run would draw its empty outline as a line at the edge.
        area->setPen(Qt::NoPen);
        band.Chart->addSeries(area);
        area->attachAxis(band.Time);
        area->attachAxis(band.Values);
        FStageEdges.push_back(edge);
        FStageAreas.push_back(area);
    }
    // Builds the fault and clear marks alike: 11 px shapes with a white border, on the band's time
    // and 0..1 axes.
    const auto marks = [&band](const QString& AName, QColor AColor,
                               QScatterSeries::MarkerShape AShape) {
        auto* series = new QScatterSeries(band.Chart);
        series->setName(AName);
        series->setMarkerShape(AShape);
        series->setMarkerSize(11);
        series->setColor(AColor);
        series->setBorderColor(Qt::white);
        band.Chart->addSeries(series);
        series->attachAxis(band.Time);
        series->attachAxis(band.Values);
        return series;
    };
    // Hatched rather than filled, so stretches without data stand apart from every stage colour.
    FGapEdge = new QLineSeries(band.Chart);
    auto* gaps = new QAreaSeries(FGapEdge);
    gaps->setName(QStringLiteral("нет данных"));
    gaps->setBrush(QBrush(QColor(0x9E, 0x9E, 0x9E), Qt::BDiagPattern));
    gaps->setPen(Qt::NoPen);
    band.Chart->addSeries(gaps);
    gaps->attachAxis(band.Time);
    gaps->attachAxis(band.Values);
    FFaultSeries = marks(QStringLiteral("Неисправность"), QColor(0xD3, 0x2F, 0x2F),
                         QScatterSeries::MarkerShapeTriangle);
    FClearSeries = marks(QStringLiteral("Сброс неисправности"), QColor(0x2E, 0x7D, 0x32),
                         QScatterSeries::MarkerShapeCircle);
}

// Every chart's geometryChanged arrives here. The pending flag turns a burst of them into one
// AlignPlotAreas in a later pass of the event loop.
void TTrendsPage::ScheduleAlign() {
    if (FAlignPending)
        return;
    FAlignPending = true;
    QTimer::singleShot(0, this, [this] {
        FAlignPending = false;
        AlignPlotAreas();
    });
}

// Every chart gets the same margins, so that one moment stands at the same x on all of them.
void TTrendsPage::AlignPlotAreas() {
    // With a chart 800 wide and 110 high that shows time labels, the plot area is 642 by 50,
    // starting at (86, 34).
    for (TChart& chart : FCharts) {
        const QSizeF size = chart.Chart->size();
        const qreal bottom = chart.Time->labelsVisible() ? BandBottom : PlotBottom;
        const QRectF area(PlotLeft, PlotTop, size.width() - PlotLeft - PlotRight,
                          size.height() - PlotTop - bottom);
        // A chart too small for the margins, such as one not yet laid out, keeps its plot area, so
        // no negative rectangle is set.
        if (area.width() > 0 && area.height() > 0 && chart.Chart->plotArea() != area)
            chart.Chart->setPlotArea(area);
    }
    // The markers and fault labels are placed from plot areas that may just have moved.
    PlaceMarkers();
}

void TTrendsPage::AddSample(qint64 ATime, const TDeviceLogRecord& ARecord) {
    FSamples.Append(ATime, ARecord);
    if (!IsReplaying())
        ScheduleRedraw();
}

// Drawing waits for the event loop, so that a burst of samples draws once, and for the page to
// be on screen: a hidden page draws when it is shown.
void TTrendsPage::ScheduleRedraw() {
    // The pending flag turns many samples before the next event loop pass into one Redraw.
    if (FRedrawPending || !isVisible())
        return;
    FRedrawPending = true;
    QTimer::singleShot(0, this, [this] {
        FRedrawPending = false;
        Redraw();
    });
}

void TTrendsPage::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    // Draws at once, making up for every ScheduleRedraw that was skipped while the page was
    // hidden.
    Redraw();
}

void TTrendsPage::ShowReplay(const TSessionReplay& AReplay) {
    const std::vector<TDeviceLogRecord>& records = AReplay.Records;
    // The records carry no times of their own here. Record 0 is placed at start + 1000 ms and
    // record 9 at start + 10000 ms: one record per second after the time named in the file.
    const qint64 start = ReplayStart(AReplay.FileName);
    FReplay = TTrendSeries(static_cast<qsizetype>(records.size()));
    for (std::size_t row = 0; row < records.size(); ++row)
        FReplay.Append(start + static_cast<qint64>(row + 1) * Second, records[row]);
    FReplayLabel->setText(QStringLiteral("📂 ") + AReplay.Caption);
    FReplayLabel->setToolTip(AReplay.Caption);
    // A time marked on the previous series means nothing in the replay.
    FMarkedTime.reset();
    // The whole replay is shown, following, so the view spans its first to last record.
    FWindow = TWindow::All;
    FFollowing = true;
    UpdateButtons();
    Redraw();
}

void TTrendsPage::EndReplay() {
    // Drops the replay's records. From here on, Redraw works on whatever Shown() returns.
    FReplay = TTrendSeries(1);
    FReplayLabel->clear();
    FMarkedTime.reset();
    // Back to the live default of ten minutes, following the newest sample.
    FWindow = TWindow::TenMinutes;
    FFollowing = true;
    UpdateButtons();
    Redraw();
}

void TTrendsPage::RenderCharts(QPainter& APainter, const QRectF& ATarget) {
    // The user's view is saved so the paper can show the whole series and the screen gets its view
    // back after.
    const TWindow window = FWindow;
    const bool following = FFollowing;
    const qint64 from = FViewFrom;
    const qint64 to = FViewTo;
    FWindow = TWindow::All;
    FFollowing = true;
    Redraw();
    // Each chart is laid out at a fixed width, whatever the window's, and its scene is drawn
    // into its share of the target: no widget needs to be on screen.
    const auto* stack = static_cast<QVBoxLayout*>(FChartsArea->layout());
    int stretches = 0;
    for (int index = 0; index < static_cast<int>(FCharts.size()); ++index)
        stretches += qMax(1, stack->stretch(index));
    std::set<const QAbstractSeries*> runs;
    // Further runs of a line are left out of the paper legend, just as their markers are hidden on
    // screen.
    for (const std::vector<QLineSeries*>& further : FLineRuns)
        runs.insert(further.begin(), further.end());
    const qreal width = 800;
    const qreal scale = ATarget.width() / width;
    // Drawing uses a logical width of 800. For a 1600×1200 target the scale is 2 and the logical
    // height 600, so the shares are 225, 150, 150 and 75.
    const qreal height = ATarget.height() / scale;
    APainter.save();
    APainter.translate(ATarget.topLeft());
    APainter.scale(scale, scale);
    qreal top = 0;
    for (int index = 0; index < static_cast<int>(FCharts.size()); ++index) {
        const TChart& chart = FCharts[static_cast<std::size_t>(index)];
        const qreal share = height * qMax(1, stack->stretch(index)) / stretches;
        const QSizeF size = chart.Chart->size();
        // The chart's own legend cuts what does not fit on its one line; paper has room below.
        QLegend* legend = chart.Chart->legend();
        const bool legendShown = legend->isVisible();
        const qreal legendHeight =
            legendShown ? std::min(PaperLegend(nullptr, *legend, width, 0, runs), share / 2) : 0;
        if (legendShown)
            PaperLegend(&APainter, *legend, width, top, runs);
        // Hidden while rendering, so the chart's one-line legend is not drawn under the paper
        // legend.
        legend->setVisible(false);
        const qreal plot = share - legendHeight;
        chart.Chart->resize(width, plot);
        // Lets the chart lay itself out at the paper size before its scene is drawn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        chart.View->scene()->render(&APainter, QRectF(0, top + legendHeight, width, plot),
                                    QRectF(chart.Chart->pos(), QSizeF(width, plot)));
        legend->setVisible(legendShown);
        // Back to its on-screen size. The later sendPostedEvents and Redraw lay it out again.
        chart.Chart->resize(size);
        top += share;
    }
    APainter.restore();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    FWindow = window;
    FFollowing = following;
    FViewFrom = from;
    FViewTo = to;
    // With the window and view restored, the screen shows the user's range again. While following,
    // UpdateViewRange recomputes it from the newest sample.
    Redraw();
}

void TTrendsPage::SetWindow(TWindow AWindow) {
    FWindow = AWindow;
    // Picking a window also resumes following, so the window is measured back from the newest
    // sample.
    FFollowing = true;
    UpdateButtons();
    Redraw();
}

void TTrendsPage::SetFollowing(bool AFollowing) {
    FFollowing = AFollowing;
    UpdateButtons();
    Redraw();
}

// Keeps ATime at the same place on screen. A 600000 ms view with factor 0.8 becomes 480000 ms.
// With ATime 300000 ms after FViewFrom, the new start is 240000 ms before ATime, so it moves 60000
// ms later.
void TTrendsPage::ZoomAt(qint64 ATime, double AFactor) {
    const qint64 span = FViewTo - FViewFrom;
    const auto wanted = static_cast<qint64>(std::llround(static_cast<double>(span) * AFactor));
    // At ShortestView, a zoom-in gives the same span again, so scale is 1 and the view stays put.
    const qint64 narrowed = std::clamp(wanted, ShortestView, LongestView);
    const double scale = span > 0 ? static_cast<double>(narrowed) / static_cast<double>(span) : 1;
    FViewFrom = ATime - static_cast<qint64>(std::llround((ATime - FViewFrom) * scale));
    FViewTo = FViewFrom + narrowed;
    // Zooming stops following; otherwise the next sample would move the view back to the window.
    FFollowing = false;
    UpdateButtons();
    Redraw();
}

void TTrendsPage::Pan(qint64 ADelta) {
    // Both ends move together, so the span is kept.
    FViewFrom += ADelta;
    FViewTo += ADelta;
    FFollowing = false;
    UpdateButtons();
    Redraw();
}

void TTrendsPage::UpdateViewRange() {
    // A view the user zoomed or panned is left as it is.
    if (!FFollowing)
        return;
    const TTrendSeries& shown = Shown();
    // With no samples, the window ends now, so the axis still shows a sensible range.
    const qint64 newest = shown.IsEmpty() ? QDateTime::currentMSecsSinceEpoch() : shown.LastTime();
    switch (FWindow) {
    case TWindow::Minute:
        FViewFrom = newest - Minute;
        break;
    case TWindow::TenMinutes:
        FViewFrom = newest - 10 * Minute;
        break;
    case TWindow::Hour:
        FViewFrom = newest - Hour;
        break;
    case TWindow::All:
        FViewFrom = shown.IsEmpty() ? newest - 10 * Minute : shown.FirstTime();
        break;
    }
    // With a single sample in the All window, FirstTime equals LastTime, so the view becomes that
    // moment plus ten seconds.
    FViewTo = std::max(newest, FViewFrom + ShortestView);
}

void TTrendsPage::UpdateButtons() {
    const int checked = static_cast<int>(FWindow);
    for (int i = 0; i < FWindowButtons.size(); ++i)
        FWindowButtons[i]->setChecked(FFollowing && i == checked);
    // The caption names the action a click takes: pause while following, resume while paused.
    FFollowButton->setText(FFollowing ? QStringLiteral("⏸ Пауза")
                                      : QStringLiteral("▶ Следить"));
    FEndReplayButton->setVisible(IsReplaying());
    FReplayLabel->setVisible(IsReplaying());
}

// The first run's points come first, then each further run in order. FitValueAxis scans them all.
QList<QPointF> TTrendsPage::LinePoints(TTrendChannel AChannel) const {
    const auto channel = static_cast<std::size_t>(AChannel);
    QList<QPointF> points = FLines[channel]->points();
    for (const QLineSeries* run : FLineRuns[channel])
        points += run->points();
    return points;
}

// Counts only the series that hold points, so leftover empty runs do not count.
int TTrendsPage::LineRunCount(TTrendChannel AChannel) const {
    const auto channel = static_cast<std::size_t>(AChannel);
    int runs = FLines[channel]->count() > 0 ? 1 : 0;
    for (const QLineSeries* run : FLineRuns[channel])
        runs += run->count() > 0 ? 1 : 0;
    return runs;
}

// A line never crosses a stretch without data: it would invent values the heater never sent.
void TTrendsPage::DrawLine(TTrendChannel AChannel, const QList<QPointF>& APoints,
                           const std::vector<std::pair<qint64, qint64>>& AGaps) {
    // APoints and AGaps must both be sorted by time. The gap iterator only moves forward.
    const auto channel = static_cast<std::size_t>(AChannel);
    std::vector<QList<QPointF>> runs(1);
    auto gap = AGaps.begin();
    for (const QPointF& point : APoints) {
        // A point at or past a gap's end starts a new run. Points 1, 2, 5, 6 with the gap (2, 5)
        // give the runs [1, 2] and [5, 6]. Several gaps before one point open just one new run,
        // because an empty run is not split again.
        while (gap != AGaps.end() && point.x() >= static_cast<qreal>(gap->second)) {
            if (!runs.back().isEmpty())
                runs.emplace_back();
            ++gap;
        }
        runs.back() << point;
    }
    QLineSeries* first = FLines[channel];
    std::vector<QLineSeries*>& further = FLineRuns[channel];
    // Extra series are made only when there are more runs than ever before. They are kept
    // afterwards and reused.
    while (further.size() + 1 < runs.size()) {
        auto* run = new QLineSeries(first->chart());
        run->setPen(first->pen());
        first->chart()->addSeries(run);
        for (QAbstractAxis* axis : first->attachedAxes())
            run->attachAxis(axis);
        // One entry in the legend for the whole line.
        for (QLegendMarker* marker : first->chart()->legend()->markers(run))
            marker->setVisible(false);
        further.push_back(run);
    }
    first->replace(runs.front());
    for (std::size_t index = 0; index < further.size(); ++index)
        further[index]->replace(index + 1 < runs.size() ? runs[index + 1] : QList<QPointF>());
}

void TTrendsPage::Redraw() {
    // Aligns first, so the plot width read below is the current one.
    AlignPlotAreas();
    UpdateViewRange();
    const TTrendSeries& shown = Shown();
    // The plot width in pixels, at least 100. It is passed as the column count to Points,
    // StageRuns and FaultMarks.
    const int columns = std::max(100, static_cast<int>(FCharts.front().Chart->plotArea().width()));
    // Computed once and shared by every line, so all lines break at the same stretches.
    const std::vector<std::pair<qint64, qint64>> gaps = shown.Gaps(FViewFrom, FViewTo);
    for (std::size_t channel = 0; channel < TrendChannelCount; ++channel) {
        const auto kind = static_cast<TTrendChannel>(channel);
        DrawLine(kind, shown.Points(kind, FViewFrom, FViewTo, columns), gaps);
    }

    using enum TTrendChannel;
    // Minimum spans: 10 °C for the coolant scale, 50 °C for the flame, 2 V, and 10 for fan speed.
    FitValueAxis(FCharts[0].Values, {LiquidTemperature, OverheatTemperature, PlateTemperature}, 10);
    FitValueAxis(FCharts[0].Right, {FlameTemperature}, 50);
    FitValueAxis(FCharts[1].Values, {Voltage}, 2);
    FitValueAxis(FCharts[2].Values, {FanSetPoint, FanSpeed}, 10);

    const QDateTime from = QDateTime::fromMSecsSinceEpoch(FViewFrom);
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(FViewTo);
    const QString format = TimeFormat(FViewTo - FViewFrom);
    const int ticks = TimeTickCount(FViewTo - FViewFrom);
    // Every chart gets the same range, format and tick count; with aligned plot areas, their time
    // axes line up.
    for (TChart& chart : FCharts) {
        chart.Time->setTickCount(ticks);
        chart.Time->setFormat(format);
        chart.Time->setRange(from, to);
    }
    DrawBand(columns);
    PlaceMarkers();
}

// A scale around what is drawn, a little wider than the lines and never narrower than
// AMinimumSpan, so a steady value does not fill the chart with noise.
void TTrendsPage::FitValueAxis(QValueAxis* AAxis, std::initializer_list<TTrendChannel> AChannels,
                               double AMinimumSpan) {
    // The bounds start inverted. If no point falls inside the view, low stays above high.
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (const TTrendChannel channel : AChannels)
        for (const QPointF& point : LinePoints(channel)) {
            // Points outside the view do not widen the scale.
            if (point.x() < FViewFrom || point.x() > FViewTo)
                continue;
            low = std::min(low, point.y());
            high = std::max(high, point.y());
        }
    if (low > high) {
        low = 0;
        high = AMinimumSpan;
    }
    const double middle = (low + high) / 2;
    // With readings from 80 to 84, middle is 82 and span is max(10, 4.4) = 10, so the range is 77
    // to 87 before applyNiceNumbers rounds it.
    const double span = std::max(AMinimumSpan, (high - low) * 1.1);
    AAxis->setRange(middle - span / 2, middle + span / 2);
    AAxis->applyNiceNumbers();
    // No more marks than the chart's height has room for, or their labels are cut to "...".
    for (const TChart& chart : FCharts)
        if (chart.Values == AAxis || chart.Right == AAxis) {
            // A plot area 200 high allows 200 / 26 + 1 = 8 ticks.
            const int room =
                static_cast<int>(chart.Chart->plotArea().height() / MinTickSpacing) + 1;
            // Applied only when at least two ticks fit, and only to the chart that owns this axis.
            if (room >= 2 && AAxis->tickCount() > room)
                AAxis->setTickCount(room);
        }
}

void TTrendsPage::DrawBand(int AColumns) {
    const TTrendSeries& shown = Shown();
    FBandRuns = shown.StageRuns(FViewFrom, FViewTo, AColumns);
    std::vector<QList<QPointF>> edges(FStageEdges.size());
    for (const TStageRun& run : FBandRuns) {
        // Runs of one stage all go into that stage's single edge series.
        QList<QPointF>& edge = edges[StageSlot(run.Stage)];
        const auto from = static_cast<qreal>(run.From);
        const auto to = static_cast<qreal>(run.To);
        // Each run draws a rectangle that starts and ends at 0, so separate runs in one series are
        // not joined across the band.
        edge << QPointF(from, 0) << QPointF(from, 1) << QPointF(to, 1) << QPointF(to, 0);
    }
    for (std::size_t slot = 0; slot < FStageEdges.size(); ++slot)
        FStageEdges[slot]->replace(edges[slot]);
    FBandGaps = shown.Gaps(FViewFrom, FViewTo);
    QList<QPointF> gapEdge;
    for (const auto& [from, to] : FBandGaps)
        gapEdge << QPointF(static_cast<qreal>(from), 0) << QPointF(static_cast<qreal>(from), 1)
                << QPointF(static_cast<qreal>(to), 1) << QPointF(static_cast<qreal>(to), 0);
    FGapEdge->replace(gapEdge);

    FFaultMarkList = shown.FaultMarks(FViewFrom, FViewTo, AColumns);
    QList<QPointF> faults;
    QList<QPointF> clears;
    for (const TFaultMark& mark : FFaultMarkList)
        (mark.Code != 0 ? faults : clears) << QPointF(static_cast<qreal>(mark.Time), 0.5);
    FFaultSeries->replace(faults);
    FClearSeries->replace(clears);

    // The codes beside their marks; as many labels as marks, made and dropped as needed.
    QChart* band = FCharts.back().Chart;
    // The codes beside the marks of a fault; a cleared fault's mark needs none.
    std::vector<TFaultMark> faultsOnly;
    std::copy_if(FFaultMarkList.begin(), FFaultMarkList.end(), std::back_inserter(faultsOnly),
                 [](const TFaultMark& AMark) { return AMark.Code != 0; });
    // Labels are made on demand as children of the band chart and deleted when there are fewer
    // faults.
    while (FFaultLabels.size() < static_cast<qsizetype>(faultsOnly.size())) {
        auto* label = new QGraphicsSimpleTextItem(band);
        label->setZValue(11);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        FFaultLabels.append(label);
    }
    while (FFaultLabels.size() > static_cast<qsizetype>(faultsOnly.size()))
        delete FFaultLabels.takeLast();
    for (qsizetype i = 0; i < FFaultLabels.size(); ++i) {
        const TFaultMark& mark = faultsOnly[static_cast<std::size_t>(i)];
        FFaultLabels[i]->setText(QString::number(mark.Code));
        // The time is kept on the label itself, so PlaceMarkers can move it without the mark list.
        FFaultLabels[i]->setData(0, mark.Time);
    }
}

// The value marker and the fault codes sit on the plot area, which moves with the chart's size.
void TTrendsPage::PlaceMarkers() {
    // Needs all four charts; the band is FCharts.back(). It also needs a positive span, which xOf
    // divides by.
    if (FCharts.size() < 4 || FViewTo <= FViewFrom)
        return;
    // Maps a time linearly onto a plot area. In a 600000 ms view on an area with left 86 and width
    // 642, a time 150000 ms after FViewFrom lands at x = 246.5.
    const auto xOf = [this](const QRectF& AArea, qint64 ATime) {
        return AArea.left() + AArea.width() * static_cast<double>(ATime - FViewFrom) /
                                  static_cast<double>(FViewTo - FViewFrom);
    };
    for (TChart& chart : FCharts) {
        const QRectF area = chart.Chart->plotArea();
        // The marker is hidden when no time is marked or the marked time lies outside the view.
        const bool inView = FMarkedTime && *FMarkedTime >= FViewFrom && *FMarkedTime <= FViewTo;
        chart.Marker->setVisible(inView);
        if (inView) {
            const qreal x = xOf(area, *FMarkedTime);
            chart.Marker->setLine(x, area.top(), x, area.bottom());
        }
    }
    const QRectF band = FCharts.back().Chart->plotArea();
    for (QGraphicsSimpleTextItem* label : FFaultLabels)
        label->setPos(xOf(band, label->data(0).toLongLong()) + 7, band.top() + 2);
}

// The inverse of PlaceMarkers' mapping, read on the first chart; all plot areas are aligned alike.
// With left 86 and width 642, x = 407 is halfway and gives FViewFrom plus half the span.
qint64 TTrendsPage::TimeAt(qreal AX) const {
    const QRectF area = FCharts.front().Chart->plotArea();
    if (area.width() <= 0)
        return FViewFrom;
    // Clicks left or right of the plot area are clamped to the view's ends.
    const double part = std::clamp((AX - area.left()) / area.width(), 0.0, 1.0);
    return FViewFrom + static_cast<qint64>(std::llround(part * (FViewTo - FViewFrom)));
}

void TTrendsPage::ShowValuesAt(qint64 ATime) {
    const TTrendSeries& shown = Shown();
    const qsizetype index = shown.NearestIndex(ATime);
    // A negative index means there is no sample to show, so the label and marker stay as they
    // were.
    if (index < 0)
        return;
    const TTrendSample sample = shown.Sample(index);
    // The marker stands at the sample's own time, not at the spot clicked.
    FMarkedTime = sample.Time;
    using enum TTrendChannel;
    // QString::arg takes at most nine strings at a time, so %10 and %11 are filled by a second
    // call.
    FValuesLabel->setText(
        QStringLiteral("%1 — %2 (стадия %3) · жидкость %4 °C · перегрев %5 °C · пламя %6 °C · "
                       "плата %7 °C · %8 В · обороты %9 из %10 об/с · неисправность %11")
            .arg(QDateTime::fromMSecsSinceEpoch(sample.Time).toString(QStringLiteral("HH:mm:ss")),
                 sample.OperatingState, QString::number(sample.Stage),
                 Number(sample.Value(LiquidTemperature)), Number(sample.Value(OverheatTemperature)),
                 Number(sample.Value(FlameTemperature)), Number(sample.Value(PlateTemperature)),
                 Number(sample.Value(Voltage), 1), Number(sample.Value(FanSpeed)))
            .arg(Number(sample.Value(FanSetPoint)), QString::number(sample.ErrorCode)));
    // The label changes from the grey hint to the colour used for values.
    FValuesLabel->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px;").arg(ColorName(0xFF00008B)));
    PlaceMarkers();
}

QString TTrendsPage::ValuesText() const {
    return FValuesLabel->text();
}

bool TTrendsPage::eventFilter(QObject* AWatched, QEvent* AEvent) {
    // Only chart viewports are handled here; other watched objects go to QWidget.
    const auto found = std::find_if(FCharts.begin(), FCharts.end(), [AWatched](const TChart& A) {
        return A.View->viewport() == AWatched;
    });
    if (found == FCharts.end())
        return QWidget::eventFilter(AWatched, AEvent);
    // Turns a viewport position into chart coordinates, where the plot areas are defined.
    const auto chartX = [&found](QPointF APosition) {
        return found->Chart->mapFromScene(found->View->mapToScene(APosition.toPoint())).x();
    };
    switch (AEvent->type()) {
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(AEvent);
        // A notch is 120 units. One notch up gives 0.8, narrowing the view; one down gives 0.8^-1
        // = 1.25, widening it.
        const double notches = wheel->angleDelta().y() / 120.0;
        if (notches != 0)
            ZoomAt(TimeAt(chartX(wheel->position())), std::pow(ZoomPerNotch, notches));
        // The wheel is consumed even when it does not zoom, so the chart view does not scroll.
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(AEvent);
        if (press->button() != Qt::LeftButton)
            break;
        FDragStart = press->position();
        // The view at press time. Every move pans from this view, so the drag follows the pointer
        // instead of adding up steps.
        FDragFrom = FViewFrom;
        FDragTo = FViewTo;
        FDragMoved = false;
        return true;
    }
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(AEvent);
        if (!FDragStart)
            break;
        const qreal dx = move->position().x() - FDragStart->x();
        FDragMoved = FDragMoved || std::abs(dx) > ClickSlack;
        // Inside the slack nothing moves, so a slightly shaky click still counts as a click.
        if (!FDragMoved)
            return true;
        const qreal width = found->Chart->plotArea().width();
        // Dragging right moves the view back in time. In a 600000 ms view on a 642 px plot, 64.2
        // px to the right gives delta −60000.
        const auto delta = static_cast<qint64>(std::llround(
            -dx / std::max<qreal>(1, width) * static_cast<double>(FDragTo - FDragFrom)));
        FViewFrom = FDragFrom;
        FViewTo = FDragTo;
        Pan(delta);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* release = static_cast<QMouseEvent*>(AEvent);
        // A release with no press before it, or from another button, passes on.
        if (!FDragStart || release->button() != Qt::LeftButton)
            break;
        if (!FDragMoved)
            ShowValuesAt(TimeAt(chartX(release->position())));
        // Ends the drag, so mouse moves with no button held pass through again.
        FDragStart.reset();
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TTrendsPage::ChooseLogToOpen() {
    std::optional<QString> chosen;
    if (OpenLogHook()) {
        // The hook returns nullopt for a cancel, just as the dialog returns an empty name.
        chosen = OpenLogHook()(this);
    } else {
        // The folder of the last log opened, else the user's documents; never the program's.
        if (FLastLogFolder.isEmpty())
            FLastLogFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString file =
            QFileDialog::getOpenFileName(this, QStringLiteral("Открыть лог"), FLastLogFolder,
                                         QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*)"));
        if (!file.isEmpty())
            chosen = file;
    }
    if (!chosen)
        return;
    // Kept whether the file came from the hook or the dialog, so the next dialog opens in that
    // folder.
    FLastLogFolder = QFileInfo(*chosen).absolutePath();
    // The page only names the file. Loading it and starting the replay are left to whoever
    // receives this signal.
    emit OpenLogRequested(*chosen);
}

void TTrendsPage::SaveImageClick() {
    std::optional<QString> chosen;
    if (SaveImageHook()) {
        chosen = SaveImageHook()(this);
    } else {
        const QString file = QFileDialog::getSaveFileName(
            this, QStringLiteral("Сохранить изображение графиков"), QStringLiteral("графики.png"),
            QStringLiteral("Изображения PNG (*.png)"));
        if (!file.isEmpty())
            chosen = file;
    }
    if (!chosen)
        return;
    QString file = *chosen;
    // A name with no suffix gets .png. A name with another suffix is kept, yet SaveImage still
    // writes PNG.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".png");
    if (SaveImage(file))
        Report(QStringLiteral("Изображение графиков сохранено: ") + file, TStatusColors::Success);
    else
        Report(QStringLiteral("Не удалось сохранить изображение: ") + file, TStatusColors::Error);
}

bool TTrendsPage::SaveImage(const QString& AFile) {
    // Redraws first, so the grabbed image shows the current view.
    Redraw();
    // Grabs only the charts area, leaving out the buttons and the values label. The result is
    // false when the file cannot be written.
    return FChartsArea->grab().save(AFile, "PNG");
}

void TTrendsPage::Report(const QString& AText, TAlphaColor AColor) const {
    // Without a form, the message is dropped.
    if (FForm)
        FForm->UpdateProgramStatus(AText, AColor);
}
