#include "DeviceCounters.h"
#include "PayloadBuilder.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace {
std::vector<std::pair<QString, QString>> Named(const std::vector<DeviceCounters::TCounter>& AList) {
    std::vector<std::pair<QString, QString>> named;
    for (const DeviceCounters::TCounter& counter : AList)
        named.emplace_back(counter.Name, counter.Value);
    return named;
}
} // namespace

// Only what the packet's layout carries is named, with the packet's value, whatever the record
// held before: a 30QZ packet carries the operating time, the flame breaks and four fault bytes,
// not the overheat and fan counters nor a fifth byte; a packet no layout fits carries nothing.
TEST(DeviceCounters, OnlyWhatTheLayoutCarriesIsNamed) {
    TParams params;
    params.Version = {22, 3, 5, 7, 255, 14, 11, 26};
    params.OverheatCnt = 7;
    params.FanErrorCount = 3;
    params.ErrorByte5 = 9;
    params.FlameBreakNum = 99;
    const TBytes payload = TPayloadBuilder(68)
                               .ByteRun(39, {0x01, 0x00, 0x80, 0x00})
                               .Byte(43, 2)
                               .Number4(49, 2 * 3600 + 5 * 60 + 59)
                               .Bytes();
    EXPECT_EQ(Named(DeviceCounters::Carried(params, payload, "30QZ", false)),
              (std::vector<std::pair<QString, QString>>{
                  {"Общее время работы", "2 ч 05 мин"},
                  {"Срывы пламени", "2"},
                  {"Байт неисправностей 1", "1"},
                  {"Байт неисправностей 2", "0"},
                  {"Байт неисправностей 3", "128"},
                  {"Байт неисправностей 4", "0"},
              }));

    EXPECT_TRUE(DeviceCounters::Carried(params, TPayloadBuilder(40).Bytes(), "30QZ", false).empty())
        << "a payload too short for its layout carries nothing";
    EXPECT_TRUE(DeviceCounters::Carried(params, {}, "30QZ", false).empty());
}
