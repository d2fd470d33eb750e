// The spot store's rules. A store of a few thousand spots is searched straight through: at
// 100 spots a second that is well under a millisecond a second (bench_cluster measures it).
#include "cluster/spot_store.h"

#include <algorithm>

#include "log/qso_frequency.h"

static uint64_t Distance(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

static bool TooOld(const SpotStore& store, const StoredSpot& stored, int64_t nowSeconds) {
    int maxAge = stored.spot.skimmer ? store.skimmerMaxAgeSeconds : store.humanMaxAgeSeconds;
    return nowSeconds - stored.receivedSeconds > maxAge;
}

bool AddSpot(SpotStore& store, const Spot& spot, int64_t nowSeconds) {
    int band = BandOfFrequency(spot.frequencyHz);
    if (band == 0) {
        ++store.counts.offBand;
        return false;
    }
    StoredSpot fresh{spot, band, nowSeconds, store.arrivals++};
    // The call's older spot on the band goes, and so does any other call's spot on the
    // same frequency; the new spot takes the first place freed.
    StoredSpot* place = nullptr;
    for (auto it = store.spots.begin(); it != store.spots.end();) {
        bool replaced = it->band == band &&
                        (it->spot.call == spot.call ||
                         Distance(it->spot.frequencyHz, spot.frequencyHz) < sameFrequencyHz);
        if (!replaced) {
            ++it;
        } else if (!place) {
            place = &*it;
            ++it;
        } else {
            if (&*it != &store.spots.back()) *it = std::move(store.spots.back());
            store.spots.pop_back();
        }
    }
    ++store.counts.stored;
    if (place) {
        *place = std::move(fresh);
        return true;
    }
    if (store.capacity == 0) return true;
    if (store.spots.size() >= store.capacity) {
        AgeOutSpots(store, nowSeconds);
        if (store.spots.size() >= store.capacity) {
            auto oldest = std::min_element(store.spots.begin(), store.spots.end(),
                                           [](const StoredSpot& a, const StoredSpot& b) {
                                               return a.sequence < b.sequence;
                                           });
            *oldest = std::move(fresh);
            ++store.counts.pushedOut;
            return true;
        }
    }
    store.spots.push_back(std::move(fresh));
    return true;
}

void AgeOutSpots(SpotStore& store, int64_t nowSeconds) {
    size_t before = store.spots.size();
    std::erase_if(store.spots,
                  [&](const StoredSpot& stored) { return TooOld(store, stored, nowSeconds); });
    store.counts.agedOut += before - store.spots.size();
}

std::vector<StoredSpot> SpotsOnBand(const SpotStore& store, int band) {
    std::vector<StoredSpot> onBand;
    for (const StoredSpot& stored : store.spots)
        if (stored.band == band) onBand.push_back(stored);
    std::sort(onBand.begin(), onBand.end(), [](const StoredSpot& a, const StoredSpot& b) {
        return a.spot.frequencyHz < b.spot.frequencyHz;
    });
    return onBand;
}

int SpotAgeMinutes(const StoredSpot& spot, int64_t nowSeconds) {
    int64_t age = nowSeconds - spot.receivedSeconds;
    return age <= 0 ? 0 : static_cast<int>(age / 60);
}
