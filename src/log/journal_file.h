// The journal's file beside the contest (NAME.NET): entries of journalEntrySize bytes, one
// after another, each appended and synced before it counts as written. A load takes every
// whole entry whose check holds; a torn tail (the last write cut by a crash) and a garbled
// entry are skipped and reported, and the next append covers the torn tail.
#pragma once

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

// The journal file's name for a contest ("TEST" -> "TEST.NET").
std::string JournalFileName(const std::string& contest);
// Reads the file (none: an empty journal) into the journal.
JournalLoad LoadJournalFile(JournalFile& file, Journal& journal);
// Appends the entries and syncs them (platform/files.h: throws on failure).
void AppendJournalEntries(JournalFile& file, const std::vector<JournalEntry>& entries);
