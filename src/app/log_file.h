// The contest's .LOG file: 61-byte records in number order, no header. Each completed
// contact is written in place and synced; the whole file is replaced at quit.
#pragma once

// Writes record n at its place (offset (n - 1) * 61) and syncs it to the disk.
void WriteLogRecord(int n);
// Replaces the file by records 1 .. nextQso - 1. Whole records the file holds beyond the
// log's capacity (they could not be loaded) are kept behind them.
void RewriteLogFile();
// Loads the existing file into the slots, showing the "QRX log checking" counter; at most
// `capacity` records are loaded.
void LoadLogFile();

// Whole records of the loaded file that did not fit in the log (0 when all fitted).
extern long logRecordsNotLoaded;
