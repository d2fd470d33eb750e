// The band map and the cluster window, the entry line's views of the cluster client
// (cluster/cluster_client.h).
//
// The band map lists the spots of a band by frequency, each with its mark (dupe, new
// multiplier, needed) and its age, and the radio's frequency among them. Alt-D opens it
// as a window over the log on the current band: Up and Down choose a spot (the one
// nearest the radio, or the lowest, to begin with), Left and Right show the band below or
// above, Enter takes the chosen spot into the fresh record's call, makes the spot's band
// the band of new contacts at once and, with a radio, tunes the radio to it. Esc or Alt-D
// closes it. It is drawn afresh whenever the client has
// news.
//
// On a terminal wide enough (at least dockedBandMapColumns beyond column 80) the band map
// stands docked to the right of the 80 x 25 screen instead, on every row the terminal has,
// kept up to date while the entry line waits; Alt-D then chooses in it and leaves the log
// in sight.
//
// Alt-C opens the cluster window: the node's last lines, drawn again as they come, and a
// line for a command to the nodes; a "dx" command that spots the station itself is
// refused, with the reason.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cluster/spot_marks.h"
#include "cluster/spot_store.h"

// One row of the band map: a spot, or the radio's frequency.
struct BandMapRow {
    uint64_t frequencyHz = 0;
    std::string call;      // empty for the radio's row
    SpotMark mark = SpotMark::needed;
    int ageMinutes = 0;
    std::string comment;
};

// The rows of `spots` (one band, lowest first) with the radio's row in its place
// (radioHz 0: none); their marks are left for the drawing to ask (SpotMarkOf).
std::vector<BandMapRow> BandMapRows(const std::vector<StoredSpot>& spots, uint64_t radioHz, int64_t nowSeconds);
// A row as the band map writes it, `width` characters:
// "14025.0 OK2ABC       MULT  3m up 2" or "14023.4 ----------- radio".
std::string BandMapRowText(const BandMapRow& row, int width);
// The row nearest hz among the spot rows; the first spot row when hz is 0; -1 for none.
int NearestSpotRow(const std::vector<BandMapRow>& rows, uint64_t hz);

constexpr int dockedBandMapColumns = 30;

// Whether the band map stands docked (a node named, the terminal wide enough).
bool BandMapDocked();
// The docked band map drawn again when `news` came, or the band, the side area's size,
// the minute or the number of contacts changed since it was last drawn; nothing when it
// is not docked.
void RefreshDockedBandMap(bool news);

// Alt-D: the band map window. The call taken, when one is (the caller puts it on the
// entry line).
std::string ShowBandMap();
// Ctrl-G: a spot of the current band taken without the window, as Enter takes it there.
// With a radio on the band it is the spot nearest the radio's frequency (the station
// tuned in); without one, the next spot above the one Ctrl-G took last, so that repeated
// presses walk up the band (after the top, the lowest again). The call taken; empty when
// the band has no spots.
std::string TakeNearestSpot();
// The start of a run: no spot taken yet, the docked map not drawn yet.
void ResetBandMap();
// Alt-C: the cluster window.
void ShowClusterWindow();
