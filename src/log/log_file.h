// The contest's .LOG file: 61-byte records in number order, no header. Each completed
// contact is written in place and synced; the whole file is replaced at quit.
#pragma once

#include <set>
#include <string>

// Writes record n at its place (offset (n - 1) * 61) and syncs it to the disk, after the
// records whose writes failed before: all of them in number order, stopping at the first
// that fails again, so that the file never gets a gap. Gives true when every completed
// record is on the disk; false leaves the rest in unwrittenRecords with the reason in
// logWriteProblem (the contacts stay in memory; the next call tries them again). Each
// record's frequency entry (log/qso_frequency.h) is written after it.
bool WriteLogRecord(int n);
// Replaces the file by records 1 .. nextQso - 1 (temporary file, sync, rename). Whole
// records the file holds beyond the log's capacity (they could not be loaded) are kept
// behind them; the frequency side file is replaced after it. Throws RunTimeError when
// a file cannot be replaced; once the log is, nothing is unwritten any more.
void RewriteLogFile();

// Completed records whose writes failed, and the system's reason for the last failure.
extern std::set<int> unwrittenRecords;
extern std::string logWriteProblem;
// Copies a record read from the file into slot n, which keeps its own number; a stored
// length beyond its field is cut to the field. Scores nothing.
struct QsoRecord;
void StoreLoadedRecord(int n, const QsoRecord& stored);

// Whole records of the loaded file that did not fit in the log (0 when all fitted).
extern long logRecordsNotLoaded;
