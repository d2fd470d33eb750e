// The statistics panel, the STAT charts, the band keys and the point editor.
#pragma once
#include <cstdint>

enum class BandStep { up, down };

void ShowStatistics(int qsoCount);
// The key read at the end of a chart (the first code: 0 for an extended key).
uint8_t ShowHourChart();
uint8_t ShowBandMultChart();
// The band keys: on the entry line the band of new contacts steps (SetCurrentBand); on an
// earlier contact that record's band steps.
void StepBand(BandStep direction);
// The band of new contacts becomes `band` (1..6) and the panel moves its highlight: what a
// band key does on the entry line.
void SetCurrentBand(int band);
void AdjustPoints(int qso);
