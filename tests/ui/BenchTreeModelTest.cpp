/*
 * Tests the tree model of benches and their heaters by feeding hand-built broker messages to a
 * watcher that is never started, then reading back rows, roles and the model's signals. Messages
 * are gathered rather than shown one by one. Each test either waits for the model's Flushed signal
 * or calls Flush itself before looking at rows. QAbstractItemModelTester checks the model for the
 * whole test in Warning mode. Signal spies set up after a first flush show that later changes
 * arrive as row insertions and data changes, never as a reset or a new layout.
 */
#include "BenchTreeModel.h"
#include "BenchMessages.h"
#include "BenchWatcher.h"
#include "ModelWarningsFail.h"
#include "QStringPrinter.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QFont>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
constexpr int StateColumn = static_cast<int>(TBenchTreeModel::TColumn::State);
constexpr int AgeColumn = static_cast<int>(TBenchTreeModel::TColumn::Age);
// Count minus one is the highest column index, used as the right end of a whole-row dataChanged
// range.
constexpr int LastColumn = static_cast<int>(TBenchTreeModel::TColumn::Count) - 1;

// A watcher that is never started, fed the broker's messages by hand, and its model under the
// model tester.
class BenchTreeModel : public testing::Test {
protected:
    // The model is detached in TearDown while both the watcher and the model still exist.
    void SetUp() override { model.SetWatcher(&watcher); }
    void TearDown() override { model.SetWatcher(nullptr); }

    // The status timestamp is set AAgeMs milliseconds before now, so an AAgeMs of 12000 gives a
    // heater last heard 12 seconds ago. The other device fields are fixed values that no test
    // reads.
    void Status(const QString& ASite, const QString& ABench, const QString& ASerial,
                const QString& AState, qint64 AAgeMs = 0) {
        watcher.Receive(
            BenchMessages::Topic(ASite, ABench, ASerial + QStringLiteral("/status")),
            BenchMessages::HeaterStatus(AState, {ASerial, "/dev/ttyUSB0", "30QZ", "22.3.5.7"},
                                        QDateTime::currentDateTimeUtc().addMSecs(-AAgeMs)));
    }
    // Reads SerialRole from column 0 of each child row of a bench, in row order.
    QStringList Serials(const QModelIndex& ABench) const {
        QStringList serials;
        for (int row = 0; row < model.rowCount(ABench); ++row)
            serials << model.index(row, 0, ABench).data(TBenchTreeModel::SerialRole).toString();
        return serials;
    }
    // Joins columns 0 and 1 of each top-level row with '/', giving entries such as "plant/b1".
    QStringList Benches() const {
        QStringList benches;
        for (int row = 0; row < model.rowCount(); ++row)
            benches << model.index(row, 0).data().toString() + '/' +
                           model.index(row, 1).data().toString();
        return benches;
    }

    // Members are built in declaration order, so this one exists before the tester and outlives
    // it.
    const TModelWarningsFail warningsFail;
    // Default options, and the watcher is never started: tests hand it messages through Receive.
    TBenchWatcher watcher{TMqttOptions{}};
    TBenchTreeModel model;
    // Declared last, so it is built on a finished model and destroyed before the model.
    QAbstractItemModelTester tester{&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning};
};
} // namespace

// Heaters heard in any order are listed by site, bench and serial; a new one is inserted where
// it belongs and a changed one updated where it is, without a reset or a new layout of the rest.
TEST_F(BenchTreeModel, InsertsAndUpdatesRowsInPlaceInTheirOrder) {
    // Arrival order differs from the expected listing: "other" sorts before "plant", b1 before b2,
    // and 115_1 before 115_2.
    Status("plant", "b2", "115_3", "streaming");
    Status("plant", "b1", "115_2", "streaming");
    Status("other", "b1", "115_1", "no-data");
    Status("plant", "b1", "115_1", "streaming");
    // This offline message goes to the bench status topic of plant/b2, not to a heater topic. It
    // is what turns that bench row's state text, colour and font.
    watcher.Receive("ovrix/plant/b2/status", BenchMessages::BenchOffline());
    EXPECT_EQ(model.rowCount(), 0) << "gathered, not shown one by one";
    QSignalSpy flushed(&model, &TBenchTreeModel::Flushed);
    ASSERT_TRUE(flushed.wait(5000)) << "what was gathered is shown without being asked";
    EXPECT_EQ(Benches(), QStringList({"other/b1", "plant/b1", "plant/b2"}));
    // plantB1 stays valid because the later insertion lands among its children, not among the
    // benches. It is reused below to read the serials again.
    const QModelIndex plantB1 = model.index(1, 0);
    EXPECT_EQ(Serials(plantB1), QStringList({"115_1", "115_2"}));
    EXPECT_EQ(model.index(2, StateColumn).data().toString(), "стенд не на связи");
    EXPECT_EQ(model.index(2, StateColumn).data(Qt::ForegroundRole).value<QColor>(),
              QColor(0xB2, 0x22, 0x22));
    EXPECT_TRUE(model.index(2, 0).data(Qt::FontRole).value<QFont>().bold());
    // One heater on plant/b2, two on plant/b1 and one on other/b1 give 4.
    EXPECT_EQ(model.HeaterRows(), 4);

    // A persistent index follows its row when a row is inserted above it.
    const QPersistentModelIndex second = model.Find("plant", "b1", "115_2");
    ASSERT_TRUE(second.isValid());
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    // 115_0 sorts before 115_1, so it goes in at row 0. The 115_2 state change must stay an
    // in-place update.
    Status("plant", "b1", "115_0", "streaming");
    Status("plant", "b1", "115_2", "closed");
    model.Flush();
    ASSERT_EQ(inserted.size(), 1);
    // The insertion's parent is plant/b1 and its first row is 0.
    EXPECT_EQ(inserted[0][0].value<QModelIndex>(), model.index(1, 0));
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(Serials(plantB1), QStringList({"115_0", "115_1", "115_2"}));
    EXPECT_EQ(second.row(), 2) << "the row moved down with the insertion";
    EXPECT_EQ(second.sibling(second.row(), StateColumn).data().toString(), "запись закончена");
    ASSERT_EQ(changed.size(), 1);
    // The single dataChanged begins at the changed heater's own row.
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), QModelIndex(second));
    EXPECT_EQ(reset.size() + layout.size(), 0);
}

// Once a second the age column is told it changed, and nothing else but the rows that turned
// stale (greyed) or fresh again.
TEST_F(BenchTreeModel, RefreshesTheAgesAloneAndGreysWhatTurnedStale) {
    Status("plant", "b1", "115_1", "streaming");
    // Heard 12 seconds ago, this heater is already stale at the first flush, so it is grey and its
    // age reads 12 seconds.
    Status("plant", "b1", "115_2", "streaming", 12000);
    model.Flush();
    const QModelIndex fresh = model.Find("plant", "b1", "115_1");
    const QModelIndex silent = model.Find("plant", "b1", "115_2");
    EXPECT_EQ(silent.siblingAtColumn(AgeColumn).data().toString(), "12 с назад");
    EXPECT_EQ(silent.data(Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0x80, 0x80));
    // An invalid ForegroundRole leaves the colour to the view.
    EXPECT_FALSE(fresh.data(Qt::ForegroundRole).isValid()) << "the view's own text colour";

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.RefreshAges();
    // The span runs from the first heater's age cell (fresh) to the last heater's (silent).
    ASSERT_EQ(changed.size(), 1) << "nobody turned stale: one change of the age column";
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), fresh.siblingAtColumn(AgeColumn));
    EXPECT_EQ(changed[0][1].value<QModelIndex>(), silent.siblingAtColumn(AgeColumn));

    // Hearing 115_2 again makes it fresh. The next refresh therefore adds a whole-row change from
    // column 0 to LastColumn for it, as well as the age change.
    Status("plant", "b1", "115_2", "streaming");
    model.Flush();
    // Cleared after the flush, so the flush's own dataChanged is not counted.
    changed.clear();
    model.RefreshAges();
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), silent);
    EXPECT_EQ(changed[0][1].value<QModelIndex>(), silent.siblingAtColumn(LastColumn));
    EXPECT_FALSE(silent.data(Qt::ForegroundRole).isValid()) << "heard again, no longer grey";
}

// A heater's retained verdict shows in its row: a tick for a pass, a cross with the first failed
// check for a failure, both named for a screen reader; a broken verdict is refused and counted.
TEST_F(BenchTreeModel, ShowsEachHeatersVerdict) {
    constexpr int VerdictColumn = static_cast<int>(TBenchTreeModel::TColumn::Verdict);
    EXPECT_EQ(model.headerData(VerdictColumn, Qt::Horizontal).toString(), "Испытание");
    Status("plant", "b1", "115_1", "streaming");
    Status("plant", "b1", "115_2", "streaming");
    QSignalSpy flushed(&model, &TBenchTreeModel::Flushed);
    ASSERT_TRUE(flushed.wait(5000));
    const QModelIndex bench = model.index(0, 0);
    // With no verdict received, the cell is empty text.
    EXPECT_EQ(model.index(0, VerdictColumn, bench).data().toString(), "");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The second field is a 64-character string of 'a'. The empty list means no failed checks.
    watcher.Receive("ovrix/plant/b1/115_1/verdict",
                    BenchMessages::Verdict({"План", QString(64, u'a'), "PASS", {}, now}));
    watcher.Receive("ovrix/plant/b1/115_2/verdict",
                    BenchMessages::Verdict({"План", QString(64, u'a'), "FAIL",
                                            {"Работа: Напряжение питания", "Останов: Ожидание"},
                                            now}));
    // "MAYBE" is not an accepted verdict, so the watcher refuses the message and no row for 115_3
    // appears.
    watcher.Receive("ovrix/plant/b1/115_3/verdict", R"({"plan":"План","verdict":"MAYBE"})");
    // A second flush is needed before the verdict cells show anything.
    ASSERT_TRUE(flushed.wait(5000));
    EXPECT_EQ(watcher.Refused(), 1);
    const QModelIndex passed = model.index(0, VerdictColumn, bench);
    const QModelIndex failed = model.index(1, VerdictColumn, bench);
    EXPECT_EQ(passed.data().toString(), "✔");
    EXPECT_EQ(passed.data(Qt::AccessibleTextRole).toString(), "испытание пройдено");
    // Only the first failed check is shown. The second one in the list does not appear.
    EXPECT_EQ(failed.data().toString(), "✘ Работа: Напряжение питания");
    EXPECT_EQ(failed.data(Qt::AccessibleTextRole).toString(),
              "испытание не пройдено: Работа: Напряжение питания");
    // A failure has some foreground colour; its value is not fixed here.
    EXPECT_TRUE(failed.data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(model.rowCount(bench), 2) << "a broken verdict names no heater";
}
