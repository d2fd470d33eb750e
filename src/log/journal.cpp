// The station journal's merge: accepting entries, the winner and the heads of each contact,
// and the log they make. Everything here is a function of the set of entries held, never of
// the order they arrived in, so that every node that holds the same entries shows the same log.
#include "log/journal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

// Entries are only appended, and the log, winners and forks are worked out afresh from them at
// each call. LogEntry and EditEntry build a version with NewEntry and pass it to AcceptEntry,
// which keeps the entry list, the stream index and the Lamport counter in step. ContactStates
// groups the versions by contact, and RebuildLog and OpenForks read its result. Its states point
// into journal.entries, so they must not be used after another entry is accepted. EncodeEntry and
// DecodeEntry give the fixed byte form, which also serves to compare entries.
bool IsNodeLetter(char node) { return node >= firstNode && node <= lastNode; }

// Compares the encoded forms, so that padding inside the structs cannot make equal entries differ.
static bool SameBytes(const JournalEntry& a, const JournalEntry& b) {
    uint8_t left[journalEntrySize], right[journalEntrySize];
    EncodeEntry(a, left);
    EncodeEntry(b, right);
    return std::memcmp(left, right, journalEntrySize) == 0;
}

Acceptance AcceptEntry(Journal& journal, const JournalEntry& entry) {
    auto place = std::make_pair(entry.version.editor, entry.entryNumber);
    auto held = journal.byStreamPlace.find(place);
    if (held != journal.byStreamPlace.end())
        return SameBytes(journal.entries[held->second], entry) ? Acceptance::Duplicate
                                                                : Acceptance::Conflict;
    // The index is the size before the push, which is where the entry lands; swapping these two
    // lines would make it point one too far.
    journal.byStreamPlace.emplace(place, journal.entries.size());
    journal.entries.push_back(entry);
    // Raising the counter makes the next local version outrank everything held: at 5, accepting a
    // 9 makes the next one 10.
    journal.lamport = std::max(journal.lamport, entry.version.lamport);
    return Acceptance::Added;
}

// Counts up until the first gap: with places 1, 2 and 4 held the answer is 2.
uint32_t ContiguousHigh(const Journal& journal, char editor) {
    uint32_t high = 0;
    for (auto it = journal.byStreamPlace.lower_bound({editor, 1});
         it != journal.byStreamPlace.end() && it->first.first == editor &&
         it->first.second == high + 1;
         ++it)
        ++high;
    return high;
}

// Both ends are inclusive. Gaps are passed over, so the result may hold fewer entries than the
// range spans, and it is empty when from is above to.
std::vector<JournalEntry> StreamEntries(const Journal& journal, char editor, uint32_t from,
                                        uint32_t to) {
    std::vector<JournalEntry> found;
    for (auto it = journal.byStreamPlace.lower_bound({editor, from});
         it != journal.byStreamPlace.end() && it->first.first == editor && it->first.second <= to;
         ++it)
        found.push_back(journal.entries[it->second]);
    return found;
}

// Steps back from where the next letter's keys would begin, which lands on this node's highest
// place if it has one. Places 1, 2 and 4 give 5, not 3, so a new entry cannot collide with a held
// one beyond a gap.
static uint32_t NextStreamPlace(const Journal& journal, char node) {
    auto it = journal.byStreamPlace.lower_bound({static_cast<char>(node + 1), 0});
    if (it == journal.byStreamPlace.begin()) return 1;
    --it;
    return it->first.first == node ? it->first.second + 1 : 1;
}

// Reserves nothing: the counter and the place are taken only once AcceptEntry stores the entry, so
// a second call before that would return the same version and place.
static JournalEntry NewEntry(Journal& journal, char node) {
    JournalEntry entry;
    entry.version = {journal.lamport + 1, node};
    entry.entryNumber = NextStreamPlace(journal, node);
    return entry;
}

// The base stays at lamport 0, which marks a first logging. The sequence is not checked here; one
// used before by this node would add a version to that older contact.
JournalEntry LogEntry(Journal& journal, char node, uint32_t sequence, const QsoRecord& record) {
    JournalEntry entry = NewEntry(journal, node);
    entry.contact = {node, sequence};
    entry.record = record;
    AcceptEntry(journal, entry);
    return entry;
}

JournalEntry EditEntry(Journal& journal, char node, ContactKey contact, Version base,
                       const QsoRecord& record, bool tombstone) {
    JournalEntry entry = NewEntry(journal, node);
    entry.contact = contact;
    entry.base = base;
    entry.tombstone = tombstone;
    entry.record = record;
    AcceptEntry(journal, entry);
    return entry;
}

// Two heads agree when they say the same thing: both deletes, or the same record bytes.
static bool SameContents(const JournalEntry& a, const JournalEntry& b) {
    // A delete's record does not count: two deletes agree whatever they carry, and a delete never
    // agrees with a record.
    if (a.tombstone || b.tombstone) return a.tombstone == b.tombstone;
    return std::memcmp(&a.record, &b.record, sizeof(QsoRecord)) == 0;
}

// Take (5,A) as first logging and (6,A) and (6,B) both based on it. Sorted, (6,B) comes first and
// wins; (5,A) is replaced, so the heads are (6,B) and (6,A), a fork if their contents differ.
std::vector<ContactState> ContactStates(const Journal& journal) {
    std::map<ContactKey, std::vector<const JournalEntry*>> versions;
    for (const JournalEntry& entry : journal.entries) versions[entry.contact].push_back(&entry);
    std::vector<ContactState> states;
    for (auto& [contact, list] : versions) {
        std::sort(list.begin(), list.end(),
                  [](const JournalEntry* a, const JournalEntry* b) { return a->version > b->version; });
        std::set<Version> replaced;
        // Bases are gathered by name, whether or not that version is held, so one that arrives
        // after its replacement does not become a head.
        for (const JournalEntry* entry : list)
            if (entry->base.lamport != 0) replaced.insert(entry->base);
        ContactState state{contact, list.front(), {}, false};
        for (const JournalEntry* entry : list)
            if (!replaced.contains(entry->version)) state.heads.push_back(entry);
        // Comparing with the first head is enough, since contents that equal it also equal each
        // other.
        for (const JournalEntry* head : state.heads)
            if (!SameContents(*head, *state.heads.front())) state.forkOpen = true;
        states.push_back(std::move(state));
    }
    return states;
}

std::vector<JournalEntry> ResolveEntries(Journal& journal, char node, const ContactState& state,
                                         const QsoRecord& kept) {
    std::vector<Version> heads;
    // The versions are copied out before writing, because each EditEntry may move journal.entries
    // and leave the head pointers dangling. For the same reason kept must not refer to a record
    // inside the journal.
    for (const JournalEntry* head : state.heads) heads.push_back(head->version);
    std::vector<JournalEntry> written;
    // With the counter at 9, two heads get versions 10 and 11. Both carry kept and no tombstone,
    // so they agree and a contact with a delete among its heads comes back.
    for (Version head : heads)
        written.push_back(EditEntry(journal, node, state.contact, head, kept, false));
    return written;
}

// DDMMYY HHMM as one number that sorts in time order (YYMMDDHHMM); a field that is no
// number sorts first.
static long long TimeOrder(const QsoRecord& record) {
    auto digits = [](std::string_view text) {
        long long value = 0;
        for (char c : text) value = value * 10 + ((c >= '0' && c <= '9') ? c - '0' : 0);
        return value;
    };
    std::string date = record.date.Text();
    // Padding a short date keeps the substr calls below within the string, where they would
    // otherwise throw.
    date.resize(6, '0');
    // Date 141126 and time 1305 give 261114, then 2611141305.
    return ((digits(date.substr(4, 2)) * 100 + digits(date.substr(2, 2))) * 100 +
            digits(date.substr(0, 2))) * 10000 + digits(record.time.View());
}

std::vector<RebuiltContact> RebuildLog(const Journal& journal) {
    std::vector<RebuiltContact> log;
    // The stored number is saved here because the renumbering below overwrites it.
    for (const ContactState& state : ContactStates(journal))
        if (!state.winner->tombstone)
            log.push_back({state.contact, state.winner->version, state.winner->record,
                           state.winner->record.number.Text()});
    std::stable_sort(log.begin(), log.end(), [](const RebuiltContact& a, const RebuiltContact& b) {
        // The contact key settles equal times, so the order does not depend on arrival.
        return std::make_tuple(TimeOrder(a.record), a.contact) <
               std::make_tuple(TimeOrder(b.record), b.contact);
    });
    for (size_t i = 0; i < log.size(); ++i)
        log[i].record.number.Set(NumberText(static_cast<int>(i + 1)));
    return log;
}

// Also counts forks whose winner is a delete, although RebuildLog leaves those contacts out.
int OpenForks(const Journal& journal) {
    int forks = 0;
    for (const ContactState& state : ContactStates(journal)) forks += state.forkOpen ? 1 : 0;
    return forks;
}

// ---- the entry's bytes ----------------------------------------------------------------
//   offset bytes
//    0      1   'J'
//    1      1   origin        2  4  sequence
//    6      1   editor        7  4  entryNumber    11  8  lamport
//   19      1   base editor  20  8  base lamport (both 0: a first logging)
//   28      1   flags (1: tombstone)
//   29     61   the record
//   90      4   CRC-32 of bytes 0..89
constexpr size_t entryCheckOffset = journalEntrySize - 4;

uint32_t Crc32(const uint8_t* data, size_t size) {
    // The table is built once, on the first call; each slot holds the result of shifting one byte
    // value through eight bit steps.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// The lowest byte goes first: 0x0102 in two bytes is 02 01. Higher bytes that do not fit are
// dropped.
static void Put(uint8_t* out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}
static uint64_t Get(const uint8_t* in, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[i];
    return value;
}

// The caller provides at least journalEntrySize bytes at out.
void EncodeEntry(const JournalEntry& entry, uint8_t* out) {
    std::memset(out, 0, journalEntrySize);
    out[0] = 'J';
    out[1] = static_cast<uint8_t>(entry.contact.origin);
    Put(out + 2, entry.contact.sequence, 4);
    out[6] = static_cast<uint8_t>(entry.version.editor);
    Put(out + 7, entry.entryNumber, 4);
    Put(out + 11, entry.version.lamport, 8);
    out[19] = static_cast<uint8_t>(entry.base.editor);
    Put(out + 20, entry.base.lamport, 8);
    out[28] = entry.tombstone ? 1 : 0;
    std::memcpy(out + 29, &entry.record, sizeof(QsoRecord));
    // Must come last, as the check covers all the bytes before it.
    Put(out + entryCheckOffset, Crc32(out, entryCheckOffset), 4);
}

// The caller's entry is assigned only at the end, so a refusal leaves it as it was.
bool DecodeEntry(const uint8_t* in, JournalEntry& entry) {
    if (in[0] != 'J' || Get(in + entryCheckOffset, 4) != Crc32(in, entryCheckOffset)) return false;
    JournalEntry decoded;
    decoded.contact = {static_cast<char>(in[1]), static_cast<uint32_t>(Get(in + 2, 4))};
    decoded.version = {Get(in + 11, 8), static_cast<char>(in[6])};
    decoded.entryNumber = static_cast<uint32_t>(Get(in + 7, 4));
    decoded.base = {Get(in + 20, 8), static_cast<char>(in[19])};
    // A base must be older than its version, so no chain of replacements can loop and a contact's
    // winner is always among its heads.
    if (in[28] > 1 || !IsNodeLetter(decoded.contact.origin) ||
        !IsNodeLetter(decoded.version.editor) || decoded.version.lamport == 0 ||
        decoded.entryNumber == 0 || decoded.contact.sequence == 0 ||
        (decoded.base.lamport != 0 && !IsNodeLetter(decoded.base.editor)) ||
        (decoded.base.lamport == 0 && decoded.base.editor != 0) ||
        (decoded.base.lamport != 0 && decoded.base.lamport >= decoded.version.lamport))
        return false;
    decoded.tombstone = in[28] == 1;
    std::memcpy(&decoded.record, in + 29, sizeof(QsoRecord));
    // A stored length beyond its field is cut to the field, as the log loader does.
    auto clamp = [](auto& field) {
        // A matching CRC shows only that the bytes are as written, not that the lengths fit their
        // fields.
        if (field.length > field.capacity) field.length = static_cast<uint8_t>(field.capacity);
    };
    QsoRecord& r = decoded.record;
    clamp(r.number); clamp(r.date); clamp(r.time); clamp(r.band); clamp(r.call);
    clamp(r.rstSent); clamp(r.rstRcvd); clamp(r.nrr); clamp(r.mode); clamp(r.multiplier);
    entry = decoded;
    return true;
}
