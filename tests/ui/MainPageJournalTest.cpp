/*
 * Checks the main page's journal table, fed by refreshes the test triggers over a standing-still
 * exchanger instead of by a heater. The tests cover the headers and read-only setup, the text of
 * every cell under both locales and both key readings chosen by the version bytes, the
 * thousand-row limit, following the newest row unless scrolled more than five away, column widths,
 * and clearing. The Journal fixture connects before each test. Where sizes matter it shows the
 * page at a fixed size, and it numbers packets through WorkOperationTime so each row can be
 * identified by its work time cell.
 */
#include "JournalTestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Decodes each literal as UTF-8, the encoding of the Cyrillic headers and cell texts compared
// here.
QStringList Utf8List(std::initializer_list<const char*> ATexts) {
    QStringList list;
    for (const char* text : ATexts)
        list << QString::fromUtf8(text);
    return list;
}

class Journal : public JournalPage {
protected:
    // Every test starts connected, so the refreshes made by Packet reach the page and its journal.
    void SetUp() override { Connect(); }

    QTableView* Grid() { return page.findChild<QTableView*>(QStringLiteral("FTableGrid")); }
    QScrollBar* Bar() { return Grid()->verticalScrollBar(); }
    // Reads the model's display data, not the view, so it works whether or not the page is shown.
    QString Cell(int ARow, TJournalColumn AColumn) {
        return page.Journal().index(ARow, static_cast<int>(AColumn)).data().toString();
    }
    // Shows the page at a size where a few dozen rows fill the journal.
    void Show() {
        // Events are processed so the layout and the scroll bar ranges settle before anything is
        // measured.
        page.resize(1000, 500);
        page.show();
        QApplication::processEvents();
    }
    // Packets numbered by their operating time.
    void Packets(int ACount) {
        for (int i = 0; i < ACount; ++i) {
            // The pre-increment numbers packets from 1 and continues across calls, so after 1001
            // packets the newest row has work time 1001.
            Params().WorkOperationTime = ++FPacketNumber;
            Packet();
        }
        // Lets the view apply its scrolling and selection for the new rows before the test reads
        // them.
        QApplication::processEvents();
    }
    int LastRow() { return page.Journal().rowCount() - 1; }
    // True only when the whole rectangle of the last row lies inside the viewport; a row that is
    // partly visible counts as out of view.
    bool LastRowInView() {
        const QRect last = Grid()->visualRect(page.Journal().index(LastRow(), 0));
        return Grid()->viewport()->rect().contains(last);
    }
    // The packet number of the row at the top of the view.
    QString TopPacket() { return Cell(Grid()->rowAt(0), TJournalColumn::WorkTime); }
    std::vector<int> SectionWidths() {
        std::vector<int> widths;
        for (int i = 0; i < page.Journal().columnCount(); ++i)
            widths.push_back(Grid()->horizontalHeader()->sectionSize(i));
        return widths;
    }
    // Rounds each measured float width up to a whole pixel, the form in which the header sizes are
    // compared.
    static std::vector<int> Ceiled(const std::vector<float>& AWidths) {
        std::vector<int> widths;
        for (const float width : AWidths)
            widths.push_back(static_cast<int>(std::ceil(width)));
        return widths;
    }

    int FPacketNumber = 0;
};
} // namespace

TEST_F(Journal, IsAReadOnlyRowTableWithTheCatalogueColumns) {
    const QStringList headers = Utf8List({"Режим работы",
                                          "Стадия",
                                          "Режим",
                                          "Вр. работы (с)",
                                          "Вр. на режиме (с)",
                                          "Кн. пуск",
                                          "Кн. помпа",
                                          "Кн. эко. реж.",
                                          "Кн. реж. догр.",
                                          "Об. зад. (об/с)",
                                          "Об. изм. (об/с)",
                                          "Блок розж.",
                                          "Топл. кл.",
                                          "Помпа",
                                          "ТЭН",
                                          "Индик. плам. (ед.)",
                                          "Темп. жидк. (°C)",
                                          "Темп. перег. (°C)",
                                          "Темп. платы (°C)",
                                          "Напряжение (В)",
                                          "Пламя",
                                          "Неисправности"});
    // Ties the list to the column enum, so an added or removed column fails here instead of
    // shifting every header comparison.
    ASSERT_EQ(static_cast<int>(TJournalColumn::Count), headers.size());
    QTableView* grid = Grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->model(), &page.Journal());
    for (int i = 0; i < headers.size(); ++i)
        EXPECT_EQ(grid->model()->headerData(i, Qt::Horizontal).toString(), headers[i]) << i;
    EXPECT_EQ(grid->model()->columnCount(), headers.size());
    // A separate model holding only the headers gives the widths the grid must start with, each
    // rounded up.
    TJournalModel headersOnly;
    headersOnly.SetColumns(headers);
    EXPECT_EQ(SectionWidths(), Ceiled(headersOnly.MeasureColumnWidths()))
        << "made with the headers fitted";

    // One packet adds a row, so the flags are checked on a real cell.
    Packet();
    const QModelIndex cell = grid->model()->index(0, 0);
    EXPECT_FALSE(grid->model()->flags(cell).testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(grid->showGrid());
    EXPECT_FALSE(grid->horizontalHeader()->isHidden());
    EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
}

TEST_F(Journal, EveryCellFollowsItsFormat) {
    struct Case {
        const char* Name;
        TBytes Version;
        QLocale::Language Language;
        std::function<void(TParams&)> Set;
        QStringList Row;
    };
    const TBytes plain{22, 1, 1, 9, 7, 14, 11, 26};
    const TBytes inverted{22, 1, 14, 9, 7, 14, 11, 26}; // inverted keys, element enable
    // Each case sets the parameters, sends one packet under its locale and version bytes, and
    // compares the newest row. Fields not set by a case keep the values of the one before.
    const Case cases[] = {
        {"running, any positive state is on", plain, QLocale::C,
         [](TParams& p) {
             // In this case any positive state counts as on: FuelValveState 2 reads "ВКЛ" and
             // FlameExistsF 2 reads "ЕСТЬ", while FanSpeed -1 and the negative temperatures keep
             // their sign.
             p.Stage = 2, p.Mode = 1, p.WorkOperationTime = 12, p.ModeOperationTime = 7;
             p.KeyHeaterState_F = 1, p.KeyPumpState = 0;
             p.HeaterEconomyState_F = 1, p.HeaterEngineStarted_F = 0;
             p.FanSpeedSetPoint = 45, p.FanSpeed = -1;
             p.SparkPlugPercentage = 30, p.FuelValveState = 2, p.PumpState = 1, p.ElementOn = 1;
             p.FlameTemperature = 512, p.LiquidTemperature = -5, p.OverheatTemperature = -127;
             // Under the C locale, Voltage 24.05 is written with one decimal as "24.1".
             p.PlateTemperature = 31, p.Voltage = 24.05, p.FlameExistsF = 2, p.ErrorCode = 0;
         },
         Utf8List({"Розжиг №1", "2",    "1",  "12",   "7",    "ВКЛ", "ВЫКЛ", "ВКЛ",
                   "ВЫКЛ",      "45",   "-1", "ВКЛ",  "ВКЛ",  "ВКЛ", "ВКЛ",  "512",
                   "-5",        "-127", "31", "24.1", "ЕСТЬ", "0"})},
        {"standing, keys want exactly 1, comma separator", plain, QLocale::Russian,
         [](TParams& p) {
             // Keys read on only when exactly 1: KeyHeaterState_F 2 gives "ВЫКЛ" and KeyPumpState
             // 1 gives "ВКЛ", while PumpState -1 is not positive and reads "ВЫКЛ".
             p.Stage = 0, p.Mode = 1, p.WorkOperationTime = 0, p.ModeOperationTime = -1;
             p.KeyHeaterState_F = 2, p.KeyPumpState = 1;
             p.HeaterEconomyState_F = 2, p.HeaterEngineStarted_F = 1;
             p.FanSpeedSetPoint = 0, p.FanSpeed = 0;
             p.SparkPlugPercentage = 0, p.FuelValveState = 0, p.PumpState = -1, p.ElementOn = 0;
             p.FlameTemperature = 0, p.LiquidTemperature = 18, p.OverheatTemperature = 19;
             // Under the Russian locale, 12.345 becomes "12,3", with the decimal comma that
             // RowPattern also accepts.
             p.PlateTemperature = -1, p.Voltage = 12.345, p.FlameExistsF = 0, p.ErrorCode = 13;
         },
         Utf8List({"Ожидание команды",
                   "0",
                   "1",
                   "0",
                   "-1",
                   "ВЫКЛ",
                   "ВКЛ",
                   "ВЫКЛ",
                   "ВКЛ",
                   "0",
                   "0",
                   "ВЫКЛ",
                   "ВЫКЛ",
                   "ВЫКЛ",
                   "ВЫКЛ",
                   "0",
                   "18",
                   "19",
                   "-1",
                   "12,3",
                   "НЕТ",
                   "13"})},
        {"inverted keys and the element enable",
         inverted,
         QLocale::C,
         [](TParams& p) {
             // With the inverted version bytes, economy key 0 reads "ВКЛ" and engine-started 1
             // reads "ВЫКЛ". ElementEnableF 1 shows the element on although ElementOn is 0, so
             // only these three cells are checked.
             p.HeaterEconomyState_F = 0, p.HeaterEngineStarted_F = 1;
             p.ElementOn = 0, p.ElementEnableF = 1;
         },
         {}},
    };
    // The default locale is global, so it is saved here and restored after the loop for the tests
    // that follow.
    const QLocale before;
    for (const Case& c : cases) {
        QLocale::setDefault(QLocale(c.Language));
        c.Set(Params());
        Packet(c.Version);
        const int row = LastRow();
        if (c.Row.isEmpty()) {
            EXPECT_EQ(Cell(row, TJournalColumn::EconomyKey), "ВКЛ") << c.Name;
            EXPECT_EQ(Cell(row, TJournalColumn::AdditionalHeatingKey), "ВЫКЛ") << c.Name;
            EXPECT_EQ(Cell(row, TJournalColumn::HeatingElement), "ВКЛ") << c.Name;
            continue;
        }
        // The state text must equal what card 3 on the page shows, so the journal and the tiles
        // agree.
        EXPECT_EQ(Cell(row, TJournalColumn::OperatingState), page.Cards()[3]->Value()) << c.Name;
        QStringList shown;
        // CellText gives the formatted text of each column in the row.
        for (int column = 0; column < page.Journal().columnCount(); ++column)
            shown << page.Journal().CellText(row, column);
        EXPECT_EQ(shown, c.Row) << c.Name;
    }
    QLocale::setDefault(before);
}

// Work times 1 to 1001 leave 1000 rows holding 2 to 1001. The newest row stays selected, and the
// kept widths equal a full measurement of the remaining rows.
TEST_F(Journal, The1001stPacketDropsTheFirst) {
    Packets(1001);
    ASSERT_EQ(page.Journal().rowCount(), 1000);
    EXPECT_EQ(Cell(0, TJournalColumn::WorkTime), "2");
    EXPECT_EQ(Cell(999, TJournalColumn::WorkTime), "1001");
    EXPECT_TRUE(Grid()->selectionModel()->isRowSelected(999, {}));
    EXPECT_EQ(page.JournalView().MaxColumnWidths(), page.Journal().MeasureColumnWidths())
        << "the kept widths are those of a full measurement";
}

TEST_F(Journal, FollowsTheNewestRowUnlessScrolledAwayByMoreThanFivePixels) {
    Show();
    Packets(60);
    ASSERT_EQ(Bar()->value(), Bar()->maximum());
    // A maximum above 100 leaves room for the farthest case, 40 below the end.
    ASSERT_GT(Bar()->maximum(), 100);
    EXPECT_TRUE(LastRowInView());

    struct Case {
        int AboveEnd;
        bool Follows;
    };
    // The boundary is at five: 6 above the end stops the following, while 5, 1 and 0 keep it.
    const Case cases[] = {{40, false}, {6, false}, {5, true}, {1, true}, {0, true}};
    for (const Case& c : cases) {
        // After three more packets, a following view is at its end with the newest row selected.
        // Any other view keeps its position and top row and reports that the user scrolled.
        Bar()->setValue(Bar()->maximum() - c.AboveEnd);
        const int position = Bar()->value();
        const QString top = TopPacket();
        Packets(3);
        if (c.Follows) {
            EXPECT_EQ(Bar()->value(), Bar()->maximum()) << c.AboveEnd;
            EXPECT_TRUE(LastRowInView()) << c.AboveEnd;
            EXPECT_TRUE(Grid()->selectionModel()->isRowSelected(LastRow(), {})) << c.AboveEnd;
        } else {
            EXPECT_EQ(Bar()->value(), position) << c.AboveEnd;
            EXPECT_EQ(TopPacket(), top) << c.AboveEnd;
            EXPECT_FALSE(LastRowInView()) << c.AboveEnd;
            EXPECT_TRUE(page.JournalView().UserScrolled()) << c.AboveEnd;
        }
        // Goes back to the end so the next case starts out following.
        Bar()->setValue(Bar()->maximum());
    }
}

TEST_F(Journal, AWheelTurnStopsTheFollowingOnlyWhereItLeavesTheEnd) {
    Show();
    const auto wheel = [&](int ADelta) {
        // A delta of 120 at a point inside the viewport, sent straight to the viewport as a real
        // wheel turn would be.
        const QPointF at(50, 50);
        QWheelEvent event(at, Grid()->viewport()->mapToGlobal(at), {}, {0, ADelta}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Grid()->viewport(), &event);
        QApplication::processEvents();
    };
    // A table shorter than the view counts as scrolled to its end.
    Packets(3);
    // Three rows do not fill the view, so the turn leaves it at its end and the next packet is
    // still followed.
    wheel(120);
    Packets(1);
    EXPECT_TRUE(Grid()->selectionModel()->isRowSelected(LastRow(), {}));
    EXPECT_FALSE(page.JournalView().UserScrolled());

    // Now 64 rows overflow the view; one turn moves more than five above the end, and two more
    // packets must leave the top row where it was.
    Packets(60);
    wheel(120);
    ASSERT_LT(Bar()->value(), Bar()->maximum() - 5);
    const QString top = TopPacket();
    Packets(2);
    EXPECT_EQ(TopPacket(), top);
    EXPECT_FALSE(LastRowInView());
}

// With 1000 rows and the bar at 500, five more packets drop work times 1 to 5, so row 0 holds 6,
// yet the same packet stays at the top of the view.
TEST_F(Journal, AFullJournalKeepsTheRowsTheEngineerReads) {
    Show();
    Packets(1000);
    Bar()->setValue(500);
    const QString top = TopPacket();
    Packets(5);
    EXPECT_EQ(Cell(0, TJournalColumn::WorkTime), "6");
    EXPECT_EQ(TopPacket(), top) << "the rows read stay in place while older ones go";
}

// The columns follow what the rows need as they arrive, so no text that fits is cut; a width the
// engineer set stays until the rows need another.
TEST_F(Journal, WidthsFollowTheRowsAsTheyArriveAndAreFittedAgainWhenCleared) {
    Show();
    // Widths before any row, fitted to the headers alone.
    const std::vector<int> made = SectionWidths();
    // These values give cells that need other widths than the headers, as the assertion below
    // requires.
    Params().Stage = 3;
    Params().Mode = 10;
    Params().LiquidTemperature = -127;
    Packets(5);
    // MaxColumnWidths holds the widest measured need of each column. Rounded up, these must be the
    // section sizes straight after the packets, not only after a resize.
    const std::vector<int> fitted = Ceiled(page.JournalView().MaxColumnWidths());
    ASSERT_NE(fitted, made) << "the rows need other widths than the headers";
    EXPECT_EQ(SectionWidths(), fitted) << "fitted with the rows, not at the next resize";
    const int state = static_cast<int>(TJournalColumn::OperatingState);
    // The state column is at least as wide as the last row's state text measured at CellPixelSize.
    EXPECT_GE(SectionWidths()[state],
              static_cast<int>(TJournalModel::MeasureTextWidth(Cell(LastRow(), TJournalColumn::OperatingState),
                                                               TJournalModel::CellPixelSize)));

    // A width of 400 set on the header is kept while the later rows still fit in it.
    Grid()->horizontalHeader()->resizeSection(state, 400);
    Packets(2);
    EXPECT_EQ(SectionWidths()[state], 400) << "an engineer's own width survives rows that fit";

    // Resizing the page fits every column again, taking the 400 back to the fitted width.
    page.resize(1100, 500);
    QApplication::processEvents();
    EXPECT_EQ(SectionWidths(), fitted);

    // Clearing removes the rows and goes back to the header-only widths.
    Button("FClearTableButton")->click();
    EXPECT_EQ(page.Journal().rowCount(), 0);
    EXPECT_EQ(SectionWidths(), made);
}

// Clearing affects only the journal: recording stays active, its row timer keeps running, the
// memory log is unchanged and saving stays enabled.
TEST_F(Journal, ClearingLeavesTheRecordingAsItWas) {
    Packet();
    ASSERT_TRUE(recording.IsActive());
    const QStringList lines = LogLines();
    Button("FClearTableButton")->click();
    EXPECT_EQ(page.Journal().rowCount(), 0);
    EXPECT_TRUE(recording.IsActive());
    EXPECT_TRUE(LogTimer()->isActive());
    EXPECT_EQ(LogLines(), lines);
    EXPECT_TRUE(Button("FSaveButton")->isEnabled());
}
