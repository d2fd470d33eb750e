// The band map's marks under both rules editions, against contacts logged as the entry
// cycle logs them: a dupe before a new multiplier, a new multiplier before needed, and no
// tally changed by asking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cluster/spot_marks.h"
#include "contest/rules2024_fixture.h"

namespace {

struct MarkCase {
    const char* call;
    int band;
    SpotMark mark;
};

void ExpectMarks(const std::vector<MarkCase>& cases) {
    const ScoreTotals before = ComputeTotals(score, multiplierLists);
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " on band " + std::to_string(c.band));
        EXPECT_EQ(SpotMarkOf(c.call, c.band), c.mark);
    }
    const ScoreTotals after = ComputeTotals(score, multiplierLists);
    EXPECT_EQ(after.claimedScore, before.claimedScore);
    EXPECT_EQ(after.totalMultipliers, before.totalMultipliers);
}

TEST_F(RulesTest, SpotMarksUnderTheClassicRules) {
    EnterLive({"DL1ABC", "20 ", "001", 0, "", false});
    ExpectMarks({
        {"DL1ABC", 4, SpotMark::dupe},
        {"DL1ABC/P", 4, SpotMark::dupe},           // the same station
        {"DL1XYZ", 4, SpotMark::needed},           // its prefix DL1 is worked on 20 m
        {"DL2XYZ", 4, SpotMark::newMultiplier},
        {"DL1ABC", 3, SpotMark::newMultiplier},    // 40 m: nothing worked there
    });
}

TEST_F(Rules2024Test, SpotMarksUnderThe2024Rules) {
    EnterLive({"DL1ABC", "40 ", "001", 3, "DL", false});
    EnterLive({"OK2ABC", "40 ", "BPZ", 2, "OKBPZ", false});
    ExpectMarks({
        {"DL1ABC", 3, SpotMark::dupe},
        {"DL2XYZ", 3, SpotMark::needed},           // Germany is worked on 40 m
        {"JA1ABC", 3, SpotMark::newMultiplier},
        {"DL2XYZ", 2, SpotMark::newMultiplier},    // 80 m
        // A spot carries no district: an OK or OM station never worked counts by its
        // country alone, worked on 40 m.
        {"OK1ABC", 3, SpotMark::needed},
        // One worked before: new on 80 m (the country, the district), a dupe on 40 m.
        {"OK2ABC", 2, SpotMark::newMultiplier},
        {"OK2ABC/P", 2, SpotMark::newMultiplier},  // the same station
        {"OK2ABC", 3, SpotMark::dupe},
    });
    // Another station of that district worked on 80 m, and OK with another district on
    // 20 m: BPZ is worked on 80 m now; on 20 m only the district is new.
    EnterLive({"OK1DEF", "80 ", "BPZ", 2, "OKBPZ", false});
    EnterLive({"OK1GHI", "20 ", "APA", 2, "OKAPA", false});
    ExpectMarks({
        {"OK2ABC", 2, SpotMark::needed},
        {"OK1DEF", 3, SpotMark::needed},
        {"OK1DEF", 4, SpotMark::newMultiplier},
        {"OK1ZZZ", 4, SpotMark::needed},  // never worked: no district, and OK is worked
    });
}

}  // namespace
