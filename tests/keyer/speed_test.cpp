// Speed, weight and ratio keys: the step counts, the clamps and the displays.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "keyer/keyer.h"
#include "keyer/keyer_state.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keys.h"

namespace {

// The fixture works on the global keyer and the console, so it resets the keyer before and after
// each test: a speed, weight or ratio left by one test would shift the starting point of the next.
class SpeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless(MakeScratchDirectory("speed"));
        ResetRunState();
        ResetKeyer();
    }
    void TearDown() override { ResetKeyer(); }
};

TEST_F(SpeedTest, SetSpeedGivesTheStepCountsOfEachSpeed) {
    struct Row { uint8_t wpm; uint16_t dot, dash, gap; };
    // The dot is 200 / wpm and the dash 600 / wpm, both cut to whole steps. The dash isn't three
    // dots: at 16 wpm the dot is 12 and the dash 37, not 36. The gap matches 140 / wpm rounded, so
    // 8.75 gives 9.
    const Row rows[] = {{10, 20, 60, 14}, {16, 12, 37, 9}, {22, 9, 27, 6}, {30, 6, 20, 5}, {44, 4, 13, 3}};
    for (const Row& row : rows) {
        SetSpeed(row.wpm);
        EXPECT_EQ(keyer.dotTicks, row.dot) << int(row.wpm);
        EXPECT_EQ(keyer.dashTicks, row.dash) << int(row.wpm);
        EXPECT_EQ(keyer.gapTicks, row.gap) << int(row.wpm);
        EXPECT_EQ(keyer.letterTicks, row.dash) << int(row.wpm);
    }
}

TEST_F(SpeedTest, SpeedKeysStepAndClamp) {
    struct Row { uint8_t from; uint8_t scan; uint8_t to; };
    const Row rows[] = {
        {22, 0x74, 24}, {44, 0x74, 44}, {22, 0x73, 20}, {10, 0x73, 10},
        {30, 0x84, 40}, {36, 0x84, 44}, {30, 0x76, 20}, {18, 0x76, 10},
        {45, 0x73, 43}, {9, 0x73, 9},  // an odd speed from a configuration keeps its parity
    };
    for (const Row& row : rows) {
        keyer.speed = row.from;
        // The line above writes only the speed, so the dot count is still the previous row's. The
        // key has to recompute the counts even when the speed stays put, as at 44 or 10.
        AdjustKeying(row.scan, false);
        EXPECT_EQ(keyer.speed, row.to) << int(row.from) << " key " << int(row.scan);
        EXPECT_EQ(keyer.dotTicks, 200 / row.to);
    }
}

TEST_F(SpeedTest, WeightAndRatioStopAtTheirLimits) {
    // From 600 the weight moves 25 a press, so 24 presses reach 1200 and 32 more reach 400. The
    // loops press further to run into each limit.
    for (int i = 0; i < 30; ++i) AdjustKeying(0x5E, false);
    EXPECT_EQ(keyer.dashWeight, 1200);
    for (int i = 0; i < 40; ++i) AdjustKeying(0x5F, false);
    EXPECT_EQ(keyer.dashWeight, 400);
    int steps = 0;
    // The cap of 10 ends the loop if the ratio never gets to 1.5. From 1.0 it takes five steps of
    // 0.1, whose sums aren't exact in binary, hence the tolerance below.
    while (steps < 10 && keyer.spaceRatio < 1.5) { AdjustKeying(0x60, false); ++steps; }
    EXPECT_EQ(steps, 5);
    AdjustKeying(0x60, false);
    EXPECT_NEAR(keyer.spaceRatio, 1.5, 1e-9);
    keyer.spaceRatio = 1.0;
    for (int i = 0; i < 10; ++i) AdjustKeying(0x61, false);
    EXPECT_NEAR(keyer.spaceRatio, 0.6, 1e-9);
}

TEST_F(SpeedTest, DisplaysShowTheNewValueAndGiveTheWindowBack) {
    SetWindow(2, 10, 60, 17);
    MoveCursor(14, 3);
    AdjustKeying(0x74, true);
    EXPECT_EQ(ScreenText(46, 6, 3), "24 ");
    EXPECT_EQ(ScreenAttr(46, 6), 0x4F);
    // The window edges are kept counting from 0, so the left column 2 given to SetWindow reads
    // back as 1.
    EXPECT_EQ(console.windowLeft, 1);
    EXPECT_EQ(CursorColumn(), 14);
    EXPECT_EQ(CursorRow(), 3);
    AdjustKeying(0x5E, true);  // 625 / 200
    EXPECT_EQ(ScreenText(35, 22, 16), " Dot/dash ratio:");
    EXPECT_EQ(ScreenAttr(35, 22), 0x6F);
    keyer.dashWeight = 625;
    AdjustKeying(0x5E, true);  // 650 / 200
    EXPECT_EQ(ScreenText(35, 23, 18), "          1 : 3.25");
    AdjustKeying(0x60, true);
    EXPECT_EQ(ScreenText(35, 24, 22), " Dot/dash/space ratio:");
    EXPECT_EQ(ScreenText(35, 25, 18), "          1 : 1.10");
    EXPECT_EQ(ScreenAttr(35, 25), 0x7F);
}

}  // namespace
