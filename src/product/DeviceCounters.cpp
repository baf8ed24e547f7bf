/*
 * Finds which counters and fault bytes a parameter packet really carries by decoding it twice over
 * the same parameters: once with every counter set to the lowest 32-bit value, once with every
 * counter set to the highest. Only the fields whose two results agree are kept. The decoding is
 * done by the protocol extractor, air or liquid as the caller chooses. The field table ties each
 * shown name to its TParams member and says which one is formatted as an operating time. Nothing
 * is kept between calls.
 */
#include "DeviceCounters.h"

#include "Protocol3.Packet.h"
#include "Utilities.h"

#include <array>
#include <limits>

namespace DeviceCounters {

namespace {
// One shown counter: its label, a pointer to its TParams member so both decodings can be marked
// and read through one table, and whether its value is seconds shown as hours and minutes.
struct TField {
    const char* Name;
    std::int32_t TParams::*Member;
    bool IsTime;
};

// The order here is the order Carried returns counters in.
const std::array<TField, 9> Fields = {{
    {"Общее время работы", &TParams::TotalOperationTime, true},
    {"Срывы пламени", &TParams::FlameBreakNum, false},
    {"Перегревы", &TParams::OverheatCnt, false},
    {"Неисправности вентилятора", &TParams::FanErrorCount, false},
    {"Байт неисправностей 1", &TParams::ErrorByte1, false},
    {"Байт неисправностей 2", &TParams::ErrorByte2, false},
    {"Байт неисправностей 3", &TParams::ErrorByte3, false},
    {"Байт неисправностей 4", &TParams::ErrorByte4, false},
    {"Байт неисправностей 5", &TParams::ErrorByte5, false},
}};

// APayload decoded over a copy of AParams whose counters all hold AMark.
TParams DecodedOver(const TParams& AParams, std::int32_t AMark, const TBytes& APayload,
                    const QString& AProductName, bool AIsAir) {
    // The copy keeps AParams' versions and every other field, so the extractor picks the same
    // layout it would for the real parameters; only the counters are overwritten.
    TParams params = AParams;
    for (const TField& field : Fields)
        params.*field.Member = AMark;
    // The version strings are built from AParams rather than the marked copy, so the mark cannot
    // reach them.
    const QString main = TUtils::BytesToString(AParams.Version, QStringLiteral("."));
    const QString core = TUtils::BytesToString(AParams.VersionCore, QStringLiteral("."));
    const QString cyclogram = TUtils::BytesToString(AParams.VersionCyclogram, QStringLiteral("."));
    if (AIsAir)
        TProtocol3PacketExtractor::ExtractVentars(params, APayload, AProductName, main, core,
                                                  cyclogram);
    else
        TProtocol3PacketExtractor::ExtractLiquidProducts(params, APayload, AProductName, main, core,
                                                         cyclogram);
    return params;
}
} // namespace

QString OperatingTime(std::int64_t ASeconds) {
    // Hours are not wrapped at 24, and minutes are the remainder within the hour, padded to two
    // digits: 4530 seconds gives 1 and 15, "1 ч 15 мин".
    return QStringLiteral("%1 ч %2 мин")
        .arg(ASeconds / 3600)
        .arg(ASeconds / 60 % 60, 2, 10, QLatin1Char('0'));
}

std::vector<TCounter> Carried(const TParams& AParams, const TBytes& APayload,
                              const QString& AProductName, bool AIsAir) {
    std::vector<TCounter> counters;
    // An empty payload carries nothing, so no decoding is tried.
    if (APayload.empty())
        return counters;
    // A field the layout writes holds the packet's value whatever it held before; one it leaves
    // alone keeps each mark.
    const TParams low = DecodedOver(AParams, std::numeric_limits<std::int32_t>::min(), APayload,
                                    AProductName, AIsAir);
    const TParams high = DecodedOver(AParams, std::numeric_limits<std::int32_t>::max(), APayload,
                                     AProductName, AIsAir);
    for (const TField& field : Fields) {
        // Differing results mean the field still holds its mark, so the layout never wrote it. A
        // field the packet holds gets the same packet value in both decodings.
        if (low.*field.Member != high.*field.Member)
            continue;
        const std::int32_t value = low.*field.Member;
        // Time values go through OperatingTime, widened to 64 bits; the others are plain decimals.
        counters.push_back({QString::fromUtf8(field.Name),
                            field.IsTime ? OperatingTime(value) : QString::number(value)});
    }
    return counters;
}

} // namespace DeviceCounters
