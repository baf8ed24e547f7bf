#pragma once

#include "BenchWatcher.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <memory>
#include <vector>

// The benches page's tree: a row per bench, in the order of site and bench, and under it a row
// per heater of that bench, in the order of serial. It follows its watcher's signals: what they
// tell is gathered for a tenth of a second and then inserted or updated in place, so a burst of
// thousands of messages lays the view out a few times, not once each. The age column is
// repainted on its own by RefreshAges(). Owned by the page; the watcher must outlive it or be
// taken away first.
class TBenchTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum class TColumn { Site, Bench, Serial, Product, State, Age, Verdict, Count };
    // On every cell of a row: the site, bench and serial it stands for (the serial empty on a
    // bench's row).
    static constexpr int SiteRole = Qt::UserRole;
    static constexpr int BenchRole = Qt::UserRole + 1;
    static constexpr int SerialRole = Qt::UserRole + 2;

    explicit TBenchTreeModel(QObject* AParent = nullptr);
    ~TBenchTreeModel() override;

    // Shows what AWatcher has heard and follows it; null: nothing.
    void SetWatcher(const TBenchWatcher* AWatcher);

    QModelIndex index(int ARow, int AColumn, const QModelIndex& AParent = {}) const override;
    QModelIndex parent(const QModelIndex& AChild) const override;
    int rowCount(const QModelIndex& AParent = {}) const override;
    int columnCount(const QModelIndex& AParent = {}) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation,
                        int ARole = Qt::DisplayRole) const override;

    // The row of that heater or bench (an empty serial); invalid when it is not listed yet.
    QModelIndex Find(const QString& ASite, const QString& ABench, const QString& ASerial) const;
    // Heaters listed.
    qsizetype HeaterRows() const { return FHeaterRows; }

    // Inserts and updates what was gathered, at once.
    void Flush();
    // Tells the views the ages changed, and the rows that turned stale or fresh.
    void RefreshAges();

    // "5 с", "3 мин", "2 ч", "4 сут": how long ago, coarsely.
    static QString AgeText(qint64 AMilliseconds);
    // The heater's state in words.
    static QString HeaterStateText(const QString& AState);

signals:
    // Rows were inserted (AInserted) or updated by a Flush().
    void Flushed(bool AInserted);

private:
    struct THeaterRow {
        const TWatchedHeater* Heater;
        bool Stale;
    };
    struct TBenchNode {
        const TWatchedBench* Bench;
        std::vector<THeaterRow> Heaters;
        // Its row, kept as benches are inserted: the views ask for a heater's parent very often.
        int Row;
    };

    void Gather();
    int BenchRow(const TWatchedBench& ABench) const;
    int HeaterRow(const TBenchNode& ANode, const QString& ASerial) const;
    QModelIndex BenchIndex(const TBenchNode& ANode, int AColumn = 0) const;
    bool IsStale(const TWatchedHeater& AHeater) const;
    QVariant HeaterData(const TWatchedHeater& AHeater, bool AStale, int AColumn, int ARole) const;
    QVariant BenchData(const TWatchedBench& ABench, int AColumn, int ARole) const;

    const TBenchWatcher* FWatcher{nullptr};
    std::vector<std::unique_ptr<TBenchNode>> FBenches;
    QHash<const TWatchedBench*, TBenchNode*> FNodes;
    qsizetype FHeaterRows{0};
    // Gathered since the last Flush().
    std::vector<const TWatchedBench*> FNewBenches;
    std::vector<const TWatchedHeater*> FNewHeaters;
    QSet<const TWatchedBench*> FChangedBenches;
    QSet<const TWatchedHeater*> FChangedHeaters;
    QTimer FFlushTimer;
    // The moment the ages are told from, in ms since the epoch.
    qint64 FNow{0};
};
