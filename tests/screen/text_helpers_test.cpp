// Key codes, text and number conversion, bits, the wait and the falling-text saver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "screen/text_helpers.h"

namespace {

// Tests that use scripted keys, waits or the screen run on this fixture, which starts the headless
// platform anew for each one. The pure conversions use plain TEST because they touch no platform
// state.
class HelperTest : public ::testing::Test {
protected:
    void SetUp() override { StartHeadless(MakeScratchDirectory("helpers")); }
};

// All keys are queued before the first read, so the test checks order as well as values. Extended
// keys must come back whole as one 16-bit code, and 0xE1 must not be sign-extended to 0xFFE1.
TEST_F(HelperTest, ReadKeyCodeGivesOneCodePerKey) {
    const uint16_t keys[] = {keyF1, 'a', 0xE1, keyUp, keyAltDel, keyEnter};
    for (uint16_t key : keys) PushKey(key);
    for (uint16_t key : keys) EXPECT_EQ(ReadKeyCode(), key);
}

TEST_F(HelperTest, FlushKeysDropsEverythingPending) {
    PushKeys("abc");
    PushKey(keyF1);
    FlushKeys();
    EXPECT_EQ(PendingScriptItems(), 0u);
    FlushKeys();  // nothing pending: returns at once
    EXPECT_FALSE(KeyPending());
}

TEST(TextHelpers, StripCharAndUpperText) {
    EXPECT_EQ(StripChar("OK 1 ABC ", ' '), "OK1ABC");
    EXPECT_EQ(StripChar("ABC", 'x'), "ABC");
    EXPECT_EQ(StripChar("   ", ' '), "");
    EXPECT_EQ(StripChar("", ' '), "");
    EXPECT_EQ(UpperText("ok1abc/p"), "OK1ABC/P");
    // The bytes just outside a-z (the backquote and the opening brace) and those above 0x7F must
    // pass unchanged, so only the 26 plain letters are converted.
    EXPECT_EQ(UpperText("`az{09@\xE1\x81\x84"), "`AZ{09@\xE1\x81\x84");
}

// Only the sought character is upper-cased, not the text: 'b' is looked up as 'B', so it is found
// in "ABC" at 2 but not in "abc". Positions count from 1, the first match wins and 0 means not
// found.
TEST(TextHelpers, CharPosTakesTheCharacterInUpperCase) {
    struct Case {
        std::string text;
        char ch;
        int expected;
    };
    const Case cases[] = {{"ABC", 'b', 2}, {"abc", 'b', 0}, {"ABC", 'B', 2}, {"ABC", 'x', 0},
                          {"", 'a', 0},    {"AAB", 'a', 1}, {"12Q", 'q', 3}, {"ab1", '1', 3}};
    for (const Case& c : cases) EXPECT_EQ(CharPos(c.text, c.ch), c.expected) << c.text << " " << c.ch;
}

// The width is a minimum that pads on the left. In the last two rows the decimals equal the width,
// and the exponent form appears: a sign column, the mantissa and four characters of exponent.
// Width 8 therefore leaves room for 2.6 and width 9 for 2.60.
TEST(TextHelpers, RealToText) {
    struct Case {
        double value;
        int width, decimals;
        std::string expected;
    };
    const Case cases[] = {
        {2.6, 8, 0, "       3"},
        {2.5, 8, 0, "       3"},   // halves away from zero
        {-2.5, 8, 0, "      -3"},
        {-0.4, 8, 0, "       0"},  // never "-0"
        {1234.0, 8, 0, "    1234"},
        {123456789.0, 8, 0, "123456789"},  // wider than the field: not cut
        {3.14159, 8, 2, "    3.14"},
        {-1.05, 6, 1, "  -1.1"},
        {2.6, 8, 8, " 2.6E+00"},
        {-2.6, 9, 9, "-2.60E+00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RealToText(c.value, c.width, c.decimals), c.expected) << c.value;
}

// Zero consists of leading zeros alone, so it gives empty text and not "0".
TEST(TextHelpers, HexTextHasNoLeadingZeros) {
    struct Case {
        uint32_t value;
        std::string expected;
    };
    const Case cases[] = {{0, ""},         {1, "1"},           {15, "F"},
                          {255, "FF"},     {256, "100"},       {0x3FC, "3FC"},
                          {0x80000000u, "80000000"}, {0xFFFFFFFFu, "FFFFFFFF"}};
    for (const Case& c : cases) EXPECT_EQ(HexText(c.value), c.expected) << c.value;
}

TEST(TextHelpers, IsValidNameRefusesSeparators) {
    EXPECT_FALSE(IsValidName(""));
    EXPECT_TRUE(IsValidName("OK1ABC"));
    EXPECT_TRUE(IsValidName("CQ-WW_1!"));
    EXPECT_FALSE(IsValidName("OK 1"));
    EXPECT_FALSE(IsValidName("A.B"));
    // Each separator is tried as the third character, well within the part of the name that is
    // checked.
    for (char refused : std::string(" ()*+,./:;<=>?[\\]"))
        EXPECT_FALSE(IsValidName(std::string("AB") + refused + "C")) << refused;
    EXPECT_TRUE(IsValidName("ABCDEFGHIJKL.")) << "only the first 12 characters count";
    // Eleven letters put the dot at position 12, the last one examined; the line before has it at
    // 13.
    EXPECT_FALSE(IsValidName("ABCDEFGHIJK."));
}

// This check is stricter than IsValidName: the name must have 1 to 8 characters, and '!' is
// refused here though "CQ-WW_1!" passes there. Control characters and bytes above 0x7F are refused
// too.
TEST(TextHelpers, ATypedFileNameKeepsOnlyPortableCharactersAndRefusesTheRest) {
    for (const char* kept : {"OK1ABC", "test", "A-B_C", "12345678", "z"}) EXPECT_TRUE(IsTypedFileName(kept)) << kept;
    for (const char* refused : {"", "ABCDEFGHI", "A|B", "A&B", "A$B", "A!B", "A'B", "A`B", "A\x01", "A\x7F",
                                "\x82TUDE", "A\xC5", "\xC5\xBD", "A B", "A.B", "A/B", "A?B"})
        EXPECT_FALSE(IsTypedFileName(refused)) << refused;
}

// Valid bit numbers are 0 to 31. Outside that range BitTest gives false and BitSet and BitClear
// return the value unchanged; a bare C++ shift by 32 or by -1 would be undefined.
TEST(TextHelpers, SingleBits) {
    EXPECT_TRUE(BitTest(0x40, 6));
    EXPECT_FALSE(BitTest(0x40, 5));
    EXPECT_TRUE(BitTest(0x80000000u, 31));
    EXPECT_FALSE(BitTest(0xFFFFFFFFu, 32));
    EXPECT_FALSE(BitTest(0xFFFFFFFFu, -1));
    EXPECT_EQ(BitSet(0, 31), 0x80000000u);
    EXPECT_EQ(BitSet(0x40, 6), 0x40u);
    EXPECT_EQ(BitSet(0x3F8, 0), 0x3F9u);
    EXPECT_EQ(BitClear(0xFF, 6), 0xBFu);  // Caps Lock out of the keyboard flags
    EXPECT_EQ(BitClear(0, 3), 0u);
    EXPECT_EQ(BitSet(5, 32), 5u);
    EXPECT_EQ(BitClear(5, 40), 5u);
}

TEST(TextHelpers, PadNumberAlignsRightWithoutCutting) {
    EXPECT_EQ(PadNumber(5, 4), "   5");
    EXPECT_EQ(PadNumber(12345, 4), "12345");
    EXPECT_EQ(PadNumber(-7, 3), " -7");
    EXPECT_EQ(PadNumber(0, 1), "0");
    EXPECT_EQ(PadNumber(0, 0), "0");
}

TEST_F(HelperTest, WaitMsWaitsThroughThePlatform) {
    WaitMs(150);
    WaitMs(0);
    WaitMs(2640);
    EXPECT_EQ(headless.sleptMs, 2790);
}

// The falling text is watched at every wait: the text must show once, in a colour 1-14,
// on a screen of black-on-black cells, one row further down each step.
struct FallingWatch {
    std::string text;
    // The wait count at which the key is pushed. It is compared after the first wait has been
    // recorded, so 0 never matches.
    int stepsBeforeKey = 0;
    std::vector<int> rows;      // row of the text at each step
    std::vector<uint32_t> waits;
    // Counts wrong colours per cell and wrong cell totals per step, so one bad step can add more
    // than 1.
    int badScreens = 0;
};
// WatchFallingStep receives only the wait time, so what it collects lives here, and the test
// resets it before use.
static FallingWatch watch;

// Stands in for the platform's wait and so sees the screen exactly as it is between two steps. It
// also ends the run by pushing a key.
static void WatchFallingStep(uint32_t ms) {
    watch.waits.push_back(ms);
    int found = -1, visible = 0;
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            Cell cell = ReadCell(column, row);
            if (cell.attr == 0) continue;
            ++visible;
            // An attribute above 14 means white text or a background other than black, since the
            // background sits in the upper four bits.
            if (cell.attr > 14) ++watch.badScreens;
        }
        // ScreenRow counts rows from 1, ReadCell from 0.
        std::string line = ScreenRow(row + 1);
        // Earlier passes leave hidden copies of the text behind.
        for (size_t at = line.find(watch.text); at != std::string::npos;
             at = line.find(watch.text, at + 1))
            if (ReadCell(static_cast<int>(at), row).attr != 0) found = row;
    }
    // Blanks inside the text count as visible because their attribute is not 0. The total
    // therefore equals the text length only if the whole text is shown and nothing else is.
    if (visible != static_cast<int>(watch.text.size())) ++watch.badScreens;
    watch.rows.push_back(found);
    // Tested for equality, so the key is pushed once only.
    if (static_cast<int>(watch.waits.size()) == watch.stepsBeforeKey) PushKeys("q");
}

TEST_F(HelperTest, FallingTextLeavesTheKeyAndTheScreenAsTheyWere) {
    // The attributes run from 0x10 to 0xD7, never 0, so any old cell the saver failed to hide
    // would be counted by the watcher.
    for (int row = 1; row <= screenRows; ++row)
        for (int column = 1; column <= screenColumns; ++column)
            WriteCell(column - 1, row - 1,
                      Cell{static_cast<uint8_t>('0' + (row + column) % 40),
                           static_cast<uint8_t>(0x10 + (row * column) % 200)});
    CellGrid before;
    SnapshotCells(before);
    SetTextColor(14);
    watch = FallingWatch{};
    watch.text = "VARNO ver 2.2\xE1  op.OK1ABC";
    watch.stepsBeforeKey = 30;
    platformOps.sleepMs = WatchFallingStep;

    FallingText(watch.text);

    EXPECT_EQ(watch.badScreens, 0);
    // An ASSERT, because the checks below index up to step 29.
    ASSERT_EQ(watch.rows.size(), 30u);
    // Down one row per step from the top row, then again from the top.
    for (int step = 0; step < 25; ++step) EXPECT_EQ(watch.rows[step], step) << step;
    // Steps 0 to 24 use the 25 rows, so step 25 is back on row 0 and step 29 on row 4.
    EXPECT_EQ(watch.rows[25], 0);
    EXPECT_EQ(watch.rows[29], 4);
    // The first step of a pass lasts longest: 2500 div position + 140.
    EXPECT_GE(watch.waits[0], 140u + 2500u / 79u);
    // The position grows by 80 per row. On the top row it is at most 80, giving at least 2500 div
    // 80 = 31; on the next it is at least 81, giving at most 30.
    EXPECT_LE(watch.waits[1], 140u + 2500u / 81u);
    EXPECT_EQ(watch.waits[24], 141u);  // 2500 div (position + 1920) is 1

    CellGrid after;
    SnapshotCells(after);
    for (int row = 0; row < screenRows; ++row)
        for (int column = 0; column < screenColumns; ++column)
            ASSERT_EQ(after[row][column], before[row][column]) << column << "," << row;
    EXPECT_EQ(console.textAttr, normalAttr);
    // The saver notices the key but does not consume it, so the caller can still read it.
    ASSERT_EQ(PendingScriptItems(), 1u);
    EXPECT_EQ(ReadKeyCode(), 'q');
}

}  // namespace
