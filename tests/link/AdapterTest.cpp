/*
 * Tests TAdapterUART against a pseudo-terminal in which the test plays the device by hand. The
 * fixture opens the line, and every byte the adapter writes gathers in Written. Line.Write sends
 * bytes to the adapter, and Line.Close pulls the port. Collect installs the adapter's response
 * callback, and TCountingAdapter counts bytes that reach ProcessReceivedData even with no callback
 * set. The cases cover line settings, whole sends, delivery in any chunking, bytes dropped with no
 * listener or from before opening, a repeated Connect, a pulled port and a missing one.
 */
#include "Adapter.UART.h"
#include "Hex.h"
#include "LinkTestSupport.h"
#include "PseudoTerminal.h"

#include <gtest/gtest.h>

namespace {

// A bare line: the test plays the device by hand.
class AdapterOnALine : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Line.Open());
        // Set after Open succeeded; it appends rather than replaces, since the adapter's writes
        // may arrive in several pieces.
        Line.OnReceived = [this](const TBytes& AData) { Written = Written + AData; };
    }

    // Declared before Line on purpose: members are built in declaration order, and Line's path is
    // taken from Folder.
    QTemporaryDir Folder;
    TPseudoTerminal Line{Folder.filePath(QStringLiteral("line"))};
    TBytes Written;
};

// The callback keeps a reference to AChunks, so the vector must outlive the adapter's use of it.
void Collect(TAdapterUART& AAdapter, std::vector<TBytes>& AChunks) {
    AAdapter.SetOnResponseReceived([&AChunks](const TBytes& AData) { AChunks.push_back(AData); });
}

// Counts what the port delivered, whether or not anybody listens.
class TCountingAdapter : public TAdapterUART {
public:
    using TAdapterUART::TAdapterUART;
    // Counts first, then hands the bytes on to the base class, which drops them when no callback
    // is set.
    void ProcessReceivedData(const TBytes& ARawData) override {
        Delivered += ARawData.size();
        TAdapterUART::ProcessReceivedData(ARawData);
    }
    std::size_t Delivered = 0;
};

// The port may split or merge what was written, so tests compare the concatenation, never the
// chunks.
TBytes Joined(const std::vector<TBytes>& AChunks) {
    TBytes all;
    for (const TBytes& chunk : AChunks)
        all = all + chunk;
    return all;
}

} // namespace

TEST_F(AdapterOnALine, SetsEveryBaudRateExactlyWith8N1AndNoHandshake) {
    // Non-standard rates such as 9640, 10560 and 8640 are included because the baud-rate search
    // uses them; each must be set exactly.
    for (const int rate : {9600, 9640, 10560, 115200, 8640}) {
        // A new adapter each round; the previous one is destroyed at the end of its iteration,
        // before the next opens the line.
        TAdapterUART adapter(Line.LinkPath(), static_cast<std::uint32_t>(rate));
        adapter.Connect();
        ASSERT_TRUE(adapter.Connected());
        const TLineSettings line = Line.LineSettings();
        EXPECT_EQ(line.Rate, rate);
        EXPECT_EQ(line.DataBits, 8);
        EXPECT_FALSE(line.Parity);
        EXPECT_EQ(line.StopBits, 1);
        EXPECT_FALSE(line.HardwareFlowControl);
        EXPECT_FALSE(line.SoftwareFlowControl);
    }
}

TEST_F(AdapterOnALine, SendsTheWholeRequestAndDeliversWhatArrives) {
    TAdapterUART adapter(Line.LinkPath(), 9600);
    std::vector<TBytes> chunks;
    Collect(adapter, chunks);
    adapter.Connect();
    ASSERT_TRUE(adapter.Connected());

    adapter.Send(Hex("AA 03 00 00 04 9F 3D"));
    // All 7 bytes must arrive before they are compared, since the line may deliver them in parts.
    ASSERT_TRUE(WaitFor([&] { return Written.size() == 7; }, 2000));
    EXPECT_EQ(ToHex(Written), "AA 03 00 00 04 9F 3D");

    // Two separate writes; only their joined 4 bytes are checked, whatever chunks they arrive in.
    Line.Write(Hex("01 02 03"));
    Line.Write(Hex("04"));
    ASSERT_TRUE(WaitFor([&] { return Joined(chunks).size() == 4; }, 2000));
    EXPECT_EQ(ToHex(Joined(chunks)), "01 02 03 04");
}

TEST_F(AdapterOnALine, DropsBytesWhileNobodyListens) {
    TCountingAdapter adapter(Line.LinkPath(), 9600);
    adapter.Connect();
    Line.Write(Hex("11 22"));
    // Waiting until both bytes were delivered makes sure they passed through with no listener
    // before Collect installs one.
    ASSERT_TRUE(WaitFor([&] { return adapter.Delivered == 2; }, 2000));
    std::vector<TBytes> chunks;
    Collect(adapter, chunks);
    Line.Write(Hex("33"));
    ASSERT_TRUE(WaitFor([&] { return !chunks.empty(); }, 2000));
    EXPECT_EQ(ToHex(Joined(chunks)), "33");
}

TEST_F(AdapterOnALine, BytesLeftOnTheLineBeforeOpeningAreDropped) {
    // An answer to a request of the last session must not be taken for one of this session.
    Line.Write(Hex("AA 03 00 00 04"));
    TAdapterUART adapter(Line.LinkPath(), 9600);
    std::vector<TBytes> chunks;
    Collect(adapter, chunks);
    adapter.Connect();
    ASSERT_TRUE(adapter.Connected());
    Line.Write(Hex("77"));
    // The test waits for 0x77 as the last byte rather than for a size; any stale bytes delivered
    // first would then show up in the comparison below.
    ASSERT_TRUE(
        WaitFor([&] { return !Joined(chunks).empty() && Joined(chunks).back() == 0x77; }, 2000))
        << ToHex(Joined(chunks));
    EXPECT_EQ(ToHex(Joined(chunks)), "77");
}

TEST_F(AdapterOnALine, ConnectingTwiceOpensAndPurgesOnce) {
    TAdapterUART adapter(Line.LinkPath(), 9600);
    std::vector<TBytes> chunks;
    Collect(adapter, chunks);
    adapter.Connect();
    // Bytes that wait in the queue when Connect is called again must survive it.
    Line.Write(Hex("55 66"));
    adapter.Connect();
    EXPECT_TRUE(adapter.Connected());
    ASSERT_TRUE(WaitFor([&] { return Joined(chunks).size() == 2; }, 2000));
    EXPECT_EQ(ToHex(Joined(chunks)), "55 66");
}

TEST_F(AdapterOnALine, APulledPortReportsOnceAndCloses) {
    TAdapterUART adapter(Line.LinkPath(), 9600);
    QStringList errors;
    adapter.SetOnAdapterError([&](const QString& AText) { errors << AText; });
    adapter.Connect();
    ASSERT_TRUE(adapter.Connected());

    // Closing the device side makes the adapter's next read fail, just as a pulled USB adapter
    // would.
    Line.Close();
    ASSERT_TRUE(WaitFor([&] { return !errors.isEmpty(); }, 2000));
    // Waiting for nothing: no second report follows.
    QTest::qWait(300);
    ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    // The report starts with the port's path and the reading error.
    EXPECT_TRUE(errors[0].startsWith(Line.LinkPath() + QStringLiteral(": Error reading. Reason: ")))
        << errors[0].toStdString();
    EXPECT_FALSE(adapter.Connected());

    // Writing to the closed port writes nothing and reports nothing.
    adapter.Send(Hex("AA 03 00 00 01 9C FD"));
    EXPECT_EQ(errors.size(), 1);
}

// A bare name is looked up under /dev, and a path with a slash is used as given; either way a port
// that cannot be opened gives exactly one error.
TEST(Adapter, OpeningAMissingPortReportsOnce) {
    struct Case {
        QString name;
        QString path;
    };
    const Case cases[] = {{"ovrix-no-such-port", "/dev/ovrix-no-such-port"},
                          {"/tmp/ovrix-no-such-dir/port", "/tmp/ovrix-no-such-dir/port"}};
    for (const Case& c : cases) {
        TAdapterUART adapter(c.name, 9600);
        QStringList errors;
        adapter.SetOnAdapterError([&](const QString& AText) { errors << AText; });
        adapter.Connect();
        EXPECT_FALSE(adapter.Connected());
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(c.path + QStringLiteral(": Error connecting. Reason: ")))
            << errors[0].toStdString();
        // PortPath returns the resolved path, not the name given to the constructor.
        EXPECT_EQ(adapter.PortPath(), c.path);
    }
}
