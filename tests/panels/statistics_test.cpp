// The statistics panel's cells, its rate and worked-time lines, the two STAT charts, the
// band keys and the Ctrl-P point editor, on the headless screen.
#include <string>
#include <vector>

#include "app/field_editor.h"
#include "contest/contest_fixture.h"
#include "panels/statistics.h"
#include "platform/keys.h"

namespace {

// Row r (1-22) of the statistics panel, screen columns 62-80.
std::string PanelRow(int row) { return ScreenText(62, 1 + row, 19); }

// Inside a full-screen chart window: interior column x and row y as absolute positions.
std::string ChartText(int x, int y, int count) { return ScreenText(x + 1, y + 1, count); }
uint8_t ChartAttr(int x, int y) { return ScreenAttr(x + 1, y + 1); }

// Puts distinct names, "M0" upward, into the first slots of the band's list and leaves its
// multiplierCount alone, so a right count on the panel can only come from counting the slots.
void FillList(int band, int count) {
    for (int i = 0; i < count; ++i) multiplierLists[band].slots[i] = "M" + std::to_string(i);
}

TEST_F(ContestTest, PanelShowsBandsTotalsRateScoreAndWorkedTime) {
    // The values are contacts, points and multipliers in that order, while the panel prints
    // multipliers before points: 12, 20, 99 must come out as 12, 3, 20.
    score.band[2] = {12, 20, 99, false};  // a stale multiplier count: recounted from the list
    score.band[3] = {5, 5, 0, false};
    FillList(2, 3);
    FillList(3, 2);
    qsoLog.currentBand = 3;
    // nextQso is one past the last logged contact, so 18 goes with the 17 passed below and all 17
    // enter the rate: 17 * 65535 / 70000 = 15.9.
    qsoLog.nextQso = 18;
    // One hour is 65535 ticks. The 4465 ticks left over hold 4 whole minutes of 1094 ticks.
    workedTimeTicks = 70000;
    ShowStatistics(17);
    const std::string rule = " " + std::string(17, '\xCD') + " ";
    const std::string rows[] = {
        rule,
        "     STATISTICS    ",
        rule,
        " BAN QSO MULT  POI ",
        " " + std::string(17, '-') + " ",
        " 160   0   0     0 ",
        " 80   12   3    20 ",
        " 40    5   2     5 ",
        " 20    0   0     0 ",
        " 15    0   0     0 ",
        " 10    0   0     0 ",
        " " + std::string(17, '-') + " ",
        " To   17   5    25 ",
        rule,
        "                   ",
        " #QSO/hour    15.9 ",
        rule,
        " SCORE        125  ",
        rule,
        "   EFECT.WKD TIME  ",
        "   1 HOUR  4 MIN   ",
        rule,
    };
    for (int row = 1; row <= 22; ++row) EXPECT_EQ(PanelRow(row), rows[row - 1]) << "row " << row;
    // Drawing the panel also stores what it worked out: 3 + 2 multipliers, 20 + 5 points, and a
    // claimed score of 25 * 5 = 125.
    EXPECT_EQ(score.band[2].multiplierCount, 3);
    EXPECT_EQ(score.totalMultipliers, 5);
    EXPECT_EQ(score.totalPoints, 25);
    EXPECT_EQ(score.ClaimedScore(), 125);
    EXPECT_EQ(ScreenAttr(62, 2), 0x3F);
    EXPECT_EQ(ScreenAttr(62, 9), 0x3F);
    // Band b stands on screen row 6 + b, so band 3 is on row 9. The highlight spans columns 63 to
    // 79; the edge columns 62 and 80 keep the panel's own 0x3F.
    EXPECT_EQ(ScreenAttr(63, 9), 0x6F) << "the current band's row is highlighted";
    EXPECT_EQ(ScreenAttr(79, 9), 0x6F);
    EXPECT_EQ(ScreenAttr(80, 9), 0x3F);
    EXPECT_EQ(ScreenAttr(63, 8), 0x3F);
    // The caller's colours and window must be back after the drawing. windowLeft counts from 0, so
    // 1 is a window starting at column 2.
    EXPECT_EQ(console.textAttr, 0x2F);
    EXPECT_EQ(console.windowLeft, 1);
}

// Up to 65535 ticks the rate is the plain number of contacts; beyond that it is contacts per hour
// with one decimal. The To line shows the count as passed, even when the rate leaves out the
// newest contact.
TEST_F(ContestTest, RateAndWorkedTimeFollowTheCounter) {
    // `count` is what the caller passes: right after a new contact it is nextQso, one
    // more than the contacts the rate is taken over.
    struct Case {
        int32_t ticks;
        int logged;
        int count;
        const char* rate;
        const char* worked;
        const char* total;
    };
    // The cases sit on the edges: 1093 ticks is still minute 0, and one tick past 65535 switches
    // "100" to "100.0". With 99 logged and a count of 100, the count equals nextQso, so the rate
    // is 99 / 2 = 49.5 while the total reads 100.
    const Case cases[] = {
        {0, 0, 0, "    0", " 0 HOUR  0 MIN", "   0"},
        {1093, 3, 3, "    3", " 0 HOUR  0 MIN", "   3"},
        {65535, 100, 100, "  100", " 1 HOUR  0 MIN", " 100"},
        {65536, 100, 100, "100.0", " 1 HOUR  0 MIN", " 100"},
        {131070, 100, 100, " 50.0", " 2 HOUR  0 MIN", " 100"},
        {70000, 17, 17, " 15.9", " 1 HOUR  4 MIN", "  17"},
        {65535 * 12 + 1094 * 59, 0, 0, "  0.0", "12 HOUR 59 MIN", "   0"},
        {1093, 3, 4, "    3", " 0 HOUR  0 MIN", "   4"},  // just completed the fourth
        {131070, 99, 100, " 49.5", " 2 HOUR  0 MIN", " 100"},
    };
    for (const Case& c : cases) {
        workedTimeTicks = c.ticks;
        qsoLog.nextQso = static_cast<uint16_t>(c.logged + 1);
        ShowStatistics(c.count);
        EXPECT_EQ(ScreenText(75, 17, 5), c.rate) << c.ticks << " " << c.count;
        EXPECT_EQ(ScreenText(64, 22, 14), c.worked) << c.ticks << " " << c.count;
        EXPECT_EQ(ScreenText(66, 14, 4), c.total) << c.ticks << " " << c.count;
    }
}

// A log with the given number of contacts in each hour ("HH30"), and one time given
// as text.
void LogHours(const std::vector<std::pair<int, int>>& hours, const char* oddTime = nullptr) {
    // The hour is padded to two digits, so hour 5 gives "0530".
    for (const auto& [hour, count] : hours) {
        std::string time = (hour < 10 ? "0" : "") + std::to_string(hour) + "30";
        for (int i = 0; i < count; ++i) AddLogged("DL1ABC", "20 ", 1, "", time);
    }
    if (oddTime) AddLogged("DL1ABC", "20 ", 1, "", oddTime);
}

// Hour h has its bar at column 4 + 3 * h, standing on row 21 with its count just above. The scale
// is the best hour's count over 21, rounded up: 44 gives 3. An hour with a contact gets at least
// one row, though 1 / 3 is 0.
TEST_F(ContestTest, HourChartScalesBarsToTheBestHour) {
    LogHours({{10, 5}, {11, 44}}, "12A4");
    RecordAt(qsoLog.nextQso).time.Set("0530");  // the entry record is not a logged contact
    // The checks are queued ahead of the keys, so they run while the chart is still up; once
    // ShowHourChart returns, the screen has been given back.
    PushAction([] {
        EXPECT_EQ(ScreenText(34, 1, 13), " QSOs - HOUR ");
        EXPECT_EQ(ChartText(4, 23, 1), "0");
        EXPECT_EQ(ChartText(34, 23, 2), "10");
        EXPECT_EQ(ChartText(73, 23, 2), "23");
        // hour 10: 5 / 3 = 1 row; hour 11: 44 / 3 = 14 rows; hour 0 (the odd time): 1 row
        EXPECT_EQ(ChartText(34, 21, 2), "\xDB\xDB");
        EXPECT_EQ(ChartText(34, 20, 2), " 5");
        EXPECT_EQ(ChartText(37, 21, 2), "\xDB\xDB");
        EXPECT_EQ(ChartText(37, 8, 2), "\xDB\xDB");
        EXPECT_EQ(ChartText(37, 7, 2), "44");
        EXPECT_EQ(ChartText(4, 21, 2), "\xDB\xDB");
        EXPECT_EQ(ChartText(4, 20, 2), " 1");
        EXPECT_EQ(ChartText(7, 21, 2), "  ") << "an hour without contacts has no bar";
        EXPECT_EQ(ChartText(19, 21, 2), "  ") << "hour 5 holds only the entry record";
        EXPECT_EQ(ChartAttr(10, 10), 0x1F);
    });
    // The first key closes the chart and is returned; the second must not reach whatever reads
    // keys next.
    PushKeys("xy");
    EXPECT_EQ(ShowHourChart(), 'x');
    EXPECT_EQ(PendingScriptItems(), 0u) << "pending keys are discarded";
    EXPECT_EQ(ScreenText(34, 1, 13), std::string(13, ' ')) << "the screen is given back";
    EXPECT_EQ(console.textAttr & 0xF0, 0x20);
}

// Counts of 21 and 42 give scales 1 and 2, so both bars fill rows 21 to 1. No row is left above
// for the number, which moves to column 21, right of the bar at 19 and 20.
TEST_F(ContestTest, HourChartBarOf21RowsPutsItsCountBesideTheTop) {
    for (int count : {21, 42}) {
        // Each round starts from an empty log; otherwise the second would count 21 + 42 contacts.
        ClearScore();
        AllocateLog();
        qsoLog.nextQso = qsoLog.currentQso = 1;
        LogHours({{5, count}});
        PushAction([count] {
            EXPECT_EQ(ChartText(19, 1, 2), "\xDB\xDB") << count;
            EXPECT_EQ(ChartText(21, 1, 2), std::to_string(count)) << count;
        });
        PushKey(keyF1);
        EXPECT_EQ(ShowHourChart(), 0) << "an extended key gives 0";
    }
}

// The counts are set without filling the lists: this chart draws the stored multiplierCount. Band
// b starts at column 12 + 11 * (b - 1), so 40 m is at 34, and its 15 rows run from 21 up to 7.
TEST_F(ContestTest, BandChartShowsTheMultipliersOfEachBand) {
    score.band[2].multiplierCount = 3;
    score.band[3].multiplierCount = 30;
    qsoLog.currentBand = 3;
    PushAction([] {
        EXPECT_EQ(ScreenText(33, 1, 16), " BANDs-MULTIPL.s");
        EXPECT_EQ(ChartText(12, 23, 4), "160m");
        EXPECT_EQ(ChartText(23, 23, 4), "80 m");
        EXPECT_EQ(ChartAttr(23, 23), 0x1E);
        EXPECT_EQ(ChartAttr(34, 23), 0x1C) << "the current band in light red";
        // scale 30 / 21 + 1 = 2: 80 m 1 row, 40 m 15 rows
        EXPECT_EQ(ChartText(23, 21, 4), std::string(4, '\xDB'));
        EXPECT_EQ(ChartText(24, 20, 2), " 3");
        EXPECT_EQ(ChartText(34, 7, 4), std::string(4, '\xDB'));
        EXPECT_EQ(ChartText(35, 6, 2), "30");
        EXPECT_EQ(ChartText(12, 21, 4), "    ") << "160 m has none";
    });
    PushKey(keyEsc);
    EXPECT_EQ(ShowBandMultChart(), keyEsc);
    EXPECT_EQ(console.textAttr, 0x2F);
}

TEST_F(ContestTest, BandKeysWrapAroundTheSixBands) {
    struct Case {
        int band;
        BandStep step;
        int after;
    };
    const Case cases[] = {
        {6, BandStep::up, 1}, {1, BandStep::down, 6}, {3, BandStep::up, 4}, {3, BandStep::down, 2},
    };
    for (const Case& c : cases) {
        qsoLog.currentBand = static_cast<uint8_t>(c.band);
        StepBand(c.step);
        EXPECT_EQ(qsoLog.currentBand, c.after) << c.band;
        EXPECT_EQ(ScreenAttr(63, 6 + c.after), 0x6F) << "highlight follows, band " << c.after;
    }
}

// With currentQso on a logged contact, the step rewrites that record's band text, wrapping as
// usual, and leaves currentBand, the band totals and the panel alone.
TEST_F(ContestTest, BandKeysOnALoggedContactChangeOnlyItsBand) {
    AddLogged("DL1ABC", "10 ");
    AddLogged("JA1ABC", "160");
    score.band[6].qsoCount = 1;
    qsoLog.currentBand = 4;
    qsoLog.currentQso = 1;
    StepBand(BandStep::up);
    EXPECT_EQ(RecordAt(1).band.Text(), "160");
    qsoLog.currentQso = 2;
    StepBand(BandStep::down);
    EXPECT_EQ(RecordAt(2).band.Text(), "10 ");
    EXPECT_EQ(qsoLog.currentBand, 4);
    EXPECT_EQ(score.band[6].qsoCount, 1);
    EXPECT_EQ(Trimmed(PanelRow(2)), "") << "no refresh";
}

// The last key of each case ends the edit, and the value reached is kept whether that key is
// Enter, Esc or a letter. Left changes nothing.
TEST_F(ContestTest, PointEditorStepsWithinZeroToNine) {
    struct Case {
        int points;
        std::vector<uint16_t> keys;
        int after;
    };
    const Case cases[] = {
        {1, {keyUp, keyUp, keyEnter}, 3},
        {8, {keyUp, keyUp, keyUp, keyEsc}, 9},
        {1, {keyDown, keyDown, keyDown, 'A'}, 0},
        {2, {keyLeft, keyUp, keyEnter}, 3},
        {5, {keyEnter}, 5},
    };
    for (const Case& c : cases) {
        ClearScore();
        AllocateLog();
        qsoLog.nextQso = qsoLog.currentQso = 1;
        int n = AddLogged("DL1ABC", "40 ", static_cast<uint8_t>(c.points));
        // Set after the contact is added, so the band total shows just the editor's change: 8
        // raised to 9 must give 101, and 1 lowered to 0 must give 99.
        score.band[3].points = 100;
        qsoLog.currentQso = static_cast<uint16_t>(n);
        qsoLog.entryRow = 3;
        insertMode = false;
        PushAction([] { EXPECT_EQ(headless.cursorStart, 0x03) << "half-block cursor"; });
        for (uint16_t key : c.keys) PushKey(key);
        AdjustPoints(n);
        EXPECT_EQ(RecordAt(n).points, c.after) << c.points;
        EXPECT_EQ(score.band[3].points, 100 + c.after - c.points) << c.points;
        EXPECT_EQ(ScreenText(48, 12, 2), std::to_string(c.after) + " ") << c.points;
        EXPECT_EQ(ScreenText(67, 3, 10), "STATISTICS");
        EXPECT_EQ(CursorColumn(), 14);
        EXPECT_EQ(CursorRow(), 3);
        EXPECT_EQ(headless.cursorStart, 0x1E) << "overwrite mode's cursor";
    }
}

}  // namespace
