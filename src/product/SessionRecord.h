#pragma once

#include "LogReader.h"
#include "ProductVersionInfo.h"
#include "Protocol.Params.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <optional>
#include <utility>

// What a recording of a device's run is made of, shared by the window's recording and the test
// bench recorder so that their logs read alike: the texts shown for the device, the states its
// product's quirks call for, and the comment, common lines, header and rows of the log. Stateless.
namespace SessionRecord {

// The on/off states that need the product to be read right.
struct TDerivedStates {
    std::int32_t Economy{0};
    std::int32_t Engine{0};
    std::int32_t HeatingElement{0};
};

// Some products report the economy and additional-heating keys inverted, and some the heating
// element in another field.
TDerivedStates DeriveStates(const TParams& AParams, const TProductInfo& AProduct);

// The firmware version as shown: four numbers where the fifth byte is 255, else up to five.
QString SoftwareVersion(const TBytes& AVersion);
// The software date DD.MM.YYYY that an eight-byte version carries; none for other lengths.
std::optional<QString> SoftwareDate(const TBytes& AVersion);

QString SerialNumberText(const TParams& AParams);
// "ASSEMBLY_ID", as a log file's name and the broker's topics carry the heater.
QString SerialKey(const TParams& AParams);
// "115.1234567" of a serial key "115_1234567".
QString SerialNumberOfKey(const QString& AKey);
// One decimal, in the user's decimal separator, without grouping.
QString VoltageText(double AVoltage);
QString OperatingStateText(const QString& AProductName, const TParams& AParams);

QString Comment(const QString& AProductName, const TParams& AParams);
const QStringList& CommonNames();
// The value of the "Version" line.
QString VersionLine(const QString& ASoftwareVersion, const QString& ASoftwareDate);
// The version and the date a "Version" line holds; the whole line, trimmed, and no date when it
// is not one VersionLine wrote.
std::pair<QString, QString> VersionAndDate(const QString& AVersionLine);
const QStringList& Header();
// What one row of the log holds for AParams, as a log read back gives it.
TDeviceLogRecord Record(const QString& AProductName, const TParams& AParams,
                        const TDerivedStates& AStates);
// One row of the 22 values of the header; the on/off fields as their raw numbers.
QVariantList Row(const QString& AProductName, const TParams& AParams,
                 const TDerivedStates& AStates);

} // namespace SessionRecord
