// The log file: one contact written in place at each completion, the whole log written
// afresh at quit, and the records read from it stored into their slots.
#include "log/log_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "log/contest_files.h"
#include "log/qso_frequency.h"
#include "log/qso_log.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/platform.h"

long logRecordsNotLoaded = 0;
std::set<int> unwrittenRecords;
std::string logWriteProblem;

bool WriteLogRecord(int n) {
    unwrittenRecords.insert(n);
    while (!unwrittenRecords.empty()) {
        int first = *unwrittenRecords.begin();
        try {
            WriteAt(logFileName, static_cast<uint64_t>(first - 1) * qsoRecordSize, &RecordAt(first), qsoRecordSize);
            WriteFrequencyEntry(first);
        } catch (const RunTimeError& error) {
            logWriteProblem = error.detail.empty() ? std::strerror(error.error) : error.detail;
            return false;
        }
        unwrittenRecords.erase(unwrittenRecords.begin());
    }
    logWriteProblem.clear();
    return true;
}

// Whole records of the file on disk beyond `capacity`, as bytes (empty when none).
static std::string RecordsBeyondCapacity() {
    if (!FileExists(logFileName)) return {};
    std::string contents = ReadWholeFile(logFileName);
    size_t from = size_t{qsoLog.capacity} * qsoRecordSize;
    size_t to = contents.size() / qsoRecordSize * qsoRecordSize;
    return from < to ? contents.substr(from, to - from) : std::string();
}

void RewriteLogFile() {
    int logged = qsoLog.nextQso - 1;
    std::string contents;
    contents.reserve(static_cast<size_t>(std::max(logged, 0)) * qsoRecordSize);
    for (int n = 1; n <= logged && n <= qsoLog.capacity; ++n)
        contents.append(reinterpret_cast<const char*>(&RecordAt(n)), qsoRecordSize);
    // A log that filled every slot may have come from a longer file: its tail is kept.
    if (logged >= qsoLog.capacity) contents += RecordsBeyondCapacity();
    ReplaceFile(logFileName, contents);
    unwrittenRecords.clear();
    logWriteProblem.clear();
    RewriteFrequencyFile();
}

// A stored text as read: its bytes kept, a length beyond the field cut to the field.
template <size_t maxLength>
static void CopyStored(ShortString<maxLength>& slot, const ShortString<maxLength>& stored) {
    slot = stored;
    if (slot.length > maxLength) slot.length = static_cast<uint8_t>(maxLength);
}

void StoreLoadedRecord(int n, const QsoRecord& stored) {
    QsoRecord& record = RecordAt(n);
    CopyStored(record.date, stored.date);
    CopyStored(record.time, stored.time);
    CopyStored(record.band, stored.band);
    CopyStored(record.call, stored.call);
    CopyStored(record.rstSent, stored.rstSent);
    CopyStored(record.rstRcvd, stored.rstRcvd);
    CopyStored(record.nrr, stored.nrr);
    CopyStored(record.mode, stored.mode);
    CopyStored(record.multiplier, stored.multiplier);
    record.points = stored.points;
}

