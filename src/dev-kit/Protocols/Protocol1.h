#pragma once

#include "Protocol.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// What the status bits of the last Protocol 1 answers said about the device.
struct TProtocol1Params {
    bool IsCommandUnderstand{false};
    bool IsErrorFlagOccurred{false};
    bool IsInWorkState{false};
    bool IsSupportProtocol3{false};
    bool IsSwitchedToProtocol3{false};
    bool IsWriteSNAccessGranted{false};
};

// Codec of the oldest device protocol, over a serial line or a LIN bus. A request is its command
// byte twice; an answer is four bytes (status, two data bytes, sum) that do not repeat the
// command, so it is read by the header of the last request built.
class TProtocol1 : public TProtocol {
public:
    static constexpr std::size_t AnswerLength = 4;

    static TBytes PreparePackage(std::uint8_t AHeader);

    // Each takes one received chunk of any size; true when an answer was found and decoded.
    bool TryPackageHandleForUART(const TBytes& ARawData);
    bool TryPackageHandleForLIN(const TBytes& ARawData);

    const TProtocol1Params& Protocol1Params() const { return FProtocol1Params; }
    void SetProtocol1Params(const TProtocol1Params& AParams) { FProtocol1Params = AParams; }

    // The device sends temperatures as the voltage of a 10 mV/K sensor on a 5 V scale; the
    // results are in degrees Celsius, truncated toward zero.
    static std::int32_t TemperatureFromByte(std::uint8_t AReading);
    static std::int32_t TemperatureFromWord(std::uint8_t AHigh, std::uint8_t ALow);

private:
    // Appends the chunk to the buffer and returns the first four bytes whose sum byte matches.
    // An answer empties the buffer; otherwise only the last three bytes are kept.
    std::optional<TBytes> FindAnswer(const TBytes& ARawData);

    TProtocol1Params FProtocol1Params;
    TBytes FBuffer;
};
