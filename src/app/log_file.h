// The contest's .LOG file: 61-byte records in number order, no header. Each completed
// contact is written in place and synced; the whole file is replaced at quit.
#pragma once

void WriteLogRecord(int n);
void RewriteLogFile();
void LoadLogFile();
