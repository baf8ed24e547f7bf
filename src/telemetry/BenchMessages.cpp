/*
 * Builds and parses the JSON payloads for the bench's topics. The writers assemble text by hand
 * through TObject, so keys come out in a fixed order. Live's payload therefore opens with its
 * time, which LeadingLiveTime reads back without a full parse. The readers go through
 * QJsonDocument and return nullopt, putting the reason for the first missing or malformed field
 * into AError when given. Live and ParseLive walk the same numeric fields in the same order,
 * naming each by ValueKeys from index 1, so that list and both arrays must stay aligned.
 */
#include "BenchMessages.h"

#include "LogReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace BenchMessages {

namespace {
// A JSON string with its quotes, escaped as JSON wants it.
QByteArray Quoted(const QString& AText) {
    // QJsonDocument writes only arrays and objects, so the text goes into a one-element array: ab
    // becomes ["ab"], and mid keeps "ab" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{AText}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// An object whose keys keep the order they are added in.
class TObject {
public:
    TObject& Text(const char* AKey, const QString& AValue) { return Raw(AKey, Quoted(AValue)); }
    TObject& Number(const char* AKey, qint64 AValue) {
        return Raw(AKey, QByteArray::number(AValue));
    }
    // AJson goes in unchanged and AKey unescaped, so the caller must pass valid JSON and a key
    // needing no escaping. Commas start from the second field.
    TObject& Raw(const char* AKey, const QByteArray& AJson) {
        if (!FBody.isEmpty())
            FBody += ',';
        FBody += '"' + QByteArray(AKey) + "\":" + AJson;
        return *this;
    }
    QByteArray Json() const { return '{' + FBody + '}'; }

private:
    QByteArray FBody;
};
} // namespace

// Empty names are refused, as are names containing '/', '+', '#' or any control character.
// ParseTopic applies this check to every level.
bool IsValidName(const QString& AName) {
    if (AName.isEmpty())
        return false;
    for (const QChar character : AName)
        if (character == u'/' || character == u'+' || character == u'#' ||
            character.category() == QChar::Other_Control)
            return false;
    return true;
}

QString Topic(const QString& ASite, const QString& ABench, const QString& ALeaf) {
    // Site s1, bench b2 and leaf status give "ovrix/s1/b2/status", the four-level form ParseTopic
    // accepts.
    return QStringLiteral("ovrix/%1/%2/%3").arg(ASite, ABench, ALeaf);
}

const QStringList& ValueKeys() {
    // Index 0 is state_text. Indices 1 to 18 name the number arrays of Live and ParseLive in
    // order, and voltage, flame and fault are written by name.
    static const QStringList keys = {
        "state_text",      "stage",       "mode",          "work_time",     "mode_time",
        "btn_start",       "btn_pump",    "btn_economy",   "btn_afterburn", "fan_set",
        "fan_actual",      "igniter",     "fuel_valve",    "pump",          "heater_element",
        "flame_indicator", "liquid_temp", "overheat_temp", "board_temp",    "voltage",
        "flame",           "fault"};
    return keys;
}

namespace {
// An ISO 8601 time; invalid as well where TimeText() could not write it again (its year in UTC
// outside 1 to 9999, as an offset may push it).
QDateTime ReadTime(const QString& AText) {
    const QDateTime time = QDateTime::fromString(AText, Qt::ISODateWithMs);
    // The year is checked after conversion to UTC, so an offset that moves it out of range makes
    // the time invalid.
    const int year = time.toUTC().date().year();
    return time.isValid() && year >= 1 && year <= 9999 ? time : QDateTime();
}
} // namespace

QString TimeText(const QDateTime& ATime) {
    // The output has a fixed shape of 24 characters with three millisecond digits and a trailing
    // Z, which LeadingLiveTime matches character by character.
    return ATime.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QByteArray BenchOnline(const QString& AHost, const QString& AVersion, const QStringList& APorts) {
    QByteArray ports;
    // Each port is quoted and joined by commas; an empty list gives "ports":[].
    for (const QString& port : APorts)
        ports += (ports.isEmpty() ? "" : ",") + Quoted(port);
    return TObject()
        .Text("state", QStringLiteral("online"))
        .Text("host", AHost)
        .Text("version", AVersion)
        .Raw("ports", '[' + ports + ']')
        .Json();
}

QByteArray BenchOffline() {
    return TObject().Text("state", QStringLiteral("offline")).Json();
}

QByteArray HeaterStatus(const QString& AState, const THeater& AHeater, const QDateTime& ATime) {
    return TObject()
        .Text("state", AState)
        .Text("port", AHeater.Port)
        .Text("product", AHeater.Product)
        .Text("firmware", AHeater.Firmware)
        .Text("time", TimeText(ATime))
        .Json();
}

QByteArray Live(const THeater& AHeater, const QDateTime& ATime, const TDeviceLogRecord& ARecord) {
    // The order must follow ValueKeys from index 1, as the loop below names entry i by key i + 1.
    const qint64 numbers[] = {ARecord.Stage,
                              ARecord.Mode,
                              ARecord.WorkOperationTime,
                              ARecord.ModeOperationTime,
                              ARecord.KeyHeaterState,
                              ARecord.KeyPumpState,
                              ARecord.EconomyState,
                              ARecord.EngineState,
                              ARecord.FanSpeedSetPoint,
                              ARecord.FanSpeed,
                              ARecord.SparkPlugPercentage,
                              ARecord.FuelValveState,
                              ARecord.PumpState,
                              ARecord.TEHState,
                              ARecord.FlameTemperature,
                              ARecord.LiquidTemperature,
                              ARecord.OverheatTemperature,
                              ARecord.PlateTemperature};
    TObject values;
    values.Text("state_text", ARecord.OperatingState);
    for (qsizetype index = 0; index < qsizetype(std::size(numbers)); ++index)
        values.Number(ValueKeys()[index + 1].toLatin1().constData(), numbers[index]);
    // One decimal, as the log writes it, with a decimal point whatever the locale.
    values.Raw("voltage", QByteArray::number(ARecord.Voltage, 'f', 1));
    values.Number("flame", ARecord.FlameExists);
    values.Number("fault", ARecord.ErrorCode);
    // time comes first in the outer object, so the payload starts with the head that
    // LeadingLiveTime checks.
    return TObject()
        .Text("time", TimeText(ATime))
        .Text("serial", AHeater.Serial)
        .Text("product", AHeater.Product)
        .Text("firmware", AHeater.Firmware)
        .Text("port", AHeater.Port)
        .Raw("values", values.Json())
        .Json();
}

QByteArray LogClosed(const QString& AFileName, qint64 ARows, qint64 ABytes,
                     const QByteArray& ASha256Hex) {
    return TObject()
        .Text("file", AFileName)
        .Number("rows", ARows)
        .Number("bytes", ABytes)
        .Text("sha256", QString::fromLatin1(ASha256Hex))
        .Json();
}

std::optional<TLive> ParseLive(const QByteArray& APayload, QString* AError) {
    // Returns std::nullopt, which converts to any optional result. The reason is written only when
    // AError is given.
    const auto fail = [AError](const QString& AReason) {
        if (AError)
            *AError = AReason;
        return std::nullopt;
    };
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(APayload, &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("не JSON-объект"));
    const QJsonObject message = document.object();
    TLive live;
    // Each of the four heater fields must be a JSON string; the first one missing ends the parse.
    for (const auto& [key, field] :
         {std::pair{"serial", &live.Heater.Serial}, std::pair{"product", &live.Heater.Product},
          std::pair{"firmware", &live.Heater.Firmware}, std::pair{"port", &live.Heater.Port}}) {
        if (!message.value(QLatin1String(key)).isString())
            return fail(QStringLiteral("нет строки «%1»").arg(QLatin1String(key)));
        *field = message.value(QLatin1String(key)).toString();
    }
    // A missing time reads as an empty string, which gives an invalid time.
    live.Time = ReadTime(message.value(QLatin1String("time")).toString());
    if (!live.Time.isValid())
        return fail(QStringLiteral("нет времени «time»"));
    // A missing or non-object values becomes an empty object, so the failure is reported as
    // missing state_text.
    const QJsonObject values = message.value(QLatin1String("values")).toObject();
    if (!values.value(QLatin1String("state_text")).isString())
        return fail(QStringLiteral("нет строки «state_text»"));
    live.Record.OperatingState = values.value(QLatin1String("state_text")).toString();
    std::int32_t* const numbers[] = {&live.Record.Stage,
                                     &live.Record.Mode,
                                     &live.Record.WorkOperationTime,
                                     &live.Record.ModeOperationTime,
                                     &live.Record.KeyHeaterState,
                                     &live.Record.KeyPumpState,
                                     &live.Record.EconomyState,
                                     &live.Record.EngineState,
                                     &live.Record.FanSpeedSetPoint,
                                     &live.Record.FanSpeed,
                                     &live.Record.SparkPlugPercentage,
                                     &live.Record.FuelValveState,
                                     &live.Record.PumpState,
                                     &live.Record.TEHState,
                                     &live.Record.FlameTemperature,
                                     &live.Record.LiquidTemperature,
                                     &live.Record.OverheatTemperature,
                                     &live.Record.PlateTemperature};
    const auto whole = [&values](const QString& AKey) -> std::optional<std::int32_t> {
        const QJsonValue value = values.value(AKey);
        const double number = value.toDouble();
        // Checked before the conversion: a number out of range would not convert at all.
        if (!value.isDouble() || !(number >= std::numeric_limits<std::int32_t>::min()) ||
            !(number <= std::numeric_limits<std::int32_t>::max()) || number != std::trunc(number))
            return std::nullopt;
        return static_cast<std::int32_t>(number);
    };
    for (qsizetype index = 0; index < qsizetype(std::size(numbers)); ++index) {
        const QString key = ValueKeys()[index + 1];
        const std::optional<std::int32_t> number = whole(key);
        if (!number)
            return fail(QStringLiteral("нет целого числа «%1»").arg(key));
        *numbers[index] = *number;
    }
    // voltage may be any JSON number, fractions included.
    if (!values.value(QLatin1String("voltage")).isDouble())
        return fail(QStringLiteral("нет числа «voltage»"));
    live.Record.Voltage = values.value(QLatin1String("voltage")).toDouble();
    // flame and fault must be whole numbers like the others, but are read by name after voltage.
    for (const auto& [key, field] : {std::pair{"flame", &live.Record.FlameExists},
                                     std::pair{"fault", &live.Record.ErrorCode}}) {
        const std::optional<std::int32_t> number = whole(QLatin1String(key));
        if (!number)
            return fail(QStringLiteral("нет целого числа «%1»").arg(QLatin1String(key)));
        *field = *number;
    }
    return live;
}

std::optional<QDateTime> LeadingLiveTime(const QByteArray& APayload) {
    // {"time":"2026-12-13T10:31:07.250Z",
    static constexpr QByteArrayView Head = "{\"time\":\"";
    static constexpr QByteArrayView Shape = "dddd-dd-ddTdd:dd:dd.dddZ";
    static constexpr qsizetype TimeAt = 9;
    // At least 9 + 24 + 2 = 35 bytes are needed, so that the closing quote and the comma after the
    // time both fit.
    if (APayload.size() < TimeAt + Shape.size() + 2 || !APayload.startsWith(Head) ||
        APayload[TimeAt + Shape.size()] != '"' || APayload[TimeAt + Shape.size() + 1] != ',')
        return std::nullopt;
    for (qsizetype at = 0; at < Shape.size(); ++at) {
        const char character = APayload[TimeAt + at];
        // A 'd' position needs a digit; every other position must equal the shape's character.
        if (Shape[at] == 'd' ? (character < '0' || character > '9') : character != Shape[at])
            return std::nullopt;
    }
    // Reads ALength digits at offset AFrom within the time: (11, 2) is the hour, (20, 3) the
    // milliseconds.
    const auto number = [&APayload](qsizetype AFrom, qsizetype ALength) {
        int value = 0;
        for (qsizetype at = TimeAt + AFrom; at < TimeAt + AFrom + ALength; ++at)
            value = value * 10 + (APayload[at] - '0');
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    // The shape alone lets through month 13 or hour 25; QDate and QTime refuse them.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

std::optional<TTopic> ParseTopic(const QString& ATopic) {
    // split keeps empty parts, which IsValidName refuses, so "ovrix//b/status" fails.
    const QStringList parts = ATopic.split(u'/');
    if (parts.size() < 4 || parts.size() > 5 || parts[0] != QLatin1String("ovrix"))
        return std::nullopt;
    for (const QString& part : parts)
        if (!IsValidName(part))
            return std::nullopt;
    // Four levels are accepted only for status, with the third field left empty. Five levels
    // accept status, live, log or verdict.
    if (parts.size() == 4)
        return parts[3] == QLatin1String("status")
                   ? std::optional<TTopic>(TTopic{parts[1], parts[2], {}, parts[3]})
                   : std::nullopt;
    if (parts[4] != QLatin1String("status") && parts[4] != QLatin1String("live") &&
        parts[4] != QLatin1String("log") && parts[4] != QLatin1String("verdict"))
        return std::nullopt;
    return TTopic{parts[1], parts[2], parts[3], parts[4]};
}

namespace {
// The JSON object APayload, or none with the reason.
std::optional<QJsonObject> ObjectOf(const QByteArray& APayload, QString* AError) {
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(APayload, &parse);
    if (parse.error == QJsonParseError::NoError && document.isObject())
        return document.object();
    if (AError)
        *AError = QStringLiteral("не JSON-объект");
    return std::nullopt;
}

// The string AKey of AObject into AField; false, with the reason, when it is not one.
bool TakeText(const QJsonObject& AObject, const char* AKey, QString& AField, QString* AError) {
    const QJsonValue value = AObject.value(QLatin1String(AKey));
    if (!value.isString()) {
        if (AError)
            *AError = QStringLiteral("нет строки «%1»").arg(QLatin1String(AKey));
        return false;
    }
    AField = value.toString();
    return true;
}
} // namespace

QByteArray Verdict(const TVerdict& AVerdict) {
    // The buffer already holds '[', so a comma goes in only after the first check.
    QByteArray checks = "[";
    for (const QString& check : AVerdict.FailedChecks) {
        if (checks.size() > 1)
            checks += ',';
        checks += Quoted(check);
    }
    checks += ']';
    return TObject()
        .Text("plan", AVerdict.Plan)
        .Text("sha256", AVerdict.Sha256)
        .Text("verdict", AVerdict.Verdict)
        .Raw("failed", checks)
        .Text("time", TimeText(AVerdict.Time))
        .Json();
}

std::optional<TVerdict> ParseVerdict(const QByteArray& APayload, QString* AError) {
    const std::optional<QJsonObject> message = ObjectOf(APayload, AError);
    TVerdict verdict;
    QString time;
    // The checks short-circuit, so AError names the first missing field.
    if (!message || !TakeText(*message, "plan", verdict.Plan, AError) ||
        !TakeText(*message, "sha256", verdict.Sha256, AError) ||
        !TakeText(*message, "verdict", verdict.Verdict, AError) ||
        !TakeText(*message, "time", time, AError))
        return std::nullopt;
    if (verdict.Verdict != QLatin1String("PASS") && verdict.Verdict != QLatin1String("FAIL")) {
        if (AError)
            *AError = QStringLiteral("неизвестный вердикт «%1»").arg(verdict.Verdict);
        return std::nullopt;
    }
    verdict.Time = QDateTime::fromString(time, Qt::ISODateWithMs);
    const QJsonValue failed = message->value(QLatin1String("failed"));
    // toArray on a non-array gives an empty array; the loop is skipped and the isArray test below
    // reports it.
    for (const QJsonValue check : failed.toArray()) {
        if (!check.isString()) {
            if (AError)
                *AError = QStringLiteral("проверка не строка");
            return std::nullopt;
        }
        verdict.FailedChecks << check.toString();
    }
    // When both tests fail, the reason given is the missing list.
    if (!failed.isArray() || !verdict.Time.isValid()) {
        if (AError)
            *AError = failed.isArray() ? QStringLiteral("время не ISO 8601")
                                       : QStringLiteral("нет списка «failed»");
        return std::nullopt;
    }
    return verdict;
}

std::optional<TBenchStatus> ParseBenchStatus(const QByteArray& APayload, QString* AError) {
    const std::optional<QJsonObject> message = ObjectOf(APayload, AError);
    TBenchStatus status;
    if (!message || !TakeText(*message, "state", status.State, AError))
        return std::nullopt;
    // offline needs only the state; host, version and ports are checked only for online.
    if (status.State == QLatin1String("offline"))
        return status;
    if (status.State != QLatin1String("online")) {
        if (AError)
            *AError = QStringLiteral("неизвестное состояние «%1»").arg(status.State);
        return std::nullopt;
    }
    if (!TakeText(*message, "host", status.Host, AError) ||
        !TakeText(*message, "version", status.Version, AError))
        return std::nullopt;
    const QJsonValue ports = message->value(QLatin1String("ports"));
    // As in ParseVerdict, a non-array ports skips the loop and is reported by the check after it.
    for (const QJsonValue port : ports.toArray()) {
        if (!port.isString()) {
            if (AError)
                *AError = QStringLiteral("порт не строка");
            return std::nullopt;
        }
        status.Ports << port.toString();
    }
    if (!ports.isArray()) {
        if (AError)
            *AError = QStringLiteral("нет списка «ports»");
        return std::nullopt;
    }
    return status;
}

std::optional<THeaterStatus> ParseHeaterStatus(const QByteArray& APayload, QString* AError) {
    const std::optional<QJsonObject> message = ObjectOf(APayload, AError);
    THeaterStatus status;
    QString time;
    if (!message || !TakeText(*message, "state", status.State, AError) ||
        !TakeText(*message, "port", status.Heater.Port, AError) ||
        !TakeText(*message, "product", status.Heater.Product, AError) ||
        !TakeText(*message, "firmware", status.Heater.Firmware, AError) ||
        !TakeText(*message, "time", time, AError))
        return std::nullopt;
    // An unknown state is reported before a bad time, as the state is checked first.
    if (status.State != QLatin1String("streaming") && status.State != QLatin1String("no-data") &&
        status.State != QLatin1String("closed")) {
        if (AError)
            *AError = QStringLiteral("неизвестное состояние «%1»").arg(status.State);
        return std::nullopt;
    }
    status.Time = ReadTime(time);
    if (!status.Time.isValid()) {
        if (AError)
            *AError = QStringLiteral("нет времени «time»");
        return std::nullopt;
    }
    return status;
}

} // namespace BenchMessages
