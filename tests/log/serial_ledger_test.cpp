// The station's serial numbers: the server never gives a number twice (a request heard
// again gets its first answer, a new one starts above every number known, from any
// source); a computer's numbers in hand survive a restart through its ledger, minus those
// used; a promotion starts above all it has seen; the ledger file survives a torn tail and
// a garbled entry.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "log/serial_ledger.h"
#include "platform/files.h"
#include "platform/headless.h"

namespace {

SerialBook Book(char self, char primary) {
    SerialBook book;
    book.self = self;
    book.primary = primary;
    return book;
}

LedgerEntry Used(uint32_t number) {
    LedgerEntry entry;
    entry.kind = LedgerKind::used;
    entry.first = number;
    return entry;
}

// The numbers of a grant or lease.
std::vector<uint32_t> Numbers(const LedgerEntry& entry) {
    std::vector<uint32_t> numbers;
    for (uint32_t n = entry.first; n < entry.first + entry.count; ++n) numbers.push_back(n);
    return numbers;
}

TEST(SerialServer, NoNumberIsGivenTwiceWhateverIsAskedAgainOrHeardMeanwhile) {
    SerialBook server = Book('A', 'A');
    std::multiset<uint32_t> given;
    auto grant = [&](char node, uint32_t request, NumberWant want, uint8_t count) {
        bool fresh = false;
        LedgerEntry entry = GrantFor(server, node, request, want, count, fresh);
        if (fresh) {
            ApplyLedgerEntry(server, entry);
            for (uint32_t n : Numbers(entry)) given.insert(n);
        }
        return std::make_pair(entry, fresh);
    };
    auto [one, fresh1] = grant('B', 7, NumberWant::one, 1);
    EXPECT_TRUE(fresh1);
    EXPECT_EQ(one.first, 1u);
    auto [block, fresh2] = grant('B', 8, NumberWant::block, emergencyBlockSize);
    EXPECT_EQ(block.first, 2u);
    EXPECT_EQ(block.count, emergencyBlockSize);
    // B's request 7 heard again (the answer was lost): the same number, nothing new given.
    auto [again, fresh3] = grant('B', 7, NumberWant::one, 1);
    EXPECT_FALSE(fresh3);
    EXPECT_EQ(again, one);
    // The same request id from another node is another request.
    auto [other, fresh4] = grant('C', 7, NumberWant::one, 1);
    EXPECT_TRUE(fresh4);
    EXPECT_EQ(other.first, 12u);
    // A number heard used elsewhere (a contact's serial in the journal, a peer's summary)
    // is above what the server gave: the next grant starts above it.
    NoteNumberSeen(server, 40);
    auto [after, fresh5] = grant('D', 1, NumberWant::block, 200);
    EXPECT_EQ(after.first, 41u);
    EXPECT_EQ(after.count, emergencyBlockSize) << "a block is never more than ten";
    for (uint32_t n : given) EXPECT_EQ(given.count(n), 1u) << n;
}

TEST(SerialClient, NumbersInHandAreTheGrantsAndLeasesLessThoseUsed) {
    SerialBook book = Book('B', 'A');
    LedgerEntry lease{LedgerKind::leased, 'A', NumberWant::one, 1, 5, 20, 1};
    LedgerEntry block{LedgerKind::leased, 'A', NumberWant::block, 1, 6, 21, 10};
    ApplyLedgerEntry(book, lease);
    ApplyLedgerEntry(book, block);
    EXPECT_EQ(book.held, (std::set<uint32_t>{20}));
    EXPECT_EQ(book.block.size(), 10u);
    EXPECT_EQ(BlockShortfall(book), 0);
    ApplyLedgerEntry(book, Used(20));
    ApplyLedgerEntry(book, Used(21));
    ApplyLedgerEntry(book, Used(22));
    EXPECT_TRUE(book.held.empty());
    EXPECT_EQ(*book.block.begin(), 23u);
    EXPECT_EQ(BlockShortfall(book), 2);
    // The block's grant heard again (a duplicate answer) gives back no number used.
    ApplyLedgerEntry(book, block);
    EXPECT_EQ(*book.block.begin(), 23u);
    EXPECT_EQ(book.highest, 30u);
    // The server's own grants to itself are its numbers in hand too; others' are not.
    SerialBook server = Book('A', 'A');
    ApplyLedgerEntry(server, LedgerEntry{LedgerKind::granted, 'A', NumberWant::one, 1, 1, 1, 1});
    ApplyLedgerEntry(server, LedgerEntry{LedgerKind::granted, 'B', NumberWant::one, 1, 2, 2, 1});
    EXPECT_EQ(server.held, (std::set<uint32_t>{1}));
    EXPECT_EQ(server.highest, 2u);
}

TEST(SerialPrimary, APromotionStartsAboveAllSeenAndTheHighestEpochIsFollowed) {
    SerialBook book = Book('B', 'A');
    NoteNumberSeen(book, 57);
    LedgerEntry promotion = PromotionEntry(book);
    EXPECT_EQ(promotion.epoch, 2u);
    EXPECT_EQ(promotion.node, 'B');
    EXPECT_EQ(promotion.first, 58u);
    ApplyLedgerEntry(book, promotion);
    EXPECT_EQ(book.primary, 'B');
    bool fresh = false;
    EXPECT_EQ(GrantFor(book, 'C', 1, NumberWant::one, 1, fresh).first, 58u);
    EXPECT_EQ(GrantFor(book, 'C', 1, NumberWant::one, 1, fresh).epoch, 2u);
    // An older or equal view is not followed; a later epoch is, whoever it names; of two
    // promotions to one epoch the higher letter stands on every node.
    struct Row {
        uint32_t epoch;
        char primary;
        bool followed;
    } rows[] = {{1, 'A', false}, {2, 'A', false}, {2, 'B', false}, {2, 'C', true}, {3, 'A', true},
                {4, 0, false}};
    for (const Row& row : rows) {
        EXPECT_EQ(NewerPrimary(book, row.epoch, row.primary), row.followed) << row.epoch << row.primary;
        if (row.followed)
            ApplyLedgerEntry(book, LedgerEntry{LedgerKind::primary, row.primary, NumberWant::one, row.epoch, 0, 0, 0});
    }
    EXPECT_EQ(book.epoch, 3u);
    EXPECT_EQ(book.primary, 'A');
}

TEST(SerialPrimary, AFollowerGivesUpTheOldServersNumbersFromTheNewStart) {
    // C holds 30 for its next contact and the block 31..40 from A; B, promoted, heard of
    // numbers up to 35 only and starts at 36: C keeps 30..35 and gives up 36..40, which B
    // may give again. Numbers B gives afterwards are C's as usual.
    SerialBook c = Book('C', 'A');
    ApplyLedgerEntry(c, LedgerEntry{LedgerKind::leased, 'A', NumberWant::one, 1, 1, 30, 1});
    ApplyLedgerEntry(c, LedgerEntry{LedgerKind::leased, 'A', NumberWant::block, 1, 2, 31, 10});
    ApplyLedgerEntry(c, LedgerEntry{LedgerKind::primary, 'B', NumberWant::one, 2, 0, 36, 0});
    EXPECT_EQ(c.held, (std::set<uint32_t>{30}));
    EXPECT_EQ(c.block, (std::set<uint32_t>{31, 32, 33, 34, 35}));
    EXPECT_EQ(c.epochFirst, 36u);
    ApplyLedgerEntry(c, LedgerEntry{LedgerKind::leased, 'B', NumberWant::block, 2, 3, 36, 5});
    EXPECT_EQ(c.block.size(), 10u);
    EXPECT_EQ(*c.block.rbegin(), 40u);
}

TEST(SerialText, TheNumberFieldReadsAsASerial) {
    struct Row {
        const char* text;
        uint32_t serial;
    } rows[] = {{"  57", 57}, {"1", 1}, {"", 0}, {"    ", 0}, {" 5 7", 0}, {"12a", 0}, {"0007", 7}};
    for (const Row& row : rows) EXPECT_EQ(SerialOfText(row.text), row.serial) << row.text;
}

class SerialLedgerFile : public ::testing::Test {
protected:
    void SetUp() override { StartHeadless(MakeScratchDirectory("ledger")); }
};

TEST_F(SerialLedgerFile, ARestartHasItsNumbersInHandLessThoseUsedAndSurvivesATornTail) {
    SerialLedger ledger{SerialLedgerName("TEST")};
    EXPECT_EQ(ledger.name, "TEST.SER");
    SerialBook book = Book('B', 'A');
    WriteLedgerEntry(ledger, book, LedgerEntry{LedgerKind::leased, 'A', NumberWant::one, 1, 5, 20, 1});
    WriteLedgerEntry(ledger, book, LedgerEntry{LedgerKind::leased, 'A', NumberWant::block, 1, 6, 21, 10});
    WriteLedgerEntry(ledger, book, Used(20));
    WriteLedgerEntry(ledger, book, LedgerEntry{LedgerKind::primary, 'C', NumberWant::one, 2, 0, 0, 0});
    // The next write cut by a crash, and one entry garbled on the disk.
    uint8_t bytes[ledgerEntrySize];
    EncodeLedgerEntry(Used(21), bytes);
    WriteAt(ledger.name, ledger.appendAt, bytes, 9);
    std::string file = ReadWholeFile(ledger.name);
    file[ledgerEntrySize + 13] ^= 0x10;  // the block's lease
    WriteAt(ledger.name, 0, file.data(), file.size());

    SerialLedger reopened{ledger.name};
    SerialBook restarted = Book('B', 'A');
    LedgerLoad load = LoadSerialLedger(reopened, restarted);
    EXPECT_EQ(load.entries, 3);
    EXPECT_EQ(load.garbled, 1);
    EXPECT_EQ(load.tornBytes, 9u);
    EXPECT_EQ(reopened.appendAt, 4 * ledgerEntrySize);
    EXPECT_TRUE(restarted.held.empty()) << "20 was used before the restart";
    EXPECT_TRUE(restarted.block.empty()) << "the garbled lease gives no number";
    EXPECT_EQ(restarted.used, (std::set<uint32_t>{20}));
    EXPECT_EQ(restarted.epoch, 2u);
    EXPECT_EQ(restarted.primary, 'C');

    // The next entry covers the torn tail, and every whole entry reads back.
    WriteLedgerEntry(reopened, restarted, Used(33));
    SerialLedger third{ledger.name};
    SerialBook again = Book('B', 'A');
    load = LoadSerialLedger(third, again);
    EXPECT_EQ(load.entries, 4);
    EXPECT_EQ(load.tornBytes, 0u);
    EXPECT_EQ(again.used, (std::set<uint32_t>{20, 33}));
    EXPECT_EQ(again.highest, 33u);
}

TEST(SerialLedgerBytes, EveryDamagedByteIsRefused) {
    LedgerEntry entry{LedgerKind::granted, 'D', NumberWant::block, 7, 0xCAFE, 4321, 10};
    uint8_t bytes[ledgerEntrySize];
    EncodeLedgerEntry(entry, bytes);
    LedgerEntry back;
    ASSERT_TRUE(DecodeLedgerEntry(bytes, back));
    EXPECT_EQ(back, entry);
    for (size_t i = 0; i < ledgerEntrySize; ++i) {
        uint8_t damaged[ledgerEntrySize];
        std::copy(bytes, bytes + ledgerEntrySize, damaged);
        damaged[i] ^= 0x04;
        EXPECT_FALSE(DecodeLedgerEntry(damaged, back)) << "byte " << i;
    }
}

}  // namespace
