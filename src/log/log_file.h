// The contest's .LOG file: 61-byte records in number order, no header. Each completed
// contact is written in place and synced; the whole file is replaced at quit.
#pragma once

// Writes record n at its place (offset (n - 1) * 61) and syncs it to the disk; then its
// frequency entry (log/qso_frequency.h).
void WriteLogRecord(int n);
// Replaces the file by records 1 .. nextQso - 1. Whole records the file holds beyond the
// log's capacity (they could not be loaded) are kept behind them. The frequency side file
// is replaced after it.
void RewriteLogFile();
// Copies a record read from the file into slot n, which keeps its own number; a stored
// length beyond its field is cut to the field. Scores nothing.
struct QsoRecord;
void StoreLoadedRecord(int n, const QsoRecord& stored);

// Whole records of the loaded file that did not fit in the log (0 when all fitted).
extern long logRecordsNotLoaded;
