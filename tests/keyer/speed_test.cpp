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

constexpr double tickMs = 4.992537;

// PARIS timing in ticks of 4.9925 ms: a dot 1200 / WPM ms, a dash weight / 200 dots, the
// element gap ratio dots, the letter gap 3 and the word gap 7, each to the nearest tick.
TEST_F(SpeedTest, SetSpeedGivesThePeriodsOfEachSpeedWeightAndRatio) {
    struct Row { uint8_t wpm; uint16_t weight; double ratio; uint16_t dot, dash, gap, letter, word; };
    const Row rows[] = {
        {10, 600, 1.0, 24, 72, 24, 72, 168}, {16, 600, 1.0, 15, 45, 15, 45, 105},
        {22, 600, 1.0, 11, 33, 11, 33, 76},  {30, 600, 1.0, 8, 24, 8, 24, 56},
        {44, 600, 1.0, 5, 16, 5, 16, 38},
        {22, 800, 1.5, 11, 44, 16, 33, 76},  // dash 4 dots (218 ms), gap 1.5 dots (82 ms)
        {44, 400, 0.6, 5, 11, 3, 16, 38},    // dash 2 dots (55 ms), gap 0.6 dots (16 ms)
        {0, 600, 1.0, 240, 721, 240, 721, 1683},  // 0 keys as 1 WPM
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.wpm));
        keyer.dashWeight = row.weight;
        keyer.spaceRatio = row.ratio;
        SetSpeed(row.wpm);
        EXPECT_EQ(keyer.dotTicks, row.dot);
        EXPECT_EQ(keyer.dashTicks, row.dash);
        EXPECT_EQ(keyer.gapTicks, row.gap);
        EXPECT_EQ(keyer.letterTicks, row.letter);
        EXPECT_EQ(keyer.wordTicks, row.word);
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
        AdjustKeying(row.scan, false);
        EXPECT_EQ(keyer.speed, row.to) << int(row.from) << " key " << int(row.scan);
        EXPECT_NEAR(keyer.dotTicks * tickMs, 1200.0 / row.to, tickMs / 2) << "the dot of the new speed";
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
