#include "JournalModel.h"
#include "LogJournalModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <random>

namespace {
QStringList Row(std::initializer_list<const char*> ACells) {
    QStringList row;
    for (const char* cell : ACells)
        row << QString::fromUtf8(cell);
    return row;
}

// Fails the test on every complaint of the model tester, which reports through warnings.
class TModelWarningsFail {
public:
    TModelWarningsFail() { FPrevious = qInstallMessageHandler(&Handle); }
    ~TModelWarningsFail() { qInstallMessageHandler(FPrevious); }

private:
    static void Handle(QtMsgType AType, const QMessageLogContext&, const QString& AMessage) {
        if (AType != QtDebugMsg && AType != QtInfoMsg)
            ADD_FAILURE() << "model tester: " << AMessage.toStdString();
    }
    QtMessageHandler FPrevious;
};
} // namespace

TEST(JournalModel, PassesTheModelTesterThroughAppendEvictAndClear) {
    const TModelWarningsFail warningsFail;
    TJournalModel model(nullptr, 3);
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    model.SetColumns({"A", "B", "C"});
    for (int i = 0; i < 5; ++i)
        model.AppendRow({QString::number(i), "x", "y"});
    model.AppendRow({"short"});
    model.Clear();
    model.AppendRow({"again", "x", "y"});
    EXPECT_EQ(model.rowCount(), 1);
}

TEST(JournalModel, AFullJournalDropsItsOldestRowOneByOne) {
    TJournalModel model;
    model.SetColumns({"N"});
    for (int i = 1; i <= 1000; ++i)
        model.AppendRow({QString::number(i)});
    ASSERT_EQ(model.rowCount(), 1000);

    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.AppendRow({"1001"});

    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(model.index(0, 0).data().toString(), "2");
    EXPECT_EQ(model.index(999, 0).data().toString(), "1001");
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    EXPECT_EQ(removed[0][2].toInt(), 0);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 999);
    EXPECT_EQ(reset.size(), 0);
}

TEST(JournalModel, CellsOutsideARowAreEmptyAndNothingIsEditable) {
    TJournalModel model;
    model.SetColumns({"A", "B", "C"});
    model.AppendRow(Row({"a", "b"}));
    EXPECT_EQ(model.index(0, 1).data().toString(), "b");
    EXPECT_EQ(model.index(0, 2).data().toString(), "");
    EXPECT_FALSE(model.index(1, 0).data().isValid());
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "C");
}

TEST(JournalModel, WidthsStayBetween60And300) {
    const QString longHeader(80, u'Ш');
    const QString longCell(100, u'Ж');
    TJournalModel model;
    model.SetColumns({"", longHeader, "Ст", "Режим работы"});
    model.AppendRow({"", "", longCell, ""});
    model.AppendRow({"", "1", "2", "Работа на мощности 100%"});

    const std::vector<float> widths = model.ColumnWidths();
    ASSERT_EQ(widths.size(), 4u);
    EXPECT_EQ(widths[0], 60) << "an empty column";
    EXPECT_EQ(widths[1], 300) << "a header too wide";
    EXPECT_EQ(widths[2], 300) << "a cell too wide";
    const QString widest = QString::fromUtf8("Работа на мощности 100%");
    EXPECT_EQ(widths[3], TJournalModel::MeasureTextWidth(widest, TJournalModel::CellPixelSize))
        << "the widest cell";

    // The header is measured in the larger font, cells in the smaller, each with 10 to spare.
    TJournalModel same;
    same.SetColumns({"Температура жидкости"});
    same.AppendRow({"Температура жидкости"});
    EXPECT_EQ(same.ColumnWidths()[0], TJournalModel::MeasureTextWidth("Температура жидкости", 12));
    EXPECT_GT(TJournalModel::MeasureTextWidth("Температура жидкости", 12),
              TJournalModel::MeasureTextWidth("Температура жидкости", 10));
    EXPECT_EQ(TJournalModel::MeasureTextWidth("", 10), 10);
}

// The kept maxima must give exactly what measuring every cell again gives, also after the rows
// that held a column's widest cell are gone.
TEST(JournalModel, KeptWidthsEqualAFullRemeasure) {
    std::mt19937 random(7);
    const auto cell = [&random] {
        const int length = std::uniform_int_distribution(0, 40)(random);
        return QString(length, QChar(u'a' + length % 26));
    };
    struct Case {
        const char* Name;
        int MaxRows;
        int Appends;
    };
    const Case cases[] = {{"small journal", 7, 200}, {"full journal", 1000, 1600}};
    for (const Case& c : cases) {
        TJournalModel model(nullptr, c.MaxRows);
        model.SetColumns({"A", "Заголовок", "C", "D"});
        for (int i = 0; i < c.Appends; ++i) {
            model.AppendRow({cell(), cell(), cell(), cell()});
            if (c.MaxRows < 100 || i % 97 == 0) {
                ASSERT_EQ(model.ColumnWidths(), model.MeasureColumnWidths())
                    << c.Name << " after row " << i;
            }
        }
        // Widest first: each eviction takes the row that held the maximum.
        for (int length = 60; length > 0; --length)
            model.AppendRow({QString(length, u'w'), "", QString(61 - length, u'w'), ""});
        EXPECT_EQ(model.ColumnWidths(), model.MeasureColumnWidths()) << c.Name;
        model.Clear();
        EXPECT_EQ(model.ColumnWidths(), model.MeasureColumnWidths()) << c.Name;
        model.AppendRow({"x", "y", "z", "w"});
        EXPECT_EQ(model.ColumnWidths(), model.MeasureColumnWidths()) << c.Name;
    }
}

// A saved log in the journal looks exactly as the same rows did live: the same cell texts and
// the same fitted widths, one column more than the log has showing "---" as live.
TEST(LogJournalModel, ShowsALogAsTheLiveJournalShowedItsRows) {
    const TModelWarningsFail warningsFail;
    std::vector<TDeviceLogRecord> records(3);
    records[0].OperatingState = "Ожидание команды";
    records[1].OperatingState = "Работа на мощности 100%";
    records[1].KeyHeaterState = 1, records[1].SparkPlugPercentage = 80, records[1].Voltage = 24.06;
    records[1].FlameExists = 2, records[1].ErrorCode = 13, records[1].LiquidTemperature = -5;
    records[2].OperatingState = "Продувка изделия";
    records[2].KeyPumpState = 2, records[2].WorkOperationTime = 86399;
    QStringList headers;
    for (int i = 0; i <= static_cast<int>(TJournalColumn::Count); ++i)
        headers << QStringLiteral("Столбец %1").arg(i);

    TJournalModel live;
    live.SetColumns(headers);
    for (const TDeviceLogRecord& record : records) {
        QStringList row(headers.size(), "---");
        for (int column = 0; column < static_cast<int>(TJournalColumn::Count); ++column)
            row[column] = JournalCellText(record, static_cast<TJournalColumn>(column));
        live.AppendRow(row);
    }
    TLogJournalModel replay;
    QAbstractItemModelTester tester(&replay,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    replay.SetRecords(headers, records);
    ASSERT_EQ(replay.rowCount(), 3);
    ASSERT_EQ(replay.columnCount(), headers.size());
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < headers.size(); ++column)
            EXPECT_EQ(replay.index(row, column).data(), live.index(row, column).data())
                << row << ", " << column;
    EXPECT_EQ(replay.ColumnWidths(), live.ColumnWidths());
    EXPECT_EQ(replay.index(1, 5).data().toString(), "ВКЛ");
    EXPECT_EQ(replay.index(2, 6).data().toString(), "ВЫКЛ") << "a key counts as on at 1 only";
    EXPECT_EQ(replay.index(1, 20).data().toString(), "ЕСТЬ");
    replay.Clear();
    EXPECT_EQ(replay.rowCount(), 0);
}
