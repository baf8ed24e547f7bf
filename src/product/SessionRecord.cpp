/*
 * Turns decoded heater parameters and the product's record into the texts, states and log rows of
 * a device recording, and reads back the version line it writes. DeriveStates applies the
 * product's two display flags. Its result then feeds Record and Row alongside the raw parameters,
 * so every recorder passes the same corrected states into each row. The serial, version and
 * comment helpers each format single fields, and VersionLine and VersionAndDate are a matching
 * write-and-read pair. No state is held.
 */
#include "SessionRecord.h"

#include <QRegularExpression>

#include "Protocol3.Status.h"
#include "Utilities.h"

namespace SessionRecord {

TDerivedStates DeriveStates(const TParams& AParams, const TProductInfo& AProduct) {
    // The heating element comes from ElementEnableF when the product's second flag is set, and
    // from ElementOn otherwise.
    TDerivedStates states{AParams.HeaterEconomyState_F, AParams.HeaterEngineStarted_F,
                          AProduct.errorPacket_2 ? AParams.ElementEnableF : AParams.ElementOn};
    if (AProduct.errorPacket_1) {
        // Inverting with ~ and masking to the lowest bit turns 0 into 1 and 1 into 0; any other
        // value keeps only its inverted low bit, so 2 becomes 1.
        states.Economy = ~states.Economy & 1;
        states.Engine = ~states.Engine & 1;
    }
    return states;
}

QString SoftwareVersion(const TBytes& AVersion) {
    // A fifth byte of 255 marks a four-part version; otherwise at most five bytes are shown. An
    // eight-byte version therefore shows its first five, leaving the last three to SoftwareDate.
    // Shorter versions are shown whole.
    const bool shortForm = AVersion.size() >= 5 && AVersion[4] == 0xFF;
    const std::size_t parts = shortForm ? 4 : std::min<std::size_t>(AVersion.size(), 5);
    return TUtils::BytesToString(TBytes(AVersion.begin(), AVersion.begin() + parts),
                                 QStringLiteral("."));
}

std::optional<QString> SoftwareDate(const TBytes& AVersion) {
    if (AVersion.size() != 8)
        return std::nullopt;
    // The bytes at indexes 5, 6 and 7 are day, month and year past 2000. Day and month are padded
    // to two digits, and a year byte of 24 is shown as 2024.
    return QString::asprintf("%.2d.%.2d.%.4d", AVersion[5], AVersion[6], AVersion[7] + 2000);
}

QString SerialKey(const TParams& AParams) {
    // SerialNumberOfKey reverses this form: it turns the underscore into a dot and so yields
    // SerialNumberText's form.
    return QStringLiteral("%1_%2").arg(AParams.AssemblyDevice).arg(AParams.IdDevice);
}

QString SerialNumberText(const TParams& AParams) {
    return QString::number(AParams.AssemblyDevice) + QLatin1Char('.') +
           QString::number(AParams.IdDevice);
}

QString SerialNumberOfKey(const QString& AKey) {
    QString serial = AKey;
    const qsizetype separator = serial.indexOf(u'_');
    // Only the first underscore changes; a key without one is returned unchanged.
    if (separator >= 0)
        serial[separator] = u'.';
    return serial;
}

QString VoltageText(double AVoltage) {
    return TDeviceLogRecord::VoltageText(AVoltage);
}

QString OperatingStateText(const QString& AProductName, const TParams& AParams) {
    return StatusToText(
        TProtocol3StatusExtractor::Extract(AProductName, AParams.Stage, AParams.Mode, -1));
}

QString Comment(const QString& AProductName, const TParams& AParams) {
    return QStringLiteral("Лог работы устройства ") + AProductName + QStringLiteral(", сборка: ") +
           QString::number(AParams.AssemblyDevice) + QStringLiteral(", серийный: ") +
           QString::number(AParams.IdDevice);
}

const QStringList& CommonNames() {
    // Static so callers can keep the reference; it is built once, on the first call.
    static const QStringList names{QStringLiteral("Name"), QStringLiteral("Version"),
                                   QStringLiteral("SerialNumber")};
    return names;
}

QString VersionLine(const QString& ASoftwareVersion, const QString& ASoftwareDate) {
    // VersionAndDate relies on this exact " Date: " separator to split the line back.
    return QStringLiteral(" :") + ASoftwareVersion + QStringLiteral(". Date: ") + ASoftwareDate;
}

std::pair<QString, QString> VersionAndDate(const QString& AVersionLine) {
    static const QRegularExpression line(QStringLiteral("^\\s*:?\\s*(.*?)\\.? Date: (.*)$"));
    const QRegularExpressionMatch match = line.match(AVersionLine);
    if (!match.hasMatch())
        return {AVersionLine.trimmed(), QString()};
    return {match.captured(1).trimmed(), match.captured(2).trimmed()};
}

const QStringList& Header() {
    return TLogReader::DeviceHeader();
}

TDeviceLogRecord Record(const QString& AProductName, const TParams& AParams,
                        const TDerivedStates& AStates) {
    // Every field is copied straight from AParams except economy, engine and heating element,
    // which come from AStates so that the product's flags apply.
    TDeviceLogRecord record;
    record.OperatingState = OperatingStateText(AProductName, AParams);
    record.Stage = AParams.Stage;
    record.Mode = AParams.Mode;
    record.WorkOperationTime = AParams.WorkOperationTime;
    record.ModeOperationTime = AParams.ModeOperationTime;
    record.KeyHeaterState = AParams.KeyHeaterState_F;
    record.KeyPumpState = AParams.KeyPumpState;
    record.EconomyState = AStates.Economy;
    record.EngineState = AStates.Engine;
    record.FanSpeedSetPoint = AParams.FanSpeedSetPoint;
    record.FanSpeed = AParams.FanSpeed;
    record.SparkPlugPercentage = AParams.SparkPlugPercentage;
    record.FuelValveState = AParams.FuelValveState;
    record.PumpState = AParams.PumpState;
    record.TEHState = AStates.HeatingElement;
    record.FlameTemperature = AParams.FlameTemperature;
    record.LiquidTemperature = AParams.LiquidTemperature;
    record.OverheatTemperature = AParams.OverheatTemperature;
    record.PlateTemperature = AParams.PlateTemperature;
    record.Voltage = AParams.Voltage;
    record.FlameExists = AParams.FlameExistsF;
    record.ErrorCode = AParams.ErrorCode;
    return record;
}

QVariantList Row(const QString& AProductName, const TParams& AParams,
                 const TDerivedStates& AStates) {
    // Row goes through Record and its LogValues, so rows take the same values and order a record
    // gives.
    return Record(AProductName, AParams, AStates).LogValues();
}

} // namespace SessionRecord
