// The statistics panel, the STAT charts, the band keys and the point editor.
#pragma once
#include <cstdint>

enum class BandStep { up, down };

void ShowStatistics(int qsoCount);
// The key read at the end of a chart (the first code: 0 for an extended key).
uint8_t ShowHourChart();
uint8_t ShowBandMultChart();
void StepBand(BandStep direction);
void AdjustPoints(int qso);
