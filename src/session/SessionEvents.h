#pragma once

#include "LogReader.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

// One thing that happened in a session, at its time: what it was and the details that tell it
// apart ("COM3, 2400 бод", the system's reason, a command's name, a fault's code).
struct TSessionEvent {
    enum class TKind {
        PortOpened,
        PortFailed,
        PortLost,
        PortBack,
        PortClosed,
        Identified,
        Silent,
        Restarted,
        Gap,
        CommandSent,
        CommandConfirmed,
        CommandUnconfirmed,
        FaultRaised,
        FaultCleared,
        RecordingStarted,
        RecordingPaused,
        RecordingResumed,
        RecordingSaved,
    };

    QDateTime Time;
    TKind Kind{TKind::PortOpened};
    QString Detail;
    // The row of a saved log the event stands before; -1 for a live session's.
    qint64 Row{-1};

    // "Порт открыт", "Изделие перезапущено"…: the event as a table names it.
    QString Text() const;
    static QString KindText(TKind AKind);

    bool operator==(const TSessionEvent&) const = default;
};

// What happened in a session, oldest first: kept for a day, the older events dropped and
// counted. No widgets: the window, the report and the bench recorder read it.
class TSessionTimeline {
public:
    static constexpr qint64 KeptMs = 24LL * 60 * 60 * 1000;
    // However fast a line flaps, the timeline stays this small; the oldest go first.
    static constexpr std::size_t MaxEvents = 100000;

    // Inserts AEvent by its time, after the events of the same time.
    void Add(TSessionEvent AEvent);
    void Clear();
    const std::deque<TSessionEvent>& Events() const { return FEvents; }
    // Events dropped for age or number since the timeline began.
    qint64 Dropped() const { return FDropped; }
    // The last event of AKind; null when there is none.
    TSessionEvent* Last(TSessionEvent::TKind AKind);

    // What the rows of a saved log show, one a second from AStart: a heater restarted (its
    // operating time went back), seconds missing (it went forward by more than a row's second
    // allows) and fault codes appearing and clearing.
    static std::vector<TSessionEvent> FromLog(const std::vector<TDeviceLogRecord>& ARecords,
                                              const QDateTime& AStart);
    // An operating time that moved on by more than this between two rows lost seconds; one
    // second more is the row timer and the heater's clock drifting apart.
    static constexpr std::int32_t GapAfterSeconds = 2;

    // Texts the live session and a log share.
    static QString RestartDetail(std::int32_t AFrom, std::int32_t ATo);
    static QString FaultDetail(std::int32_t ACode);
    static QString SilenceDetail(const QDateTime& AUntil, qint64 ASeconds);

private:
    std::deque<TSessionEvent> FEvents;
    qint64 FDropped{0};
};
