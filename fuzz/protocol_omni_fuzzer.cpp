// The Omni receive side: the input is a run of CAN frames, each after a control byte.
// - A control byte with its high bit set: a frame as an adapter hands it over, an identifier
//   (four bytes, most significant first), a length code and its data. The data length is the
//   input's choice up to 15 bytes, beyond the eight a frame can carry, as a faulty adapter
//   might deliver.
// - Otherwise: values for one of the groups the codec reads (the control byte picks which), put
//   into their places in eight data bytes and sent through the frame image the request builder
//   makes (TProtocolOmni::PreparePackage), from and to devices the input picks.
// Whatever came before, a frame changes no field but those its group carries (the group is read
// from bits 27 to 20 of the identifier), and values sent in a group's frame decode back as sent.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "ParamsDiff.h"
#include "ProtocolOmni.h"

#include <array>
#include <functional>
#include <set>
#include <string>

namespace {

// A group the codec reads: the fields its frames carry, the data bytes that tell its frames apart
// (position and value; -1: none), and what the fields must read for given data bytes.
struct TGroup {
    std::uint32_t Number;
    std::set<std::string> Fields;
    std::array<int, 2> Selector;
    std::array<int, 2> SelectorValue;
    std::function<bool(const TParams&, const TBytes&)> Decoded;
};

const std::vector<TGroup>& Groups() {
    static const std::vector<TGroup> groups{
        {2,
         {"Version"},
         {0, 1},
         {0, 0},
         [](const TParams& p, const TBytes& d) { return p.Version == TBytes(&d[2], &d[6]); }},
        {10,
         {"Stage", "Mode", "ErrorCode"},
         {-1, -1},
         {0, 0},
         [](const TParams& p, const TBytes& d) {
             return p.Stage == d[0] && p.Mode == d[1] && p.ErrorCode == d[2];
         }},
        {11,
         {"Voltage"},
         {-1, -1},
         {0, 0},
         [](const TParams& p, const TBytes& d) { return p.Voltage == d[1] / 10.0; }},
        {12,
         {"FanSpeedSetPoint", "FanSpeed"},
         {-1, -1},
         {0, 0},
         [](const TParams& p, const TBytes& d) {
             return p.FanSpeedSetPoint == d[0] && p.FanSpeed == d[1];
         }},
        // Temperatures travel with an offset of 75 degrees.
        {13,
         {"PlateTemperature", "LiquidTemperature", "OverheatTemperature"},
         {-1, -1},
         {0, 0},
         [](const TParams& p, const TBytes& d) {
             return p.PlateTemperature == d[2] - 75 && p.LiquidTemperature == d[3] - 75 &&
                    p.OverheatTemperature == d[4] - 75;
         }},
        {33,
         {"AssemblyDevice", "IdDevice"},
         {0, -1},
         {1, 0},
         [](const TParams& p, const TBytes& d) { return p.AssemblyDevice == (d[3] << 8 | d[4]); }},
        {33,
         {"AssemblyDevice", "IdDevice"},
         {0, -1},
         {2, 0},
         [](const TParams& p, const TBytes& d) {
             return p.IdDevice == (d[2] << 16 | d[3] << 8 | d[4]);
         }},
    };
    return groups;
}

// The fields a frame with the identifier AID may change.
std::set<std::string> FieldsOf(std::uint32_t AID) {
    for (const TGroup& group : Groups())
        if (group.Number == ((AID >> 20) & 0xFF))
            return group.Fields;
    return {};
}

TCANFrame RawFrame(TFuzzInput& AInput) {
    TCANFrame frame;
    for (int i = 0; i < 4; ++i)
        frame.ID = frame.ID << 8 | AInput.Byte();
    frame.DLC = AInput.Byte();
    frame.Data = AInput.Take(frame.DLC & 0x0F);
    return frame;
}

// A frame of AGroup through the request builder's image: the ninth group bit (28), which the
// receive side does not read, and the devices are the input's choice.
TCANFrame BuiltFrame(TFuzzInput& AInput, const TGroup& AGroup, TBytes& AData) {
    const std::uint32_t number = AGroup.Number | (AInput.Byte() & 1u) << 8;
    const std::uint8_t receiverType = AInput.Byte();
    const std::uint8_t receiverAddress = AInput.Byte();
    const std::uint8_t senderType = AInput.Byte();
    const std::uint8_t senderAddress = AInput.Byte();
    AData = AInput.Take(TProtocolOmni::MaxDataLength);
    AData.resize(TProtocolOmni::MaxDataLength);
    for (std::size_t i = 0; i < AGroup.Selector.size(); ++i)
        if (AGroup.Selector[i] >= 0)
            AData[static_cast<std::size_t>(AGroup.Selector[i])] =
                static_cast<std::uint8_t>(AGroup.SelectorValue[i]);
    const TBytes image = TProtocolOmni::PreparePackage(number, receiverType, receiverAddress,
                                                       senderType, senderAddress, AData);
    TCANFrame frame;
    for (std::size_t i = 0; i < 4; ++i)
        frame.ID = frame.ID << 8 | image[i];
    frame.DLC = TProtocolOmni::MaxDataLength;
    frame.Data.assign(image.begin() + 4, image.end());
    return frame;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
    TFuzzInput input(AData, ASize);
    TProtocolOmni codec;
    while (!input.Empty()) {
        const std::uint8_t control = input.Byte();
        const TGroup* group = nullptr;
        TBytes data;
        const TCANFrame frame =
            (control & 0x80)
                ? RawFrame(input)
                : BuiltFrame(input, *(group = &Groups()[control % Groups().size()]), data);
        const TParams before = codec.Params();
        codec.TryPackageHandle(frame);
        const std::set<std::string> allowed = FieldsOf(frame.ID);
        for (const std::string& field : ChangedFields(before, codec.Params()))
            Check(allowed.contains(field), "a frame changes only the fields of its group");
        if (group)
            Check(group->Decoded(codec.Params(), data), "values sent in a frame decode as sent");
    }
    return 0;
}
