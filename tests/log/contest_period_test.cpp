// The contest period of the current rules: the second Saturday of November 12:00 UTC for
// 24 hours, the contacts outside it, and the clock far from it.
#include <gtest/gtest.h>

#include <string>

#include "log/contest_period.h"
#include "log/rules_edition.h"

namespace {

// Runs tables of dates and clocks through the contest-period functions, with the period's edges
// tested to the minute. What they answer for a record or a clock depends on the global
// rulesEdition, so the fixture sets edition2024 before each test and puts classic back after it.
class ContestPeriodTest : public ::testing::Test {
protected:
    void SetUp() override { rulesEdition = RulesEdition::edition2024; }
    void TearDown() override { rulesEdition = RulesEdition::classic; }
};

// From calendars: November's first day and its second Saturday.
TEST_F(ContestPeriodTest, TheContestStartsOnNovembersSecondSaturday) {
    // The earliest case is a November beginning on a Saturday, 1 + 7 = 8; the latest begins on a
    // Sunday, 7 + 7 = 14.
    struct Case {
        int year, saturday;
    };
    // 2020 and 2026 begin November on a Sunday, 2025 on a Saturday, 2024 on a Friday,
    // 2027 on a Monday, 2023 on a Wednesday.
    for (Case c : {Case{2020, 14}, Case{2023, 11}, Case{2024, 9}, Case{2025, 8}, Case{2026, 14}, Case{2027, 13}}) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(ContestSaturday(c.year), c.saturday);
    }
}

TEST_F(ContestPeriodTest, AContactIsInsideFromSaturdayNoonForTwentyFourHours) {
    struct Case {
        const char* date;
        const char* time;
        bool inside;
    };
    // Dates are day, month, year. The first minute is inside, the closing one is not: 15 Nov 2026
    // counts at 1159 but not at 1200. An empty date or time, or an unreadable date, counts as
    // inside.
    const Case cases[] = {
        {"141126", "1159", false}, {"141126", "1200", true},  {"141126", "2359", true},
        {"151126", "0000", true},  {"151126", "1159", true},  {"151126", "1200", false},
        {"071126", "1300", false}, {"080825", "1300", false}, {"081125", "1200", true},
        {"141125", "1300", false}, {"090524", "1300", false}, {"091124", "1830", true},
        {"", "", true},            {"141126", "", true},      {"14112X", "1300", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time);
        EXPECT_EQ(InContestPeriod(c.date, c.time), c.inside);
        QsoRecord record;
        record.date.Set(c.date);
        record.time.Set(c.time);
        EXPECT_EQ(OutsideContestPeriod(record), !c.inside);
        rulesEdition = RulesEdition::classic;
        EXPECT_FALSE(OutsideContestPeriod(record)) << "the classic rules set no period";
        // The next row needs the period again; under classic its contact would not be reported as
        // outside.
        rulesEdition = RulesEdition::edition2024;
    }
}

TEST_F(ContestPeriodTest, AClockMoreThanThreeDaysFromTheContestIsFar) {
    struct Case {
        ClockTime now;
        bool far;
        const char* next;
    };
    // The three days run back from 14 Nov 12:00 and on from 15 Nov 12:00, so 11 Nov 12:00 is
    // already near and 18 Nov 12:00 already far.
    const Case cases[] = {
        {{2026, 5, 9, 12, 0, 0}, true, "14-15 Nov 2026"},   {{2026, 11, 11, 11, 59, 0}, true, "14-15 Nov 2026"},
        {{2026, 11, 11, 12, 0, 0}, false, "14-15 Nov 2026"}, {{2026, 11, 14, 15, 0, 0}, false, "14-15 Nov 2026"},
        {{2026, 11, 18, 11, 59, 0}, false, "13-14 Nov 2027"}, {{2026, 11, 18, 12, 0, 0}, true, "13-14 Nov 2027"},
        {{2027, 1, 2, 5, 0, 0}, true, "13-14 Nov 2027"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.now.month) + "/" + std::to_string(c.now.day));
        EXPECT_EQ(ClockFarFromContest(c.now), c.far);
        EXPECT_EQ(NextContestText(c.now), c.next);
    }
    rulesEdition = RulesEdition::classic;
    EXPECT_FALSE(ClockFarFromContest({2026, 5, 9, 12, 0, 0})) << "the classic rules set no period";
}

}  // namespace
