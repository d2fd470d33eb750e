// Reading and appending the journal file.
#include "log/journal_file.h"

#include "platform/files.h"

std::string JournalFileName(const std::string& contest) { return contest + ".NET"; }

JournalLoad LoadJournalFile(JournalFile& file, Journal& journal) {
    JournalLoad load;
    file.appendAt = 0;
    if (!FileExists(file.name)) return load;
    std::string bytes = ReadWholeFile(file.name);
    size_t whole = bytes.size() / journalEntrySize * journalEntrySize;
    for (size_t at = 0; at < whole; at += journalEntrySize) {
        JournalEntry entry;
        if (!DecodeEntry(reinterpret_cast<const uint8_t*>(bytes.data() + at), entry)) {
            ++load.garbled;
            continue;
        }
        switch (AcceptEntry(journal, entry)) {
            case Acceptance::Added: ++load.entries; break;
            case Acceptance::Conflict: ++load.conflicts; break;
            case Acceptance::Duplicate: break;
        }
    }
    load.tornBytes = bytes.size() - whole;
    file.appendAt = whole;
    return load;
}

void AppendJournalEntries(JournalFile& file, const std::vector<JournalEntry>& entries) {
    if (entries.empty()) return;
    std::string bytes(entries.size() * journalEntrySize, '\0');
    for (size_t i = 0; i < entries.size(); ++i)
        EncodeEntry(entries[i], reinterpret_cast<uint8_t*>(bytes.data() + i * journalEntrySize));
    WriteAt(file.name, file.appendAt, bytes.data(), bytes.size());
    file.appendAt += bytes.size();
}
