#include "LogFixture.h"
#include "LogReader.h"

#include <QLocale>

// One log format on every system: the packets below, recorded as a session records them, are
// byte for byte the file kept beside this test (written on Linux; the Windows build runs the same
// test under Wine), and that file reads back as the same packets wherever it is opened.

namespace {

std::vector<TDeviceLogRecord> Packets() {
    std::vector<TDeviceLogRecord> records;
    for (int second = 0; second < 4; ++second) {
        TDeviceLogRecord record;
        record.OperatingState = second < 2 ? QStringLiteral("Ожидание команды")
                                           : QStringLiteral("Розжиг №1");
        record.Stage = second < 2 ? 0 : 2;
        record.Mode = second;
        record.WorkOperationTime = 100 + second;
        record.ModeOperationTime = second;
        record.KeyHeaterState = second >= 2;
        record.FanSpeedSetPoint = second >= 2 ? 40 : 0;
        record.FanSpeed = second >= 2 ? 38 + second : 0;
        record.SparkPlugPercentage = second == 3 ? 30 : 0;
        record.LiquidTemperature = -5 + second;
        record.OverheatTemperature = -4 + second;
        record.PlateTemperature = 21;
        record.Voltage = 24.5 + second / 2.0;
        record.ErrorCode = second == 3 ? 13 : 0;
        records.push_back(record);
    }
    return records;
}

QByteArray Committed() {
    QFile file(QStringLiteral(OVRIX_TEST_DATA "/recorded-log.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return file.readAll();
}

class LogFormat : public LogTest {};

} // namespace

TEST_F(LogFormat, ALogIsTheSameBytesOnEverySystemAndReadsBackOnEvery) {
    const QLocale before;
    // The voltage is written in the user's separator; the committed file was written in Russian.
    QLocale::setDefault(QLocale(QLocale::Russian));
    std::unique_ptr<TLogging> log = TLogging::CreateMemoryOnly(115, 1234567);
    log->SetRememberLastPath(false);
    log->SetComment(QStringLiteral("стенд 3\nпроверка после ремонта"));
    log->SetCommonParameters({QStringLiteral("Name"), QStringLiteral("SerialNumber")});
    log->WriteParameterCommon(QStringLiteral("Name"), QStringLiteral("30QZ"));
    log->WriteParameterCommon(QStringLiteral("SerialNumber"), QStringLiteral("115.1234567"));
    log->SetHeader(TLogReader::DeviceHeader());
    for (const TDeviceLogRecord& record : Packets())
        log->WriteParameters(record.LogValues());
    const QString saved = PathIn(QStringLiteral("saved.txt"));
    ASSERT_TRUE(log->SaveToFile(saved));
    QLocale::setDefault(before);

    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray committed = Committed();
    EXPECT_EQ(file.readAll(), committed);

    const TDeviceLog read = TLogReader::Parse(committed);
    ASSERT_FALSE(read.Error) << read.Error->Text().toStdString();
    EXPECT_EQ(read.Title, Title);
    EXPECT_EQ(read.Comment, "стенд 3\nпроверка после ремонта");
    EXPECT_EQ(read.Common(QStringLiteral("SerialNumber")), "115.1234567");
    EXPECT_EQ(read.Records, Packets());
}
