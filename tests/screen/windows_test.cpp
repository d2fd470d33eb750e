// Window stack, frames and direct cell writes over the headless screen.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/headless.h"
#include "screen/windows.h"

namespace {

// The window stack outlives a test, and some tests leave a window open. InitWindows therefore runs
// before and after each one, so that no window is carried into the next.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless(MakeScratchDirectory("windows"));
        InitWindows();
    }
    void TearDown() override { InitWindows(); }
};

// Every cell different in character and attribute, so a cell put back in the wrong place
// shows.
static void FillPattern() {
    // One column to the right changes both letter and attribute by one step, and one row down
    // changes them by 7 and 3, so small shifts show up in both. Attributes stay within 1 to 255
    // and are never 0.
    for (int row = 0; row < screenRows; ++row)
        for (int column = 0; column < screenColumns; ++column)
            WriteCell(column, row,
                      Cell{static_cast<uint8_t>('A' + (row * 7 + column) % 26),
                           static_cast<uint8_t>((row * 3 + column) % 255 + 1)});
}

// Collects the whole screen row by row in one vector, so a single comparison covers every
// character and attribute.
static std::vector<Cell> Snapshot() {
    std::vector<Cell> cells;
    for (int row = 0; row < screenRows; ++row)
        for (int column = 0; column < screenColumns; ++column)
            cells.push_back(ReadCell(column, row));
    return cells;
}

// The window, cursor and attribute that CloseWindow has to bring back along with the cells. The
// defaulted comparison also takes in any field added later.
struct ConsoleSnapshot {
    int left, top, right, bottom, column, row;
    uint8_t attr;
    bool operator==(const ConsoleSnapshot&) const = default;
};

static ConsoleSnapshot ConsoleNow() {
    // The order must match the fields of ConsoleSnapshot: the first six are all int, so a swap
    // would still compile.
    return {console.windowLeft,   console.windowTop, console.windowRight, console.windowBottom,
            console.cursorColumn, console.cursorRow, console.textAttr};
}

TEST_F(WindowTest, ClosingGivesBackCellsStateAndTheFrameBelow) {
    FillPattern();
    // Colour and cursor are set to particular values first, so that a mere reset to defaults on
    // closing would not pass for a restore.
    SetTextColor(14);
    MoveCursor(33, 4);
    std::vector<Cell> original = Snapshot();
    ConsoleSnapshot originalConsole = ConsoleNow();

    OpenWindow(10, 5, 40, 15, " ONE ", 11, 12);
    EXPECT_EQ(OpenWindowCount(), 1);
    EXPECT_EQ(console.windowLeft, 10);  // interior 11,6 - 39,14 (1-based)
    EXPECT_EQ(console.windowBottom, 13);
    SetBackground(1);
    ClearWindow();
    WriteText("inside one");
    MoveCursor(4, 3);
    // Taken after window ONE has its own background, text and cursor, because closing TWO must
    // return to this state and not to the one just after opening.
    std::vector<Cell> withOne = Snapshot();
    ConsoleSnapshot oneConsole = ConsoleNow();

    // Overlaps the lower right part of ONE, so closing it has to restore cells of that window as
    // well as its frame.
    OpenWindow(20, 8, 60, 20, " TWO ", 14, 15);
    // The window below now has a single-line frame with its title in the frame colour.
    EXPECT_EQ(ScreenText(10, 5, 1), "\xDA");
    EXPECT_EQ(ScreenText(11, 5, 1), "\xC4");
    EXPECT_EQ(ScreenText(40, 15, 1), "\xD9");
    // The frame is 31 wide and the title 5 long: (31 - 5) div 2 + 1 = 14, counted from column 10,
    // is column 23.
    EXPECT_EQ(ScreenText(23, 5, 5), " ONE ");
    EXPECT_EQ(ScreenAttr(23, 5), 12);
    EXPECT_EQ(ScreenText(20, 8, 1), "\xC9");
    EXPECT_EQ(ScreenText(60, 20, 1), "\xBC");
    SetBackground(4);
    ClearWindow();
    WriteText("inside two");

    CloseWindow();
    EXPECT_EQ(Snapshot(), withOne);  // double frame and title colour 11 are back
    EXPECT_EQ(ScreenText(10, 5, 1), "\xC9");
    EXPECT_EQ(ScreenAttr(23, 5), 11);
    EXPECT_EQ(ConsoleNow(), oneConsole);

    CloseWindow();
    EXPECT_EQ(Snapshot(), original);
    EXPECT_EQ(ConsoleNow(), originalConsole);
    EXPECT_EQ(OpenWindowCount(), 0);

    CloseWindow();  // nothing open: nothing happens
    EXPECT_EQ(Snapshot(), original);
}

TEST_F(WindowTest, AWindowNarrowedByItsCallerStillClosesOverItsOwnCells) {
    FillPattern();
    std::vector<Cell> original = Snapshot();
    OpenWindow(5, 5, 30, 12, "X", 11, 12);
    // The caller changes the console's window after opening. CloseWindow must go by the bounds
    // given to OpenWindow, or only the narrowed area would be restored.
    SetWindow(8, 8, 12, 9);
    SetBackground(2);
    ClearWindow();
    CloseWindow();
    EXPECT_EQ(Snapshot(), original);
}

struct TitleCase {
    int x1, x2;
    std::string title;
    int expectedColumn;  // absolute, 1-based
    std::string expectedText;
};

TEST_F(WindowTest, TitlesAreCutToTheFrameAndCentred) {
    // A title is cut to 63 characters and to the frame width less the two corners. It then starts
    // at relative column (W - length) div 2 + 1, so 63 characters in a frame of 80 start at 17 div
    // 2 + 1 = 9.
    const TitleCase cases[] = {
        {1, 10, "ABCDEFGHIJKL", 2, "ABCDEFGH"},  // W 10: cut to 8
        {1, 11, "AB", 5, "AB"},                  // W 11, even length: (11-2) div 2 + 1 = 5
        {21, 30, "ABC", 24, "ABC"},              // W 10: (10-3) div 2 + 1 = 4, relative
        {1, 80, std::string(70, 'T'), 9, std::string(63, 'T')},  // cut to 63 first
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.title);
        StartHeadless(MakeScratchDirectory("titles"));
        InitWindows();
        OpenWindow(c.x1, 3, c.x2, 8, c.title, 14, 10);
        int length = static_cast<int>(c.expectedText.size());
        EXPECT_EQ(ScreenText(c.expectedColumn, 3, length), c.expectedText);
        EXPECT_EQ(ScreenAttr(c.expectedColumn, 3), 14);
        EXPECT_EQ(ScreenAttr(c.expectedColumn + length - 1, 3), 14);
        // The edge goes on on both sides of the title, in the frame colour.
        EXPECT_EQ(ScreenText(c.expectedColumn - 1, 3, 1), c.x1 == c.expectedColumn - 1 ? "\xC9" : "\xCD");
        EXPECT_EQ(ScreenAttr(c.expectedColumn + length, 3), 10);
        CloseWindow();
    }
}

// With two rows there is no room for side edges, so the rows just above and below are checked for
// stray frame cells.
TEST_F(WindowTest, ATwoRowWindowHasOnlyTopAndBottomEdges) {
    OpenWindow(5, 5, 15, 6, "", 11, 12);
    EXPECT_EQ(ScreenText(5, 5, 11), "\xC9" + std::string(9, '\xCD') + "\xBB");
    EXPECT_EQ(ScreenText(5, 6, 11), "\xC8" + std::string(9, '\xCD') + "\xBC");
    EXPECT_EQ(ScreenText(5, 7, 11), std::string(11, ' '));
    EXPECT_EQ(ScreenText(5, 4, 11), std::string(11, ' '));
    CloseWindow();
    EXPECT_EQ(ScreenText(5, 5, 11), std::string(11, ' '));
    EXPECT_EQ(ScreenText(5, 6, 11), std::string(11, ' '));
}

// A new window shows what was there before; a caller who wants it blank has to call ClearWindow.
TEST_F(WindowTest, TheInteriorIsNotCleared) {
    PutText(20, 10, "KEEP", 0x1E);
    OpenWindow(10, 5, 40, 15, "W", 11, 12);
    EXPECT_EQ(ScreenText(20, 10, 4), "KEEP");
    EXPECT_EQ(ScreenAttr(20, 10), 0x1E);
}

struct WriteCase {
    int x, y;
    std::string text;
    std::string expectedRow;  // columns 9..22 of the row y + 5 afterwards
};

TEST_F(WindowTest, DirectWritesAreClippedToTheCurrentWindow) {
    // Window columns 11..20, rows 6..8 (1-based); the test row shows columns 9..22.
    const WriteCase cases[] = {
        {1, 1, "HELLO", "  HELLO       "},
        {8, 2, "ABCDEFGH", "         ABC  "},  // cut at the right edge
        {10, 3, "XY", "           X  "},
        {11, 1, "OUT", "              "},     // column past the right edge
        {0, 1, "OUT", "              "},      // column before the left edge
        {1, 4, "OUT", "              "},      // row below the window
        {1, 0, "OUT", "              "},      // row above the window
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.text + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        StartHeadless(MakeScratchDirectory("writes"));
        SetWindow(11, 6, 20, 8);
        // The cursor is moved off its home position so that the checks below can show that a
        // direct write neither moves nor resets it.
        MoveCursor(3, 2);
        PutText(c.x, c.y, c.text, 0x4F);
        int row = c.y + 5;
        if (row >= 1 && row <= screenRows) {
            EXPECT_EQ(ScreenText(9, row, 14), c.expectedRow);
        }
        // Every other row must stay blank, so text that does not fit may not wrap or scroll.
        for (int r = 1; r <= screenRows; ++r) {
            if (r != row) {
                EXPECT_EQ(ScreenRow(r), std::string(80, ' ')) << "row " << r;
            }
        }
        EXPECT_EQ(CursorColumn(), 3);
        EXPECT_EQ(CursorRow(), 2);
        EXPECT_EQ(console.textAttr, normalAttr);
    }
}

TEST_F(WindowTest, PutCharsAndBlankField) {
    SetWindow(11, 6, 20, 8);
    SetBackground(2);
    SetTextColor(15);
    // Only relative columns 9 and 10 lie inside the window, so two of the five stars appear.
    PutChars(9, 1, 5, '*', 0x1E);
    EXPECT_EQ(ScreenText(18, 6, 5), " **  ");
    EXPECT_EQ(ScreenAttr(19, 6), 0x1E);
    PutChars(1, 2, 0, '*', 0x1E);
    EXPECT_EQ(ScreenText(11, 7, 1), " ");
    BlankField(2, 3, 4);
    EXPECT_EQ(ScreenText(11, 8, 6), " \xDB\xDB\xDB\xDB ");
    EXPECT_EQ(ScreenAttr(12, 8), 0x02);  // the window's background as a solid bar
    PutTextCurrent(1, 1, "Q");
    // PutTextCurrent takes the console's own attribute: background 2 and text 15 make 0x2F.
    EXPECT_EQ(ScreenAttr(11, 6), 0x2F);
}

TEST_F(WindowTest, InvertingTwiceRestores) {
    SetWindow(11, 6, 20, 8);
    PutChars(1, 2, 10, 'x', 0x1E);
    // Covers relative columns 3 to 6, screen columns 13 to 16. XOR changes the attribute only,
    // 0x1E to 0x61, and the character stays.
    InvertCells(3, 2, 4, 0x7F);
    EXPECT_EQ(ScreenAttr(12, 7), 0x1E);
    EXPECT_EQ(ScreenAttr(13, 7), 0x1E ^ 0x7F);
    EXPECT_EQ(ScreenAttr(16, 7), 0x1E ^ 0x7F);
    EXPECT_EQ(ScreenAttr(17, 7), 0x1E);
    EXPECT_EQ(ScreenText(13, 7, 1), "x");
    InvertCells(3, 2, 4, 0x7F);
    for (int column = 11; column <= 20; ++column) EXPECT_EQ(ScreenAttr(column, 7), 0x1E);
}

TEST_F(WindowTest, ABarPastTheRightEdgeFlipsTheEdgeCellOncePerCellOutside) {
    struct Case {
        int count;
        bool edgeInverted;
    };
    // Bar from relative column 8 of a 10-wide window: 3 cells inside, count - 3 outside.
    const Case cases[] = {{3, true}, {4, false}, {5, true}, {6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        StartHeadless(MakeScratchDirectory("invert"));
        SetWindow(11, 6, 20, 8);
        PutChars(1, 1, 10, 'x', 0x07);
        InvertCells(8, 1, c.count, 0x70);
        EXPECT_EQ(ScreenAttr(18, 6), 0x77);
        EXPECT_EQ(ScreenAttr(19, 6), 0x77);
        EXPECT_EQ(ScreenAttr(20, 6), c.edgeInverted ? 0x77 : 0x07);
        EXPECT_EQ(ScreenAttr(21, 6), 0x07);  // outside the window: never touched
        // Unlike PutText, InvertCells moves the cursor, so a caller who needs the old position has
        // to set it again.
        EXPECT_EQ(CursorColumn(), 10);         // left on the last cell reached
        EXPECT_EQ(CursorRow(), 1);
    }
}

}  // namespace
