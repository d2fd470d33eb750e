// The statistics panel, the STAT charts, the band keys and the point editor.
#pragma once
#include <cstdint>

enum class BandStep { up, down };

// The statistics panel beside the log (columns 62-80, rows 2-23): per band the QSOs,
// multipliers and points of ComputeTotals, the totals with `qsoCount` contacts, the rate,
// the claimed score and the worked time; the current band highlighted. Sets the tally's
// multiplier counts and totals (UpdateTotals); the log window is the current window after.
void ShowStatistics(int qsoCount);
// The STAT charts over the whole screen: contacts an hour, and multipliers a band. Each
// waits for a key, closes and drops the keys typed ahead; it gives the key read at its end
// (the first code: 0 for an extended key).
uint8_t ShowHourChart();
uint8_t ShowBandMultChart();
// The band keys: on the entry line the band of new contacts steps (SetCurrentBand); on an
// earlier contact that record's band steps.
void StepBand(BandStep direction);
// The band of new contacts becomes `band` (1..6) and the panel moves its highlight: what a
// band key does on the entry line.
void SetCurrentBand(int band);
// Ctrl-P: Up and Down change contact qso's points (0-9) in its cell and its band's tally
// until another key; then the statistics panel is drawn again.
void AdjustPoints(int qso);
