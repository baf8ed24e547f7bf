/*
 * Checks TStandartCommands' request builders against a table. Every operation in Operations is
 * called with every protocol name in Columns. Each result must be one of three things: the hex
 * frame in the matching cell; an empty result plus exactly one message through the message hook;
 * or nothing at all. The Facade fixture keeps a hook installed for the whole test, and it collects
 * those messages. A second test checks that a nested hook takes over and then hands the fixture's
 * hook back when its scope ends.
 */
#include "Hex.h"
#include "StandartCommands.h"
#include "TestGuards.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

namespace {

using F = TStandartCommands;
using TOperation = std::function<TBytes(const QString&)>;

// Pairs a label for failure traces with the builder under test. The entry's position in Operations
// is its index into every Column's cells.
struct Operation {
    const char* name;
    TOperation call;
};

// Order matters: entry i is checked against cells[i] of every column. A new operation needs a cell
// at the same position in all columns, and the size of cells must grow with it.
const Operation Operations[] = {
    {"Start", F::Start},
    {"Stop", F::Stop},
    {"GetVersionMain", F::GetVersionMain},
    {"GetVersionCore", F::GetVersionCore},
    {"GetVersionCyclogram", F::GetVersionCyclogram},
    {"ReadSN", F::ReadSN},
    {"StartContinious", F::StartContiniousDataSendingRequest},
    {"StopContinious", F::StopContiniousDataSendingRequest},
    {"StartContiniousLegacy", F::StartContiniousDataSendingRequestLegacy},
    {"StopContiniousLegacy", F::StopContiniousDataSendingRequestLegacy},
    {"SupportConnection", F::SupportConnectionRequest},
    {"GetDataRequest", F::GetDataRequest},
    {"EnableWaterPump", F::EnableWaterPump},
    {"RemoveLock", F::RemoveLock},
};

// Expected cell: the frame in hex, or "!" followed by the message shown, or "" for empty.
struct Column {
    QString protocol;
    // Must hold one entry per operation. Fewer initializers would leave null pointers, and the
    // test's std::string construction cannot take those.
    const char* cells[14];
};

// The rows after Protocol_UDS are names the builders must not match: lower case, a trailing space,
// an unknown number and an empty name. Every cell is empty, so each call must return no bytes and
// show no message.
const Column Columns[] = {
    {"Protocol_1",
     {"01 01", "03 03", "04 04", "!Protocol1 do not have versionCore",
      "!Protocol1 do not have versionCyclogram", "!Protocol_1 soon...", "", "", "", "", "", "", "",
      ""}},
    {"Protocol_2",
     {"AA 09 00 00 01 00 00 00 00 B4", "AA 09 00 00 03 00 00 00 00 B6",
      "AA 09 00 00 68 00 00 00 00 1B", "!Protocol2 do not have versionCore",
      "!Protocol2 do not have versionCyclogram", "AA 09 00 00 79 00 00 00 00 2C",
      "AA 09 00 00 13 00 00 00 00 C6", "AA 09 00 00 14 00 00 00 00 C7", "", "",
      "AA 09 00 00 68 00 00 00 00 1B", "", "", ""}},
    {"Protocol_3",
     {"AA 03 00 00 01 9C FD", "AA 03 00 00 03 5D 7C", "AA 03 01 00 06 FF 0D 1E",
      "AA 03 01 00 06 FF 0D 1E", "AA 03 01 00 06 FF 0D 1E", "AA 03 00 00 04 9F 3D",
      "AA 03 01 00 07 01 1D 9E", "AA 03 01 00 07 00 DD 5F", "AA 03 01 11 0A 01 88 CA",
      "AA 03 01 11 0A 00 48 0B", "AA 03 01 00 06 FF 0D 1E", "", "AA 03 02 00 21 01 00 63 39",
      "AA 03 00 00 0D 99 FD"}},
    {"Protocol_3-17",
     {"AA 03 00 11 01 CC F1", "AA 03 00 11 03 0D 70", "AA 03 00 11 06 0E B0",
      "!Protocol3_17 do not have versionCore", "!Protocol3_17 do not have versionCyclogram",
      "AA 03 00 00 04 9F 3D", "AA 03 01 11 0A 03 49 4B", "AA 03 01 11 0A 00 48 0B", "", "",
      "AA 03 00 11 06 0E B0", "", "AA 03 01 11 0A 00 48 0B", ""}},
    {"Protocol_4",
     {"AA 43 53 48 74 B0 00 00 00 FF 00 00 00 7F 62",
      "AA 43 46 48 74 B0 00 00 00 FF 00 00 00 3A 6E", "!Protocol_4 soon...", "!Protocol_4 soon...",
      "!Protocol_4 soon...", "!Protocol4 soon...", "", "", "", "",
      "AA 4D 57 44 56 30 00 00 00 FF 00 00 00 CB 7B", "", "", ""}},
    {"Protocol_5",
     {"AA 09 E8 03 01 01 CA", "AA 09 E8 03 01 02 C3", "AA 02 00 00 0C 26",
      "!Protocol5 do not have versionCore", "!Protocol5 do not have versionCyclogram",
      "AA 02 DC 05 10 E6", "", "", "", "", "AA 02 00 00 0C 26", "", "", ""}},
    {"Protocol_Omni",
     {"00 1F FF FF 00 01 FF FF FF FF FF FF", "00 1F FF FF 00 03 FF FF FF FF FF FF",
      "00 1F FF FF 00 00 FF FF FF FF FF FF", "!ProtocolOmni do not have versionCore",
      "!ProtocolOmni do not have versionCyclogram", "00 6F FF FF 00 21 FF FF FF FF FF FF", "", "",
      "", "", "00 0F FF FF FF FF FF FF FF FF FF FF", "", "", ""}},
    {"Protocol_UDS",
     {"", "", "!Protocol_UDS soon...", "!ProtocolUDS do not have versionCore",
      "!ProtocolUDS do not have versionCyclogram", "!Protocol_UDS soon...", "", "", "", "", "", "",
      "", ""}},
    {"protocol_3", {"", "", "", "", "", "", "", "", "", "", "", "", "", ""}},
    {"protocol_omni", {"", "", "", "", "", "", "", "", "", "", "", "", "", ""}},
    {"Protocol_1 ", {"", "", "", "", "", "", "", "", "", "", "", "", "", ""}},
    {"Protocol_9", {"", "", "", "", "", "", "", "", "", "", "", "", "", ""}},
    {"", {"", "", "", "", "", "", "", "", "", "", "", "", "", ""}},
};

class Facade : public testing::Test {
protected:
    // Every message the builders show, appended by the hook below.
    QStringList messages;

private:
    // Declared after messages, so it is built after the list exists and destroyed first. This
    // removes the hook before the list it appends to goes away.
    TScopedHook<F::TMessageHook> FCapture{&F::SetMessageHook,
                                          [this](const QString& text) { messages << text; }};
};

} // namespace

TEST_F(Facade, DispatchesEveryOperationByProtocolName) {
    for (const Column& column : Columns) {
        for (std::size_t i = 0; i < std::size(Operations); ++i) {
            SCOPED_TRACE(column.protocol.toStdString() + " " + Operations[i].name);
            // Messages build up across calls, so each cell starts from an empty list.
            messages.clear();
            const std::string cell = column.cells[i];
            const TBytes result = Operations[i].call(column.protocol);
            // A leading ! means the builder must refuse. It returns no bytes and exactly one
            // message equal to the cell without the !, e.g. Protocol1 do not have versionCore.
            if (!cell.empty() && cell[0] == '!') {
                EXPECT_TRUE(result.empty());
                EXPECT_EQ(messages, QStringList{QString::fromStdString(cell.substr(1))});
            } else {
                // An empty cell passes only when ToHex of the result is empty, so it demands no
                // bytes as well as no message.
                EXPECT_EQ(ToHex(result), cell);
                EXPECT_TRUE(messages.isEmpty());
            }
        }
    }
}

TEST_F(Facade, AMessageHookInstalledOverAnotherGivesItBack) {
    QStringList shownInside;
    {
        // Replaces the fixture's hook for this block only. The message shown here must reach
        // shownInside, not messages.
        const TScopedHook inside(&F::SetMessageHook,
                                 [&](const QString& text) { shownInside << text; });
        F::GetVersionCore("Protocol_1");
    }
    // By now inside has been destroyed and the fixture's hook must be back. So this message lands
    // in messages, and shownInside keeps its single entry.
    F::GetVersionCore("Protocol_1");
    EXPECT_EQ(shownInside, QStringList{"Protocol1 do not have versionCore"});
    EXPECT_EQ(messages, QStringList{"Protocol1 do not have versionCore"});
}
