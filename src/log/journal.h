// The station journal: every version of every contact that any node of a multi-operator
// station wrote, kept whole and append-only, and the merge that turns it into one log.
//
// A contact is named by the node that logged it and that node's contact number (origin,
// sequence). Each change of a contact (the first logging, an edit, a delete) is a new
// whole-record version named by (lamport, editor): the Lamport counter of the node that
// wrote it, and that node's letter. A version names the version it replaced (its base; none
// for the first logging). The version with the highest (lamport, editor) is the contact's
// record on every node, whatever order the versions arrived in. The heads of a contact are
// its versions that no other version replaced; heads that disagree are a fork, kept and
// shown until an operator resolves it (a version over each head, all with the same record).
// A delete is a version flagged as a tombstone: it wins and loses like any other.
//
// Each entry also has its place in its writer's stream (editor, entryNumber: 1, 2, 3 ...),
// which is what the nodes compare to find what they miss.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "log/qso_log.h"

struct Version {
    uint64_t lamport = 0;  // 0: no version (the base of a first logging)
    char editor = 0;
    auto operator<=>(const Version&) const = default;
};

struct ContactKey {
    char origin = 0;
    uint32_t sequence = 0;
    auto operator<=>(const ContactKey&) const = default;
};

struct JournalEntry {
    ContactKey contact;
    Version version;
    uint32_t entryNumber = 0;  // place in the stream of version.editor, from 1
    Version base;
    bool tombstone = false;
    QsoRecord record;
};

// Nodes are the letters A..H.
constexpr char firstNode = 'A';
constexpr char lastNode = 'H';
constexpr int nodeCount = lastNode - firstNode + 1;
bool IsNodeLetter(char node);

struct Journal {
    std::vector<JournalEntry> entries;                 // in the order they were accepted
    std::map<std::pair<char, uint32_t>, size_t> byStreamPlace;  // (editor, entryNumber)
    uint64_t lamport = 0;                              // highest counter seen
};

enum class Acceptance { Added, Duplicate, Conflict };

// Takes an entry that arrived from anywhere (the file, a peer, this node). One already held
// is a duplicate; an entry whose stream place is held with other contents is a conflict
// (two computers writing as one node) and is not taken.
Acceptance AcceptEntry(Journal& journal, const JournalEntry& entry);
// Highest n such that entries 1..n of the editor's stream are all held (0 for none).
uint32_t ContiguousHigh(const Journal& journal, char editor);
// The stream places of an editor held beyond its contiguous run are not listed: fills ask
// for contiguous high + 1 onwards. This gives the entries of that stream from `from` to `to`
// that are held, in stream order.
std::vector<JournalEntry> StreamEntries(const Journal& journal, char editor, uint32_t from,
                                        uint32_t to);

// A new version written by `node`: the next counter and the next place in its stream.
// First logging of a contact numbered `sequence` by this node:
JournalEntry LogEntry(Journal& journal, char node, uint32_t sequence, const QsoRecord& record);
// A new record (or a delete) over the version `base` of a contact:
JournalEntry EditEntry(Journal& journal, char node, ContactKey contact, Version base,
                       const QsoRecord& record, bool tombstone);

struct ContactState {
    ContactKey contact;
    const JournalEntry* winner = nullptr;       // highest (lamport, editor)
    std::vector<const JournalEntry*> heads;     // versions nobody replaced, highest first
    bool forkOpen = false;                      // heads that disagree
};

// Every contact of the journal in (origin, sequence) order.
std::vector<ContactState> ContactStates(const Journal& journal);
// The operator's resolution of a fork: versions over each head carrying `kept`.
std::vector<JournalEntry> ResolveEntries(Journal& journal, char node, const ContactState& state,
                                         const QsoRecord& kept);
// The log the journal makes: each contact's winning record unless it is a tombstone, in
// (time, origin, sequence) order, numbered from 1 in that order.
struct RebuiltContact {
    ContactKey contact;
    Version version;
    QsoRecord record;
    std::string storedNumber;  // the number field as its version stored it (a serial sent)
};
std::vector<RebuiltContact> RebuildLog(const Journal& journal);
int OpenForks(const Journal& journal);

// The entry's bytes in the journal file and in packets (fixed size, little-endian, with a
// CRC-32 over the rest so that a torn or garbled entry is known).
constexpr size_t journalEntrySize = 94;
void EncodeEntry(const JournalEntry& entry, uint8_t* out);
// False for bytes that are no entry (wrong mark, bad check, a node that is no letter).
bool DecodeEntry(const uint8_t* in, JournalEntry& entry);
uint32_t Crc32(const uint8_t* data, size_t size);
