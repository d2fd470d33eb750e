// The spot store: the spots the band map shows, one per call and band. A new spot of a
// call replaces its older one on that band; a spot of another call within
// sameFrequencyHz of a stored one replaces that one too (the station there has changed,
// or the older spot was a busted call). Spots age out: a skimmer's after
// skimmerMaxAgeSeconds (skimmers spot a running station again every 10-15 minutes), a
// human's after humanMaxAgeSeconds. The store never holds more than `capacity` spots: when
// full, the oldest spot makes room, so an RBN flood costs time, never memory.
//
// Plain data, no lock: the cluster client keeps the one store behind its own lock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cluster/spot_line.h"

// Two spots closer than this are on the same frequency (a skimmer's reading is good to
// about 100 Hz; two CW stations are rarely closer).
constexpr uint64_t sameFrequencyHz = 100;
constexpr int defaultSkimmerMaxAgeSeconds = 20 * 60;
constexpr int defaultHumanMaxAgeSeconds = 60 * 60;
constexpr size_t defaultSpotCapacity = 2000;

struct StoredSpot {
    Spot spot;
    int band = 0;                 // BandIndex 1..6
    int64_t receivedSeconds = 0;  // when it arrived (monotonic seconds)
    uint64_t sequence = 0;        // arrival order, to tell the oldest of one second
};

// What became of the spots and lines offered to the store or its client.
struct SpotCounts {
    uint64_t stored = 0;      // spots taken (new or replacing)
    uint64_t offBand = 0;     // spots outside the contest bands, not kept
    uint64_t agedOut = 0;     // spots dropped for their age
    uint64_t pushedOut = 0;   // spots dropped to keep within capacity
    uint64_t badLines = 0;    // lines refused: too long, impossible frequency or call
};

struct SpotStore {
    std::vector<StoredSpot> spots;  // in no order
    size_t capacity = defaultSpotCapacity;
    int skimmerMaxAgeSeconds = defaultSkimmerMaxAgeSeconds;
    int humanMaxAgeSeconds = defaultHumanMaxAgeSeconds;
    SpotCounts counts;
    uint64_t arrivals = 0;  // spots taken so far: the next one's sequence
};

// Takes a spot that arrived at nowSeconds; false when it is outside the contest bands.
bool AddSpot(SpotStore& store, const Spot& spot, int64_t nowSeconds);
// Drops the spots too old at nowSeconds.
void AgeOutSpots(SpotStore& store, int64_t nowSeconds);
// The spots of one band, lowest frequency first.
std::vector<StoredSpot> SpotsOnBand(const SpotStore& store, int band);
// A spot's age in whole minutes at nowSeconds.
int SpotAgeMinutes(const StoredSpot& spot, int64_t nowSeconds);
