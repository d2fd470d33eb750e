// The station's datagrams: each kind read back as written; a packet that is garbled, of
// another protocol version, signed with another key or for another contest is refused with
// that reason; no damaged byte anywhere gets a packet accepted; the key file is refused
// when others than its owner may read it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "log/station_packets.h"
#include "platform/files.h"
#include "platform/headless.h"

namespace {

// Sends sample packets through EncodePacket and DecodePacket and checks the verdict and the fields
// that come back. SamplePackets builds one packet of each kind, and the refusal tests start from
// those and spoil one thing at a time, either in the finished bytes or in the packet before it is
// signed. Key, stationKey and contest are the common signing inputs, so a different key or contest
// is a deliberate change in a single row. The last tests write key files with chosen permissions
// and check which ones LoadStationKey takes.
StationKey Key(const std::string& text) {
    return StationKey{std::vector<uint8_t>(text.begin(), text.end())};
}
const StationKey stationKey = Key("0123456789abcdef-station");
const auto contest = ContestId("test");

// The order of the result is relied on: the refusal test takes the summary as 0, the fill request
// as 1, the number request as 3 and the grant as 4. A new kind belongs at the end.
std::vector<Packet> SamplePackets() {
    Journal journal;
    QsoRecord record;
    record.call.Set("OK1ABC");
    record.time.Set("1200");
    JournalEntry first = LogEntry(journal, 'B', 7, record);
    // Edits the contact just logged, under another letter, so the packet carries two entries for
    // one contact. Both hold the same record, which is why the reader can expect the same call in
    // each.
    JournalEntry gone = EditEntry(journal, 'C', first.contact, first.version, record, true);

    Packet summary;
    summary.kind = PacketKind::summary;
    summary.sender = 'A';
    // Eight different bytes, so a lost or swapped byte would show in the comparison. clockMs below
    // likewise needs more than 32 bits.
    summary.runMark = 0x1122334455667788u;
    summary.clockMs = 1'798'848'000'123;
    summary.lamport = 42;
    summary.uptimeMs = 3'600'000;
    summary.streams = {{'A', 10}, {'B', 3000}, {'H', 1}};
    summary.epoch = 3;
    summary.primary = 'C';
    summary.highestNumber = 1234;
    Packet fill;
    fill.kind = PacketKind::fillRequest;
    fill.sender = 'H';
    fill.asked = 'B';
    fill.stream = 'C';
    // A valid range runs upward; the refusal test turns this one round by setting from to 20,
    // above to at 19.
    fill.from = 5;
    fill.to = 19;
    Packet entries;
    entries.kind = PacketKind::entries;
    entries.sender = 'C';
    entries.entries = {first, gone};
    Packet ask;
    ask.kind = PacketKind::numberRequest;
    ask.sender = 'D';
    ask.asked = 'C';
    ask.request = 0xDEADBEEF;
    ask.want = NumberWant::block;
    ask.count = 7;
    Packet grant;
    grant.kind = PacketKind::numberGrant;
    grant.sender = 'C';
    // In order: kind, node, want, epoch, request, first number and count. It gives D seven
    // numbers, 1235 to 1241, in answer to the request above.
    grant.grant = LedgerEntry{LedgerKind::granted, 'D', NumberWant::block, 3, 0xDEADBEEF, 1235, 7};
    return {summary, fill, entries, ask, grant};
}

TEST(StationPackets, EveryKindReadsBackAsWritten) {
    for (const Packet& sent : SamplePackets()) {
        std::vector<uint8_t> bytes = EncodePacket(sent, contest, stationKey);
        EXPECT_LE(bytes.size(), maxPacketSize);
        Packet got;
        ASSERT_EQ(DecodePacket(bytes.data(), bytes.size(), contest, stationKey, got),
                  PacketVerdict::accepted);
        // Each field is compared for each kind. Those a kind does not use hold their defaults in
        // sent, so got, which starts fresh for each packet, must still have the defaults too.
        EXPECT_EQ(got.kind, sent.kind);
        EXPECT_EQ(got.sender, sent.sender);
        EXPECT_EQ(got.runMark, sent.runMark);
        EXPECT_EQ(got.clockMs, sent.clockMs);
        EXPECT_EQ(got.lamport, sent.lamport);
        EXPECT_EQ(got.uptimeMs, sent.uptimeMs);
        // An unequal size ends the test here, before the loop could index past the end of
        // got.streams.
        ASSERT_EQ(got.streams.size(), sent.streams.size());
        for (size_t i = 0; i < sent.streams.size(); ++i) {
            EXPECT_EQ(got.streams[i].editor, sent.streams[i].editor);
            EXPECT_EQ(got.streams[i].high, sent.streams[i].high);
        }
        EXPECT_EQ(got.asked, sent.asked);
        EXPECT_EQ(got.stream, sent.stream);
        EXPECT_EQ(got.from, sent.from);
        EXPECT_EQ(got.to, sent.to);
        EXPECT_EQ(got.epoch, sent.epoch);
        EXPECT_EQ(got.primary, sent.primary);
        EXPECT_EQ(got.highestNumber, sent.highestNumber);
        EXPECT_EQ(got.request, sent.request);
        EXPECT_EQ(got.want, sent.want);
        EXPECT_EQ(got.count, sent.count);
        EXPECT_EQ(got.grant, sent.grant);
        ASSERT_EQ(got.entries.size(), sent.entries.size());
        for (size_t i = 0; i < sent.entries.size(); ++i) {
            EXPECT_EQ(got.entries[i].version, sent.entries[i].version);
            EXPECT_EQ(got.entries[i].tombstone, sent.entries[i].tombstone);
            EXPECT_EQ(got.entries[i].record.call.Text(), "OK1ABC");
        }
    }
}

TEST(StationPackets, ForeignAndDamagedPacketsAreRefusedByTheirReason) {
    const Packet summary = SamplePackets()[0];
    const std::vector<uint8_t> good = EncodePacket(summary, contest, stationKey);
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        PacketVerdict verdict;
    };
    // This and the next three change finished bytes without signing again. They are still expected
    // as garbled or wrongVersion, not wrongKey, so the length, the mark and the version have to be
    // judged ahead of the signature.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<uint8_t> padded = good;
    padded.push_back(0);
    std::vector<uint8_t> otherMagic = good;
    otherMagic[1] = 'X';
    std::vector<uint8_t> otherVersion = good;
    otherVersion[2] = stationProtocol + 1;
    // From here on the packet is changed before EncodePacket, so its signature is right and the
    // refusal has to come from the check of its contents.
    Packet tooMany = summary;
    tooMany.streams.assign(nodeCount + 1, StreamHigh{'A', 1});
    Packet noLetter = summary;
    noLetter.sender = 'Z';
    Packet emptyEntries;
    emptyEntries.kind = PacketKind::entries;
    emptyEntries.sender = 'A';
    Packet backwardsFill = SamplePackets()[1];
    backwardsFill.from = 20;
    Packet oversizedAsk = SamplePackets()[3];
    // One above the largest block that may be asked for.
    oversizedAsk.count = emergencyBlockSize + 1;
    Packet grantOfNothing = SamplePackets()[4];
    grantOfNothing.grant.first = 0;
    Packet grantToNoNode = SamplePackets()[4];
    grantToNoNode.grant.node = 'Q';
    const std::vector<Row> rows = {
        {"the packet as written", good, PacketVerdict::accepted},
        {"cut by one byte", truncated, PacketVerdict::garbled},
        {"a byte behind it", padded, PacketVerdict::garbled},
        {"another mark", otherMagic, PacketVerdict::garbled},
        {"nothing at all", {}, PacketVerdict::garbled},
        {"another protocol version", otherVersion, PacketVerdict::wrongVersion},
        {"signed with another key", EncodePacket(summary, contest, Key("another station key!")),
         PacketVerdict::wrongKey},
        {"of another contest", EncodePacket(summary, ContestId("TEST2"), stationKey),
         PacketVerdict::wrongContest},
        {"signed, but more streams than nodes", EncodePacket(tooMany, contest, stationKey),
         PacketVerdict::garbled},
        {"signed, from no node letter", EncodePacket(noLetter, contest, stationKey),
         PacketVerdict::garbled},
        {"signed, no entries", EncodePacket(emptyEntries, contest, stationKey),
         PacketVerdict::garbled},
        {"signed, a fill range backwards", EncodePacket(backwardsFill, contest, stationKey),
         PacketVerdict::garbled},
        {"signed, more numbers asked than a block", EncodePacket(oversizedAsk, contest, stationKey),
         PacketVerdict::garbled},
        {"signed, a grant from number 0", EncodePacket(grantOfNothing, contest, stationKey),
         PacketVerdict::garbled},
        {"signed, a grant to no node", EncodePacket(grantToNoNode, contest, stationKey),
         PacketVerdict::garbled},
    };
    PacketCounts counts;
    for (const Row& row : rows) {
        Packet got;
        // For the empty row data() may be null with size 0, so the decoder must look at the size
        // before it reads a byte.
        PacketVerdict verdict = DecodePacket(row.bytes.data(), row.bytes.size(), contest, stationKey, got);
        EXPECT_EQ(verdict, row.verdict) << row.what;
        counts.Count(verdict);
    }
    // The 15 rows split into 1 accepted, 11 garbled and 3 with a reason of their own, so 14 are
    // dropped. A row added to the table changes these totals.
    EXPECT_EQ(counts.accepted, 1);
    EXPECT_EQ(counts.garbled, 11);
    EXPECT_EQ(counts.wrongVersion + counts.wrongKey + counts.wrongContest, 3);
    EXPECT_EQ(counts.Dropped(), 14);
}

TEST(StationPackets, NoDamagedByteGetsAPacketAccepted) {
    for (const Packet& sent : SamplePackets()) {
        const std::vector<uint8_t> good = EncodePacket(sent, contest, stationKey);
        // Walks the whole packet, signature included. The three masks flip a low bit, a high bit
        // and all eight bits; none is zero, so the byte does change. The reason for refusal
        // depends on which byte is hit, so the test asks just that the packet is not accepted.
        for (size_t i = 0; i < good.size(); ++i)
            for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x40}, uint8_t{0xFF}}) {
                std::vector<uint8_t> damaged = good;
                damaged[i] ^= flip;
                Packet got;
                EXPECT_NE(DecodePacket(damaged.data(), damaged.size(), contest, stationKey, got),
                          PacketVerdict::accepted)
                    << "kind " << static_cast<int>(sent.kind) << " byte " << i;
            }
    }
}

TEST(StationPackets, AFullEntriesPacketFitsOneFrame) {
    Journal journal;
    Packet packet;
    packet.kind = PacketKind::entries;
    packet.sender = 'A';
    for (size_t i = 0; i < entriesPerPacket; ++i)
        packet.entries.push_back(LogEntry(journal, 'A', static_cast<uint32_t>(i + 1), QsoRecord{}));
    std::vector<uint8_t> bytes = EncodePacket(packet, contest, stationKey);
    // maxPacketSize is exactly a full entries packet. A change to the size of an entry or to
    // entriesPerPacket has to be matched there.
    EXPECT_EQ(bytes.size(), maxPacketSize);
    // 20 + 8 header bytes leave 1472 of an Ethernet frame's 1500 for the packet.
    EXPECT_LE(bytes.size() + 28, 1500u);  // IPv4 and UDP headers
    Packet got;
    EXPECT_EQ(DecodePacket(bytes.data(), bytes.size(), contest, stationKey, got),
              PacketVerdict::accepted);
    EXPECT_EQ(got.entries.size(), entriesPerPacket);
}

class StationKeyFile : public ::testing::Test {
protected:
    // Gives each test a scratch directory, in which WriteAt and PathOf find station.key by its
    // bare name.
    void SetUp() override { StartHeadless(MakeScratchDirectory("netkey")); }
};

TEST_F(StationKeyFile, IsTakenOnlyWhenItsOwnerAloneMayReadIt) {
    struct Row { mode_t mode; std::string contents; bool taken; };
    // Besides reading by group (0640) or others (0604), writing by the group (0620) is refused as
    // well. The last row has the right mode but too few bytes.
    const std::vector<Row> rows = {
        {0600, "a key of twenty bytes", true},
        {0400, "a key of twenty bytes", true},
        {0640, "a key of twenty bytes", false},
        {0604, "a key of twenty bytes", false},
        {0620, "a key of twenty bytes", false},
        {0600, "too short", false},
    };
    for (const Row& row : rows) {
        // The file is removed before each row: the 0400 one could not be opened for writing again,
        // and a shorter key would keep the tail of a longer one.
        std::string path = PathOf("station.key");
        ::unlink(path.c_str());
        WriteAt("station.key", 0, row.contents.data(), row.contents.size());
        // Set after the write, so the mode is exactly the row's whatever the umask made of the new
        // file.
        ASSERT_EQ(::chmod(path.c_str(), row.mode), 0);
        StationKey key;
        std::string refusal = LoadStationKey(path, key);
        // An empty refusal text means the key was taken.
        EXPECT_EQ(refusal.empty(), row.taken) << std::oct << row.mode << " " << refusal;
        // A refused file must leave the key empty, not partly filled.
        EXPECT_EQ(key.bytes.size(), row.taken ? row.contents.size() : 0u);
    }
    StationKey key;
    EXPECT_NE(LoadStationKey(PathOf("missing.key"), key), "");
}

}  // namespace
