// The station journal's merge, headless: the log a set of entries makes is the same in any
// delivery order and with duplicates; the highest (lamport, editor) wins; concurrent edits
// are a fork kept until resolved; deletes are tombstones; the file keeps every whole entry
// and skips a torn tail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "log/journal.h"
#include "log/journal_file.h"
#include "platform/files.h"
#include "platform/headless.h"

namespace {

// Plays small stations whose nodes write entries into their own journals, then checks the log that
// the merged entries make, the entry's byte form and the journal file. A Node logs, edits and
// deletes in its journal and takes in another's through Hear; Everything gathers what the nodes
// wrote, and AcceptEntry delivers it to fresh journals that RebuildLog turns into a log. The order
// of Hear and Edit calls is what each scenario is about: an edit builds on the version its node
// holds at that moment, so hearing first makes a successor and hearing too late makes a fork.
QsoRecord Contact(const std::string& call, const std::string& time) {
    QsoRecord record;
    record.date.Set("020127");
    record.time.Set(time);
    record.band.Set("20 ");
    record.call.Set(call);
    record.mode.Set("CW");
    return record;
}

// One computer of a simulated station: its own journal, logging, editing and hearing others.
struct Node {
    explicit Node(char node) : id(node) {}
    char id;
    Journal journal;
    uint32_t contacts = 0;

    // The key is the node's letter and its own count of contacts from 1, so contacts of different
    // nodes cannot share a key even when logged at the same time.
    ContactKey Log(const std::string& call, const std::string& time) {
        LogEntry(journal, id, ++contacts, Contact(call, time));
        return {id, contacts};
    }
    // ADD_FAILURE marks the test failed but does not leave the function, hence the empty state
    // returned after it.
    const ContactState State(ContactKey key) const {
        for (const ContactState& state : ContactStates(journal))
            if (state.contact == key) return state;
        ADD_FAILURE() << "no contact " << key.origin << key.sequence;
        return {};
    }
    // The base is the version that wins in this node's journal now. Only the call changes, so two
    // nodes giving the same call from the same base write equal records.
    void Edit(ContactKey key, const std::string& call) {
        ContactState state = State(key);
        QsoRecord record = state.winner->record;
        record.call.Set(call);
        EditEntry(journal, id, key, state.winner->version, record, false);
    }
    // The tombstone carries the winner's record unchanged; only the last argument tells it from an
    // edit.
    void Delete(ContactKey key) {
        ContactState state = State(key);
        EditEntry(journal, id, key, state.winner->version, state.winner->record, true);
    }
    // Passes on all the other node holds, including entries it heard from third nodes. Hearing the
    // same node again is harmless, as repeats are answered as duplicates.
    void Hear(const Node& other) {
        for (const JournalEntry& entry : other.journal.entries) AcceptEntry(journal, entry);
    }
};

std::vector<std::string> Calls(const Journal& journal) {
    std::vector<std::string> calls;
    for (const RebuiltContact& contact : RebuildLog(journal)) calls.push_back(contact.record.call.Text());
    return calls;
}

// Compares whole records, the given numbers included, where Calls would miss a difference in any
// other field.
std::string LogBytes(const Journal& journal) {
    std::string bytes;
    for (const RebuiltContact& contact : RebuildLog(journal))
        bytes.append(reinterpret_cast<const char*>(&contact.record), sizeof(QsoRecord));
    return bytes;
}

struct Scenario {
    const char* name;
    std::function<std::vector<JournalEntry>()> play;  // every entry the station wrote
    std::vector<std::string> calls;                   // the log it makes, in order
    int forks;
};

// A journal also holds heard entries, so only those the node itself wrote are taken. Each entry is
// then listed once, which the count of added entries in the delivery test relies on.
std::vector<JournalEntry> Everything(std::initializer_list<const Node*> nodes) {
    std::vector<JournalEntry> all;
    for (const Node* node : nodes)
        for (const JournalEntry& entry : node->journal.entries)
            if (entry.version.editor == node->id) all.push_back(entry);
    return all;
}

const std::vector<Scenario> scenarios = {
    {"logs of three nodes interleave by time, then node, then sequence",
     [] {
         // No node hears another here. By time come 1159 and 1200, then the three of 1201: A's
         // first and second contact, then B's.
         Node a{'A'}, b{'B'}, c{'C'};
         c.Log("OK1CCC", "1200");
         b.Log("OK1BBB", "1201");
         a.Log("OK1AAA", "1201");
         a.Log("OK1AAB", "1201");
         b.Log("OK1BBC", "1159");
         return Everything({&a, &b, &c});
     },
     {"OK1BBC", "OK1CCC", "OK1AAA", "OK1AAB", "OK1BBB"}, 0},
    {"an edit made after hearing the contact replaces it without a fork",
     [] {
         Node a{'A'}, b{'B'};
         ContactKey k = a.Log("OK1AAA", "1200");
         b.Hear(a);
         b.Edit(k, "OK1AAZ");
         // Hearing B's edit makes it the base of A's next one, a single chain (1, A), (2, B), (3,
         // A) with one head.
         a.Hear(b);
         a.Edit(k, "OK1AAY");
         return Everything({&a, &b});
     },
     {"OK1AAY"}, 0},
    {"two edits from the same base: the higher editor wins a tie of counters, the fork stays",
     [] {
         Node a{'A'}, b{'B'};
         ContactKey k = a.Log("OK1AAA", "1200");
         b.Hear(a);
         // Neither hears the other's edit, so (2, A) and (2, B) share the base (1, A) and the
         // editor letter decides.
         a.Edit(k, "OK1AAX");
         b.Edit(k, "OK1AAY");
         return Everything({&a, &b});
     },
     {"OK1AAY"}, 1},
    {"the higher counter wins a fork whoever edited last by the wall clock",
     [] {
         Node a{'A'}, b{'B'};
         ContactKey k = b.Log("OK1BBB", "1200");
         a.Hear(b);
         // These two contacts are only there to raise B's counter from 1 to 3, so that its edit
         // gets 4 while A, which has not heard them, is still at 1.
         b.Log("OK1BBC", "1201");
         b.Log("OK1BBD", "1202");
         b.Edit(k, "OK1BBX");  // counter 4
         a.Edit(k, "OK1BBY");  // counter 2
         return Everything({&a, &b});
     },
     {"OK1BBX", "OK1BBC", "OK1BBD"}, 1},
    {"the same edit made on two nodes is no fork",
     [] {
         Node a{'A'}, b{'B'};
         ContactKey k = a.Log("OK1AAA", "1200");
         b.Hear(a);
         a.Edit(k, "OK1AAX");
         // The versions (2, A) and (2, B) differ, but the records are equal, so there is nothing
         // to resolve.
         b.Edit(k, "OK1AAX");
         return Everything({&a, &b});
     },
     {"OK1AAX"}, 0},
    {"a resolution over both heads closes the fork with the record kept",
     [] {
         Node a{'A'}, b{'B'};
         ContactKey k = a.Log("OK1AAA", "1200");
         b.Hear(a);
         a.Edit(k, "OK1AAX");
         b.Edit(k, "OK1AAY");
         // A must hear B's edit before its state is taken, or the state would hold one head and
         // the resolution would leave the other open.
         a.Hear(b);
         ContactState state = a.State(k);
         // Keeps the losing side on purpose: (2, B) with OK1AAY was winning, so OK1AAX in the log
         // shows that the resolution took effect.
         QsoRecord kept = Contact("OK1AAX", "1200");
         ResolveEntries(a.journal, 'A', state, kept);
         return Everything({&a, &b});
     },
     {"OK1AAX"}, 0},
    {"a delete heard before any other change leaves a tombstone and no contact",
     [] {
         Node a{'A'}, c{'C'};
         ContactKey k = a.Log("OK1AAA", "1200");
         a.Log("OK1AAB", "1201");
         c.Hear(a);
         c.Delete(k);
         return Everything({&a, &c});
     },
     {"OK1AAB"}, 0},
    {"a delete and an edit from the same base are a fork the higher version wins",
     [] {
         Node a{'A'}, b{'B'}, c{'C'};
         ContactKey k = a.Log("OK1AAA", "1200");
         b.Hear(a);
         c.Hear(a);
         b.Edit(k, "OK1AAX");  // (2, B)
         c.Delete(k);          // (2, C): the tombstone wins
         // The log is empty yet one fork is expected: a contact hidden by a winning tombstone
         // still counts while the edit stands against it.
         return Everything({&a, &b, &c});
     },
     {}, 1},
    {"an edit written after hearing the delete brings the contact back",
     [] {
         Node a{'A'}, c{'C'};
         ContactKey k = a.Log("OK1AAA", "1200");
         c.Hear(a);
         c.Delete(k);
         a.Hear(c);
         // Based on the tombstone's own version, so it follows the delete instead of competing
         // with it.
         JournalEntry restore = EditEntry(a.journal, 'A', k, a.State(k).winner->version,
                                          Contact("OK1AAA", "1200"), false);
         (void)restore;
         return Everything({&a, &c});
     },
     {"OK1AAA"}, 0},
};

// The reference journal gets the entries once, in the order gathered. Each shuffled delivery goes
// to a fresh journal and must match it byte for byte.
TEST(JournalMerge, EveryDeliveryOrderMakesTheSameLog) {
    for (const Scenario& scenario : scenarios) {
        std::vector<JournalEntry> entries = scenario.play();
        Journal reference;
        for (const JournalEntry& entry : entries) AcceptEntry(reference, entry);
        EXPECT_EQ(Calls(reference), scenario.calls) << scenario.name;
        EXPECT_EQ(OpenForks(reference), scenario.forks) << scenario.name;
        // A fixed seed repeats the same shuffles on each run, so a failing order number can be
        // reproduced.
        std::mt19937 shuffle(17);
        for (int order = 0; order < 40; ++order) {
            std::vector<JournalEntry> delivery = entries;
            // Duplicates: a third of the entries arrive twice (a fill crossing a live copy).
            for (size_t i = 0; i < entries.size(); i += 3) delivery.push_back(entries[i]);
            std::shuffle(delivery.begin(), delivery.end(), shuffle);
            Journal node;
            int added = 0;
            for (const JournalEntry& entry : delivery) {
                Acceptance result = AcceptEntry(node, entry);
                EXPECT_NE(result, Acceptance::Conflict) << scenario.name;
                added += result == Acceptance::Added ? 1 : 0;
            }
            // Repeats must not count as added: the first scenario's 5 entries are delivered as 7,
            // with indexes 0 and 3 doubled, and 5 are added.
            EXPECT_EQ(added, static_cast<int>(entries.size())) << scenario.name;
            EXPECT_EQ(LogBytes(node), LogBytes(reference)) << scenario.name << " order " << order;
            EXPECT_EQ(OpenForks(node), scenario.forks) << scenario.name << " order " << order;
        }
    }
}

TEST(JournalMerge, TheRebuiltLogIsNumberedInItsOrder) {
    Node a{'A'}, b{'B'};
    b.Log("OK1BBB", "1230");
    a.Log("OK1AAA", "1231");
    // Its time would put it first in the log. Once deleted it takes no number, so the remaining
    // two are 1 and 2 without a gap.
    ContactKey k = b.Log("OK1BBC", "1100");
    a.Hear(b);
    a.Delete(k);
    std::vector<RebuiltContact> log = RebuildLog(a.journal);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].record.number.Text(), "   1");
    EXPECT_EQ(log[0].record.call.Text(), "OK1BBB");
    EXPECT_EQ(log[1].record.number.Text(), "   2");
    // The key stays that of A's first contact although its number in the log is 2.
    EXPECT_EQ((log[1].contact), (ContactKey{'A', 1}));
}

TEST(JournalMerge, AStreamPlaceWrittenTwiceWithOtherContentsIsAConflict) {
    // Two nodes with the same letter both write entry 1 of stream A, with different calls. The one
    // accepted first stays.
    Node first{'A'}, impostor{'A'};
    first.Log("OK1AAA", "1200");
    impostor.Log("OK1ZZZ", "1200");
    Journal station;
    EXPECT_EQ(AcceptEntry(station, first.journal.entries[0]), Acceptance::Added);
    EXPECT_EQ(AcceptEntry(station, first.journal.entries[0]), Acceptance::Duplicate);
    EXPECT_EQ(AcceptEntry(station, impostor.journal.entries[0]), Acceptance::Conflict);
    EXPECT_EQ(Calls(station), std::vector<std::string>{"OK1AAA"});
}

TEST(JournalMerge, TheContiguousRunStopsAtTheFirstGap) {
    Node a{'A'};
    for (int i = 0; i < 5; ++i) a.Log("OK1AA" + std::string(1, static_cast<char>('A' + i)), "1200");
    struct Row { std::vector<int> delivered; uint32_t high; };
    // The run counts from 1 whatever the order of arrival: without entry 1 it is 0, and {1, 2, 3,
    // 5} stops at 3.
    for (const Row& row : {Row{{}, 0}, Row{{2, 3}, 0}, Row{{1, 3}, 1}, Row{{1, 2, 3, 5}, 3},
                           Row{{5, 4, 3, 2, 1}, 5}}) {
        Journal node;
        for (int n : row.delivered) AcceptEntry(node, a.journal.entries[n - 1]);
        EXPECT_EQ(ContiguousHigh(node, 'A'), row.high);
        EXPECT_EQ(ContiguousHigh(node, 'B'), 0u);
        // Both ends of the range are included and gaps are passed over: {1, 2, 3, 5} gives entries
        // 2 and 3.
        EXPECT_EQ(StreamEntries(node, 'A', 2, 4).size(),
                  static_cast<size_t>(std::count_if(row.delivered.begin(), row.delivered.end(),
                                                    [](int n) { return n >= 2 && n <= 4; })));
    }
    // A node's own next entry follows the highest place it holds of its own stream.
    Journal node;
    // With only entry 3 held, the next is 4, not 1: numbering from the contiguous run would reuse
    // places already written. The contact sequence 9 plays no part in it.
    AcceptEntry(node, a.journal.entries[2]);
    EXPECT_EQ(LogEntry(node, 'A', 9, Contact("OK1AAZ", "1300")).entryNumber, 4u);
    EXPECT_EQ(LogEntry(node, 'B', 1, Contact("OK1BBB", "1300")).entryNumber, 1u);
}

TEST(JournalEntryBytes, RoundTripAndEveryDamagedByteIsRefused) {
    Node a{'A'}, b{'B'};
    ContactKey k = a.Log("OK1AAA", "1200");
    b.Hear(a);
    b.Delete(k);
    // B holds A's contact and its own tombstone, so both kinds of entry go through the bytes.
    for (const JournalEntry& entry : b.journal.entries) {
        uint8_t bytes[journalEntrySize];
        EncodeEntry(entry, bytes);
        JournalEntry back;
        ASSERT_TRUE(DecodeEntry(bytes, back));
        uint8_t again[journalEntrySize];
        EncodeEntry(back, again);
        EXPECT_EQ(std::memcmp(bytes, again, journalEntrySize), 0);
        EXPECT_EQ(back.tombstone, entry.tombstone);
        EXPECT_EQ(back.base, entry.base);
        // Flips the lowest bit, the highest and all eight in turn. An XOR with a nonzero value
        // changes the byte, so each copy is truly damaged and must be refused.
        for (size_t i = 0; i < journalEntrySize; ++i)
            for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
                uint8_t damaged[journalEntrySize];
                std::memcpy(damaged, bytes, journalEntrySize);
                damaged[i] ^= flip;
                EXPECT_FALSE(DecodeEntry(damaged, back)) << "byte " << i;
            }
    }
}

class JournalFileTest : public ::testing::Test {
protected:
    void SetUp() override { StartHeadless(MakeScratchDirectory("journal")); }
};

TEST_F(JournalFileTest, WholeEntriesSurviveATornTailAndTheNextAppendCoversIt) {
    Node a{'A'};
    for (const char* call : {"OK1AAA", "OK1AAB", "OK1AAC", "OK1AAD"}) a.Log(call, "1200");
    JournalFile file{JournalFileName("TEST")};
    EXPECT_EQ(file.name, "TEST.NET");
    AppendJournalEntries(file, {a.journal.entries.begin(), a.journal.entries.begin() + 3});
    // The fourth entry's write was cut by a crash after 40 bytes.
    uint8_t bytes[journalEntrySize];
    EncodeEntry(a.journal.entries[3], bytes);
    // Written directly at the end of the third entry, leaving 40 bytes of the fourth behind the
    // whole ones.
    WriteAt(file.name, file.appendAt, bytes, 40);

    JournalFile reopened{file.name};
    Journal loaded;
    JournalLoad load = LoadJournalFile(reopened, loaded);
    EXPECT_EQ(load.entries, 3);
    EXPECT_EQ(load.tornBytes, 40u);
    // The append position is the end of the last whole entry, not the end of the file, so the next
    // append overwrites the torn bytes.
    EXPECT_EQ(reopened.appendAt, 3 * journalEntrySize);
    EXPECT_EQ(Calls(loaded), (std::vector<std::string>{"OK1AAA", "OK1AAB", "OK1AAC"}));

    AppendJournalEntries(reopened, {a.journal.entries[3]});
    JournalFile third{file.name};
    Journal again;
    load = LoadJournalFile(third, again);
    EXPECT_EQ(load.entries, 4);
    // The fourth entry now covers the 40 bytes completely; had it been added after them, they
    // would have remained in the file.
    EXPECT_EQ(load.tornBytes, 0u);
    EXPECT_EQ(LogBytes(again), LogBytes(a.journal));
}

TEST_F(JournalFileTest, AGarbledEntryIsSkippedAndCountedTheRestLoad) {
    Node a{'A'};
    for (const char* call : {"OK1AAA", "OK1AAB", "OK1AAC"}) a.Log(call, "1200");
    JournalFile file{"TEST.NET"};
    AppendJournalEntries(file, a.journal.entries);
    // Changes one byte within the second entry. The length stays the same, so the third is still
    // found at its place.
    WriteAt(file.name, journalEntrySize + 30, "\x55", 1);
    Journal loaded;
    JournalFile reopened{file.name};
    JournalLoad load = LoadJournalFile(reopened, loaded);
    EXPECT_EQ(load.entries, 2);
    EXPECT_EQ(load.garbled, 1);
    EXPECT_EQ(Calls(loaded), (std::vector<std::string>{"OK1AAA", "OK1AAC"}));
    // A missing file is an empty journal.
    JournalFile none{"NONE.NET"};
    Journal empty;
    EXPECT_EQ(LoadJournalFile(none, empty).entries, 0);
    // With nothing loaded, the first append starts at the beginning of the file.
    EXPECT_EQ(none.appendAt, 0u);
}

}  // namespace
