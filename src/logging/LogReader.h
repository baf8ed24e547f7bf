#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <optional>
#include <vector>

// One row of the device log the main page records: the 22 values in the order of the header,
// each as the log holds it (on/off fields as their raw numbers, not as "ВКЛ"/"ВЫКЛ").
struct TDeviceLogRecord {
    QString OperatingState;
    std::int32_t Stage{0};
    std::int32_t Mode{0};
    std::int32_t WorkOperationTime{0};
    std::int32_t ModeOperationTime{0};
    std::int32_t KeyHeaterState{0};
    std::int32_t KeyPumpState{0};
    std::int32_t EconomyState{0};
    std::int32_t EngineState{0};
    std::int32_t FanSpeedSetPoint{0};
    std::int32_t FanSpeed{0};
    std::int32_t SparkPlugPercentage{0};
    std::int32_t FuelValveState{0};
    std::int32_t PumpState{0};
    std::int32_t TEHState{0};
    std::int32_t FlameTemperature{0};
    std::int32_t LiquidTemperature{0};
    std::int32_t OverheatTemperature{0};
    std::int32_t PlateTemperature{0};
    double Voltage{0};
    std::int32_t FlameExists{0};
    std::int32_t ErrorCode{0};

    // The values of a log row, as TLogging::WriteParameters takes them; the voltage with one
    // decimal in the user's separator.
    QVariantList LogValues() const;
    // The voltage as a log row and the journal write it.
    static QString VoltageText(double AVoltage);

    bool operator==(const TDeviceLogRecord&) const = default;
};

// Where and why a log could not be read to its end.
struct TLogReadError {
    // The line of the file, counted from 1; 0 when the file itself could not be read.
    qsizetype Line{0};
    QString Reason;

    // "Строка 17: …", or the reason alone for the whole file.
    QString Text() const;
};

// What a device log holds, as far as it could be read: the rows before the first fault are kept.
struct TDeviceLog {
    // Without the leading "// "; the lines of a comment typed over several lines joined by "\n".
    QString Comment;
    QString Title;
    // The common lines "Name: value" in the order of the file.
    QList<QPair<QString, QString>> CommonLines;
    std::vector<TDeviceLogRecord> Records;
    std::optional<TLogReadError> Error;

    // The value of the common line AName; empty when there is none.
    QString Common(const QString& AName) const;
};

// Reads the device logs that this program saves: the byte order mark, CR LF lines, an optional
// "// " comment, the title and an empty line, the common lines, the header of 22 names and rows
// of 22 values. Stateless; no widgets, so that tools without a window read logs too.
class TLogReader {
public:
    TLogReader() = delete;

    // The 22 column names of a device log row, as the main page writes them.
    static const QStringList& DeviceHeader();
    // Reads a whole log from its bytes. Never throws: a fault ends the reading with Error set
    // and the records before the faulty line kept.
    static TDeviceLog Parse(const QByteArray& AContent);
    // Reads the file AFileName; a file that cannot be read, or is too large for a log, gives
    // an Error on line 0.
    static TDeviceLog ReadFile(const QString& AFileName);

    // A larger file is refused unread: a day of rows is about 10 MB.
    static constexpr qint64 MaxFileSize = 256 * 1024 * 1024;
};
