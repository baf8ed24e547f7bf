#pragma once

#include "Protocol.Params.h"

#include <QString>

#include <cstddef>
#include <optional>

// Reads big-endian numbers out of a parameter-packet payload. A read that would reach past the
// end yields nothing, so the field it was meant for keeps its previous value.
class TPayloadReader {
public:
    explicit TPayloadReader(const TBytes& AData) : FData(AData) {}

    std::size_t Length() const { return FData.size(); }

    std::optional<std::int32_t> Byte(std::size_t AAt) const;
    std::optional<std::int32_t> SignedByte(std::size_t AAt) const;
    std::optional<std::int32_t> Word(std::size_t AAt) const;
    std::optional<std::int32_t> SignedWord(std::size_t AAt) const;
    std::optional<std::int32_t> Number3(std::size_t AAt) const;
    // Four bytes stored into a signed field: values of 2^31 and above become negative.
    std::optional<std::int32_t> Number4(std::size_t AAt) const;

private:
    bool Has(std::size_t AAt, std::size_t ACount) const { return AAt + ACount <= FData.size(); }

    const TBytes& FData;
};

// The value transformations of the layout tables, passing "nothing" through.
std::optional<std::int32_t> Kelvin(std::optional<std::int32_t> ARaw); // - 273
std::optional<std::int32_t> Div10(std::optional<std::int32_t> ARaw);  // integer, toward zero
std::optional<double> Divided(std::optional<std::int32_t> ARaw, double ADivisor);

// Writes AValue into AField when there is one.
template <typename TField, typename TValue>
void Put(TField& AField, const std::optional<TValue>& AValue) {
    if (AValue)
        AField = static_cast<TField>(*AValue);
}

// Decodes the payload of a periodic parameter packet into TParams. The layout is chosen by
// product name, firmware versions and payload length; a payload that fits no layout changes
// nothing. Stateless.
class TProtocol3PacketExtractor {
public:
    TProtocol3PacketExtractor() = delete;

    static void ExtractLiquidProducts(TParams& AParams, const TBytes& ARawData,
                                      const QString& AProductName, const QString& AMainVersion,
                                      const QString& ACoreVersion,
                                      const QString& ACyclogramVersion);
    static void ExtractVentars(TParams& AParams, const TBytes& ARawData,
                               const QString& AProductName, const QString& AMainVersion,
                               const QString& ACoreVersion, const QString& ACyclogramVersion);

private:
    // The liquid-heater layouts, one operation per layout and sub-layout. Each returns without
    // writing when the payload is shorter than the layout's minimum.
    static void ExtractL1a(TParams& AParams, const TBytes& ARawData);
    static void ExtractL1b(TParams& AParams, const TBytes& ARawData);
    static void ExtractL2(TParams& AParams, const TBytes& ARawData);
    static void ExtractL2a(TParams& AParams, const TBytes& ARawData);
    static void ExtractL2b(TParams& AParams, const TBytes& ARawData);
    static void ExtractL2c(TParams& AParams, const TBytes& ARawData);
    static void ExtractL3(TParams& AParams, const TBytes& ARawData);
    static void ExtractL3a(TParams& AParams, const TBytes& ARawData);
    static void ExtractL3b(TParams& AParams, const TBytes& ARawData);
    static void ExtractL3c(TParams& AParams, const TBytes& ARawData);
    static void ExtractL4(TParams& AParams, const TBytes& ARawData);
    static void ExtractL5(TParams& AParams, const TBytes& ARawData);
    static void ExtractL6(TParams& AParams, const TBytes& ARawData);

    // Bytes 0 to 12: stage, mode, the three operating times and the fan speeds.
    static void ReadHeader(TParams& AParams, const TPayloadReader& AData);
    // ACount consecutive words from AFirst into ADCResult0, ADCResult1, ...
    static void ReadADCResults(TParams& AParams, const TPayloadReader& AData, int ACount,
                               std::size_t AFirst);
    // ACount consecutive bytes from AFirst into ErrorByte1, ErrorByte2, ...
    static void ReadErrorBytes(TParams& AParams, const TPayloadReader& AData, int ACount,
                               std::size_t AFirst);

    // Air-heater layouts.
    static void ExtractV1(TParams& AParams, const TPayloadReader& AData);
    static void ExtractV2(TParams& AParams, const TPayloadReader& AData);
    static void ExtractV3(TParams& AParams, const TPayloadReader& AData);
    static void ExtractV3a(TParams& AParams, const TPayloadReader& AData);
    static void ExtractV3b(TParams& AParams, const TPayloadReader& AData);
    static void ExtractV4(TParams& AParams, const TPayloadReader& AData);
    static void ExtractV5(TParams& AParams, const TPayloadReader& AData);
    static void ExtractV6(TParams& AParams, const TPayloadReader& AData);
    static void ExtractV7(TParams& AParams, const TPayloadReader& AData);
    static void ExtractV7a(TParams& AParams, const TPayloadReader& AData);
    static void ExtractV7b(TParams& AParams, const TPayloadReader& AData);
    static void ExtractV7c(TParams& AParams, const TPayloadReader& AData);
    static void ExtractV7d(TParams& AParams, const TPayloadReader& AData);
    static void ExtractV7e(TParams& AParams, const TPayloadReader& AData);
    static void ExtractV8(TParams& AParams, const TPayloadReader& AData);
    // The fields V7c and V7d share; they differ in bytes 20 to 23, and V7d adds 79 to 81.
    static void ReadV7cdShared(TParams& AParams, const TPayloadReader& AData);
};
