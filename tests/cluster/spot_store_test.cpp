// The spot store: one spot per call and band, another call on the same frequency taking
// the place, the two ages, the contest bands only, and the capacity under a flood.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cluster/spot_store.h"

namespace {

// Feeds spots with made-up arrival times into a spot store and checks which of them remain.
// MakeSpot builds a spot, AddSpot offers it at a time in seconds, AgeOutSpots drops what is too
// old at a later time, and Shown turns one band into text to compare. No clock is read, so an hour
// passes by handing in a larger number. Each test fills stores of its own, and the tests can run
// in any order.
Spot MakeSpot(const char* call, uint64_t hz, bool skimmer = false) {
    Spot spot;
    spot.spotter = skimmer ? "DL8LAS-#" : "OK1RR";
    spot.call = call;
    spot.frequencyHz = hz;
    spot.skimmer = skimmer;
    return spot;
}

// The store's spots of one band as "CALL@Hz", lowest first.
std::vector<std::string> Shown(const SpotStore& store, int band) {
    std::vector<std::string> shown;
    // Nothing is sorted here, so the order in the result is the one SpotsOnBand gives, and the
    // expected lists check it too.
    for (const StoredSpot& s : SpotsOnBand(store, band))
        shown.push_back(s.spot.call + "@" + std::to_string(s.spot.frequencyHz));
    return shown;
}

struct Offer {
    const char* call;
    uint64_t hz;
    int64_t at = 0;
    bool skimmer = false;
};

struct StoreCase {
    const char* what;
    std::vector<Offer> offers;
    // On the same scale of seconds as the offers' times: an offer at 60 looked at in second 1201
    // is 1141 seconds old.
    int64_t lookAt;
    int band;
    std::vector<std::string> expected;
};

TEST(SpotStore, SpotsReplaceAndAgeByTheirRules) {
    // The tolerance rows pin its edge: a spot 90 Hz away takes the place of the other call, one
    // 100 Hz away stands beside it. The age limits are inclusive: a skimmer spot is still there at
    // 1200 seconds and gone at 1201.
    const StoreCase cases[] = {
        {"sorted by frequency", {{"OK2ABC", 14'030'000}, {"OM3XY", 14'010'000}}, 0, 4,
         {"OM3XY@14010000", "OK2ABC@14030000"}},
        {"the call's newer spot on the band replaces its older one",
         {{"OK2ABC", 14'030'000}, {"OK2ABC", 14'012'000}}, 0, 4, {"OK2ABC@14012000"}},
        {"the same call on another band is another spot",
         {{"OK2ABC", 14'030'000}, {"OK2ABC", 7'012'000}}, 0, 3, {"OK2ABC@7012000"}},
        {"another call within the tolerance takes the frequency",
         {{"OK2ABD", 14'030'000}, {"OK2ABC", 14'030'090}}, 0, 4, {"OK2ABC@14030090"}},
        {"another call just outside the tolerance stands beside it",
         {{"OK2ABD", 14'030'000}, {"OK2ABC", 14'030'100}}, 0, 4,
         {"OK2ABD@14030000", "OK2ABC@14030100"}},
        {"one spot replacing both its call's old spot and a neighbour's",
         {{"OK2ABC", 14'010'000}, {"OM3XY", 14'020'000}, {"OK2ABC", 14'020'050}}, 0, 4,
         {"OK2ABC@14020050"}},
        {"a skimmer spot lives 20 minutes",
         {{"OK2ABC", 14'030'000, 0, true}, {"OM3XY", 14'010'000, 0, true}}, 20 * 60, 4,
         {"OM3XY@14010000", "OK2ABC@14030000"}},
        {"a skimmer spot is gone after 20 minutes",
         {{"OK2ABC", 14'030'000, 0, true}, {"OM3XY", 14'010'000, 60, true}}, 20 * 60 + 1, 4,
         {"OM3XY@14010000"}},
        {"a human spot lives an hour", {{"OK2ABC", 14'030'000, 0}}, 60 * 60, 4,
         {"OK2ABC@14030000"}},
        {"a human spot is gone after an hour", {{"OK2ABC", 14'030'000, 0}}, 60 * 60 + 1, 4, {}},
        {"a fresh spot of the call starts its age again",
         {{"OK2ABC", 14'030'000, 0, true}, {"OK2ABC", 14'030'000, 19 * 60, true}}, 30 * 60, 4,
         {"OK2ABC@14030000"}},
        {"outside the contest bands nothing is kept",
         {{"OK2ABC", 10'110'000}, {"OM3XY", 50'100'000}, {"DL1AB", 14'400'000}}, 0, 4, {}},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.what);
        SpotStore store;
        for (const Offer& offer : c.offers)
            AddSpot(store, MakeSpot(offer.call, offer.hz, offer.skimmer), offer.at);
        // Runs once after all offers, even for rows looking at second 0, where nothing is old
        // enough to leave.
        AgeOutSpots(store, c.lookAt);
        EXPECT_EQ(Shown(store, c.band), c.expected);
    }
}

TEST(SpotStore, CountsTellWhatBecameOfTheSpots) {
    SpotStore store;
    EXPECT_TRUE(AddSpot(store, MakeSpot("OK2ABC", 14'030'000, true), 0));
    EXPECT_FALSE(AddSpot(store, MakeSpot("OK2ABC", 10'110'000), 0));
    EXPECT_TRUE(AddSpot(store, MakeSpot("OM3XY", 3'530'000), 0));
    // At 1260 seconds the skimmer spot is past its 1200, while the human one has most of its hour
    // left.
    AgeOutSpots(store, 21 * 60);
    // Counts the spots ever taken in, not those still held: one has aged out by now.
    EXPECT_EQ(store.counts.stored, 2u);
    EXPECT_EQ(store.counts.offBand, 1u);
    EXPECT_EQ(store.counts.agedOut, 1u);
    EXPECT_EQ(Shown(store, 2), std::vector<std::string>{"OM3XY@3530000"});
}

TEST(SpotStore, AgesAreConfigurable) {
    SpotStore store;
    store.skimmerMaxAgeSeconds = 5 * 60;
    store.humanMaxAgeSeconds = 10 * 60;
    AddSpot(store, MakeSpot("OK2ABC", 14'030'000, true), 0);
    AddSpot(store, MakeSpot("OM3XY", 14'010'000, false), 0);
    AgeOutSpots(store, 6 * 60);
    EXPECT_EQ(Shown(store, 4), std::vector<std::string>{"OM3XY@14010000"});
    AgeOutSpots(store, 11 * 60);
    EXPECT_TRUE(store.spots.empty());
}

// A flood of distinct calls never grows the store past its capacity; the newest spots are
// the ones kept, and spots old enough to age out leave before young ones are pushed out.
TEST(SpotStore, AFloodStaysWithinTheCapacityAndKeepsTheNewest) {
    SpotStore store;
    store.capacity = 50;
    const int floodSize = 5000;
    for (int i = 0; i < floodSize; ++i) {
        // The digit and two letters give 10 * 26 * 26 = 6760 calls, more than the 5000 needed, so
        // no spot replaces an earlier one of its own call.
        std::string call = "K" + std::to_string(i % 10) + "A" + std::string(1, char('A' + i / 10 % 26)) +
                           std::string(1, char('A' + i / 260 % 26));
        ASSERT_LE(store.spots.size(), store.capacity);
        // Steps of 200 Hz keep neighbours from replacing each other, and the times only reach 49
        // seconds, so nothing ages out and capacity alone removes spots.
        AddSpot(store, MakeSpot(call.c_str(), 28'000'000 + static_cast<uint64_t>(i) * 200, true), i / 100);
    }
    EXPECT_EQ(store.spots.size(), 50u);
    // Frequency rises with arrival, so the newest 50 are those from 28,990,000 Hz up.
    for (const StoredSpot& s : store.spots) EXPECT_GE(s.spot.frequencyHz, 28'000'000u + (floodSize - 50) * 200u);
    EXPECT_EQ(store.counts.pushedOut, static_cast<uint64_t>(floodSize - 50));

    // A human spot that arrived long ago ages out in place of a younger skimmer spot.
    SpotStore aging;
    aging.capacity = 2;
    aging.humanMaxAgeSeconds = 60;
    AddSpot(aging, MakeSpot("OK2ABC", 14'010'000), 0);
    AddSpot(aging, MakeSpot("OM3XY", 14'020'000, true), 50);
    // At second 70 the human spot is 70 seconds old against a limit of 60, so its leaving makes
    // the room.
    AddSpot(aging, MakeSpot("DL1AB", 14'030'000, true), 70);
    EXPECT_EQ(Shown(aging, 4), (std::vector<std::string>{"OM3XY@14020000", "DL1AB@14030000"}));
    EXPECT_EQ(aging.counts.agedOut, 1u);
    EXPECT_EQ(aging.counts.pushedOut, 0u);
}

}  // namespace
