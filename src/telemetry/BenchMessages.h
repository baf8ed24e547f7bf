#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "LogReader.h"

#include <optional>

// The topics and JSON messages a bench publishes on the plant's broker: the contract a plant's
// dashboard is built on (README). Keys keep their order; numbers are JSON numbers.
namespace BenchMessages {

// A site's or a bench's name may not hold "/", "+", "#" or control characters, nor be empty.
bool IsValidName(const QString& AName);

// "ovrix/SITE/BENCH/LEAF"; LEAF is "status" or "SERIAL/status", "SERIAL/live", "SERIAL/log",
// "SERIAL/verdict".
QString Topic(const QString& ASite, const QString& ABench, const QString& ALeaf);

// The keys of a live message's "values", one per log column, in the log's order.
const QStringList& ValueKeys();

QByteArray BenchOnline(const QString& AHost, const QString& AVersion, const QStringList& APorts);
QByteArray BenchOffline();

struct THeater {
    // "115_1234567", as in the log file's name.
    QString Serial;
    QString Port;
    QString Product;
    // As the log's Version line has it: "22.1.5.3".
    QString Firmware;
};

// "streaming", "no-data" or "closed".
QByteArray HeaterStatus(const QString& AState, const THeater& AHeater, const QDateTime& ATime);
QByteArray Live(const THeater& AHeater, const QDateTime& ATime, const TDeviceLogRecord& ARecord);
QByteArray LogClosed(const QString& AFileName, qint64 ARows, qint64 ABytes,
                     const QByteArray& ASha256Hex);

// What an acceptance test by a plan came to on one heater.
struct TVerdict {
    QString Plan;
    QString Sha256;
    // "PASS" or "FAIL".
    QString Verdict;
    // "Работа: Напряжение питания", in the order they failed; empty for a pass.
    QStringList FailedChecks;
    QDateTime Time;
};
QByteArray Verdict(const TVerdict& AVerdict);
std::optional<TVerdict> ParseVerdict(const QByteArray& APayload, QString* AError);

// ISO 8601 in UTC with milliseconds: "2026-12-13T10:31:07.250Z".
QString TimeText(const QDateTime& ATime);

// A live message as a watcher reads it back.
struct TLive {
    THeater Heater;
    QDateTime Time;
    TDeviceLogRecord Record;
};
// The live message APayload; none, with the reason in AError, when it is not one (not JSON, a
// key missing, a value of the wrong kind).
std::optional<TLive> ParseLive(const QByteArray& APayload, QString* AError);
// The time of a live message that begins as Live() writes it ('{"time":"…Z",'), read from those
// first bytes alone; none when the message does not begin so or the time is not one.
std::optional<QDateTime> LeadingLiveTime(const QByteArray& APayload);

// Where a message on the plant's broker comes from: "ovrix/SITE/BENCH/status" (a bench's own,
// Serial empty) or "ovrix/SITE/BENCH/SERIAL/LEAF".
struct TTopic {
    QString Site;
    QString Bench;
    QString Serial;
    // "status", "live", "log" or "verdict".
    QString Leaf;
};
// None for a topic outside that shape.
std::optional<TTopic> ParseTopic(const QString& ATopic);

// A bench's status as a watcher reads it back: "online" with its host, version and ports, or
// "offline" alone.
struct TBenchStatus {
    QString State;
    QString Host;
    QString Version;
    QStringList Ports;
};
std::optional<TBenchStatus> ParseBenchStatus(const QByteArray& APayload, QString* AError);

// A heater's status as a watcher reads it back (the serial comes from the topic).
struct THeaterStatus {
    QString State;
    THeater Heater;
    QDateTime Time;
};
std::optional<THeaterStatus> ParseHeaterStatus(const QByteArray& APayload, QString* AError);

} // namespace BenchMessages
