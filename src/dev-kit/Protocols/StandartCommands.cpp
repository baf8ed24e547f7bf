/*
 * Each command owns a static row of eight cells, one per protocol name and in the order of
 * ProtocolNames. Dispatch finds the column whose name equals the given protocol string. It then
 * calls that cell's builder, or shows its message, or returns an empty frame. Messages go through
 * one process-wide hook, or to the warning log when no hook is set. A name that matches no column
 * gives an empty frame and no message.
 */
#include "StandartCommands.h"

#include "Protocol1.StandartCommands.h"
#include "Protocol2.StandartCommands.h"
#include "Protocol3.StandartCommands.h"
#include "Protocol3.h"
#include "Protocol3_17.StandartCommands.h"
#include "Protocol4.StandartCommands.h"
#include "Protocol5.StandartCommands.h"
#include "ProtocolOmni.StandartCommands.h"

#include <QDebug>

#include <array>
#include <utility>

namespace {

// One cell of the dispatch table: a builder, a message to show, or neither (empty result).
struct TCell {
    // When Build is set, Dispatch calls it and ignores Message. A cell holding both only builds.
    TBytes (*Build)() = nullptr;
    const char* Message = nullptr;
};

// A cell with neither field set, so Dispatch returns an empty frame and shows nothing.
const TCell Empty{};

// A cell that only shows its text, so the command's result is an empty frame.
constexpr TCell Say(const char* AMessage) {
    return {nullptr, AMessage};
}

// Columns in the order the names are compared.
constexpr int ColumnCount = 8;

// The index of a name here is the index of its cell in every row, so any reordering must be made
// in all rows at once. The comparison is exact and case-sensitive: "protocol_3" matches no column.
const std::array<QString, ColumnCount> ProtocolNames{
    QStringLiteral("Protocol_1"),    QStringLiteral("Protocol_2"),  QStringLiteral("Protocol_3"),
    QStringLiteral("Protocol_3-17"), QStringLiteral("Protocol_4"),  QStringLiteral("Protocol_5"),
    QStringLiteral("Protocol_Omni"), QStringLiteral("Protocol_UDS")};

using TRow = std::array<TCell, ColumnCount>;

// A function-local static, so it is built on first use and shared by every command. It stays an
// empty function until SetMessageHook installs one.
TStandartCommands::TMessageHook& MessageHook() {
    static TStandartCommands::TMessageHook hook;
    return hook;
}

// An installed hook replaces the log completely; the text is not also written as a warning.
void ShowMessage(const QString& AText) {
    if (MessageHook()) {
        MessageHook()(AText);
        return;
    }
    qWarning().noquote() << AText;
}

// The search stops at the first matching name. An empty cell and an unknown protocol both yield an
// empty frame, but only a Say cell also produces a message.
TBytes Dispatch(const TRow& ARow, const QString& AProtocol) {
    for (int column = 0; column < ColumnCount; ++column) {
        if (ProtocolNames[column] != AProtocol)
            continue;
        const TCell& cell = ARow[column];
        if (cell.Build)
            return cell.Build();
        if (cell.Message)
            ShowMessage(QString::fromUtf8(cell.Message));
        return {};
    }
    return {};
}

// A plain function rather than a lambda with captures, because a cell stores an ordinary function
// pointer.
TBytes Protocol3WaterPump() {
    return TProtocol3::PreparePackage({0, 1, 1}, {0x00, 0x21}, {0x01, 0x00});
}

TBytes Protocol3RemoveLock() {
    return TProtocol3::PreparePackage({0, 1, 1}, {0x00, 0x0D}, {});
}

using P1 = TProtocol1StandartCommands;
using P2 = TProtocol2StandartCommands;
using P3 = TProtocol3StandartCommands;
using P3_17 = TProtocol3_17StandartCommands;
using P4 = TProtocol4StandartCommands;
using P5 = TProtocol5StandartCommands;
using POmni = TProtocolOmniStandartCommands;

} // namespace

// std::exchange hands back the previous hook. Passing an empty hook sends messages to the log
// again.
TStandartCommands::TMessageHook TStandartCommands::SetMessageHook(TMessageHook AHook) {
    return std::exchange(MessageHook(), std::move(AHook));
}

// Protocol_UDS gets an empty frame with no message.
TBytes TStandartCommands::Start(const QString& Protocol) {
    static const TRow row{TCell{P1::StartRequest},    TCell{P2::StartRequest},
                          TCell{P3::StartRequest},    TCell{P3_17::StartRequest},
                          TCell{P4::StartRequest},    TCell{P5::StartRequest},
                          TCell{POmni::StartRequest}, Empty};
    return Dispatch(row, Protocol);
}

TBytes TStandartCommands::Stop(const QString& Protocol) {
    static const TRow row{TCell{P1::StopRequest},    TCell{P2::StopRequest},
                          TCell{P3::StopRequest},    TCell{P3_17::StopRequest},
                          TCell{P4::StopRequest},    TCell{P5::StopRequest},
                          TCell{POmni::StopRequest}, Empty};
    return Dispatch(row, Protocol);
}

// Protocol_4 and Protocol_UDS only get a message. Every other protocol builds its own version
// request.
TBytes TStandartCommands::GetVersionMain(const QString& Protocol) {
    static const TRow row{TCell{P1::GetVersionRequest},    TCell{P2::GetVersionRequest},
                          TCell{P3::GetVersionRequest},    TCell{P3_17::GetVersionRequest},
                          Say("Protocol_4 soon..."),       TCell{P5::GetVersionRequest},
                          TCell{POmni::GetVersionRequest}, Say("Protocol_UDS soon...")};
    return Dispatch(row, Protocol);
}

// Only Protocol_3 builds, and it uses the same builder as GetVersionMain, so both commands give
// the same frame for it.
TBytes TStandartCommands::GetVersionCore(const QString& Protocol) {
    static const TRow row{Say("Protocol1 do not have versionCore"),
                          Say("Protocol2 do not have versionCore"),
                          TCell{P3::GetVersionRequest},
                          Say("Protocol3_17 do not have versionCore"),
                          Say("Protocol_4 soon..."),
                          Say("Protocol5 do not have versionCore"),
                          Say("ProtocolOmni do not have versionCore"),
                          Say("ProtocolUDS do not have versionCore")};
    return Dispatch(row, Protocol);
}

// The same pattern as GetVersionCore: Protocol_3 builds its version request and every other column
// shows a message.
TBytes TStandartCommands::GetVersionCyclogram(const QString& Protocol) {
    static const TRow row{Say("Protocol1 do not have versionCyclogram"),
                          Say("Protocol2 do not have versionCyclogram"),
                          TCell{P3::GetVersionRequest},
                          Say("Protocol3_17 do not have versionCyclogram"),
                          Say("Protocol_4 soon..."),
                          Say("Protocol5 do not have versionCyclogram"),
                          Say("ProtocolOmni do not have versionCyclogram"),
                          Say("ProtocolUDS do not have versionCyclogram")};
    return Dispatch(row, Protocol);
}

// The Protocol_3-17 column uses the Protocol_3 builder, and Protocol_5 answers with its EEPROM
// request.
TBytes TStandartCommands::ReadSN(const QString& Protocol) {
    static const TRow row{Say("Protocol_1 soon..."),   TCell{P2::ReadSNRequest},
                          TCell{P3::ReadSNRequest},    TCell{P3::ReadSNRequest},
                          Say("Protocol4 soon..."),    TCell{P5::GetEEPROMRequest},
                          TCell{POmni::ReadSNRequest}, Say("Protocol_UDS soon...")};
    return Dispatch(row, Protocol);
}

// Only the columns of Protocol_2, Protocol_3 and Protocol_3-17 build. The rest return empty frames
// silently.
TBytes TStandartCommands::StartContiniousDataSendingRequest(const QString& Protocol) {
    static const TRow row{Empty,
                          TCell{P2::StartContiniousDataSendingRequest},
                          TCell{P3::StartRepeatableDataReceivingRequest},
                          TCell{P3_17::StartRepeatableDataReceivingRequest},
                          Empty,
                          Empty,
                          Empty,
                          Empty};
    return Dispatch(row, Protocol);
}

TBytes TStandartCommands::StopContiniousDataSendingRequest(const QString& Protocol) {
    static const TRow row{Empty,
                          TCell{P2::StopContiniousDataSendingRequest},
                          TCell{P3::StopRepeatableDataReceivingRequest},
                          TCell{P3_17::StopRepeatableDataReceivingRequest},
                          Empty,
                          Empty,
                          Empty,
                          Empty};
    return Dispatch(row, Protocol);
}

// Only the Protocol_3 column builds, and it uses the Protocol_3-17 legacy builder.
TBytes TStandartCommands::StartContiniousDataSendingRequestLegacy(const QString& Protocol) {
    static const TRow row{Empty, Empty, TCell{P3_17::StartRepeatableDataReceivingRequestLegacy},
                          Empty, Empty, Empty,
                          Empty, Empty};
    return Dispatch(row, Protocol);
}

// Only the Protocol_3 column builds, and it uses the Protocol_3-17 stop builder.
TBytes TStandartCommands::StopContiniousDataSendingRequestLegacy(const QString& Protocol) {
    static const TRow row{Empty, Empty, TCell{P3_17::StopRepeatableDataReceivingRequest},
                          Empty, Empty, Empty,
                          Empty, Empty};
    return Dispatch(row, Protocol);
}

// Protocol_4 answers with its core version request and ProtocolOmni with its own request.
// Protocol_1 and Protocol_UDS get empty frames.
TBytes TStandartCommands::SupportConnectionRequest(const QString& Protocol) {
    static const TRow row{Empty,
                          TCell{P2::GetVersionRequest},
                          TCell{P3::GetVersionRequest},
                          TCell{P3_17::GetVersionRequest},
                          TCell{P4::VersionCoreRequest},
                          TCell{P5::GetVersionRequest},
                          TCell{POmni::SupportConnectionRequest},
                          Empty};
    return Dispatch(row, Protocol);
}

// Every cell is default-constructed, so every protocol gets an empty frame and no message.
TBytes TStandartCommands::GetDataRequest(const QString& Protocol) {
    static const TRow row{};
    return Dispatch(row, Protocol);
}

// Only the Protocol_3 and Protocol_3-17 columns build anything.
TBytes TStandartCommands::EnableWaterPump(const QString& Protocol) {
    static const TRow row{Empty,
                          Empty,
                          TCell{Protocol3WaterPump},
                          TCell{P3_17::StopRepeatableDataReceivingRequest},
                          Empty,
                          Empty,
                          Empty,
                          Empty};
    return Dispatch(row, Protocol);
}

// Only Protocol_3 builds; every other name gives an empty frame silently.
TBytes TStandartCommands::RemoveLock(const QString& Protocol) {
    static const TRow row{Empty, Empty, TCell{Protocol3RemoveLock}, Empty, Empty, Empty,
                          Empty, Empty};
    return Dispatch(row, Protocol);
}
