// Writes the seed corpus of every fuzz target into FOLDER/<target>/: real requests from the
// program's own builders, the answers a device gives to them, the virtual heater's parameter
// packets, and settings files as the program writes them and as people edit them.
//
//   seeds FOLDER
#include "BenchMessages.h"
#include "HeaterModel.h"
#include "KnownProducts.h"
#include "Protocol1.h"
#include "Protocol2.StandartCommands.h"
#include "Protocol2.h"
#include "Protocol3.h"
#include "Protocol4.h"
#include "Protocol5.h"
#include "ProtocolOmni.StandartCommands.h"
#include "Requests.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace {

// Root of the corpus. main sets it from its argument before any seeding function runs, and every
// Seed call writes below it.
QString Folder;

// Concatenates the parts in the order given; empty parts add nothing, so Join({stream, frame})
// appends one frame to a stream.
TBytes Join(std::initializer_list<TBytes> AParts) {
    TBytes joined;
    for (const TBytes& part : AParts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// Writes one corpus file FOLDER/ATarget/AName, first creating the target's folder and any missing
// parents, and replacing a file of the same name. A failed open or a short write prints the path
// and ends the program with status 1, so no later seed is written.
void Seed(const char* ATarget, const char* AName, const TBytes& ABytes) {
    const QString folder = Folder + '/' + ATarget;
    QDir().mkpath(folder);
    QFile file(folder + '/' + AName);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(ABytes.data()),
                   static_cast<qint64>(ABytes.size())) != static_cast<qint64>(ABytes.size())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// Text seeds: the bytes of AText up to its terminating NUL, which is itself not written.
void Seed(const char* ATarget, const char* AName, const char* AText) {
    const QByteArray text(AText);
    Seed(ATarget, AName, TBytes(text.begin(), text.end()));
}

// Position of the first entry equal to AItem, narrowed to one byte; it fills the leading request
// byte of the stream seeds. An item not in the list gives the list's size.
std::uint8_t IndexOf(const std::vector<TBytes>& AList, const TBytes& AItem) {
    return static_cast<std::uint8_t>(std::find(AList.begin(), AList.end(), AItem) - AList.begin());
}

// Position of AName among the program's known product names, as one byte; a name not in the list
// gives -1, which becomes 255.
std::uint8_t NameIndex(const QString& AName) {
    return static_cast<std::uint8_t>(KnownProductNames().indexOf(AName));
}

// The chunk plan of the stream targets: the count of sizes, then the sizes.
TBytes Plan(std::initializer_list<std::uint8_t> ASizes) {
    // Plan({2, 1}) gives {2, 2, 1}; Plan({}) gives the single byte 0.
    TBytes plan{static_cast<std::uint8_t>(ASizes.size())};
    plan.insert(plan.end(), ASizes.begin(), ASizes.end());
    return plan;
}

// The choice by which PickVersion reads the version from the bytes that follow it.
std::uint8_t VersionOfBytes(const TBytes& AVersion) {
    // Eight version bytes give 26, four give 22.
    return static_cast<std::uint8_t>(18 + AVersion.size());
}

// The fourth byte is the sum of the other three modulo 256: 0x05 + 0x9C + 0xA0 is 321, so it is
// 0x41.
TBytes Protocol1Answer(std::uint8_t AStatus, std::uint8_t AD1, std::uint8_t AD2) {
    return {AStatus, AD1, AD2, static_cast<std::uint8_t>(AStatus + AD1 + AD2)};
}

// Each protocol 1 seed starts with the position of its request in Protocol1Requests, then a chunk
// plan, then the bytes the device sends.
void Protocol1Seeds() {
    struct TCase {
        const char* Name;
        TBytes Request;
        TBytes Answer;
    };
    const std::vector<TBytes>& requests = Protocol1Requests();
    // Requests are taken by fixed position, so Protocol1Requests must hold at least 18 entries;
    // each case pairs one request with one device answer.
    const TCase cases[] = {
        {"version", requests[3], Protocol1Answer(0x04, 2, 7)},
        {"temperatures", requests[4], Protocol1Answer(0x05, 0x9C, 0xA0)},
        {"voltage", requests[5], Protocol1Answer(0x04, 0x00, 0xF2)},
        {"flame", requests[8], Protocol1Answer(0x04, 0x02, 0x58)},
        {"fan", requests[9], Protocol1Answer(0x04, 0x50, 0x4E)},
        {"sn-first", requests[10], Protocol1Answer(0x04, 0x73, 0x12)},
        {"support-p3", requests[13], Protocol1Answer(0x04, 0xFF, 0x96)},
        {"serial-number-write", requests[17], Protocol1Answer(0x04, 0x00, 0x00)},
    };
    // The UART and the LIN target get the same seeds.
    for (const char* target : {"protocol1_uart", "protocol1_lin"}) {
        for (const TCase& c : cases) {
            // With an empty plan the answer comes as one piece.
            Seed(target, c.Name, Join({{IndexOf(requests, c.Request)}, Plan({}), c.Answer}));
            // As a single-wire adapter gives it back: the request's echo first, then the answer
            // byte by byte.
            const std::string echoed = std::string(c.Name) + "-echoed";
            Seed(target, echoed.c_str(),
                 Join({{IndexOf(requests, c.Request)}, Plan({2, 1}), c.Request, c.Answer}));
        }
        // The serial number in its three parts, one request after the other.
        Seed(target, "serial-number",
             Join({{10},
                   Plan({4, 0x84, 0x84}),
                   Protocol1Answer(0x04, 0x73, 0x12),
                   Protocol1Answer(0x04, 0xD6, 0x87),
                   Protocol1Answer(0x04, 0x01, 0x02)}));
    }
}

// Protocol 2 seeds carry no request byte: only a chunk plan, then the device's packets.
void Protocol2Seeds() {
    using C = TProtocol2StandartCommands;
    // Wraps AData as a device answer: the state byte and 0x00, then 0x00 and the command.
    const auto answer = [](std::uint8_t AState, std::uint8_t ACommand, const TBytes& AData) {
        return TProtocol2::PreparePackage({AState, 0x00}, {0x00, ACommand}, AData);
    };
    const TBytes identification =
        Join({answer(0x19, 0x68, {2, 7, 1, 0}), answer(0x19, 0x79, {0x73, 0x12, 0xD6, 0x87})});
    const TBytes values =
        Join({answer(0x09, 0x65, {0x01, 0x2C, 0x05, 0x00}), answer(0x09, 0x66, {0, 80, 78, 0}),
              answer(0x09, 0x67, {0, 0, 24, 3}), answer(0x09, 0x68, {60, 55, 0x02, 0x58}),
              answer(0x09, 0x69, {0, 0, 45, 0})});
    Seed("protocol2", "identification", Join({Plan({}), identification}));
    Seed("protocol2", "values", Join({Plan({}), values}));
    // Plan({3, 7, 1, 12}) is {4, 3, 7, 1, 12}: the same values in four pieces of 3, 7, 1 and 12
    // bytes.
    Seed("protocol2", "values-in-pieces", Join({Plan({3, 7, 1, 12}), values}));
    // One 5-byte piece, then one of the program's own requests and three stray bytes in front of
    // the answers.
    Seed("protocol2", "requests-and-noise",
         Join({Plan({5}), C::StartContiniousDataSendingRequest(), {0x00, 0xAA, 0x13}, values}));
}

// Starts a fresh model and takes one frame of its payload after every 20 steps. The liquid
// start-up takes 18 steps and the air one 14, so even the first frame is already taken in
// operation; ACount 3 runs 60 steps.
TBytes HeaterPackets(const TSimProduct& AProduct, int ACount) {
    THeaterModel model(AProduct);
    model.StartHeater();
    TBytes stream;
    for (int i = 0; i < ACount; ++i) {
        for (int step = 0; step < 20; ++step)
            model.Step();
        stream = Join({stream, TProtocol3::BuildFrame(0x02, 0x0001, model.Payload())});
    }
    return stream;
}

// Every product gets a whole session, the same session cut into pieces, and its bare payload;
// hand-made seeds for odd frames and payload sizes follow.
void Protocol3Seeds() {
    const std::vector<TBytes>& requests = Protocol3Requests();
    const auto answer = [](std::uint16_t ACommand, const TBytes& AData) {
        return TProtocol3::BuildFrame(0x04, ACommand, AData);
    };
    for (const TSimProduct& product : THeaterModel::Products()) {
        const bool air = product.Layout == TSimLayout::V4;
        // V4 products go under an air heater's name, the others under a liquid heater's.
        const std::uint8_t name =
            NameIndex(air ? QStringLiteral("Ventar 2R") : QStringLiteral("30QZ"));
        // Three requests, each followed by its answer, the first answer carrying the product's
        // version bytes; then three heater packets.
        const TBytes session = Join({
            requests[4],
            answer(0x0006, product.Version),
            requests[3],
            answer(0x0004, {0x00, 0x73, 0x12, 0xD6, 0x87}),
            requests[6],
            answer(0x0007, {0x01}),
            HeaterPackets(product, 3),
        });
        const QByteArray key = product.Key.toLatin1();
        // Leading bytes: 0, the position of requests[6], the product's name index; then the plan
        // and the stream.
        Seed("protocol3", ("raw-" + key).constData(),
             Join({{0, IndexOf(requests, requests[6]), name}, Plan({}), session}));
        // The same session in pieces of 1, 9, 64 and 3 bytes.
        Seed("protocol3", ("raw-" + key + "-pieces").constData(),
             Join({{0, IndexOf(requests, requests[6]), name}, Plan({1, 9, 64, 3}), session}));

        // A model that was never started, so this payload shows the stand-by state.
        const TBytes payload = THeaterModel(product).Payload();
        // Payload target header: the air flag, the name index, the version choice byte, the
        // version bytes themselves, two zero bytes, then the payload; for 30qz the choice byte is
        // 26.
        Seed("protocol3_payload", key.constData(),
             Join({{static_cast<std::uint8_t>(air), name, VersionOfBytes(product.Version)},
                   product.Version,
                   {0, 0},
                   payload}));
    }
    // Name index 0, and the answers follow requests[9] directly, without the version and serial
    // exchange.
    Seed("protocol3", "raw-state-and-values",
         Join({{0, IndexOf(requests, requests[9]), 0},
               Plan({}),
               requests[9],
               answer(0x0901, {1, 2, 80, 78, 0x01, 0xF4, 0, 0, 1, 0, 0x00, 0xF2}),
               answer(0x0400, {1}),
               answer(0x08A0, {0, 0}),
               answer(0x090B, {1, 2, 3})}));

    // Three packets: clean, behind noise and an echo, and one cut short before a clean one.
    const TBytes frames = Join({
        {0x00, 4, 1, 2, 3, 4},
        {0x23, 0x00, 0xAA, 0x13, 54},
        TBytes(54, 0x11),
        {0xC0, 60},
        TBytes(60, 0x22),
        {9},
        {0x00, 0},
    });
    // These seeds open with 1 and the request position, with no name byte.
    Seed("protocol3", "frames", Join({{1, IndexOf(requests, requests[6])}, Plan({}), frames}));
    Seed("protocol3", "frames-in-pieces",
         Join({{1, IndexOf(requests, requests[6])}, Plan({1, 7, 30}), frames}));

    // Payloads of 60, 54 and 86 bytes, unlike the model's 65 and 68, under other product names.
    Seed("protocol3_payload", "kivor-short",
         Join({{0, NameIndex(QStringLiteral("Kivor")), 0, 1, 2}, TBytes(60, 0x33)}));
    Seed("protocol3_payload", "14kx-10",
         Join({{0, NameIndex(QStringLiteral("14KX-10")), 1, 1, 0}, TBytes(54, 0x44)}));
    Seed("protocol3_payload", "ventar-44",
         Join({{1, NameIndex(QStringLiteral("ВЕНТАР 44")), 0, 0, 0}, TBytes(86, 0x55)}));
}

void Protocol4Seeds() {
    const std::vector<TBytes>& requests = Protocol4Requests();
    // The last three setup bytes hold bits 2, 1 and 0 of AType, so type 7 gives 1, 1, 1 and type 3
    // gives 0, 1, 1; APosition is the first of the three position bytes.
    const auto answer = [](const char* AName, std::uint8_t AType, const QVariant& AValue,
                           std::uint8_t APosition = 0) {
        const TBytes setup{0,
                           0,
                           1,
                           1,
                           0,
                           static_cast<std::uint8_t>(AType >> 2 & 1),
                           static_cast<std::uint8_t>(AType >> 1 & 1),
                           static_cast<std::uint8_t>(AType & 1)};
        return TProtocol4::PreparePackage(u'M', QString::fromLatin1(AName), setup,
                                          {APosition, 0, 0}, AValue);
    };
    const TBytes values = Join({
        answer("VHt", 7, 24.5f),
        answer("PC1", 1, 5),
        answer("TC1", 4, 85),
        answer("CdF", 1, 12),
        answer("CuT", 3, 2300),
        answer("Stg", 3, static_cast<int>('W')),
        answer("FRv", 3, 4200),
    });
    TBytes serial;
    const TBytes serialBytes{0x00, 0x73, 0x12, 0xD6, 0x87};
    // Five IDH answers, each carrying one serial byte at its position 0 to 4.
    for (std::uint8_t i = 0; i < serialBytes.size(); ++i)
        serial = Join({serial, answer("IDH", 1, serialBytes[i], i)});
    const TBytes start = requests[1];
    // The leading byte is 0 in the seeds that hold only answers.
    Seed("protocol4", "values", Join({{0}, Plan({}), values}));
    Seed("protocol4", "values-in-pieces", Join({{0}, Plan({1, 14, 15, 16}), values}));
    // The leading byte names the request, and its echo comes before the answer.
    Seed("protocol4", "echo-and-answer",
         Join({{IndexOf(requests, start)}, Plan({}), start, answer("Phs", 1, 3)}));
    Seed("protocol4", "serial-number", Join({{0}, Plan({}), serial}));
}

void Protocol5Seeds() {
    const std::vector<TBytes>& requests = Protocol5Requests();
    // Each answer is built with 3 as the first argument, the register address, and the data length
    // taken from AData.
    const auto answer = [](std::uint16_t AAddress, const TBytes& AData) {
        return TProtocol5::PreparePackage(3, AAddress, static_cast<int>(AData.size()), AData);
    };
    const TBytes values = Join({
        answer(0, {0, 0, 31, 2, 1, 5, 0, 0, 0, 0, 0, 9}),
        answer(100, {20, 45, 0, 0x2C, 0x01, 0x58, 0x02, 0xF2, 0x00, 23}),
        answer(500, {80, 0, 0, 78, 30, 0x10, 0x0E, 60, 3, 0, 0, 0, 101, 0, 0, 0, 3}),
        answer(1000, {0, 0, 0, 0, 0, 0, 70}),
        answer(1500, {0, 0x00, 0x73, 0x12, 0xD6, 0x87}),
        answer(2000, {0, 0x10, 0, 0, 0, 0}),
    });
    const TBytes read = TProtocol5StandartCommands::GetErrrors();
    Seed("protocol5", "values", Join({{0}, Plan({}), values}));
    Seed("protocol5", "values-in-pieces", Join({{0}, Plan({2, 5, 17, 40}), values}));
    // The leading byte is the position of the read request among Protocol5Requests; its echo
    // precedes the answer at address 2000.
    Seed("protocol5", "read-echo-and-answer",
         Join({{IndexOf(requests, read)}, Plan({}), read, answer(2000, {0, 0, 0, 0, 0x02, 0})}));
}

void OmniSeeds() {
    const auto frame = [](std::uint32_t APGN, const TBytes& AData) {
        // The PGN goes into the top bits: PGN 33 gives 0x021003FF, written big-endian as 0x02,
        // 0x10, 0x03, 0xFF between the 0x80 byte and the data length.
        const std::uint32_t id = APGN << 20 | 0x00003FF;
        return Join({{0x80, static_cast<std::uint8_t>(id >> 24),
                      static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 8),
                      static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(AData.size())},
                     AData});
    };
    Seed("protocol_omni", "values",
         Join({frame(2, {0, 0, 22, 1, 4, 9}), frame(10, {3, 2, 0}), frame(11, {0, 242}),
               frame(12, {80, 78}), frame(13, {0, 0, 0x5A, 0x4B, 0x00}),
               frame(33, {1, 0, 0, 0x00, 0x73}), frame(33, {2, 0, 0x12, 0xD6, 0x87})}));
    // The same values in frames the target builds, one control byte per group it reads.
    Seed("protocol_omni", "built-values",
         Join({{0, 0, 1, 2, 3, 4, 0, 0, 22, 1, 4, 9, 0, 0},
               {1, 1, 127, 7, 127, 7, 3, 2, 0, 0, 0, 0, 0, 0},
               {2, 0, 0, 0, 0, 0, 0, 242, 0, 0, 0, 0, 0, 0},
               {3, 0, 0, 0, 0, 0, 80, 78, 0, 0, 0, 0, 0, 0},
               {4, 0, 0, 0, 0, 0, 0, 0, 0x5A, 0x4B, 0x00, 0, 0, 0},
               {5, 0, 0, 0, 0, 0, 1, 0, 0, 0x00, 0x73, 0, 0, 0},
               {6, 0, 0, 0, 0, 0, 2, 0, 0x12, 0xD6, 0x87, 0, 0, 0}}));
    // The program's own requests, as a bus carries them back.
    const TBytes start = TProtocolOmniStandartCommands::StartRequest();
    // Rebuilds a bus frame from the request: 0x80, its first four bytes, a length byte of 8, then
    // the rest; the request must hold at least four bytes.
    Seed("protocol_omni", "request",
         Join({{0x80},
               TBytes(start.begin(), start.begin() + 4),
               {8},
               TBytes(start.begin() + 4, start.end())}));
}

// Three files per settings target: as the program saves them; among other sections with CRLF line
// ends; and hand edited, with a comment line, spaces around '=', quotes, non-numeric values, a
// repeated section and a percent escape.
void SettingsSeeds() {
    Seed("connection_settings", "saved",
         "[Connection]\nCOMPort=ttyUSB0\nBaudRate=9600\nDeviceType=2\nAutoSearch=1\n");
    Seed("connection_settings", "other-sections",
         "[General]\nLanguage=ru\n\n[Connection]\r\nCOMPort=/dev/serial/by-id/"
         "usb-FTDI_FT232R-if00\r\n"
         "BaudRate=115200\r\nDeviceType=6\r\nAutoSearch=0\r\n\r\n[Window]\r\nGeometry=@Rect(0 0 "
         "1280 "
         "720)\r\n");
    Seed("connection_settings", "hand-edited",
         "; edited by hand\n[Connection]\nCOMPort = \"COM3, spare\"\nBaudRate=fast\nDeviceType=99\n"
         "AutoSearch=yes\n[Connection]\nCOMPort=COM%U0412\n");

    // The same three kinds for the logging settings; the hand-edited file repeats the section in
    // lower case.
    Seed("logging_settings", "saved", "[Settings]\nRememberLastPath=1\nLastUsedPath=/tmp\n");
    Seed("logging_settings", "forget", "[Settings]\r\nRememberLastPath=0\r\n");
    Seed("logging_settings", "hand-edited",
         "[Settings]\nRememberLastPath=yes\nLastUsedPath=/no/such, folder\n[settings]\n"
         "LastUsedPath=\"/home/engineer/Логи\"\n");
}

// The example plans as shipped, and a plan with every limit.
void TestPlanSeeds() {
    // Reads the shipped example plans from the folder that OVRIX_PLANS names at build time; a file
    // that cannot be opened is skipped without an error.
    for (const char* name : {"30qz", "35qz"}) {
        QFile file(QStringLiteral(OVRIX_PLANS "/%1.toml").arg(QLatin1String(name)));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            Seed("test_plan", name, TBytes(bytes.begin(), bytes.end()));
        }
    }
    // A hand-written one-step plan with a single limit.
    Seed("test_plan", "refused-step",
         "name = \"x\"\nproducts = [\"30QZ\"]\n[[steps]]\nstep = \"warm\"\nwithin = 5\n");
}

// What a bench publishes, as its publisher writes it, behind the byte that says what it is.
void BrokerMessageSeeds() {
    // The kind byte goes first; kind 0 is used here only where a topic line precedes the message.
    const auto seed = [](const char* AName, char AKind, const QByteArray& AMessage) {
        const QByteArray bytes = AKind + AMessage;
        Seed("broker_message", AName, TBytes(bytes.begin(), bytes.end()));
    };
    // One fixed instant instead of the current time, shared with one heater by all messages below.
    const QDateTime time(QDate(2026, 12, 13), QTime(10, 31, 7, 250), Qt::UTC);
    const BenchMessages::THeater heater{"115_7001", "/dev/ttyUSB0", "30QZ", "22.3.5.7"};
    TDeviceLogRecord record;
    record.OperatingState = QStringLiteral("Работа");
    record.Stage = 4;
    record.Mode = 2;
    record.LiquidTemperature = 71;
    record.Voltage = 24.3;
    seed("bench-online", 1,
         BenchMessages::BenchOnline("pc", "0.1", {"/dev/ttyUSB0", "/dev/ttyUSB1"}));
    seed("bench-offline", 1, BenchMessages::BenchOffline());
    seed("heater-status", 2, BenchMessages::HeaterStatus("streaming", heater, time));
    seed("live", 3, BenchMessages::Live(heater, time, record));
    // The same live message as the seed above, under kind 4 instead of 3.
    seed("live-shown", 4, BenchMessages::Live(heater, time, record));
    // A topic line, a newline, then the message.
    seed("topic-and-live", 0,
         "ovrix/plant/b2/115_7002/live\n" +
             BenchMessages::Live({"115_7002", "/dev/ttyUSB1", "35QZ", "22.3.5.8"}, time, record));
    seed("topic-and-status", 0,
         "ovrix/plant/b2/115_7003/status\n" + BenchMessages::HeaterStatus("no-data", heater, time));
    seed("verdict-pass", 5,
         BenchMessages::Verdict({"Приёмка 30QZ", QString(64, u'a'), "PASS", {}, time}));
    seed("verdict-fail", 5,
         BenchMessages::Verdict({"Приёмка 30QZ", QString(64, u'a'), "FAIL",
                                 {"Работа: Перегрев − ОЖ", "Останов: Ожидание"}, time}));
    seed("topic-of-a-log", 0,
         "ovrix/plant/b1/115_7001/log\n" +
             BenchMessages::LogClosed("2026-12-13 10-31-07 [115_7001].txt", 754, 81234,
                                      QByteArray(64, 'a')));
}

} // namespace

// Takes exactly one argument, the corpus folder; any other count prints the usage and returns 2.
// Folder must be set before the seeding calls, which all write below it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Decoded with the local 8-bit encoding.
    Folder = QString::fromLocal8Bit(argv[1]);
    Protocol1Seeds();
    Protocol2Seeds();
    Protocol3Seeds();
    Protocol4Seeds();
    Protocol5Seeds();
    OmniSeeds();
    SettingsSeeds();
    BrokerMessageSeeds();
    TestPlanSeeds();
    return 0;
}
