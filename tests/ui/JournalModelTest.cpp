/*
 * Tests TJournalModel, a table model of device log records with a row limit. It must pass
 * QAbstractItemModelTester through appends, evictions, sets and clears, and drop its oldest row
 * with one remove and one insert when full. Other tests cover marks that travel with their rows,
 * "---" past a record's fields, fault codes explained in tool tips, and column widths clamped
 * between 60 and 300 that stay equal to a full remeasure. Row builds records told apart by state
 * text and work time; the two column constants turn column enumerators into indexes for index().
 */
#include "JournalModel.h"
#include "ErrorCodesDevice.h"
#include "ModelWarningsFail.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {
// A record whose state text and operating time tell it apart.
TDeviceLogRecord Row(const QString& AState, int AWorkTime = 0) {
    TDeviceLogRecord record;
    record.OperatingState = AState;
    record.WorkOperationTime = AWorkTime;
    return record;
}

constexpr int StateColumn = static_cast<int>(TJournalColumn::OperatingState);
constexpr int WorkTimeColumn = static_cast<int>(TJournalColumn::WorkTime);

} // namespace

// With a limit of 3, five appends evict two rows; SetRecords of four keeps the newest three, so
// "b" heads the table, and a further append evicts again.
TEST(JournalModel, PassesTheModelTesterThroughAppendEvictSetAndClear) {
    const TModelWarningsFail warningsFail;
    TJournalModel model(nullptr, 3);
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    model.SetColumns(JournalHeaders());
    for (int i = 0; i < 5; ++i)
        model.AppendRecord(Row(QString::number(i), i));
    model.Clear();
    model.AppendRecord(Row("again"));
    model.SetRecords({Row("a"), Row("b"), Row("c"), Row("d")});
    EXPECT_EQ(model.rowCount(), 3) << "the newest rows of a longer list";
    EXPECT_EQ(model.index(0, StateColumn).data().toString(), "b");
    model.AppendRecord(Row("e"));
    EXPECT_EQ(model.rowCount(), 3);
}

// A mark stays with the row it was given to, through the rows the journal drops, and is what a
// screen reader and the hint say of the row; the cells stay the heater's values.
TEST(JournalModel, AMarkStaysWithItsRowAndIsSaidNotShown) {
    const TModelWarningsFail warningsFail;
    TJournalModel model(nullptr, 3);
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    model.SetColumns(JournalHeaders());
    model.AppendRecord(Row("a", 55));
    model.AppendRecord(Row("b", 56));
    // Marks given before a row joins are collected and joined with "; " onto the next appended
    // row, here "c".
    model.MarkNextRow("Изделие молчало: 9 с, до 12:00:10");
    model.MarkNextRow("Изделие перезапущено: время работы 56 с → 4 с");
    model.AppendRecord(Row("c", 4));
    model.AppendRecord(Row("d", 5));
    // Appending "d" evicted "a", so "c" and its mark moved from row 2 to row 1.
    ASSERT_EQ(model.rowCount(), 3);
    const QString mark =
        "Изделие молчало: 9 с, до 12:00:10; Изделие перезапущено: время работы 56 с → 4 с";
    // The mark reaches MarkRole raw, and the accessible description and tool tip with a prefix;
    // unmarked rows give empty or null strings.
    const std::pair<int, QString> expected[] = {{0, ""}, {1, mark}, {2, ""}};
    for (const auto& [row, text] : expected) {
        EXPECT_EQ(model.Mark(row), text) << row;
        const QModelIndex cell = model.index(row, WorkTimeColumn);
        EXPECT_EQ(cell.data(TJournalModel::MarkRole).toString(), text) << row;
        EXPECT_EQ(cell.data(Qt::AccessibleDescriptionRole).toString(),
                  text.isEmpty() ? QString() : "Перед этой строкой: " + text)
            << row;
        EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(),
                  text.isEmpty() ? QString() : "Перед этой строкой: " + text)
            << row;
    }
    // The marked cell still shows the record's own work time, 4.
    EXPECT_EQ(model.index(1, WorkTimeColumn).data().toString(), "4");

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // SetRecords starts without the old marks and sends no dataChanged.
    model.SetRecords({Row("x", 1), Row("y", 2)});
    EXPECT_EQ(model.Mark(0), "") << "a new set of rows comes without the old marks";
    model.MarkRow(1, "Пропуск в данных: время работы 2 с → 12 с: нет данных за 9 с");
    // A row past the end is ignored without a signal, so the spy sees only the mark on row 1.
    model.MarkRow(7, "past the end: nothing");
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(model.Mark(1), "Пропуск в данных: время работы 2 с → 12 с: нет данных за 9 с");
}

// The default limit is 1000: the 1001st append removes row 0 alone and inserts at row 999, with no
// model reset, so row 0 now holds work time 2.
TEST(JournalModel, AFullJournalDropsItsOldestRowOneByOne) {
    TJournalModel model;
    model.SetColumns(JournalHeaders());
    for (int i = 1; i <= 1000; ++i)
        model.AppendRecord(Row("Работа", i));
    ASSERT_EQ(model.rowCount(), 1000);

    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.AppendRecord(Row("Работа", 1001));

    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(model.index(0, WorkTimeColumn).data().toString(), "2");
    EXPECT_EQ(model.index(999, WorkTimeColumn).data().toString(), "1001");
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    EXPECT_EQ(removed[0][2].toInt(), 0);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 999);
    EXPECT_EQ(reset.size(), 0);
}

// A column beyond the record's fields shows "---" and keeps its header text; a row past the end
// gives an invalid value, and no cell is editable.
TEST(JournalModel, ColumnsPastTheRecordShowDashesAndNothingIsEditable) {
    TJournalModel model;
    QStringList headers = JournalHeaders();
    headers << "Лишний";
    model.SetColumns(headers);
    model.AppendRecord(Row("a", 7));
    EXPECT_EQ(model.index(0, WorkTimeColumn).data().toString(), "7");
    EXPECT_EQ(model.index(0, headers.size() - 1).data().toString(), "---");
    EXPECT_FALSE(model.index(1, 0).data().isValid());
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(model.headerData(headers.size() - 1, Qt::Horizontal).toString(), "Лишний");
}

// The Faults tool tip says there are no faults for code 0, names the code with its description
// otherwise, and other columns have no tool tip.
TEST(JournalModel, AFaultCellSaysWhatTheCodeMeans) {
    TJournalModel model;
    model.SetColumns(JournalHeaders());
    TDeviceLogRecord fault = Row("Неисправность");
    fault.ErrorCode = 13;
    model.AppendRecord(Row("Работа"));
    model.AppendRecord(fault);
    const int column = static_cast<int>(TJournalColumn::Faults);
    EXPECT_EQ(model.index(0, column).data(Qt::ToolTipRole).toString(), "Неисправностей нет");
    EXPECT_EQ(model.index(1, column).data(Qt::ToolTipRole).toString(),
              "Код 13: " + GetErrorInfo(13).Description);
    EXPECT_FALSE(GetErrorInfo(13).Description.isEmpty());
    EXPECT_FALSE(model.index(1, 0).data(Qt::ToolTipRole).isValid());
}

// The first column fits its widest cell, the 80-character header is clamped to 300, the empty
// header with empty cells rises to the minimum 60, and a 100-character cell also caps at 300.
TEST(JournalModel, WidthsStayBetween60And300) {
    const QString longHeader(80, u'Ш');
    const QString longCell(100, u'Ж');
    const QString widest = QString::fromUtf8("Работа на мощности 100%");
    TJournalModel model;
    model.SetColumns({"Режим работы", longHeader, ""});
    model.AppendRecord(Row(""));
    model.AppendRecord(Row(widest));
    const std::vector<float> widths = model.ColumnWidths();
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_EQ(widths[0], TJournalModel::MeasureTextWidth(widest, TJournalModel::CellPixelSize))
        << "the widest cell";
    EXPECT_EQ(widths[1], 300) << "a header too wide";
    EXPECT_EQ(widths[2], 60) << "a narrow column";
    model.AppendRecord(Row(longCell));
    EXPECT_EQ(model.ColumnWidths()[0], 300) << "a cell too wide";

    // The header is measured in the larger font, cells in the smaller, each with 10 to spare.
    TJournalModel same;
    same.SetColumns({"Температура жидкости"});
    same.AppendRecord(Row("Температура жидкости"));
    // When header and cell hold the same text the header's larger font gives the width;
    // MeasureTextWidth of an empty text is 10, the spare alone.
    EXPECT_EQ(same.ColumnWidths()[0], TJournalModel::MeasureTextWidth("Температура жидкости", 12));
    EXPECT_GT(TJournalModel::MeasureTextWidth("Температура жидкости", 12),
              TJournalModel::MeasureTextWidth("Температура жидкости", 10));
    EXPECT_EQ(TJournalModel::MeasureTextWidth("", 10), 10);
}

// The kept maxima must give exactly what measuring every cell again gives, also after the rows
// that held a column's widest cell are gone, and whether the rows were appended or set at once.
TEST(JournalModel, KeptWidthsEqualAFullRemeasure) {
    // A fixed seed repeats the same records on every run. Negative fan speeds add a minus sign,
    // and fractional voltages vary the digits of that column.
    std::mt19937 random(7);
    const auto length = [&random] { return std::uniform_int_distribution(0, 40)(random); };
    const auto record = [&] {
        TDeviceLogRecord r;
        const int state = length();
        r.OperatingState = QString(state, QChar(u'a' + state % 26));
        // Numbers of every width from one digit to nine.
        r.WorkOperationTime = static_cast<int>(std::pow(10, length() % 9));
        r.FanSpeed = -length();
        r.Voltage = length() / 3.0;
        return r;
    };
    struct Case {
        const char* Name;
        int MaxRows;
        int Appends;
        int SetFirst;
    };
    // The last case sets 1200 records against a limit of 1000, so SetRecords must measure only the
    // newest 1000.
    const Case cases[] = {{"small journal", 7, 200, 0},
                          {"full journal", 1000, 1600, 0},
                          {"small journal set at once first", 7, 200, 20},
                          {"full journal set at once first", 1000, 1600, 1200}};
    for (const Case& c : cases) {
        TJournalModel model(nullptr, c.MaxRows);
        model.SetColumns(JournalHeaders());
        std::vector<TDeviceLogRecord> first;
        for (int i = 0; i < c.SetFirst; ++i)
            first.push_back(record());
        model.SetRecords(first);
        ASSERT_EQ(model.ColumnWidths(), model.MeasureColumnWidths()) << c.Name;
        for (int i = 0; i < c.Appends; ++i) {
            model.AppendRecord(record());
            // Small journals are checked after every append; the full journal only on every 97th.
            if (c.MaxRows < 100 || i % 97 == 0) {
                ASSERT_EQ(model.ColumnWidths(), model.MeasureColumnWidths())
                    << c.Name << " after row " << i;
            }
        }
        // Widest first: each eviction takes the row that held the maximum.
        for (int width = 60; width > 0; --width)
            model.AppendRecord(Row(QString(width, u'w'), width));
        EXPECT_EQ(model.ColumnWidths(), model.MeasureColumnWidths()) << c.Name;
        // After Clear and one more row, the kept widths must match a remeasure of the rows now
        // held.
        model.Clear();
        EXPECT_EQ(model.ColumnWidths(), model.MeasureColumnWidths()) << c.Name;
        model.AppendRecord(Row("x"));
        EXPECT_EQ(model.ColumnWidths(), model.MeasureColumnWidths()) << c.Name;
    }
}

// A saved log in the journal looks exactly as the same rows did live: the same cell texts and
// the same fitted widths, one column more than the log has showing "---" as live.
TEST(JournalModel, ShowsALogSetAtOnceAsTheLiveJournalShowedItsRows) {
    const TModelWarningsFail warningsFail;
    std::vector<TDeviceLogRecord> records(3);
    records[0].OperatingState = "Ожидание команды";
    records[1].OperatingState = "Работа на мощности 100%";
    records[1].KeyHeaterState = 1, records[1].SparkPlugPercentage = 80, records[1].Voltage = 24.06;
    records[1].FlameExists = 2, records[1].ErrorCode = 13, records[1].LiquidTemperature = -5;
    records[2].OperatingState = "Продувка изделия";
    records[2].KeyPumpState = 2, records[2].WorkOperationTime = 86399;
    QStringList headers;
    // Count+1 headers give one column more than the record has, which shows "---" in both models.
    for (int i = 0; i <= static_cast<int>(TJournalColumn::Count); ++i)
        headers << QStringLiteral("Столбец %1").arg(i);

    TJournalModel live;
    live.SetColumns(headers);
    for (const TDeviceLogRecord& record : records)
        live.AppendRecord(record);
    // A limit of 0 still keeps all three set rows.
    TJournalModel replay(nullptr, 0);
    QAbstractItemModelTester tester(&replay,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    replay.SetColumns(headers);
    replay.SetRecords(records);
    ASSERT_EQ(replay.rowCount(), 3);
    ASSERT_EQ(replay.columnCount(), headers.size());
    // Every cell of the set rows must equal the cell of the appended rows, including the extra
    // column.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < headers.size(); ++column)
            EXPECT_EQ(replay.index(row, column).data(), live.index(row, column).data())
                << row << ", " << column;
    EXPECT_EQ(replay.ColumnWidths(), live.ColumnWidths());
    // KeyHeaterState 1 reads as on and FlameExists 2 shows as present at column 20; KeyPumpState 2
    // reads as off.
    EXPECT_EQ(replay.index(1, 5).data().toString(), "ВКЛ");
    EXPECT_EQ(replay.index(2, 6).data().toString(), "ВЫКЛ") << "a key counts as on at 1 only";
    EXPECT_EQ(replay.index(1, 20).data().toString(), "ЕСТЬ");
    replay.Clear();
    EXPECT_EQ(replay.rowCount(), 0);
}
