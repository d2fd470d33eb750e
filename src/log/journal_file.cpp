// Reading and appending the journal file.
#include "log/journal_file.h"

#include "platform/files.h"

std::string JournalFileName(const std::string& contest) { return contest + ".NET"; }

EntryFileRead ReadEntryFile(const std::string& name, size_t entrySize,
                            const std::function<void(const uint8_t*)>& take) {
    EntryFileRead read;
    if (!FileExists(name)) return read;
    std::string bytes = ReadWholeFile(name);
    // Integer division drops the remainder: 100 bytes with an entrySize of 32 give 96 whole bytes
    // and 4 torn ones. entrySize must not be 0.
    size_t whole = bytes.size() / entrySize * entrySize;
    for (size_t at = 0; at < whole; at += entrySize) take(reinterpret_cast<const uint8_t*>(bytes.data() + at));
    read.appendAt = whole;
    read.tornBytes = bytes.size() - whole;
    return read;
}

JournalLoad LoadJournalFile(JournalFile& file, Journal& journal) {
    JournalLoad load;
    EntryFileRead read = ReadEntryFile(file.name, journalEntrySize, [&](const uint8_t* bytes) {
        JournalEntry entry;
        if (!DecodeEntry(bytes, entry)) {
            // A garbled entry still counts towards appendAt, so later appends go behind it and not
            // over it.
            ++load.garbled;
            return;
        }
        switch (AcceptEntry(journal, entry)) {
            case Acceptance::Added: ++load.entries; break;
            case Acceptance::Conflict: ++load.conflicts; break;
            // Raises no counter, so the counts may add up to less than the file's whole entries.
            case Acceptance::Duplicate: break;
        }
    });
    load.tornBytes = read.tornBytes;
    // Load an existing file before the first append: appendAt starts at 0, where an append would
    // overwrite the oldest entries.
    file.appendAt = read.appendAt;
    return load;
}

void AppendJournalEntries(JournalFile& file, const std::vector<JournalEntry>& entries) {
    if (entries.empty()) return;
    std::string bytes(entries.size() * journalEntrySize, '\0');
    for (size_t i = 0; i < entries.size(); ++i)
        EncodeEntry(entries[i], reinterpret_cast<uint8_t*>(bytes.data() + i * journalEntrySize));
    WriteAt(file.name, file.appendAt, bytes.data(), bytes.size());
    // Moves on only once WriteAt has returned; if it throws, the offset stays and a retry writes
    // over the same place.
    file.appendAt += bytes.size();
}
