/*
 * Presents the benches and heaters reported by a TBenchWatcher as a two-level Qt item model.
 * Top-level rows are benches sorted by site and then bench, and their children are heaters sorted
 * by serial. Watcher signals do not change the model directly. They are queued as new or changed
 * items behind a single-shot timer, and Flush applies each batch with row insertions and
 * dataChanged. A bench index carries a null internal pointer and a heater index carries its parent
 * TBenchNode, which is how parent, rowCount and data tell the levels apart. Ages and staleness are
 * measured against FNow, which only Flush and RefreshAges update.
 */
#include "BenchTreeModel.h"

#include "AlphaColors.h"
#include "Session.h"
#include "SessionRecord.h"

#include <QColor>
#include <QDateTime>
#include <QFont>

#include <algorithm>
#include <tuple>

namespace {
// As long as the gathered messages wait before they are shown.
constexpr int FlushDelayMs = 100;
// An offline bench's state, on the page's white.
constexpr TAlphaColor TroubleText = 0xFFB22222; // firebrick

// constexpr, so column numbers can serve as compile-time constants.
constexpr int Column(TBenchTreeModel::TColumn AColumn) {
    return static_cast<int>(AColumn);
}
// Count is the enumerator after the real columns, so its value is the number of columns.
constexpr int ColumnCount = Column(TBenchTreeModel::TColumn::Count);
constexpr int AgeColumn = Column(TBenchTreeModel::TColumn::Age);
} // namespace

// Single-shot timer: Gather starts it on the first change and does not restart it for later ones.
// A burst of changes is therefore shown at most 100 ms after its first change instead of being
// postponed indefinitely.
TBenchTreeModel::TBenchTreeModel(QObject* AParent) : QAbstractItemModel(AParent) {
    FFlushTimer.setSingleShot(true);
    FFlushTimer.setInterval(FlushDelayMs);
    connect(&FFlushTimer, &QTimer::timeout, this, &TBenchTreeModel::Flush);
}

TBenchTreeModel::~TBenchTreeModel() = default;

// Resets the whole model. Queued items are dropped because they point into the old watcher, and
// the old watcher is disconnected so its signals stop queueing. A null watcher leaves the model
// empty.
void TBenchTreeModel::SetWatcher(const TBenchWatcher* AWatcher) {
    beginResetModel();
    if (FWatcher)
        disconnect(FWatcher, nullptr, this, nullptr);
    FWatcher = AWatcher;
    FBenches.clear();
    FNodes.clear();
    FHeaterRows = 0;
    FNewBenches.clear();
    FNewHeaters.clear();
    FChangedBenches.clear();
    FChangedHeaters.clear();
    FFlushTimer.stop();
    endResetModel();
    if (!FWatcher)
        return;
    connect(FWatcher, &TBenchWatcher::BenchChanged, this,
            [this](const TWatchedBench& ABench, bool ANew) {
                // New items keep their arrival order in a vector. Changed items go into a set, so
                // repeated changes to one item produce a single dataChanged.
                if (ANew)
                    FNewBenches.push_back(&ABench);
                else
                    FChangedBenches.insert(&ABench);
                Gather();
            });
    connect(FWatcher, &TBenchWatcher::HeaterChanged, this,
            [this](const TWatchedHeater& AHeater, bool ANew) {
                if (ANew)
                    FNewHeaters.push_back(&AHeater);
                else
                    FChangedHeaters.insert(&AHeater);
                Gather();
            });
}

void TBenchTreeModel::Gather() {
    if (!FFlushTimer.isActive())
        FFlushTimer.start();
}

QModelIndex TBenchTreeModel::index(int ARow, int AColumn, const QModelIndex& AParent) const {
    if (!hasIndex(ARow, AColumn, AParent))
        return {};
    if (!AParent.isValid())
        return createIndex(ARow, AColumn, nullptr);
    // Only bench-level parents reach this line, because hasIndex fails for a heater parent, whose
    // rowCount is 0.
    return createIndex(ARow, AColumn, FBenches[std::size_t(AParent.row())].get());
}

// A heater's index leads to its bench's index, and a bench's null pointer leads to the invalid
// root.
QModelIndex TBenchTreeModel::parent(const QModelIndex& AChild) const {
    const auto* node = static_cast<const TBenchNode*>(AChild.internalPointer());
    return AChild.isValid() && node ? BenchIndex(*node) : QModelIndex();
}

int TBenchTreeModel::rowCount(const QModelIndex& AParent) const {
    if (!AParent.isValid())
        return int(FBenches.size());
    // Heaters and non-zero columns have no children.
    if (AParent.column() != 0 || AParent.internalPointer())
        return 0;
    return int(FBenches[std::size_t(AParent.row())]->Heaters.size());
}

int TBenchTreeModel::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant TBenchTreeModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
    if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole || ASection < 0 ||
        ASection >= ColumnCount)
        return {};
    // The titles are listed in TColumn order. ASection was range-checked above.
    static const QString titles[] = {
        QStringLiteral("Площадка"),       QStringLiteral("Стенд"),
        QStringLiteral("Серийный номер"), QStringLiteral("Изделие"),
        QStringLiteral("Состояние"),      QStringLiteral("Последнее сообщение"),
        QStringLiteral("Испытание")};
    return titles[ASection];
}

QVariant TBenchTreeModel::data(const QModelIndex& AIndex, int ARole) const {
    if (!checkIndex(AIndex, CheckIndexOption::IndexIsValid))
        return {};
    const auto* node = static_cast<const TBenchNode*>(AIndex.internalPointer());
    if (!node)
        return BenchData(*FBenches[std::size_t(AIndex.row())]->Bench, AIndex.column(), ARole);
    const THeaterRow& row = node->Heaters[std::size_t(AIndex.row())];
    return HeaterData(*row.Heater, row.Stale, AIndex.column(), ARole);
}

QVariant TBenchTreeModel::BenchData(const TWatchedBench& ABench, int AColumn, int ARole) const {
    const bool offline = ABench.State == QLatin1String("offline");
    switch (ARole) {
    // The custom roles return the row's keys. For a bench the serial is empty, which tells it
    // apart from a heater.
    case SiteRole:
        return ABench.Site;
    case BenchRole:
        return ABench.Bench;
    case SerialRole:
        return QString();
    case Qt::FontRole: {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    case Qt::ForegroundRole:
        if (AColumn == Column(TColumn::State) && offline)
            return QColor::fromRgba(TroubleText);
        return {};
    case Qt::DisplayRole:
        break;
    default:
        return {};
    }
    switch (static_cast<TColumn>(AColumn)) {
    case TColumn::Site:
        return ABench.Site;
    case TColumn::Bench:
        return ABench.Bench;
    case TColumn::State:
        // An online bench shows its host, an offline one shows fixed text, and any other state is
        // blank.
        if (ABench.State == QLatin1String("online"))
            return QStringLiteral("стенд на связи (%1)").arg(ABench.Host);
        return offline ? QStringLiteral("стенд не на связи") : QString();
    default:
        return QString();
    }
}

QVariant TBenchTreeModel::HeaterData(const TWatchedHeater& AHeater, bool AStale, int AColumn,
                                     int ARole) const {
    switch (ARole) {
    case SiteRole:
        return AHeater.Site;
    case BenchRole:
        return AHeater.Bench;
    case SerialRole:
        return AHeater.Serial;
    case Qt::ForegroundRole:
        // A heater silent for longer than a live one may be is greyed; a failed test stands out.
        if (AColumn == Column(TColumn::Verdict) && AHeater.Verdict == QLatin1String("FAIL"))
            return QColor::fromRgba(TroubleText);
        return AStale ? QColor::fromRgba(TColorNames::Grey) : QVariant();
    // Spells out the verdict column, whose display is only a symbol.
    case Qt::AccessibleTextRole:
        if (AColumn != Column(TColumn::Verdict) || AHeater.Verdict.isEmpty())
            return {};
        return AHeater.Verdict == QLatin1String("PASS")
                   ? QStringLiteral("испытание пройдено")
                   : QStringLiteral("испытание не пройдено: ") + AHeater.FirstFailed;
    case Qt::DisplayRole:
        break;
    default:
        return {};
    }
    switch (static_cast<TColumn>(AColumn)) {
    case TColumn::Site:
        return AHeater.Site;
    case TColumn::Bench:
        return AHeater.Bench;
    case TColumn::Serial:
        // The serial role returns the raw key, while the display shows the number derived from it.
        return SessionRecord::SerialNumberOfKey(AHeater.Serial);
    case TColumn::Product:
        return AHeater.Product;
    case TColumn::State:
        return HeaterStateText(AHeater.State);
    case TColumn::Age:
        if (!AHeater.LastMessage.isValid())
            return QStringLiteral("—");
        // Measured against FNow rather than the current time, so all rows in one refresh agree.
        // Example: 125000 ms gives "2 мин назад".
        return AgeText(FNow - AHeater.LastMessage.toMSecsSinceEpoch()) + QStringLiteral(" назад");
    case TColumn::Verdict:
        if (AHeater.Verdict == QLatin1String("PASS"))
            return QStringLiteral("✔");
        if (AHeater.Verdict == QLatin1String("FAIL"))
            return AHeater.FirstFailed.isEmpty() ? QStringLiteral("✘")
                                                 : QStringLiteral("✘ ") + AHeater.FirstFailed;
        return QString();
    case TColumn::Count:
        break;
    }
    return {};
}

// Binary search on (Site, Bench) requires FBenches to stay sorted. The result is the existing row
// or the insertion point.
int TBenchTreeModel::BenchRow(const TWatchedBench& ABench) const {
    const auto place =
        std::lower_bound(FBenches.begin(), FBenches.end(), std::tie(ABench.Site, ABench.Bench),
                         [](const std::unique_ptr<TBenchNode>& ANode, const auto& AKey) {
                             return std::tie(ANode->Bench->Site, ANode->Bench->Bench) < AKey;
                         });
    return int(place - FBenches.begin());
}

// The same search by serial inside one bench, with the same sorting requirement.
int TBenchTreeModel::HeaterRow(const TBenchNode& ANode, const QString& ASerial) const {
    const auto place = std::lower_bound(
        ANode.Heaters.begin(), ANode.Heaters.end(), ASerial,
        [](const THeaterRow& ARow, const QString& AKey) { return ARow.Heater->Serial < AKey; });
    return int(place - ANode.Heaters.begin());
}

// Relies on each node's Row matching its position in FBenches.
QModelIndex TBenchTreeModel::BenchIndex(const TBenchNode& ANode, int AColumn) const {
    return createIndex(ANode.Row, AColumn, nullptr);
}

QModelIndex TBenchTreeModel::Find(const QString& ASite, const QString& ABench,
                                  const QString& ASerial) const {
    const TWatchedBench* bench = FWatcher ? FWatcher->Bench(ASite, ABench) : nullptr;
    const TBenchNode* node = FNodes.value(bench);
    if (!node)
        return {};
    if (ASerial.isEmpty())
        return BenchIndex(*node);
    const int row = HeaterRow(*node, ASerial);
    // lower_bound returns an insertion point, so an exact serial match is checked before the row
    // is trusted.
    if (row >= int(node->Heaters.size()) ||
        node->Heaters[std::size_t(row)].Heater->Serial != ASerial)
        return {};
    return createIndex(row, 0, node);
}

// A heater with no message yet is never stale.
bool TBenchTreeModel::IsStale(const TWatchedHeater& AHeater) const {
    return AHeater.LastMessage.isValid() &&
           FNow - AHeater.LastMessage.toMSecsSinceEpoch() >= TSession::StaleAfterMs;
}

void TBenchTreeModel::Flush() {
    // Stopped in case Flush is called directly while the timer is pending.
    FFlushTimer.stop();
    if (FNewBenches.empty() && FNewHeaters.empty() && FChangedBenches.isEmpty() &&
        FChangedHeaters.isEmpty())
        return;
    FNow = QDateTime::currentMSecsSinceEpoch();
    const bool inserted = !FNewBenches.empty() || !FNewHeaters.empty();
    // Benches are inserted first so heaters of a bench arriving in the same batch find its node.
    for (const TWatchedBench* bench : FNewBenches) {
        const int row = BenchRow(*bench);
        beginInsertRows({}, row, row);
        auto node = std::make_unique<TBenchNode>(TBenchNode{bench, {}, row});
        FNodes.insert(bench, node.get());
        FBenches.insert(FBenches.begin() + row, std::move(node));
        // Renumbers the following rows. Example: inserting at row 1 of three moves the old rows 1
        // and 2 to 2 and 3.
        for (std::size_t after = std::size_t(row) + 1; after < FBenches.size(); ++after)
            FBenches[after]->Row = int(after);
        endInsertRows();
    }
    for (const TWatchedHeater* heater : FNewHeaters) {
        // A heater whose bench is not in the model is skipped and is then cleared with the queue.
        TBenchNode* node = FNodes.value(FWatcher->Bench(heater->Site, heater->Bench));
        if (!node)
            continue;
        const int row = HeaterRow(*node, heater->Serial);
        beginInsertRows(BenchIndex(*node), row, row);
        node->Heaters.insert(node->Heaters.begin() + row, THeaterRow{heater, IsStale(*heater)});
        ++FHeaterRows;
        endInsertRows();
    }
    // Items whose nodes are missing are ignored. Every column of a present row is signalled.
    for (const TWatchedBench* bench : std::as_const(FChangedBenches))
        if (const TBenchNode* node = FNodes.value(bench))
            emit dataChanged(BenchIndex(*node), BenchIndex(*node, ColumnCount - 1));
    for (const TWatchedHeater* heater : std::as_const(FChangedHeaters)) {
        const QModelIndex first = Find(heater->Site, heater->Bench, heater->Serial);
        if (first.isValid())
            emit dataChanged(first, first.siblingAtColumn(ColumnCount - 1));
    }
    FNewBenches.clear();
    FNewHeaters.clear();
    FChangedBenches.clear();
    FChangedHeaters.clear();
    // Tells listeners whether rows were added or only data changed.
    emit Flushed(inserted);
}

// Recomputes staleness against a new FNow, signals the foreground only for rows whose staleness
// flipped, and then signals the age column of every heater.
void TBenchTreeModel::RefreshAges() {
    FNow = QDateTime::currentMSecsSinceEpoch();
    for (const std::unique_ptr<TBenchNode>& node : FBenches) {
        if (node->Heaters.empty())
            continue;
        const QModelIndex parent = BenchIndex(*node);
        for (std::size_t row = 0; row < node->Heaters.size(); ++row) {
            THeaterRow& heater = node->Heaters[row];
            const bool stale = IsStale(*heater.Heater);
            if (stale == heater.Stale)
                continue;
            heater.Stale = stale;
            emit dataChanged(index(int(row), 0, parent), index(int(row), ColumnCount - 1, parent),
                             {Qt::ForegroundRole});
        }
        emit dataChanged(index(0, AgeColumn, parent),
                         index(int(node->Heaters.size()) - 1, AgeColumn, parent),
                         {Qt::DisplayRole});
    }
}

// Negative ages count as zero, and every unit truncates. Example: 59999 ms gives "59 с", 3599 s
// gives "59 мин" and 90000 s gives "1 сут".
QString TBenchTreeModel::AgeText(qint64 AMilliseconds) {
    const qint64 seconds = std::max<qint64>(AMilliseconds, 0) / 1000;
    if (seconds < 60)
        return QStringLiteral("%1 с").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 мин").arg(seconds / 60);
    if (seconds < 86400)
        return QStringLiteral("%1 ч").arg(seconds / 3600);
    return QStringLiteral("%1 сут").arg(seconds / 86400);
}

// Any state not listed here, including an empty one, shows a dash.
QString TBenchTreeModel::HeaterStateText(const QString& AState) {
    if (AState == QLatin1String("streaming"))
        return QStringLiteral("передаёт данные");
    if (AState == QLatin1String("no-data"))
        return QStringLiteral("нет данных");
    if (AState == QLatin1String("closed"))
        return QStringLiteral("запись закончена");
    return QStringLiteral("—");
}
