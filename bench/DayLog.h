#pragma once

// A heater's day of records and its log, shared by the benchmarks that open or report a day.

#include "LogReader.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <cmath>

namespace {

constexpr qint64 Second = 1000;
constexpr int DaySeconds = 24 * 60 * 60;
const qint64 Start = QDateTime(QDate(2026, 3, 5), QTime(6, 0)).toMSecsSinceEpoch();

// A heater's day: the coolant swings between set points, the flame follows, the voltage wanders
// and a fault comes and goes now and then.
inline TDeviceLogRecord Record(int ASecond) {
    TDeviceLogRecord record;
    const double phase = ASecond / 600.0;
    record.OperatingState = ASecond % 900 < 30 ? QStringLiteral("Розжиг №1")
                                               : QStringLiteral("Работа на мощности 100%");
    record.Stage = ASecond % 900 < 30 ? 2 : 3;
    record.Mode = 10;
    record.WorkOperationTime = ASecond;
    record.LiquidTemperature = static_cast<int>(70 + 12 * std::sin(phase));
    record.OverheatTemperature = record.LiquidTemperature + 3;
    record.FlameTemperature = static_cast<int>(600 + 80 * std::sin(phase * 3));
    record.PlateTemperature = 35 + ASecond % 5;
    record.Voltage = 24.0 + (ASecond % 13) / 10.0;
    record.FanSpeedSetPoint = 90;
    record.FanSpeed = 88 + ASecond % 5;
    record.ErrorCode = ASecond % 5000 < 20 ? 13 : 0;
    return record;
}

inline QByteArray DayLog() {
    QByteArray bytes("\xEF\xBB\xBF");
    const auto line = [&bytes](const QString& AText) { bytes += AText.toUtf8() + "\r\n"; };
    line(QStringLiteral("// Лог работы устройства 30QZ, сборка: 115, серийный: 1234567"));
    line(QStringLiteral("Ovrix Monitor"));
    line(QString());
    line(QStringLiteral("Name: 30QZ"));
    line(QStringLiteral("Version:  :22.3.5.7. Date: 14.11.2026"));
    line(QStringLiteral("SerialNumber: 115.1234567"));
    line(TLogReader::DeviceHeader().join(u';'));
    for (int s = 0; s < DaySeconds; ++s) {
        QStringList values;
        for (const QVariant& value : Record(s).LogValues())
            values << value.toString();
        line(values.join(u';'));
    }
    return bytes;
}

} // namespace
