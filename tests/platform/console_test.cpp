// Console layer: window, cursor, attribute, wrap and scroll over cell memory.
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/headless.h"

namespace {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { StartHeadless(MakeScratchDirectory("console")); }
};

TEST_F(ConsoleTest, WritesWrapAndScrollInsideTheWindow) {
    SetWindow(3, 2, 6, 3);  // 4 x 2
    SetBackground(2);
    SetTextColor(15);
    ClearWindow();
    WriteText("ABCDEFGHIJ");
    // ABCD on row 2, EFGH then scroll: row 2 = EFGH, row 3 = IJ
    EXPECT_EQ(ScreenText(3, 2, 4), "EFGH");
    EXPECT_EQ(ScreenText(3, 3, 4), "IJ  ");
    EXPECT_EQ(ScreenAttr(3, 3), 0x2F);
    EXPECT_EQ(CursorColumn(), 3);
    EXPECT_EQ(CursorRow(), 2);
    EXPECT_EQ(ScreenText(1, 2, 2), "  ");  // outside the window untouched
    EXPECT_EQ(ScreenText(7, 2, 1), " ");
}

TEST_F(ConsoleTest, CursorMovesOutsideTheWindowAreIgnored) {
    SetWindow(10, 10, 20, 12);
    MoveCursor(5, 2);
    MoveCursor(12, 1);
    MoveCursor(1, 4);
    EXPECT_EQ(CursorColumn(), 5);
    EXPECT_EQ(CursorRow(), 2);
    SetWindow(70, 20, 90, 30);  // does not fit: ignored
    EXPECT_EQ(console.windowLeft, 9);
}

TEST_F(ConsoleTest, ColoursKeepTheOtherHalfOfTheAttribute) {
    SetBackground(4);
    SetTextColor(14);
    EXPECT_EQ(console.textAttr, 0x4E);
    SetTextColor(15 + 128);
    EXPECT_EQ(console.textAttr, 0xCF);
    SetBackground(1);
    EXPECT_EQ(console.textAttr, 0x9F);
}

}  // namespace
