/*
 * Pins the exact bytes produced by every request builder: protocol 3, protocol 3-17, and the
 * facade that picks one of them by protocol name. Fixed frames are compared as whole hex strings.
 * Parameterised frames are rebuilt through TProtocol3::PreparePackage, so only their command and
 * data bytes need listing. A frame starts with AA 03, then one length byte counting the data, two
 * command bytes, the data, and two CRC bytes, high byte first. Each build must also land in
 * TProtocol::LastSendPacket, and the 3-17 test mode builder must report its state through the
 * debug output hook.
 */
#include "DebugOutput.h"
#include "Hex.h"
#include "Protocol3.StandartCommands.h"
#include "Protocol3.h"
#include "Protocol3_17.StandartCommands.h"
#include "StandartCommands.h"
#include "TestGuards.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using P3 = TProtocol3StandartCommands;
using P3_17 = TProtocol3_17StandartCommands;
using F = TStandartCommands;

// One fixed request: a label for failure messages, the builder, and the expected frame in the
// spaced upper-case form that ToHex produces.
struct FrameCase {
    const char* name;
    std::function<TBytes()> build;
    const char* frame;
};

// Every request frame as it must appear on the wire, CRC included.
const FrameCase FrameCases[] = {
    {"P3 StartRequest", P3::StartRequest, "AA 03 00 00 01 9C FD"},
    {"P3 StopRequest", P3::StopRequest, "AA 03 00 00 03 5D 7C"},
    {"P3 ReadSNRequest", P3::ReadSNRequest, "AA 03 00 00 04 9F 3D"},
    {"P3 GetVersionMainRequest", P3::GetVersionMainRequest, "AA 03 00 00 06 5E BC"},
    {"P3 GetVersionRequest", P3::GetVersionRequest, "AA 03 01 00 06 FF 0D 1E"},
    {"P3 StartRepeatable", P3::StartRepeatableDataReceivingRequest, "AA 03 01 00 07 01 1D 9E"},
    {"P3 StopRepeatable", P3::StopRepeatableDataReceivingRequest, "AA 03 01 00 07 00 DD 5F"},
    {"P3 StartForCompactNorvel", P3::StartForCompactNorvel, "AA 03 04 00 0F 01 01 14 64 54 83"},
    {"P3 StopForCompactNorvel", P3::StopForCompactNorvel, "AA 03 04 00 0F 00 00 00 00 83 DD"},
    {"P3 StartVentilationForAir", P3::StartVentilationForAirRequest,
     "AA 03 04 00 23 FF FF 09 00 31 4A"},
    {"P3 StopVentilationForAir", P3::StopVentilationForAirRequest,
     "AA 03 04 00 23 FF FF 00 00 61 4C"},
    {"P3 TestMode on", [] { return P3::TestModeRequest(true); }, "AA 03 01 04 00 01 EC DD"},
    {"P3 TestMode off", [] { return P3::TestModeRequest(false); }, "AA 03 00 00 03 5D 7C"},
    {"P3 GetStateRequest", P3::GetStateRequest, "AA 03 00 09 01 CC FB"},
    {"P3-17 StartRequest", P3_17::StartRequest, "AA 03 00 11 01 CC F1"},
    {"P3-17 StopRequest", P3_17::StopRequest, "AA 03 00 11 03 0D 70"},
    {"P3-17 GetVersionRequest", P3_17::GetVersionRequest, "AA 03 00 11 06 0E B0"},
    {"P3-17 GetVersionByP3", P3_17::GetVersionRequestByProtocol3Request, "AA 03 01 00 06 FF 0D 1E"},
    {"P3-17 ReadSNRequest", P3_17::ReadSNRequest, "AA 03 00 11 07 CE 71"},
    {"P3-17 StartRepeatable", P3_17::StartRepeatableDataReceivingRequest,
     "AA 03 01 11 0A 03 49 4B"},
    {"P3-17 StartRepeatableLegacy", P3_17::StartRepeatableDataReceivingRequestLegacy,
     "AA 03 01 11 0A 01 88 CA"},
    {"P3-17 StopRepeatable", P3_17::StopRepeatableDataReceivingRequest, "AA 03 01 11 0A 00 48 0B"},
    {"P3-17 ResetErrors", P3_17::ResetErrorsRequest, "AA 03 02 11 15 00 01 C1 BD"},
    {"P3-17 TestMode on", [] { return P3_17::TestModeRequest(true); },
     "AA 03 03 11 15 00 03 01 00 C0"},
    {"P3-17 TestMode off", [] { return P3_17::TestModeRequest(false); }, "AA 03 00 11 03 0D 70"},
    {"facade Start P3", [] { return F::Start("Protocol_3"); }, "AA 03 00 00 01 9C FD"},
    {"facade EnableWaterPump P3", [] { return F::EnableWaterPump("Protocol_3"); },
     "AA 03 02 00 21 01 00 63 39"},
    {"facade RemoveLock P3", [] { return F::RemoveLock("Protocol_3"); }, "AA 03 00 00 0D 99 FD"},
    {"facade StartLegacy P3",
     [] { return F::StartContiniousDataSendingRequestLegacy("Protocol_3"); },
     "AA 03 01 11 0A 01 88 CA"},
    {"facade EnableWaterPump P3-17", [] { return F::EnableWaterPump("Protocol_3-17"); },
     "AA 03 01 11 0A 00 48 0B"},
};

// Requests with parameters: the data bytes that follow the five header bytes.
struct DataCase {
    const char* name;
    std::function<TBytes()> build;
    // The two command bytes, which sit at offsets 3 and 4 of the frame.
    const char* command;
    // The payload bytes; their count becomes the length byte at offset 2.
    const char* data;
};

// WriteSN keeps the low 16 bits of the first number and the low 24 bits of the second, so 0x51234
// and 0x12ABCDEF give the same data as 0x1234 and 0x00ABCDEF. Actuator types 3 and 7 set the masks
// 0x08 and 0x80. The on state repeats the mask in the last byte and the off state leaves it zero,
// while type 9 sets no bit. A ventilation speed of 77 becomes the byte 0x4D, and SetState's 80
// becomes 0x50.
const DataCase DataCases[] = {
    {"P3 WriteSN", [] { return P3::WriteSNRequest(0x1234, 0x00ABCDEF); }, "00 05",
     "12 34 AB CD EF"},
    {"P3 WriteSN drops upper bits", [] { return P3::WriteSNRequest(0x51234, 0x12ABCDEF); }, "00 05",
     "12 34 AB CD EF"},
    {"P3 SetVentilationSpeed", [] { return P3::SetVentilationSpeedWithEightCommandRequest(77); },
     "00 08", "4D"},
    {"P3 Actuator type 3 on", [] { return P3::ActuatorActivationRequest(3, true); }, "04 01",
     "00 08 00 08"},
    {"P3 Actuator type 3 off", [] { return P3::ActuatorActivationRequest(3, false); }, "04 01",
     "00 08 00 00"},
    {"P3 Actuator type 7 on", [] { return P3::ActuatorActivationRequest(7, true); }, "04 01",
     "00 80 00 80"},
    {"P3 Actuator type 9", [] { return P3::ActuatorActivationRequest(9, true); }, "04 01",
     "00 00 00 00"},
    {"P3 Actuator type 32 wraps", [] { return P3::ActuatorActivationRequest(32, true); }, "04 01",
     "00 01 00 01"},
    {"P3 ActuatorParamChange", [] { return P3::ActuatorParamChangeRequest(5, 0x0102); }, "04 02",
     "05 01 02"},
    {"P3 SetState", [] { return P3::SetStateRequest(2, 80, true, false); }, "09 02", "02 50 01 00"},
    {"P3-17 WriteSN", [] { return P3_17::WriteSNRequest(42, 1234567); }, "11 07",
     "30 30 30 34 32 31 32 33 34 35 36 37"},
    {"P3-17 WriteSN long numbers", [] { return P3_17::WriteSNRequest(123456, 12345678); }, "11 07",
     "31 32 33 34 35 36 31 32 33 34 35 36 37 38"},
    {"P3-17 SetActuatorValue", [] { return P3_17::SetActuatorValueRequest(1, 0xBEEF); }, "11 24",
     "01 BE EF"},
    {"P3-17 GetActuatorState", [] { return P3_17::GetActuatorStateRequest(4); }, "11 25", "04"},
};

} // namespace

TEST(RequestFrames, MatchTheWireBytes) {
    // Silences the debug output, since some builders write to it.
    const TScopedHook quiet(&DebugOutput::SetHook, [](const QString&) {});
    for (const FrameCase& c : FrameCases) {
        // Clearing first means a match below proves this builder recorded its own frame, not one
        // left by the previous case.
        TProtocol::LastSendPacket.clear();
        const TBytes frame = c.build();
        EXPECT_EQ(ToHex(frame), c.frame) << c.name;
        EXPECT_EQ(TProtocol::LastSendPacket, frame) << c.name << " is recorded for echo checks";
    }
}

TEST(RequestFrames, CarryTheirParametersAsData) {
    for (const DataCase& c : DataCases) {
        const TBytes frame = c.build();
        const TBytes data = Hex(c.data);
        // For the first WriteSN case the data is five bytes, so the header reads AA 03 05 00 05.
        const TBytes header =
            Hex("AA 03") + TBytes{static_cast<std::uint8_t>(data.size())} + Hex(c.command);
        // The builders share the frame code, so the CRC is checked by the receive side.
        const TBytes rebuilt = TProtocol3::PreparePackage({0, 1, 1}, {header[3], header[4]}, data);
        // The whole frame, CRC included, must equal what the shared builder makes from the same
        // command and data.
        EXPECT_EQ(ToHex(frame), ToHex(rebuilt)) << c.name;
        // The first five bytes are checked on their own, so a wrong length or command shows up
        // against the header.
        EXPECT_EQ(ToHex(TBytes(frame.begin(), frame.begin() + 5)), ToHex(header)) << c.name;
    }
}

// Only the 3-17 builder reports, once per call: -1 when test mode is turned on and 0 when it is
// turned off. The protocol 3 call adds no line.
TEST(RequestFrames, TestMode317WritesItsStateToTheDebugOutput) {
    QStringList lines;
    {
        // The captured lines are compared only after this block ends the hook's scope.
        const TScopedHook capture(&DebugOutput::SetHook,
                                  [&](const QString& line) { lines << line; });
        P3_17::TestModeRequest(true);
        P3_17::TestModeRequest(false);
        P3::TestModeRequest(true);
    }
    EXPECT_EQ(lines,
              QStringList({"Состояние тестового режима: -1", "Состояние тестового режима: 0"}));
}
