/*
 * Encodes Protocol 4 requests and decodes answers into FParams. PreparePackage packs the fields,
 * appends the CRC and stores the frame as LastSendPacket. TryPackageHandle feeds received chunks
 * through ExtractPackage, which drops the echo of that frame and any bytes with a bad CRC, and
 * hands each body to HandleBody. HandleBody dispatches on the three-letter name. Temperature
 * answers go to a field chosen by the purpose learned from an earlier purpose answer, so purposes
 * must be read before values. The serial numbers appear only after all five IDH positions have
 * arrived.
 */
#include "Protocol4.h"

#include "Assertion.h"
#include "Utilities.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr std::uint8_t StartByte = 0xAA;
constexpr std::size_t SetupLength = 8;
constexpr std::size_t AddressLength = 3;

// A float value is truncated toward zero. One that is not finite or does not fit a 32-bit signed
// number has no integer form: converting it would be undefined.
std::optional<std::int64_t> AsInteger(const QVariant& AValue) {
    // Non-float types go straight through toLongLong. Floats are truncated toward zero, so 3.7
    // gives 3, -3.7 gives -3, and 3e9 gives nullopt because it exceeds the 32-bit range.
    const int type = AValue.typeId();
    if (type != QMetaType::Float && type != QMetaType::Double)
        return AValue.toLongLong();
    const double whole = std::trunc(AValue.toDouble());
    if (!std::isfinite(whole) || whole < std::numeric_limits<std::int32_t>::min() ||
        whole > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

} // namespace

TBytes TProtocol4::PreparePackage(QChar Group, const QString& Name, const TBytes& Setup,
                                  const TBytes& Address, const QVariant& Value) {
    Assert(Name.size() == 3, "Incorrect name length");
    Assert(Setup.size() == SetupLength, "Incorrect setup length");
    // Only elements 4 to 7 are range-checked; elements 5 to 7 later select the value type.
    Assert(std::all_of(Setup.begin() + 4, Setup.end(), [](std::uint8_t s) { return s <= 1; }),
           "Incorrect setup values");

    // Only the low 8 bits of each UTF-16 code unit are kept, so the group and name letters must be
    // Latin-1.
    TBytes frame{StartByte, static_cast<std::uint8_t>(Group.unicode() & 0xFF)};
    for (const QChar letter : Name)
        frame.push_back(static_cast<std::uint8_t>(letter.unicode() & 0xFF));
    std::uint8_t setup = 0;
    // Element i becomes bit 7-i. For example {1,0,1,1,0,0,0,1} gives 0x80|0x20|0x10|0x01 = 0xB1.
    for (std::size_t i = 0; i < SetupLength; ++i)
        setup |= static_cast<std::uint8_t>(Setup[i] << (7 - i));
    frame.push_back(setup);
    for (std::size_t i = 0; i < AddressLength; ++i)
        frame.push_back(i < Address.size() ? Address[i] : 0);
    // The value type comes from set-up elements 5 to 7, the same three bits the receiver reads as
    // setup & 0x07.
    const TBytes value = ValueToBytes(Value, ValueTypeFromSetup(Setup));
    frame.insert(frame.end(), value.begin(), value.end());
    // The CRC covers bytes 0 to 12, start byte included, and is appended low byte first;
    // IsPackageCRCValid reads it back in that order.
    const std::uint16_t crc = CalculateCRC16(frame);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));

    // ExtractPackage compares incoming 15-byte windows with this frame to discard the line echo of
    // the request.
    LastSendPacket = frame;
    return frame;
}

int TProtocol4::ValueTypeFromSetup(const TBytes& ASetup) {
    // A set-up of the wrong length reads as type 0, the read placeholder.
    if (ASetup.size() != SetupLength)
        return 0;
    // Elements 5, 6 and 7 form a three-bit number, element 5 being the highest bit; for example
    // {…,1,1,1} gives 7.
    return ASetup[5] * 4 + ASetup[6] * 2 + ASetup[7];
}

TBytes TProtocol4::ValueToBytes(const QVariant& AValue, int AType) {
    // Types 1, 3 and 5 are coded unsigned, and types 2, 4 and 6 signed after narrowing to 32 bits.
    // Type 7 and any other number are coded as float.
    switch (AType) {
    case 0:
        // A read request carries a placeholder instead of a value.
        return {0xFF, 0x00, 0x00, 0x00};
    // A float without an integer form is coded as 0.
    case 1:
    case 3:
    case 5:
        return TUtils::UInt64ToBytes(static_cast<std::uint64_t>(AsInteger(AValue).value_or(0)));
    case 2:
    case 4:
    case 6:
        // A non-float value outside the 32-bit range keeps only its low 32 bits in this cast, for
        // example 0x1_0000_0005 becomes 5.
        return TUtils::Int64ToBytes(static_cast<std::int32_t>(AsInteger(AValue).value_or(0)));
    default:
        return TUtils::FloatToBytes(AValue.toFloat());
    }
}

// Types 1 and 2 read only the first byte, so ABytes must not be empty for them. Type 2 reads it
// signed, so 0xFF gives -1, while type 1 gives 255.
QVariant TProtocol4::BytesToValue(const TBytes& ABytes, int AType) {
    switch (AType) {
    case 0:
        return 0;
    case 1:
        return static_cast<int>(ABytes[0]);
    case 2:
        return static_cast<int>(static_cast<std::int8_t>(ABytes[0]));
    case 3:
    case 5:
        // The unsigned reading is returned as qlonglong, so values at or above 2^63 would turn
        // negative; a 4-byte value never reaches that.
        return static_cast<qlonglong>(TUtils::BytesToUInt64(ABytes));
    case 4:
    case 6:
        return TUtils::BytesToInt64(ABytes);
    default:
        return TUtils::BytesToFloat(ABytes);
    }
}

std::int32_t TProtocol4::StageFromCode(std::int64_t ACode) {
    // Only the low 16 bits are compared with the letter codes, for example 0x10048 is masked to
    // 'H' and gives 2. Any code that is not listed gives 255.
    switch (ACode & 0xFFFF) {
    case 'Z':
        return 0;
    case 'P':
        return 1;
    case 'H':
        return 2;
    case 'W':
        return 3;
    case 'F':
        return 4;
    default:
        return 255;
    }
}

// Purposes 1 to 6 select a field. Any other purpose, such as 0 before a purpose answer has been
// handled, drops the value.
void TProtocol4::SetTemperatureByPurpose(std::int32_t AValue, std::int32_t APurpose) {
    switch (APurpose) {
    case 1:
        FParams.InletAirTemperature = AValue;
        break;
    case 2:
        FParams.OutletAirTemperature = AValue;
        break;
    case 3:
        FParams.CaseTemperature = AValue;
        break;
    case 4:
        FParams.OverheatTemperature = AValue;
        break;
    case 5:
        FParams.LiquidTemperature = AValue;
        break;
    case 6:
        FParams.FlameTemperature = AValue;
        break;
    default:
        break;
    }
}

bool TProtocol4::IsPackageCRCValid(TByteSpan AFrame) {
    // Fewer than three bytes leaves no room for the two CRC bytes plus any covered data.
    if (AFrame.size() < 3)
        return false;
    const std::size_t crcAt = AFrame.size() - 2;
    // The CRC is read low byte first, matching the order PreparePackage writes.
    const auto received = static_cast<std::uint16_t>(AFrame[crcAt + 1] << 8 | AFrame[crcAt]);
    return received == CalculateCRC16(TBytes(AFrame.begin(), AFrame.begin() + crcAt));
}

TBytes TProtocol4::ExtractPackage(TByteSpan AData, std::size_t& APosition) {
    while (APosition < AData.size()) {
        const auto start = std::find(AData.begin() + APosition, AData.end(), StartByte);
        APosition = static_cast<std::size_t>(start - AData.begin());
        // When fewer than 15 bytes follow the start byte, APosition stays on it so the partial
        // frame can be completed by later data.
        if (AData.size() - APosition < PackageLength)
            return {};

        const TByteSpan frame = AData.subspan(APosition, PackageLength);
        // An exact copy of the last request is the echo, so all 15 bytes are skipped rather than
        // one.
        if (std::equal(frame.begin(), frame.end(), LastSendPacket.begin(), LastSendPacket.end())) {
            APosition += PackageLength;
            continue;
        }
        if (!IsPackageCRCValid(frame)) {
            // Line noise can hold a false start byte: look again right after it.
            ++APosition;
            continue;
        }
        APosition += PackageLength;
        // The body strips the start byte and the two CRC bytes, leaving the 12 bytes HandleBody
        // indexes.
        return TBytes(frame.begin() + 1, frame.end() - 2);
    }
    return {};
}

bool TProtocol4::TryPackageHandle(const TBytes& ARawData) {
    // FBuffer is handed over with each chunk so that frames split across chunks can complete.
    return HandleFrames(FBuffer, ARawData, ExtractPackage,
                        [this](const TBytes& ABody) { HandleBody(ABody); });
}

// SerialReceived is never cleared here, so once all five positions have arrived, every later IDH
// byte recomputes both numbers at once. For example bytes {0x01,0x02,0x00,0x01,0x00} give
// AssemblyDevice 258 and IdDevice 256.
void TProtocol4::HandleSerialByte(std::size_t APosition, std::uint8_t AByte) {
    // The write request reaches positions up to 10, but only the first five make the number.
    if (APosition >= SerialLength)
        return;
    SerialBytes[APosition] = AByte;
    SerialReceived[APosition] = true;
    if (!std::all_of(SerialReceived.begin(), SerialReceived.end(), [](bool r) { return r; }))
        return;
    FParams.AssemblyDevice = SerialBytes[0] * 256 + SerialBytes[1];
    FParams.IdDevice = SerialBytes[2] * 65536 + SerialBytes[3] * 256 + SerialBytes[4];
}

void TProtocol4::HandleBody(const TBytes& ABody) {
    // Body: group, name (3), set-up, address (3), value (4).
    Name = QString::fromLatin1(reinterpret_cast<const char*>(ABody.data() + 1), 3);
    // Only the low three bits of the set-up are used, as the value type for the 4 value bytes at
    // body offset 8.
    const std::uint8_t setup = ABody[4];
    // Only the first address byte is used; it is the serial position echoed by IDH answers.
    const std::uint8_t address = ABody[5];
    const QVariant value = BytesToValue(TBytes(ABody.begin() + 8, ABody.end()), setup & 0x07);

    if (Name == u"VHt") {
        // Voltage bypasses the integer conversion, so a float answer keeps its fraction.
        FParams.Voltage = value.toDouble();
        return;
    }
    // Every other name stores the value as an integer; a float without one stores nothing.
    const std::optional<std::int64_t> number = AsInteger(value);
    if (!number)
        return;
    // Narrowing keeps the low 32 bits; the StageFromCode path below uses the full *number instead.
    const auto integer = static_cast<std::int32_t>(*number);

    if (Name == u"WDV") {
        // Version numbers are stored as the bytes of the number, as TUtils::UInt64ToBytes lays
        // them out.
        FParams.VersionCore = TUtils::UInt64ToBytes(static_cast<std::uint64_t>(*number));
    } else if (Name == u"VDC") {
        FParams.VersionCyclogram = TUtils::UInt64ToBytes(static_cast<std::uint64_t>(*number));
    } else if (Name == u"PC1") {
        // Purposes keep the low seven bits, for example 0x83 becomes 3.
        FParams.TC1Purpose = integer & 0x7F;
    } else if (Name == u"PC2") {
        FParams.TC2Purpose = integer & 0x7F;
    } else if (Name == u"PS1") {
        FParams.TS1Purpose = integer & 0x7F;
    } else if (Name == u"PS2") {
        FParams.TS2Purpose = integer & 0x7F;
    } else if (Name == u"PS3") {
        FParams.TS3Purpose = integer & 0x7F;
    } else if (Name == u"TC1") {
        // The field written depends on the TC1Purpose stored by an earlier PC1 answer; a new PC1
        // answer does not move values already stored.
        SetTemperatureByPurpose(integer, FParams.TC1Purpose);
    } else if (Name == u"TC2") {
        SetTemperatureByPurpose(integer, FParams.TC2Purpose);
    } else if (Name == u"TS1") {
        SetTemperatureByPurpose(integer, FParams.TS1Purpose);
    } else if (Name == u"TS2") {
        SetTemperatureByPurpose(integer, FParams.TS2Purpose);
    } else if (Name == u"TS3") {
        SetTemperatureByPurpose(integer, FParams.TS3Purpose);
    } else if (Name == u"CdF") {
        FParams.ErrorCode = integer;
    } else if (Name == u"CuT") {
        // The device sends thousandths, so 2500 becomes 2.5.
        FParams.Current = integer / 1000.0;
    } else if (Name == u"RvD") {
        FParams.FanSpeedSetPoint = integer;
    } else if (Name == u"FRv") {
        FParams.FanSpeed = integer;
    } else if (Name == u"Phs") {
        FParams.Mode = integer;
    } else if (Name == u"Stg") {
        FParams.Stage = StageFromCode(*number);
    } else if (Name == u"SI1") {
        FParams.SignalInput1Value = integer;
    } else if (Name == u"SI2") {
        FParams.SignalInput2Value = integer;
    } else if (Name == u"SIC") {
        FParams.SignalInputCounter = integer;
    } else if (Name == u"IDH") {
        // The position comes from the address byte and the serial byte is the low byte of the
        // value; positions 5 and up are ignored by HandleSerialByte.
        HandleSerialByte(address, static_cast<std::uint8_t>(integer & 0xFF));
    }
}
