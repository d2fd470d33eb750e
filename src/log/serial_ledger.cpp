// The station's serial numbers: the book one computer keeps and its ledger file.
#include "log/serial_ledger.h"

#include <algorithm>
#include <tuple>

#include "log/journal.h"
#include "log/journal_file.h"
#include "platform/files.h"

// Rebuilds and extends a computer's view of the serial numbers by applying ledger entries to a
// SerialBook. LoadSerialLedger replays the file and WriteLedgerEntry appends one entry, both
// through ApplyLedgerEntry, so a restart repeats the same steps. GrantFor and PromotionEntry only
// build entries; the book moves once these are applied. The book's self must be set before
// loading, since grants are compared with it.
bool serialsInRecords = false;

// Blanks are skipped only before the first digit; a later blank or any other character gives 0.
// The limit is tested before the multiplication, so the result stays within nine digits and cannot
// overflow.
uint32_t SerialOfText(std::string_view text) {
    uint32_t value = 0;
    bool any = false;
    for (char c : text) {
        if (c == ' ' && !any) continue;
        if (c < '0' || c > '9' || value > 99'999'999) return 0;
        value = value * 10 + static_cast<uint32_t>(c - '0');
        any = true;
    }
    return value;
}

// The range is inclusive: first 58 with count 10 ends at 67. A count of 0 is read as the single
// number in first.
static uint32_t LastOf(const LedgerEntry& entry) {
    return entry.count == 0 ? entry.first : entry.first + entry.count - 1;
}

// Numbers given to this node go to its contacts' store or its block, unless used already
// (a grant heard again after its numbers went out).
static void TakeNumbers(SerialBook& book, const LedgerEntry& entry) {
    std::set<uint32_t>& into = entry.want == NumberWant::block ? book.block : book.held;
    for (uint32_t n = entry.first; n <= LastOf(entry); ++n)
        if (!book.used.contains(n)) into.insert(n);
}

void ApplyLedgerEntry(SerialBook& book, const LedgerEntry& entry) {
    switch (entry.kind) {
        case LedgerKind::granted:
            // The key of node and request is what GrantFor looks up, so a repeated request finds
            // its grant after a reload too.
            book.grants[{entry.node, entry.request}] = entry;
            NoteNumberSeen(book, LastOf(entry));
            if (entry.node == book.self) TakeNumbers(book, entry);
            break;
        case LedgerKind::leased:
            NoteNumberSeen(book, LastOf(entry));
            // No test against self here: in a lease, node is the server and not the receiver.
            TakeNumbers(book, entry);
            break;
        case LedgerKind::used:
            // The number stays in used for good, so TakeNumbers skips it if its grant or lease is
            // applied again.
            book.used.insert(entry.first);
            book.held.erase(entry.first);
            book.block.erase(entry.first);
            NoteNumberSeen(book, entry.first);
            break;
        case LedgerKind::primary:
            if (!NewerPrimary(book, entry.epoch, entry.node)) break;
            book.epoch = entry.epoch;
            book.primary = entry.node;
            book.epochFirst = entry.first;
            // Zero means the entry names no starting number: nothing is given up, and first - 1
            // below cannot wrap.
            if (entry.first == 0) break;
            NoteNumberSeen(book, entry.first - 1);
            // Numbers from first upwards are dropped: with first 58, a held 56 stays while 58 and
            // 60 go.
            book.held.erase(book.held.lower_bound(entry.first), book.held.end());
            book.block.erase(book.block.lower_bound(entry.first), book.block.end());
            break;
    }
}

bool NewerPrimary(const SerialBook& book, uint32_t epoch, char primary) {
    // The epoch decides and the letter breaks a tie; an equal pair is not newer, so hearing the
    // same primary again changes nothing. A book whose primary is still 0 gives way to a valid
    // node at its own epoch.
    return IsNodeLetter(primary) && std::tie(epoch, primary) > std::tie(book.epoch, book.primary);
}

void NoteNumberSeen(SerialBook& book, uint32_t number) { book.highest = std::max(book.highest, number); }

LedgerEntry GrantFor(SerialBook& book, char node, uint32_t request, NumberWant want, uint8_t count,
                     bool& fresh) {
    auto known = book.grants.find({node, request});
    if (known != book.grants.end()) {
        fresh = false;
        // The stored grant goes back unchanged, even if the repeated request names another want or
        // count.
        return known->second;
    }
    fresh = true;
    LedgerEntry grant;
    grant.kind = LedgerKind::granted;
    grant.node = node;
    grant.want = want;
    grant.epoch = book.epoch;
    grant.request = request;
    // The highest number does not move here. The grant must be applied before the next new
    // request, or both would get the same numbers: highest 57 and count 10 give 58 to 67, and only
    // then does the next grant start at 68.
    grant.first = book.highest + 1;
    grant.count = std::clamp<uint8_t>(count, 1, emergencyBlockSize);
    return grant;
}

LedgerEntry PromotionEntry(const SerialBook& book) {
    LedgerEntry entry;
    entry.kind = LedgerKind::primary;
    entry.node = book.self;
    entry.epoch = book.epoch + 1;
    entry.first = book.highest + 1;
    return entry;
}

uint8_t BlockShortfall(const SerialBook& book) {
    return book.block.size() >= emergencyBlockSize
               ? 0
               : static_cast<uint8_t>(emergencyBlockSize - book.block.size());
}

// ---- The ledger file ---------------------------------------------------------------------
//
//   offset bytes
//    0      1   'S'
//    1      1   kind
//    2      1   node
//    3      1   want
//    4      4   epoch
//    8      4   request
//   12      4   first
//   16      1   count
//   17      3   zero
//   20      4   CRC-32 of bytes 0..19
// Numbers little-endian.

static void Put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

static uint32_t Get32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

void EncodeLedgerEntry(const LedgerEntry& entry, uint8_t* out) {
    // Clearing first gives bytes 17 to 19 a fixed value, which matters because the checksum covers
    // them.
    std::fill(out, out + ledgerEntrySize, uint8_t{0});
    out[0] = 'S';
    out[1] = static_cast<uint8_t>(entry.kind);
    out[2] = static_cast<uint8_t>(entry.node);
    out[3] = static_cast<uint8_t>(entry.want);
    Put32(out + 4, entry.epoch);
    Put32(out + 8, entry.request);
    Put32(out + 12, entry.first);
    out[16] = entry.count;
    Put32(out + 20, Crc32(out, 20));
}

bool DecodeLedgerEntry(const uint8_t* in, LedgerEntry& entry) {
    if (in[0] != 'S' || Get32(in + 20) != Crc32(in, 20)) return false;
    if (in[1] < 1 || in[1] > 4 || (in[3] != 1 && in[3] != 2)) return false;
    LedgerEntry read;
    read.kind = static_cast<LedgerKind>(in[1]);
    read.node = static_cast<char>(in[2]);
    read.want = static_cast<NumberWant>(in[3]);
    read.epoch = Get32(in + 4);
    read.request = Get32(in + 8);
    read.first = Get32(in + 12);
    read.count = in[16];
    // A used entry may leave its node at 0, so only the other kinds must name a valid one.
    if (read.kind != LedgerKind::used && !IsNodeLetter(read.node)) return false;
    entry = read;
    return true;
}

std::string SerialLedgerName(const std::string& contest) { return contest + ".SER"; }

LedgerLoad LoadSerialLedger(SerialLedger& ledger, SerialBook& book) {
    LedgerLoad load;
    EntryFileRead read = ReadEntryFile(ledger.name, ledgerEntrySize, [&](const uint8_t* bytes) {
        LedgerEntry entry;
        if (!DecodeLedgerEntry(bytes, entry)) {
            ++load.garbled;
            return;
        }
        ApplyLedgerEntry(book, entry);
        ++load.entries;
    });
    load.tornBytes = read.tornBytes;
    // Later appends start at the offset the reader reports.
    ledger.appendAt = read.appendAt;
    return load;
}

void WriteLedgerEntry(SerialLedger& ledger, SerialBook& book, const LedgerEntry& entry) {
    uint8_t bytes[ledgerEntrySize];
    EncodeLedgerEntry(entry, bytes);
    // A throw here leaves both the offset and the book as they were, so a number counts as given
    // or used only once its entry is written.
    WriteAt(ledger.name, ledger.appendAt, bytes, sizeof bytes);
    ledger.appendAt += sizeof bytes;
    ApplyLedgerEntry(book, entry);
}
