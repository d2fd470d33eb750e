// The journal's file beside the contest (NAME.NET): entries of journalEntrySize bytes, one
// after another, each appended and synced before it counts as written. A load takes every
// whole entry whose check holds; a torn tail (the last write cut by a crash) and a garbled
// entry are skipped and reported, and the next append covers the torn tail.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "log/journal.h"

struct JournalFile {
    std::string name;         // "TEST.NET"
    uint64_t appendAt = 0;    // byte offset of the next entry
};

struct JournalLoad {
    int entries = 0;          // taken into the journal
    int garbled = 0;          // whole entries whose check failed
    int conflicts = 0;        // stream places held twice with other contents
    uint64_t tornBytes = 0;   // a partial entry at the end
};

// A file of fixed-size entries appended one after another (the journal, the serial ledger):
// `take` gets each whole entry in order. Gives where the next entry goes (after the last
// whole one) and the bytes of a torn tail beyond it; no file gives 0 and 0.
struct EntryFileRead {
    uint64_t appendAt = 0;
    uint64_t tornBytes = 0;
};
EntryFileRead ReadEntryFile(const std::string& name, size_t entrySize,
                            const std::function<void(const uint8_t*)>& take);

// The journal file's name for a contest ("TEST" -> "TEST.NET").
std::string JournalFileName(const std::string& contest);
// Reads the file (none: an empty journal) into the journal.
JournalLoad LoadJournalFile(JournalFile& file, Journal& journal);
// Appends the entries and syncs them (platform/files.h: throws on failure).
void AppendJournalEntries(JournalFile& file, const std::vector<JournalEntry>& entries);
