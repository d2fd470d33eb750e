// Scoring of each record as the log file is loaded, with or without the re-check (UPD).
#pragma once

// Record qso just loaded (records are loaded in log order): without the re-check its
// stored points are kept and its multiplier registered; with it, points and multiplier
// come from the lookup, a multiplier already on its band is emptied, and a duplicate of an
// earlier record (IsExactDupe: the rule of the live check) scores 0 and keeps no text.
void ScoreLoadedRecord(int qso, bool recheck, unsigned storedPoints);
// The whole log scored again from its calls, as with UPD at start-up: every list and
// tally emptied, then each logged record re-checked and counted on its band, in log order.
void RescoreLog();
