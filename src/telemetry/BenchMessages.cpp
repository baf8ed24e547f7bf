#include "BenchMessages.h"

#include "LogReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace BenchMessages {

namespace {
// A JSON string with its quotes, escaped as JSON wants it.
QByteArray Quoted(const QString& AText) {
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
    return QStringLiteral("ovrix/%1/%2/%3").arg(ASite, ABench, ALeaf);
}

const QStringList& ValueKeys() {
    static const QStringList keys = {
        "state_text",      "stage",       "mode",          "work_time",     "mode_time",
        "btn_start",       "btn_pump",    "btn_economy",   "btn_afterburn", "fan_set",
        "fan_actual",      "igniter",     "fuel_valve",    "pump",          "heater_element",
        "flame_indicator", "liquid_temp", "overheat_temp", "board_temp",    "voltage",
        "flame",           "fault"};
    return keys;
}

QString TimeText(const QDateTime& ATime) {
    return ATime.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QByteArray BenchOnline(const QString& AHost, const QString& AVersion, const QStringList& APorts) {
    QByteArray ports;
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

} // namespace BenchMessages
