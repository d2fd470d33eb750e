// The serial numbers of a station that sends them (a station outside OK/OM), handed out
// across the computers of the station network so that no number is sent twice.
//
// One computer, the primary, runs the number server: it gives each computer the number for
// its contact at hand (one at a time, asked for ahead so that keying never waits) and an
// emergency block of ten, always above every number it knows of. A computer keys a number
// from its block only while the server cannot be heard. Every number is written to this
// computer's ledger (NAME.SER, fixed entries appended and synced) before it leaves: the
// server's grants before they are sent, a computer's leases as they come, and each number
// as it is used, before the keyer sends it. A number used and never logged (the entry
// wiped, the program killed) stays used: it is burnt, never handed out again.
//
// The primary is named by (epoch, node): --net-primary at epoch 1, and a promotion makes
// another node the primary at the next epoch, starting above every number it has seen given
// out. Every computer follows the highest (epoch, node) it hears, and gives up the numbers
// it holds from the older server at or above the new one's start (the new server may give
// them again: it never heard of them).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

constexpr uint8_t emergencyBlockSize = 10;

enum class LedgerKind : uint8_t { granted = 1, leased = 2, used = 3, primary = 4 };
enum class NumberWant : uint8_t { one = 1, block = 2 };

struct LedgerEntry {
    LedgerKind kind = LedgerKind::used;
    char node = 0;        // granted: the grantee; leased: the server; primary: the primary
    NumberWant want = NumberWant::one;  // granted, leased
    uint32_t epoch = 0;   // granted, leased, primary
    uint32_t request = 0; // granted, leased: the grantee's request id
    uint32_t first = 0;   // granted, leased: the first number; used: the number;
                          // primary: the first number it gives
    uint8_t count = 0;    // granted, leased
    bool operator==(const LedgerEntry&) const = default;
};

// What one computer knows of the station's numbers.
struct SerialBook {
    char self = 0;
    uint32_t epoch = 1;
    char primary = 0;
    uint32_t epochFirst = 0;     // the first number of the primary's epoch (0 for the first)
    uint32_t highest = 0;        // the highest number known given out or used by anyone
    std::set<uint32_t> held;     // given to this node for its contacts, not used yet
    std::set<uint32_t> block;    // this node's emergency block, not used yet
    std::set<uint32_t> used;
    // As the server: each grant by the grantee and its request id, so that a request heard
    // again (its answer lost) gets the same numbers.
    std::map<std::pair<char, uint32_t>, LedgerEntry> grants;
};

// The number a record's number field holds ("  57" -> 57), 0 for none.
uint32_t SerialOfText(std::string_view text);
// True while the station network hands out the serials: a contact's serial is then the
// number its record stores, not its place in the log.
extern bool serialsInRecords;

// Takes one entry of the ledger (read back at start, or just written).
void ApplyLedgerEntry(SerialBook& book, const LedgerEntry& entry);
// Another computer's view of the primary is newer than this one's: a higher (epoch, node).
// It is followed by the primary entry it makes (written to the ledger, then applied).
bool NewerPrimary(const SerialBook& book, uint32_t epoch, char primary);
void NoteNumberSeen(SerialBook& book, uint32_t number);
// As the server: the grant answering (node, request), the earlier one when it was answered
// before (`fresh` false), else new numbers above every number known (`fresh` true; the
// caller writes it to the ledger before it is sent). `count` is 1 for one number.
LedgerEntry GrantFor(SerialBook& book, char node, uint32_t request, NumberWant want, uint8_t count,
                     bool& fresh);
// The promotion of this node: the primary entry of the next epoch.
LedgerEntry PromotionEntry(const SerialBook& book);
// How many numbers an emergency block still needs to be whole.
uint8_t BlockShortfall(const SerialBook& book);

struct SerialLedger {
    std::string name;        // "TEST.SER"
    uint64_t appendAt = 0;
};
struct LedgerLoad {
    int entries = 0;
    int garbled = 0;
    uint64_t tornBytes = 0;
};

constexpr size_t ledgerEntrySize = 24;
void EncodeLedgerEntry(const LedgerEntry& entry, uint8_t* out);
bool DecodeLedgerEntry(const uint8_t* in, LedgerEntry& entry);

std::string SerialLedgerName(const std::string& contest);
// Reads the file (none: an empty ledger) into the book.
LedgerLoad LoadSerialLedger(SerialLedger& ledger, SerialBook& book);
// Appends the entry and syncs it (platform/files.h: throws on failure), then applies it.
void WriteLedgerEntry(SerialLedger& ledger, SerialBook& book, const LedgerEntry& entry);
