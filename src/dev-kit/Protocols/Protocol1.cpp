/*
 * Frames Protocol 1 requests, converts raw temperature readings, and finds and decodes answers.
 * Incoming chunks collect in FBuffer until four bytes whose first three sum, modulo 256, to the
 * fourth; that answer goes to the UART or LIN decoder with the command byte of the last request.
 */
#include "Protocol1.h"

#include "Protocol1.Packet.LIN.h"
#include "Protocol1.Packet.UART.h"

#include <cmath>

// Recording the frame is what lets the next answer be decoded.
TBytes TProtocol1::PreparePackage(std::uint8_t AHeader) {
    TBytes frame{AHeader, AHeader};
    LastSendPacket = frame;
    return frame;
}

// Scales a 0–255 reading to 0–5, subtracts 2.73 and truncates hundredths toward zero: 160 gives
// 40, 100 gives -76.
std::int32_t TProtocol1::TemperatureFromByte(std::uint8_t AReading) {
    return static_cast<std::int32_t>(std::trunc((AReading * 5.0 / 255.0 - 2.73) * 100.0));
}

std::int32_t TProtocol1::TemperatureFromWord(std::uint8_t AHigh, std::uint8_t ALow) {
    const double reading = 256.0 * AHigh + ALow;
    return static_cast<std::int32_t>(std::trunc((reading * 5.0 / 1023.0 - 2.73) * 100.0));
}

std::optional<TBytes> TProtocol1::FindAnswer(const TBytes& ARawData) {
    FBuffer.insert(FBuffer.end(), ARawData.begin(), ARawData.end());
    // Checksum example: 04 0C 00 10 matches, since 0x04 + 0x0C + 0x00 = 0x10.
    for (std::size_t i = 0; i + AnswerLength <= FBuffer.size(); ++i) {
        const auto sum = static_cast<std::uint8_t>(FBuffer[i] + FBuffer[i + 1] + FBuffer[i + 2]);
        if (sum != FBuffer[i + 3])
            continue;
        TBytes answer(FBuffer.begin() + static_cast<std::ptrdiff_t>(i),
                      FBuffer.begin() + static_cast<std::ptrdiff_t>(i + AnswerLength));
        // The device answers once per request: what follows the answer belongs to no request.
        FBuffer.clear();
        return answer;
    }
    // Without a match only the last three bytes are kept, so an answer split across chunks can
    // still complete.
    if (FBuffer.size() >= AnswerLength)
        FBuffer.erase(FBuffer.begin(), FBuffer.end() - (AnswerLength - 1));
    return std::nullopt;
}

bool TProtocol1::TryPackageHandleForUART(const TBytes& ARawData) {
    // With no request recorded nothing is buffered and the chunk is lost.
    if (LastSendPacket.size() < 2)
        return false;
    const std::uint8_t header = LastSendPacket[0];
    const std::optional<TBytes> answer = FindAnswer(ARawData);
    if (!answer)
        return false;
    TProtocol1PacketExtractorForUART::Extract(FProtocol1Params, FParams, *answer, header);
    return true;
}

bool TProtocol1::TryPackageHandleForLIN(const TBytes& ARawData) {
    if (LastSendPacket.size() < 2)
        return false;
    const std::uint8_t header = LastSendPacket[0];
    const std::optional<TBytes> answer = FindAnswer(ARawData);
    if (!answer)
        return false;
    // Flags from the previous answer, such as write access, are cleared first; the UART path keeps
    // them.
    FProtocol1Params = {};
    TProtocol1PacketExtractorForLIN::Extract(FProtocol1Params, FParams, *answer, header);
    return true;
}
