// Scoring of each record as the log file is loaded, with or without the re-check (UPD).
#pragma once

void ScoreLoadedRecord(int qso, bool recheck, unsigned storedPoints);
bool IsExactDupe(int qso);
