// The rules seam's query: what a call on a band (with the number received, where known)
// would be — a duplicate, which multipliers it would bring new, its points, its country's
// prefix and continent — under both editions, found without changing the tallies.
#include <string>
#include <vector>

#include "contest/rules.h"
#include "contest/rules2024_fixture.h"

namespace {

struct QueryCase {
    const char* call;
    const char* band;
    const char* nrr;
    bool dupe;
    int points;
    std::vector<MultiplierKind> fresh;  // the kinds it would bring new
    const char* countryPrefix;
    const char* continent;
};

// The score as the tallies hold it, to see that no query changed it.
struct Snapshot {
    std::vector<std::string> lists[bandCount + 1];
    int32_t claimed = 0;
    int32_t qsos = 0;
    bool operator==(const Snapshot&) const = default;
};

Snapshot TakeSnapshot() {
    Snapshot snapshot;
    for (int b = 1; b <= bandCount; ++b) snapshot.lists[b] = ListOf(b);
    ScoreTotals totals = ComputeTotals(score, multiplierLists);
    snapshot.claimed = totals.claimedScore;
    snapshot.qsos = totals.totalQsos;
    return snapshot;
}

// A contact logged as the entry cycle counts it: looked up, checked, counted.
void LogContact(const char* call, const char* band, const char* nrr) {
    Contact2024 contact{call, band, nrr, 0, "", false};
    EnterLive(contact);
}

void ExpectQueries(const std::vector<QueryCase>& cases) {
    const Snapshot before = TakeSnapshot();
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " on " + c.band + " " + c.nrr);
        ContactQuery found = QueryContact(c.call, c.band, c.nrr);
        EXPECT_EQ(found.dupe, c.dupe);
        EXPECT_EQ(found.points, c.points);
        EXPECT_EQ(found.value.countryPrefix, c.countryPrefix);
        EXPECT_EQ(found.value.continent, c.continent);
        std::vector<MultiplierKind> fresh;
        for (MultiplierKind kind : {MultiplierKind::prefix, MultiplierKind::country, MultiplierKind::district})
            if (found.IsNew(kind)) fresh.push_back(kind);
        EXPECT_EQ(fresh, c.fresh);
        EXPECT_EQ(found.IsNew(), !c.fresh.empty());
    }
    EXPECT_TRUE(TakeSnapshot() == before) << "a query changes no tally";
}

TEST_F(RulesTest, TheQueryTellsWhatAContactWouldBeUnderTheClassicRules) {
    LogContact("DL1ABC", "20 ", "001");
    LogContact("W1AW", "40 ", "002");
    const auto prefix = MultiplierKind::prefix;
    ExpectQueries({
        {"DL1ABC", "20 ", "", true, 0, {}, "DA", "EU"},          // a duplicate
        {"DL1ABC/P", "20 ", "", true, 0, {}, "DA", "EU"},        // the same station
        {"DL1ABC", "40 ", "", false, 1, {prefix}, "DA", "EU"},   // another band
        {"DL1XYZ", "20 ", "", false, 1, {}, "DA", "EU"},         // DL1 worked on 20 m
        {"DL2XYZ", "20 ", "", false, 1, {prefix}, "DA", "EU"},
        {"W1AW", "20 ", "", false, 3, {prefix}, "K", ""},
        {"W1ABC", "40 ", "", false, 3, {}, "K", ""},
        {"OK1ABC", "20 ", "", false, 0, {}, "OK", "EU"},           // OK/OM: no multiplier
        {"ZZ1ZZ", "20 ", "", false, 0, {}, "", ""},               // unknown prefix
        {"DL1ABC/MM", "40 ", "", false, 1, {}, "", ""},           // a mobile: no multiplier
        {"DL1ABC", "XX ", "", false, 1, {}, "DA", "EU"},          // no band: nothing new
    });
}

TEST_F(Rules2024Test, TheQueryTellsCountriesAndDistrictsApart) {
    LogContact("OK2ABC", "80 ", "BPZ");
    LogContact("DL1ABC", "40 ", "001");
    const auto country = MultiplierKind::country, district = MultiplierKind::district;
    ExpectQueries({
        {"OK2ABC", "80 ", "BPZ", true, 0, {}, "OK", "EU"},
        {"OK1AAA", "80 ", "BPZ", false, 2, {}, "OK", "EU"},             // both worked
        {"OK1AAA", "80 ", "APA", false, 2, {district}, "OK", "EU"},     // a new district
        {"OK1AAA", "80 ", "", false, 2, {}, "OK", "EU"},                // district not known yet
        {"OK1AAA", "40 ", "BPZ", false, 2, {country, district}, "OK", "EU"},
        {"OM3ABC", "80 ", "BPZ", false, 3, {country}, "OM", "EU"},      // an OK code from OM
        {"DA1ABC", "40 ", "002", false, 3, {}, "DA", "EU"},             // Germany worked on 40 m
        {"DL1ABC", "80 ", "002", false, 3, {country}, "DA", "EU"},
        {"JA1ABC", "80 ", "003", false, 5, {country}, "JA", "AS"},
        {"UA3ABC", "80 ", "004", false, 0, {}, "R", "EU"},              // no points, no multiplier
        {"DL1ABC/MM", "80 ", "005", false, 5, {}, "", ""},
    });
}

// The same queries from a station outside OK/OM: OK and OM 10 points whatever the band.
TEST_F(Rules2024Test, TheQueryScoresForAStationOutsideOkOm) {
    station.stationCall = "DL5XYZ";
    station.district.clear();
    UseRulesEdition(RulesEdition::edition2024);
    LogContact("OK2ABC", "80 ", "BPZ");
    LogContact("DL1ABC", "40 ", "001");
    const auto country = MultiplierKind::country, district = MultiplierKind::district;
    ExpectQueries({
        {"OK2ABC", "80 ", "BPZ", true, 0, {}, "OK", "EU"},
        {"OK2ABC/P", "80 ", "BPZ", false, 10, {}, "OK", "EU"},         // another call
        {"OK1AAA", "80 ", "APA", false, 10, {district}, "OK", "EU"},
        {"OM3ABC", "40 ", "BAA", false, 10, {country, district}, "OM", "EU"},
        {"DA1ABC", "40 ", "002", false, 1, {}, "DA", "EU"},              // own country worked
        {"DL1ABC", "80 ", "002", false, 1, {country}, "DA", "EU"},
        {"9A1A", "80 ", "003", false, 3, {country}, "9A", "EU"},
        {"JA1ABC", "80 ", "003", false, 5, {country}, "JA", "AS"},
        {"RI1FJL", "80 ", "004", false, 0, {}, "RI1F", "EU"},           // annulled
        {"DL1ABC/MM", "80 ", "005", false, 5, {}, "", ""},
    });
}

}  // namespace
