#include "Protocol3.Packet.h"

#include <algorithm>
#include <array>

std::optional<std::int32_t> TPayloadReader::Byte(std::size_t AAt) const {
    if (!Has(AAt, 1))
        return std::nullopt;
    return FData[AAt];
}

std::optional<std::int32_t> TPayloadReader::SignedByte(std::size_t AAt) const {
    if (!Has(AAt, 1))
        return std::nullopt;
    return static_cast<std::int8_t>(FData[AAt]);
}

std::optional<std::int32_t> TPayloadReader::Word(std::size_t AAt) const {
    if (!Has(AAt, 2))
        return std::nullopt;
    return FData[AAt] << 8 | FData[AAt + 1];
}

std::optional<std::int32_t> TPayloadReader::SignedWord(std::size_t AAt) const {
    if (!Has(AAt, 2))
        return std::nullopt;
    return static_cast<std::int16_t>(FData[AAt] << 8 | FData[AAt + 1]);
}

std::optional<std::int32_t> TPayloadReader::Number3(std::size_t AAt) const {
    if (!Has(AAt, 3))
        return std::nullopt;
    return FData[AAt] << 16 | FData[AAt + 1] << 8 | FData[AAt + 2];
}

std::optional<std::int32_t> TPayloadReader::Number4(std::size_t AAt) const {
    if (!Has(AAt, 4))
        return std::nullopt;
    const std::uint32_t value = std::uint32_t{FData[AAt]} << 24 |
                                std::uint32_t{FData[AAt + 1]} << 16 |
                                std::uint32_t{FData[AAt + 2]} << 8 | FData[AAt + 3];
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> Kelvin(std::optional<std::int32_t> ARaw) {
    if (!ARaw)
        return std::nullopt;
    return *ARaw - 273;
}

std::optional<std::int32_t> Div10(std::optional<std::int32_t> ARaw) {
    if (!ARaw)
        return std::nullopt;
    return *ARaw / 10;
}

std::optional<double> Divided(std::optional<std::int32_t> ARaw, double ADivisor) {
    if (!ARaw)
        return std::nullopt;
    return *ARaw / ADivisor;
}

void TProtocol3PacketExtractor::ReadHeader(TParams& AParams, const TPayloadReader& AData) {
    Put(AParams.Stage, AData.Byte(0));
    Put(AParams.Mode, AData.Byte(1));
    Put(AParams.WorkOperationTime, AData.Number3(2));
    Put(AParams.StageOperationTime, AData.Number3(5));
    Put(AParams.ModeOperationTime, AData.Number3(8));
    Put(AParams.FanSpeedSetPoint, AData.Byte(11));
    Put(AParams.FanSpeed, AData.Byte(12));
}

void TProtocol3PacketExtractor::ReadADCResults(TParams& AParams, const TPayloadReader& AData,
                                               int ACount, std::size_t AFirst) {
    const std::array<std::int32_t*, 10> fields{
        &AParams.ADCResult0, &AParams.ADCResult1, &AParams.ADCResult2, &AParams.ADCResult3,
        &AParams.ADCResult4, &AParams.ADCResult5, &AParams.ADCResult6, &AParams.ADCResult7,
        &AParams.ADCResult8, &AParams.ADCResult9};
    const int count = std::clamp(ACount, 0, static_cast<int>(fields.size()));
    for (int i = 0; i < count; ++i)
        Put(*fields[i], AData.Word(AFirst + 2 * static_cast<std::size_t>(i)));
}

void TProtocol3PacketExtractor::ReadErrorBytes(TParams& AParams, const TPayloadReader& AData,
                                               int ACount, std::size_t AFirst) {
    const std::array<std::int32_t*, 5> fields{&AParams.ErrorByte1, &AParams.ErrorByte2,
                                              &AParams.ErrorByte3, &AParams.ErrorByte4,
                                              &AParams.ErrorByte5};
    const int count = std::clamp(ACount, 0, static_cast<int>(fields.size()));
    for (int i = 0; i < count; ++i)
        Put(*fields[i], AData.Byte(AFirst + static_cast<std::size_t>(i)));
}

void TProtocol3PacketExtractor::ExtractLiquidProducts(TParams& AParams, const TBytes& ARawData,
                                                      const QString& AProductName,
                                                      const QString& AMainVersion,
                                                      const QString& ACoreVersion,
                                                      const QString& ACyclogramVersion) {
    // The liquid-heater layouts are not decoded yet.
    (void)AParams, (void)ARawData, (void)AProductName, (void)AMainVersion, (void)ACoreVersion,
        (void)ACyclogramVersion;
}
