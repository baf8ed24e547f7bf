/*
 * Tests the trends page, which keeps heater samples and draws them as charts over a stage band.
 * Record builds samples in which only the coolant temperature, the stage and the fault vary, and
 * Feed adds one sample per second from a fixed start time before redrawing. The tests cover
 * journal rows becoming chart points, stage runs and their colours, windows that follow the newest
 * sample, wheel zoom and drag pan, the click readout, saving the charts as an image, the start
 * time of a replayed log, and gaps that break the lines.
 */
#include "TrendsPage.h"
#include "JournalTestSupport.h"

#include <QChartView>
#include <QDateTime>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A fixed epoch in milliseconds, so every expected time is a plain sum such as Start + 9 * Second.
constexpr qint64 Start = 1'700'000'000'000;
constexpr qint64 Second = 1000;
constexpr qint64 Minute = 60 * Second;

// Overheat always reads two degrees above the coolant, and the other values are fixed so that a
// click readout can be compared as text.
TDeviceLogRecord Record(int ALiquid, int AStage = 3, int AError = 0) {
    TDeviceLogRecord record;
    record.OperatingState = QStringLiteral("Работа на мощности 100%");
    record.LiquidTemperature = ALiquid;
    record.OverheatTemperature = ALiquid + 2;
    record.FlameTemperature = 650;
    record.PlateTemperature = 35;
    record.Voltage = 24.1;
    record.FanSpeedSetPoint = 90;
    record.FanSpeed = 88;
    record.Stage = AStage;
    record.ErrorCode = AError;
    return record;
}

// The page on screen (offscreen) at a fixed size, with a fake window to report to.
class TrendsPage : public testing::Test {
protected:
    void SetUp() override {
        // A fixed size keeps the plot area, and with it the pixel positions from PlotPoint,
        // repeatable.
        page.resize(1400, 900);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    }
    // ASeconds samples a second apart from Start, the coolant climbing one degree a minute.
    void Feed(qint64 ASeconds, qint64 AFrom = 0) {
        // Coolant is 20 + s / 60 with integer division: seconds 0 to 59 give 20 and seconds 60 to
        // 119 give 21. AFrom shifts the first second so that a later call continues or skips
        // ahead.
        for (qint64 s = AFrom; s < AFrom + ASeconds; ++s)
            page.AddSample(Start + s * Second, Record(static_cast<int>(20 + s / 60)));
        page.Redraw();
    }
    template <typename T> T* Find(const QString& AName) const { return page.findChild<T*>(AName); }
    QChartView* TemperatureView() const {
        return Find<QChartView>(QStringLiteral("TemperatureChartView"));
    }
    // A point on the temperature chart's plot area at APart of its width.
    QPoint PlotPoint(double APart) const {
        const QChartView* view = TemperatureView();
        const QRectF area = view->chart()->plotArea();
        const QPointF scene = view->chart()->mapToScene(
            QPointF(area.left() + area.width() * APart, area.center().y()));
        return view->mapFromScene(scene);
    }
    qint64 Span() const { return page.ViewTo() - page.ViewFrom(); }

    TFakeMainForm form;
    TSession session;
    // Declared after form and session, so both already exist when the page is built.
    TTrendsPage page{nullptr, session, &form};
};

} // namespace

// The values of every packet the session refreshes, as the journal adds its row, land on the
// charts at the moment they came, as the heater reports them: degrees, volts with their decimal,
// revolutions a second.
TEST_F(JournalPage, EveryJournalRowIsASampleOnItsChart) {
    // Runs on the journal fixture, whose Connect, Params and Packet drive the session; a separate
    // trends page is built on that same session and form.
    Connect();
    TTrendsPage trends(nullptr, session, &form);
    TParams& p = Params();
    p.LiquidTemperature = -5, p.OverheatTemperature = 97, p.FlameTemperature = 512;
    p.PlateTemperature = 31, p.Voltage = 24.06, p.FanSpeedSetPoint = 45, p.FanSpeed = 44;
    p.Stage = 2, p.Mode = 1, p.ErrorCode = 13;
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    Packet();
    // Two samples of one millisecond would be one moment on the charts.
    while (QDateTime::currentMSecsSinceEpoch() == before) {
    }
    Packet();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    trends.Redraw();
    ASSERT_EQ(page.Journal().rowCount(), 2);

    struct Case {
        TTrendChannel Channel;
        double Value;
    };
    using enum TTrendChannel;
    const Case cases[] = {{LiquidTemperature, -5}, {OverheatTemperature, 97},
                          {FlameTemperature, 512}, {PlateTemperature, 31},
                          {Voltage, 24.06},        {FanSetPoint, 45},
                          {FanSpeed, 44}};
    for (const Case& c : cases) {
        const QList<QPointF> points = trends.LinePoints(c.Channel);
        ASSERT_EQ(points.size(), 2) << static_cast<int>(c.Channel);
        // Only the last point is checked against the values, and the tolerance lets 24.06 match as
        // a double.
        EXPECT_NEAR(points.last().y(), c.Value, 1e-5) << static_cast<int>(c.Channel);
        EXPECT_GE(points.first().x(), before);
        EXPECT_LE(points.last().x(), after);
    }
    ASSERT_EQ(trends.Samples().Size(), 2);
    EXPECT_EQ(trends.Samples().Sample(1).OperatingState, "Розжиг №1");
    const auto first = static_cast<qint64>(trends.LinePoints(LiquidTemperature).first().x());
    // Fault 13 is marked once, at the first sample's time, even though both packets carried it.
    EXPECT_EQ(trends.FaultMarks(), std::vector<TFaultMark>({{first, 13}}));
}

TEST_F(TrendsPage, BandChangesColourWhereTheStageChanges) {
    // Nine samples with repeated stages collapse into six runs; the final 0 forms a run of its own
    // and is not merged with the first.
    const int stages[] = {0, 0, 1, 2, 2, 3, 3, 4, 0};
    for (int s = 0; s < 9; ++s)
        page.AddSample(Start + s * Second, Record(20, stages[s]));
    page.Redraw();
    std::vector<std::int32_t> shown;
    // Seeded with the first run's start, so the first comparison passes trivially and the rest
    // check that the runs are contiguous.
    qint64 end = page.BandRuns().front().From;
    for (const TStageRun& run : page.BandRuns()) {
        EXPECT_EQ(run.From, end) << "the runs meet";
        end = run.To;
        shown.push_back(run.Stage);
    }
    EXPECT_EQ(shown, std::vector<std::int32_t>({0, 1, 2, 3, 4, 0}));
    QSet<QRgb> colours;
    // Stages 5 and 77 are never fed, yet StageColor must still give each of them a distinct
    // colour.
    for (const std::int32_t stage : {0, 1, 2, 3, 4, 5, 77})
        colours.insert(TTrendsPage::StageColor(stage).rgba());
    EXPECT_EQ(colours.size(), 7) << "every stage has a colour of its own";
}

TEST_F(TrendsPage, FollowsTheNewestOverTheChosenWindow) {
    // Two hours of samples, more than the largest fixed window.
    Feed(2 * 60 * 60);
    const qint64 newest = page.Samples().LastTime();
    struct Case {
        const char* Button;
        qint64 From;
    };
    // Each window ends at the newest sample, while the whole-history button starts at the first
    // sample.
    const Case cases[] = {{"FWindowButton10 мин", newest - 10 * Minute},
                          {"FWindowButton1 мин", newest - Minute},
                          {"FWindowButton1 ч", newest - 60 * Minute},
                          {"FWindowButtonВсё", Start}};
    const int columns = static_cast<int>(TemperatureView()->chart()->plotArea().width());
    for (const Case& c : cases) {
        Find<QPushButton>(QString::fromUtf8(c.Button))->click();
        EXPECT_EQ(page.ViewFrom(), c.From) << c.Button;
        EXPECT_EQ(page.ViewTo(), newest) << c.Button;
        // The point count is bounded by the plot width, at most two points per pixel column plus
        // two, however many samples the window holds.
        EXPECT_LE(page.LinePoints(TTrendChannel::LiquidTemperature).size(), 2 * columns + 2)
            << c.Button;
    }
    // While following, the end of the view moves with a new sample; QTRY_COMPARE retries in case
    // the redraw is deferred.
    page.AddSample(newest + Second, Record(99));
    QTRY_COMPARE(page.ViewTo(), newest + Second);
    EXPECT_EQ(page.LinePoints(TTrendChannel::LiquidTemperature).last().y(), 99);
}

TEST_F(TrendsPage, WheelZoomsAndDragPansAndBothStopFollowing) {
    Feed(30 * 60);
    const qint64 span = Span();
    const qint64 middle = page.TimeAt(TemperatureView()->chart()->plotArea().center().x());
    // An angle delta of 120 is one wheel notch, and the page must narrow the span to 0.8 of its
    // value, within 2 ms.
    QWheelEvent wheel(PlotPoint(0.5), TemperatureView()->mapToGlobal(PlotPoint(0.5)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(TemperatureView()->viewport(), &wheel);
    EXPECT_NEAR(static_cast<double>(Span()), span * 0.8, 2);
    EXPECT_NEAR(
        static_cast<double>(page.TimeAt(TemperatureView()->chart()->plotArea().center().x())),
        static_cast<double>(middle), Second)
        << "the time under the cursor stays";
    EXPECT_FALSE(page.IsFollowing());
    EXPECT_EQ(Find<QPushButton>("FFollowButton")->text(), "▶ Следить");

    const qint64 from = page.ViewFrom();
    // Dragging from 0.6 to 0.4 of the width moves the view a fifth of a span later; the tolerance
    // is one percent of the span.
    QTest::mousePress(TemperatureView()->viewport(), Qt::LeftButton, {}, PlotPoint(0.6));
    QTest::mouseMove(TemperatureView()->viewport(), PlotPoint(0.4));
    QTest::mouseRelease(TemperatureView()->viewport(), Qt::LeftButton, {}, PlotPoint(0.4));
    EXPECT_NEAR(static_cast<double>(page.ViewFrom() - from), Span() * 0.2, Span() / 100.0)
        << "dragging to the left shows later times";

    const qint64 heldTo = page.ViewTo();
    // One more minute of samples, seconds 1800 to 1859, continuing directly after the first feed.
    Feed(60, 30 * 60);
    EXPECT_EQ(page.ViewTo(), heldTo) << "new samples leave a paused view alone";
    // Follow resumes, and the view jumps back to the newest sample.
    Find<QPushButton>("FFollowButton")->click();
    EXPECT_TRUE(page.IsFollowing());
    EXPECT_EQ(page.ViewTo(), page.Samples().LastTime());
}

TEST_F(TrendsPage, ClickTellsTheValuesAtThatMoment) {
    Feed(10 * 60);
    // An extra sample at 600 s with stage 4, coolant 71 and fault 13 becomes the newest and
    // rightmost point.
    page.AddSample(Start + 10 * 60 * Second, Record(71, 4, 13));
    Find<QPushButton>("FWindowButtonВсё")->click();
    // Clicking at the far right edge picks that last sample; the readout shows overheat as coolant
    // plus two and formats the voltage through TDeviceLogRecord::VoltageText.
    QTest::mouseClick(TemperatureView()->viewport(), Qt::LeftButton, {}, PlotPoint(1.0));
    EXPECT_EQ(page.ValuesText(),
              QDateTime::fromMSecsSinceEpoch(Start + 600 * Second).toString("HH:mm:ss") +
                  " — Работа на мощности 100% (стадия 4) · жидкость 71 °C · перегрев 73 °C · "
                  "пламя 650 °C · плата 35 °C · " +
                  TDeviceLogRecord::VoltageText(24.1) +
                  " В · обороты 88 из 90 об/с · неисправность 13");
    EXPECT_TRUE(page.IsFollowing()) << "a click is no drag";
}

TEST_F(TrendsPage, SavesTheChartsAsAPicture) {
    Feed(60);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case {
        QString Chosen;
        QString Written;
        TStatusReport Report;
    };
    // A name without an extension gets .png appended; a path into a missing folder writes nothing
    // and reports failure with a different colour value.
    const Case cases[] = {
        {folder.filePath("графики"),
         folder.filePath("графики.png"),
         {"Изображение графиков сохранено: " + folder.filePath("графики.png"), 0xFF008000}},
        {folder.filePath("нет/папки.png"),
         QString(),
         {"Не удалось сохранить изображение: " + folder.filePath("нет/папки.png"), 0xFFFF0000}},
    };
    for (const Case& c : cases) {
        // The hook replaces the file choice with the case's path, and the scoped object removes it
        // when the iteration ends.
        const TScopedHook<TTrendsPage::TChooseFileHook> answer(
            &TTrendsPage::SetSaveImageHook, [&](QWidget*) { return std::optional(c.Chosen); });
        Find<QPushButton>("FSaveImageButton")->click();
        ASSERT_FALSE(form.Reports.empty());
        EXPECT_EQ(form.Reports.back(), c.Report);
        if (!c.Written.isEmpty()) {
            const QImage image(c.Written);
            EXPECT_FALSE(image.isNull());
            EXPECT_GE(image.width(), 1000);
        }
    }
}

TEST(TrendsPageReplay, StartsAtTheMomentTheProgramNamedTheLog) {
    // The time is read from the date and time at the start of the file name, and the bracketed
    // part plays no part in the result.
    EXPECT_EQ(TTrendsPage::ReplayStart("/logs/2024-03-05 14-07-09 [12_345].txt"),
              QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)).toMSecsSinceEpoch());
    // A name without that pattern falls back to the fixed moment given here.
    EXPECT_EQ(TTrendsPage::ReplayStart("стенд 3.txt"),
              QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toMSecsSinceEpoch());
}

// A stretch without data (a pulled port, a paused stream) breaks every line and is marked on the
// band; the lines never bridge it with values the heater did not send.
TEST_F(TrendsPage, AGapInTheDataBreaksTheLinesAndIsMarkedOnTheBand) {
    // Ten samples, seconds 0 to 9, form one unbroken run on every channel.
    Feed(10);
    page.Redraw();
    for (std::size_t channel = 0; channel < TrendChannelCount; ++channel)
        EXPECT_EQ(page.LineRunCount(static_cast<TTrendChannel>(channel)), 1) << channel;
    EXPECT_TRUE(page.BandGaps().empty());

    // Samples 20 to 29 leave an eleven-second step from 9 to 20, and the gap is recorded from the
    // last sample before it to the first sample after it.
    Feed(10, 20); // ten seconds of silence after the ninth
    ASSERT_EQ(page.BandGaps().size(), 1u);
    EXPECT_EQ(page.BandGaps().front(), std::make_pair(Start + 9 * Second, Start + 20 * Second));
    for (std::size_t channel = 0; channel < TrendChannelCount; ++channel) {
        const auto kind = static_cast<TTrendChannel>(channel);
        EXPECT_EQ(page.LineRunCount(kind), 2) << channel;
        // Twenty samples were fed in total, and the break splits them into runs without dropping
        // any point.
        EXPECT_EQ(page.LinePoints(kind).size(), 20) << channel << ": every sample still drawn";
    }

    // A gap of up to three seconds is a late packet, not missing data.
    Feed(5, 32);
    // The step from 29 to 32 is exactly three seconds, so the gap count and the voltage runs stay
    // at their previous values.
    EXPECT_EQ(page.BandGaps().size(), 1u);
    EXPECT_EQ(page.LineRunCount(TTrendChannel::Voltage), 2);
}
