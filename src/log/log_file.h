// The contest's .LOG file: 61-byte records in number order, no header. Each completed
// contact is written in place and synced; the whole file is replaced at quit.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

// Writes record n at its place (offset (n - 1) * 61) and syncs it to the disk, after the
// records whose writes failed before: all of them in number order, stopping at the first
// that fails again, so that the file never gets a gap. Gives true when every completed
// record is on the disk; false leaves the rest in unwrittenRecords with the reason in
// logWriteProblem (the contacts stay in memory; the next call tries them again). Each
// record's frequency entry (log/qso_frequency.h) is written after it.
// Before any record is written: a contest directory that is no longer the one at its path
// (platform/files.h DirectoryMoved) or a log that grew behind the program's back (another
// program appended to it) stops the writes, the records staying in memory: the file is
// never written over. A side-file entry that fails is said apart (frequencyWriteProblem)
// and never keeps a record unwritten.
bool WriteLogRecord(int n);
// Replaces the file by records 1 .. nextQso - 1 (temporary file, sync, rename). Whole
// records the file holds beyond the log's capacity (they could not be loaded) are kept
// behind them; the frequency side file is replaced after it. Throws RunTimeError when
// a file cannot be replaced; once the log is, nothing is unwritten any more.
// A log that grew behind the program's back is not replaced (RunTimeError). A failing
// side file is said in frequencyWriteProblem and never throws.
void RewriteLogFile();

// The bytes of the log file as this program last read or wrote it (none until start-up
// has read it or the first write has seen it): more on the disk means another program
// wrote to it.
extern std::optional<uint64_t> logFileBytes;
// Why the log at the contest's path is no longer this program's to write, empty while it
// is: it grew behind the program's back (another program wrote to it), or the directory
// made again at the path is held by another program. Once set it stays for the run: the
// log there is never written over, and the contacts it did not take go to the rescue file.
extern std::string logNotOurs;
// Set with logNotOurs when another program holds the contest at the directory's path: none
// of the contest's files there is written any more.
extern bool contestHeldElsewhere;
// Takes the contest's lock (NAME.LCK in the contest directory, platform/files.h
// LockContestFile); throws RunTimeError naming the holder's pid when another program
// holds it.
void LockContest();
// The side file's last failure ("TEST.FRQ: Permission denied"), empty while it is written;
// and whether it is still to be said on the bar (it is said once).
extern std::string frequencyWriteProblem;
extern bool frequencyProblemToSay;

// The way out with records the disk would not take: they are tried once more in place,
// and what is still unwritten (every record, when the contest directory is no longer the
// one at its path) is appended (61-byte records, as in the log) to the rescue
// file NAME.RESCUE beside the contest, or in the home directory when the contest's
// directory refuses it. Gives the rescue file's path, empty when nothing needed rescue;
// throws RunTimeError when neither place takes it.
std::string RescueUnwrittenRecords();
// How many records RescueUnwrittenRecords would take (it counts every record once the
// contest directory is no longer the one at its path).
size_t RecordsToRescue();
// The rescue file's name, contestName + ".RESCUE".
std::string RescueFileName();
// Completed records whose writes failed, and the system's reason for the last failure.
extern std::set<int> unwrittenRecords;
extern std::string logWriteProblem;
// Copies a record read from the file into slot n, which keeps its own number; a stored
// length beyond its field is cut to the field. Scores nothing.
struct QsoRecord;
void StoreLoadedRecord(int n, const QsoRecord& stored);

// Whole records of the loaded file that did not fit in the log (0 when all fitted).
extern long logRecordsNotLoaded;
