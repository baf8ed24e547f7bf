/*
 * Names each event kind for a table, keeps a live timeline sorted by time and bounded by both age
 * and count, and rebuilds events from the rows of a saved log. Add places an event by its time and
 * then trims from the front, counting everything it drops. Last searches newest first. FromLog
 * steps through rows one second apart, compares each row's operating time with the one before, and
 * tracks the fault code from row to row. The detail helpers give the live session and a replayed
 * log the same wording.
 */
#include "SessionEvents.h"

#include "ErrorCodesDevice.h"

#include <algorithm>

QString TSessionEvent::KindText(TKind AKind) {
    switch (AKind) {
    case TKind::PortOpened:
        return QStringLiteral("Порт открыт");
    case TKind::PortFailed:
        return QStringLiteral("Порт не открылся");
    case TKind::PortLost:
        return QStringLiteral("Связь с портом потеряна");
    case TKind::PortBack:
        return QStringLiteral("Порт снова открыт");
    case TKind::PortClosed:
        return QStringLiteral("Порт закрыт");
    case TKind::Identified:
        return QStringLiteral("Изделие опознано");
    case TKind::Silent:
        return QStringLiteral("Изделие молчало");
    case TKind::Restarted:
        return QStringLiteral("Изделие перезапущено");
    case TKind::Gap:
        return QStringLiteral("Пропуск в данных");
    case TKind::CommandSent:
        return QStringLiteral("Команда отправлена");
    case TKind::CommandConfirmed:
        return QStringLiteral("Команда подтверждена");
    case TKind::CommandUnconfirmed:
        return QStringLiteral("Команда не подтверждена");
    case TKind::FaultRaised:
        return QStringLiteral("Неисправность");
    case TKind::FaultCleared:
        return QStringLiteral("Неисправность снята");
    case TKind::RecordingStarted:
        return QStringLiteral("Запись начата");
    case TKind::RecordingPaused:
        return QStringLiteral("Запись приостановлена");
    case TKind::RecordingResumed:
        return QStringLiteral("Запись продолжена");
    case TKind::RecordingSaved:
        return QStringLiteral("Лог сохранён");
    }
    // Reached only by a value outside the enumeration, since every enumerator returns above; such
    // a value gets an empty name.
    return QString();
}

QString TSessionEvent::Text() const {
    return KindText(Kind);
}

void TSessionTimeline::Add(TSessionEvent AEvent) {
    // Nearly always the newest: the search from the back stops at once.
    auto at = FEvents.end();
    // The strict comparison stops before equal times, so an event whose time matches existing ones
    // lands after them and keeps its arrival order.
    while (at != FEvents.begin() && std::prev(at)->Time > AEvent.Time)
        --at;
    FEvents.insert(at, std::move(AEvent));
    // The day is counted back from the newest event held, not from the clock. After the sorted
    // insert, the back holds the latest time.
    const QDateTime oldestKept = FEvents.back().Time.addMSecs(-KeptMs);
    // Age and count are checked together, one event at a time. A timeline already at MaxEvents
    // loses exactly its oldest on each Add, and either cause adds to FDropped.
    while (!FEvents.empty() && (FEvents.size() > MaxEvents || FEvents.front().Time < oldestKept)) {
        FEvents.pop_front();
        ++FDropped;
    }
}

void TSessionTimeline::Clear() {
    FEvents.clear();
    // The drop count restarts along with the events.
    FDropped = 0;
}

TSessionEvent* TSessionTimeline::Last(TSessionEvent::TKind AKind) {
    const auto found =
        std::find_if(FEvents.rbegin(), FEvents.rend(),
                     [AKind](const TSessionEvent& AEvent) { return AEvent.Kind == AKind; });
    // Points into the deque: use it before the next Add or Clear, which can move or remove the
    // element.
    return found == FEvents.rend() ? nullptr : &*found;
}

QString TSessionTimeline::RestartDetail(std::int32_t AFrom, std::int32_t ATo) {
    return QStringLiteral("время работы %1 с → %2 с").arg(AFrom).arg(ATo);
}

QString TSessionTimeline::FaultDetail(std::int32_t ACode) {
    const QString description = GetErrorInfo(ACode).Description;
    // Falls back to the bare code when the error table has no description for it.
    return description.isEmpty() ? QStringLiteral("код %1").arg(ACode)
                                 : QStringLiteral("код %1: %2").arg(ACode).arg(description);
}

QString TSessionTimeline::SilenceDetail(const QDateTime& AUntil, qint64 ASeconds) {
    // An invalid end time means the silence has not ended yet.
    if (!AUntil.isValid())
        return QStringLiteral("продолжается");
    return QStringLiteral("%1 с, до %2")
        .arg(ASeconds)
        .arg(AUntil.toString(QStringLiteral("HH:mm:ss")));
}

std::vector<TSessionEvent> TSessionTimeline::FromLog(const std::vector<TDeviceLogRecord>& ARecords,
                                                     const QDateTime& AStart) {
    using TKind = TSessionEvent::TKind;
    std::vector<TSessionEvent> events;
    std::int32_t fault = 0;
    for (std::size_t index = 0; index < ARecords.size(); ++index) {
        const TDeviceLogRecord& record = ARecords[index];
        const auto row = static_cast<qint64>(index);
        // Row i is stamped i seconds after AStart, and its index is kept as the event's Row.
        const QDateTime at = AStart.addSecs(row);
        const auto add = [&](TKind AKind, const QString& ADetail) {
            events.push_back({at, AKind, ADetail, row});
        };
        // The first row has no earlier operating time to compare against.
        if (index > 0) {
            const std::int32_t before = ARecords[index - 1].WorkOperationTime;
            const std::int32_t now = record.WorkOperationTime;
            // Before 500, now 12 gives a restart from 500 s to 12 s. Before 100, now 104 is 4 >
            // GapAfterSeconds, reported as 3 s missing (104 − 100 − 1). A step of 2 counts as
            // timer drift.
            if (now < before)
                add(TKind::Restarted, RestartDetail(before, now));
            else if (now - before > GapAfterSeconds)
                add(TKind::Gap, QStringLiteral("время работы %1 с → %2 с: нет данных за %3 с")
                                    .arg(before)
                                    .arg(now)
                                    .arg(now - before - 1));
        }
        // fault starts at 0, so a log whose first row carries a code raises it at row 0. A change
        // from 5 to 7 adds a cleared event and then a raised event on the same row, in that order.
        if (record.ErrorCode != fault) {
            if (fault != 0)
                add(TKind::FaultCleared, QStringLiteral("код %1").arg(fault));
            if (record.ErrorCode != 0)
                add(TKind::FaultRaised, FaultDetail(record.ErrorCode));
            fault = record.ErrorCode;
        }
    }
    return events;
}
