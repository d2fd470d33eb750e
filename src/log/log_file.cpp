// The log file: one contact written in place at each completion, the whole log written
// afresh at quit, and the records read from it stored into their slots.
#include "log/log_file.h"

#include <syslog.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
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
std::optional<uint64_t> logFileBytes;
std::string logNotOurs;
bool contestHeldElsewhere = false;
std::string frequencyWriteProblem;
bool frequencyProblemToSay = false;

// The short reasons of the bar ("LOG NOT WRITTEN: " reason " - 1 QSO unsaved").
static const char* const grownReason = "log grew behind VARNO";
static const char* const movedReason = "directory moved: Alt-X";

// Throws when the log must not be written where it stands: its directory went, or it
// holds more than this program put there.
static void CheckLogStillOurs(std::string_view operation) {
    if (DirectoryMoved()) throw RunTimeError{std::string(operation), logFileName, 0, movedReason};
    uint64_t onDisk = FileExists(logFileName) ? FileSize(logFileName) : 0;
    if (!logFileBytes) logFileBytes = onDisk;
    if (onDisk > *logFileBytes && logNotOurs.empty()) logNotOurs = grownReason;
    if (!logNotOurs.empty()) throw RunTimeError{std::string(operation), logFileName, 0, logNotOurs};
}

void LockContest() {
    long holder = LockContestFile(contestName + ".LCK");
    if (holder == 0) return;
    std::string who = holder > 0 ? "another program (pid " + std::to_string(holder) + ")" : std::string("another program");
    throw RunTimeError{"start with", contestName, 0,
                       "the contest is in use by " + who + "; one program at a time holds a contest"};
}

static void NoteFrequencyFailure(const RunTimeError& error) {
    std::string why = error.detail.empty() ? std::strerror(error.error) : error.detail;
    std::string said = FrequencyFileName() + ": " + why;
    if (said != frequencyWriteProblem) frequencyProblemToSay = true;
    frequencyWriteProblem = said;
}

bool WriteLogRecord(int n) {
    unwrittenRecords.insert(n);
    while (!unwrittenRecords.empty()) {
        int first = *unwrittenRecords.begin();
        try {
            CheckLogStillOurs("write");
            // Counted before the write: a write that fails half-way may leave part of it.
            logFileBytes = std::max<uint64_t>(*logFileBytes, uint64_t(first) * qsoRecordSize);
            WriteAt(logFileName, static_cast<uint64_t>(first - 1) * qsoRecordSize, &RecordAt(first), qsoRecordSize);
        } catch (const RunTimeError& error) {
            logWriteProblem = error.detail.empty() ? std::strerror(error.error) : error.detail;
            return false;
        }
        unwrittenRecords.erase(unwrittenRecords.begin());
        try {
            WriteFrequencyEntry(first);
        } catch (const RunTimeError& error) {
            NoteFrequencyFailure(error);
        }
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
    CheckLogStillOurs("replace");
    ReplaceFile(logFileName, contents);
    logFileBytes = contents.size();
    unwrittenRecords.clear();
    logWriteProblem.clear();
    try {
        RewriteFrequencyFile();
        frequencyWriteProblem.clear();
    } catch (const RunTimeError& error) {
        NoteFrequencyFailure(error);
    }
}

std::string RescueFileName() { return contestName + ".RESCUE"; }

size_t RecordsToRescue() {
    // A directory that is no longer the one at its path: the log there holds none of this
    // run's records, and the old directory may be gone with them, so all of them go.
    if (DirectoryMoved())
        for (int n = 1; n < qsoLog.nextQso; ++n) unwrittenRecords.insert(n);
    return unwrittenRecords.size();
}

std::string RescueUnwrittenRecords() {
    if (RecordsToRescue() == 0) return {};
    // Once more in place, where the log is still ours.
    WriteLogRecord(*unwrittenRecords.begin());
    if (unwrittenRecords.empty()) return {};
    std::string records;
    for (int n : unwrittenRecords) records.append(reinterpret_cast<const char*>(&RecordAt(n)), qsoRecordSize);
    std::vector<std::string> places = {DirectoryPath().empty() ? FileDirectory() : DirectoryPath()};
    if (const char* home = std::getenv("HOME"); home && *home) places.emplace_back(home);
    RunTimeError last{"write", RescueFileName(), EIO, {}};
    for (const std::string& place : places) {
        std::string path = place + "/" + RescueFileName();
        try {
            AppendToPath(path, records);
            syslog(LOG_WARNING, "varno: %zu contacts of %s could not be written to the log; they are in %s",
                   unwrittenRecords.size(), logFileName.c_str(), path.c_str());
            unwrittenRecords.clear();
            return path;
        } catch (const RunTimeError& error) {
            last = error;
        }
    }
    throw last;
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

