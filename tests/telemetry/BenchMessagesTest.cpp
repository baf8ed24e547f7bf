#include "BenchMessages.h"
#include "LogReader.h"
#include "QStringPrinter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {
const BenchMessages::THeater Heater{"115_1234567", "/dev/ttyUSB0", "30QZ", "22.1.5.3"};
const QDateTime Time(QDate(2026, 12, 13), QTime(10, 31, 7, 250), Qt::UTC);
} // namespace

TEST(BenchMessages, NamesTopicsAndRefusesWhatWouldBreakThem) {
    EXPECT_EQ(BenchMessages::Topic("plant", "bench-7", "115_1234567/live"),
              "ovrix/plant/bench-7/115_1234567/live");
    const struct {
        const char* Name;
        bool Valid;
    } cases[] = {{"bench-7", true}, {"Стенд 3", true}, {"", false},     {"a/b", false},
                 {"a+b", false},    {"a#b", false},    {"a\tb", false}, {"a\nb", false}};
    for (const auto& c : cases)
        EXPECT_EQ(BenchMessages::IsValidName(QString::fromUtf8(c.Name)), c.Valid) << c.Name;
}

TEST(BenchMessages, StatusesAndTheLogMessageAreWholeTexts) {
    EXPECT_EQ(
        BenchMessages::BenchOnline("bench-pc", "0.1", {"/dev/ttyUSB0", "/dev/ttyUSB1"}),
        R"({"state":"online","host":"bench-pc","version":"0.1","ports":["/dev/ttyUSB0","/dev/ttyUSB1"]})");
    EXPECT_EQ(BenchMessages::BenchOffline(), R"({"state":"offline"})");
    EXPECT_EQ(
        BenchMessages::HeaterStatus("streaming", Heater, Time),
        R"({"state":"streaming","port":"/dev/ttyUSB0","product":"30QZ","firmware":"22.1.5.3","time":"2026-12-13T10:31:07.250Z"})");
    EXPECT_EQ(
        BenchMessages::LogClosed("2026-12-13 10-31-07 [115_1234567].txt", 12, 1534, "ab12"),
        R"({"file":"2026-12-13 10-31-07 [115_1234567].txt","rows":12,"bytes":1534,"sha256":"ab12"})");
}

// Every column of the log row, in its order and spelling; numbers as numbers with a decimal point
// whatever the user's locale; the state as the log's Russian text, escaped as JSON wants.
TEST(BenchMessages, LiveMessageCarriesTheLogRowInItsOrder) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Russian));
    TDeviceLogRecord record;
    record.OperatingState = "Работа \"полная\"";
    record.Stage = 3;
    record.Mode = 10;
    record.WorkOperationTime = 3600;
    record.ModeOperationTime = 120;
    record.KeyHeaterState = 1;
    record.FanSpeedSetPoint = 90;
    record.FanSpeed = 88;
    record.LiquidTemperature = -5;
    record.Voltage = 24.14;
    record.ErrorCode = 13;
    const QByteArray live = BenchMessages::Live(Heater, Time, record);
    QLocale::setDefault(previous);
    EXPECT_EQ(
        live,
        R"({"time":"2026-12-13T10:31:07.250Z","serial":"115_1234567","product":"30QZ",)"
        R"("firmware":"22.1.5.3","port":"/dev/ttyUSB0","values":{"state_text":"Работа \"полная\"",)"
        R"("stage":3,"mode":10,"work_time":3600,"mode_time":120,"btn_start":1,"btn_pump":0,)"
        R"("btn_economy":0,"btn_afterburn":0,"fan_set":90,"fan_actual":88,"igniter":0,)"
        R"("fuel_valve":0,"pump":0,"heater_element":0,"flame_indicator":0,"liquid_temp":-5,)"
        R"("overheat_temp":0,"board_temp":0,"voltage":24.1,"flame":0,"fault":13}})");
    const QJsonObject parsed = QJsonDocument::fromJson(live).object();
    EXPECT_EQ(parsed.value("values").toObject().keys().size(), BenchMessages::ValueKeys().size());
}

// A watcher reads back exactly what a bench published; anything else is refused with its reason.
TEST(BenchMessages, LiveMessageReadsBackAsItsRecord) {
    TDeviceLogRecord record;
    record.OperatingState = "Продувка";
    record.Stage = 4;
    record.Mode = 2;
    record.WorkOperationTime = 7200;
    record.ModeOperationTime = 30;
    record.KeyPumpState = 1;
    record.EngineState = 1;
    record.FanSpeedSetPoint = 100;
    record.FanSpeed = 97;
    record.SparkPlugPercentage = 50;
    record.FuelValveState = 1;
    record.PumpState = 1;
    record.TEHState = 1;
    record.FlameTemperature = 640;
    record.LiquidTemperature = 71;
    record.OverheatTemperature = 73;
    record.PlateTemperature = 36;
    record.Voltage = 12.5;
    record.FlameExists = 1;
    record.ErrorCode = 0;
    QString error;
    const std::optional<BenchMessages::TLive> live =
        BenchMessages::ParseLive(BenchMessages::Live(Heater, Time, record), &error);
    ASSERT_TRUE(live) << error.toStdString();
    EXPECT_EQ(live->Record, record);
    EXPECT_EQ(live->Time, Time);
    EXPECT_EQ(live->Heater.Serial, Heater.Serial);
    EXPECT_EQ(live->Heater.Port, Heater.Port);
    EXPECT_EQ(live->Heater.Product, Heater.Product);
    EXPECT_EQ(live->Heater.Firmware, Heater.Firmware);

    QByteArray good = BenchMessages::Live(Heater, Time, record);
    const struct {
        QByteArray Payload;
        const char* Reason;
    } cases[] = {
        {"not json", "не JSON-объект"},
        {"[1,2]", "не JSON-объект"},
        {QByteArray(good).replace("\"serial\":", "\"serial_\":"), "нет строки «serial»"},
        {QByteArray(good).replace("\"time\":\"2026", "\"time\":\"x026"), "нет времени «time»"},
        {QByteArray(good).replace("\"stage\":4", "\"stage\":4.5"), "нет целого числа «stage»"},
        {QByteArray(good).replace("\"mode\":2", "\"mode\":1e20"), "нет целого числа «mode»"},
        {QByteArray(good).replace("\"mode\":2", "\"mode\":-3e9"), "нет целого числа «mode»"},
        {QByteArray(good).replace("\"fault\":0", "\"fault\":\"0\""), "нет целого числа «fault»"},
        {QByteArray(good).replace("\"voltage\":12.5", "\"voltage\":null"), "нет числа «voltage»"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Payload.toStdString());
        error.clear();
        EXPECT_FALSE(BenchMessages::ParseLive(c.Payload, &error));
        EXPECT_EQ(error, QString::fromUtf8(c.Reason));
    }
}

// A bench's clock in any time zone: the messages carry UTC, so a plant's dashboard can compare
// benches of several sites.
TEST(BenchMessages, TimesAreWrittenInUtcWhateverTheBenchsZone) {
    const QDateTime moscow(QDate(2026, 12, 13), QTime(13, 31, 7, 250), QTimeZone(3 * 3600));
    const QDateTime samara(QDate(2026, 12, 14), QTime(1, 2, 3, 4), QTimeZone(4 * 3600));
    EXPECT_EQ(BenchMessages::TimeText(moscow), "2026-12-13T10:31:07.250Z");
    EXPECT_EQ(BenchMessages::TimeText(samara), "2026-12-13T21:02:03.004Z");
    EXPECT_TRUE(BenchMessages::Live(Heater, moscow, TDeviceLogRecord{})
                    .startsWith(R"({"time":"2026-12-13T10:31:07.250Z",)"));
    EXPECT_TRUE(BenchMessages::HeaterStatus("closed", Heater, samara)
                    .endsWith(R"("time":"2026-12-13T21:02:03.004Z"})"));
}

// A verdict reads back as it was written; one that is not a verdict says why.
TEST(BenchMessages, VerdictReadsBackAsWritten) {
    const QDateTime time(QDate(2026, 12, 13), QTime(10, 31, 7, 250), Qt::UTC);
    const BenchMessages::TVerdict verdict{"Приёмка 30QZ", QString(64, u'f'), "FAIL",
                                          {"Работа: Перегрев − ОЖ", "Останов: Ожидание"}, time};
    const QByteArray json = BenchMessages::Verdict(verdict);
    EXPECT_EQ(json, QStringLiteral("{\"plan\":\"Приёмка 30QZ\",\"sha256\":\"%1\",\"verdict\":"
                                   "\"FAIL\",\"failed\":[\"Работа: Перегрев − ОЖ\",\"Останов: "
                                   "Ожидание\"],\"time\":\"2026-12-13T10:31:07.250Z\"}")
                        .arg(QString(64, u'f'))
                        .toUtf8());
    QString error;
    const auto read = BenchMessages::ParseVerdict(json, &error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(read->Plan, verdict.Plan);
    EXPECT_EQ(read->FailedChecks, verdict.FailedChecks);
    EXPECT_EQ(read->Time, time);
    EXPECT_FALSE(BenchMessages::ParseVerdict(
        R"({"plan":"p","sha256":"x","verdict":"OK","failed":[],"time":"2026-12-13T10:31:07.250Z"})",
        &error));
    EXPECT_EQ(error, QStringLiteral("неизвестный вердикт «OK»"));
    EXPECT_TRUE(BenchMessages::ParseTopic("ovrix/plant/b1/115_1/verdict").has_value());
}
