// Menus, the input field, the double box, the cursor shapes and the message bar, driven
// by scripted keys on the headless screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "screen/windows.h"

namespace {

// Every test begins with a new headless screen and an initialised window stack. The table-driven
// tests call StartHeadless again for each row, so that every case starts over.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless(MakeScratchDirectory("widgets"));
        InitWindows();
    }
};

// Four menu rows 5..8, columns 10..19, in white on blue; the bar covers 10 cells.
constexpr int menuLeft = 10, menuTop = 5, menuRight = 20, menuBottom = 8;
// 0x1F XOR 0x77 is 0x68, the attribute of a cell under the bar; applying the mask again gives 0x1F
// back.
constexpr uint8_t menuAttr = 0x1F, barMask = 0x77;

// Each row is blanked to its full ten cells before the label goes in, because BarRow expects
// menuAttr, plain or inverted, in all ten and not only under the letters.
static void DrawMenu() {
    const char* items[] = {"Alpha", "Bravo", "Charlie", "Delta"};
    for (int i = 0; i < 4; ++i) {
        PutChars(menuLeft, menuTop + i, 10, ' ', menuAttr);
        PutText(menuLeft, menuTop + i, items[i], menuAttr);
    }
}

// The index of the row the bar is on, -1 for none, -2 for a broken bar.
static int BarRow() {
    int found = -1;
    for (int i = 0; i < 4; ++i) {
        int inverted = 0;
        for (int column = menuLeft; column < menuRight; ++column)
            inverted += ScreenAttr(column, menuTop + i) == (menuAttr ^ barMask);
        // Exactly one row may be fully inverted. A second full row turns the result into -2, and a
        // partly inverted row returns -2 at once.
        if (inverted == 10) found = found == -1 ? i : -2;
        else if (inverted != 0) return -2;
    }
    return found;
}

struct PickCase {
    const char* name;
    int initial;
    std::vector<uint16_t> keys;
    // The chosen row index, or 255 after Esc.
    uint8_t picked;  // PickItem
    // After Esc this is the starting row, with a negative start taken as 0, and not the row the
    // bar had reached: from row 1, 'D' moves the bar to 3, yet Esc gives 1.
    uint8_t kept;    // PickItemKeep
};

// Up and Down stop at the ends and do not wrap: from row 1, three Downs give 2, 3, 3 and the Up
// then gives 2. A hot key only moves the bar, so Enter is still needed.
TEST_F(WidgetTest, PickingAnItem) {
    const PickCase cases[] = {
        {"Enter at once", 2, {keyEnter}, 2, 2},
        {"Up on the first row stays", 0, {keyUp, keyEnter}, 0, 0},
        {"Down on the last row stays", 3, {keyDown, keyEnter}, 3, 3},
        {"Down past the end, then Up", 1, {keyDown, keyDown, keyDown, keyUp, keyEnter}, 2, 2},
        {"hot key in lower case, then Enter", 0, {'c', keyEnter}, 2, 2},
        {"hot key does not confirm", 1, {'D', keyEsc}, 255, 1},
        {"Esc at once", 2, {keyEsc}, 255, 2},
        {"other keys leave the bar", 1, {keyLeft, 'z', keyF1, keyEnter}, 1, 1},
        {"negative start counts as 0", -3, {keyDown, keyEnter}, 1, 1},
        {"negative start counts as 0 for Esc too", -3, {keyEsc}, 255, 0},
        {"a hot key beyond the last row is ignored", 1, {'e', keyEnter}, 1, 1},
    };
    for (const PickCase& c : cases) {
        for (bool keep : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (keep ? " (keep)" : ""));
            StartHeadless(MakeScratchDirectory("pick"));
            DrawMenu();
            for (uint16_t key : c.keys) PushKey(key);
            // Five hot keys for four rows: 'E' would mean index 4, which has no row, so the bar
            // must stay where it is.
            uint8_t result = keep ? PickItemKeep(menuLeft, menuTop, menuRight, menuBottom,
                                                 c.initial, barMask, "ABCDE")
                                  : PickItem(menuLeft, menuTop, menuRight, menuBottom,
                                             c.initial, barMask, "ABCDE");
            EXPECT_EQ(result, keep ? c.kept : c.picked);
            EXPECT_EQ(BarRow(), -1);  // the bar is gone
            // The cursor must have its normal shape again however the menu was left, by Enter or
            // by Esc.
            EXPECT_EQ(headless.cursorStart, 0x06);
            EXPECT_EQ(headless.cursorEnd, 0x07);
            // Each script ends with the key that closes the menu, so a leftover item would mean it
            // returned too early.
            EXPECT_EQ(PendingScriptItems(), 0u);
        }
    }
}

TEST_F(WidgetTest, TheBarFollowsKeysWithTheCursorHidden) {
    DrawMenu();
    std::vector<int> seen;
    // Runs from the key script between two keys, while PickItem is still waiting, and so records
    // the bar after each key. The hidden cursor can only be checked here because it is shown again
    // on return.
    auto look = [&] {
        seen.push_back(BarRow());
        EXPECT_EQ(headless.cursorStart, 0x20);
    };
    PushAction(look);
    PushKey('C');
    PushAction(look);
    PushKey(keyUp);
    PushAction(look);
    PushKey('a');
    PushAction(look);
    PushKey(keyEnter);
    // Starting on row 1, 'C' moves to 2, Up to 1 and 'a' to 0, which Enter confirms.
    EXPECT_EQ(PickItem(menuLeft, menuTop, menuRight, menuBottom, 1, barMask, "ABCD"), 0);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1, 0}));
}

struct LineCase {
    const char* name;
    std::string initial;
    std::string keys;
    int width;
    std::string expected;
};

// The first key decides what happens to the initial text: a printable one replaces it, while
// Backspace edits it, so "ABC" after two Backspaces and 'D' is "AD". Text longer than the width
// loses characters at the front, so seven letters in a field of 5 leave "cdefg". Esc returns empty
// text, not the initial one.
TEST_F(WidgetTest, ReadingALine) {
    const LineCase cases[] = {
        {"Enter keeps the initial text", "ABC", "\r", 5, "ABC"},
        {"a printable first key replaces it", "ABC", "x\r", 5, "x"},
        {"typing goes on after the first key", "ABC", "xyz\r", 5, "xyz"},
        {"past the width the front is dropped", "", "abcdefg\r", 5, "cdefg"},
        {"narrow field keeps the last typed", "", "abcde\r", 3, "cde"},
        {"Backspace on empty text", "", "\b\bq\r", 5, "q"},
        {"Backspace after typing", "AB", "x\b\b\bz\r", 5, "z"},
        {"first Backspace edits the initial text", "ABC", "\b\bD\r", 5, "AD"},
        {"a control key first keeps the initial text", "ABC", "\t\r", 5, "ABC"},
        {"control keys are not typed", "", "a\tb\x01\r", 5, "ab"},
        {"Esc at once", "ABC", "\x1b", 5, ""},
        {"Esc after typing", "ABC", "xy\x1b", 5, ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartHeadless(MakeScratchDirectory("line"));
        // Background 1 and text colour 14 make the text 0x1E, while the blank bar is drawn in
        // colour 1 on black, 0x01.
        SetBackground(1);
        SetTextColor(14);
        PushKeys(c.keys);
        EXPECT_EQ(ReadLine(5, 3, c.width, c.initial), c.expected);
        // Final field: the text without the mark, then the blank bar up to width + 1.
        std::string shown = c.expected + std::string(c.width + 1 - c.expected.size(), '\xDB');
        // Reads one cell beyond the bar, which must still be blank.
        EXPECT_EQ(ScreenText(5, 3, c.width + 2), shown + " ");
        // With empty text the first cell belongs to the bar and has the bar's colour, so there is
        // no text attribute to check.
        if (!c.expected.empty()) {
            EXPECT_EQ(ScreenAttr(5, 3), 0x1E);
        }
        EXPECT_EQ(ScreenAttr(5 + c.width, 3), 0x01);
    }
}

TEST_F(WidgetTest, TheFieldShowsTheTextWithAMarkWhileTyping) {
    std::vector<std::string> seen;
    // A field of width 3 takes four cells, the extra one being for the mark behind a full text.
    // The fifth cell read here must stay blank.
    auto look = [&] { seen.push_back(ScreenText(5, 3, 5)); };
    PushAction(look);
    PushKeys("x");
    PushAction(look);
    PushKeys("yz");
    PushAction(look);
    PushKeys("w");
    PushAction(look);
    PushKeys("\r");
    // Shows the rules at work: 'x' replaces "ABC", 'y' and 'z' fill the field, and 'w' pushes the
    // 'x' out at the front.
    EXPECT_EQ(ReadLine(5, 3, 3, "ABC"), "yzw");
    EXPECT_EQ(seen, (std::vector<std::string>{"ABC_ ", "x_\xDB\xDB ", "xyz_ ", "yzw_ "}));
}

TEST_F(WidgetTest, AnExtendedKeyIsDroppedWithItsScanCode) {
    PushKey(keyLeft);  // scan code 4Bh would read as "K"
    // The script holds no Enter, so ReadLine asks for another key and the exception ends it. The
    // field can then be examined as the arrow key left it.
    EXPECT_THROW(ReadLine(5, 3, 5, "ABC"), KeyScriptEnded);
    EXPECT_EQ(ScreenText(5, 3, 4), "ABC_");
}

TEST_F(WidgetTest, EchoLineReading) {
    struct Case {
        std::string keys;
        int maxLength;
        std::string expected, shown;
    };
    // The explicit length 12 is needed because the first script contains a zero byte, at which a
    // plain literal would end. Its keys give "ab", then 'c' which Backspace removes, then 'd' and
    // 'e' up to the limit of 4. Unlike ReadLine, the surplus is dropped at the end, and Esc clears
    // the text but reading goes on.
    const Case cases[] = {
        {std::string("ab\x00Kc\bdefgh\r", 12), 4, "abde", "abde  "},  // extended key ignored, extras dropped
        {"xy\x1bz\r", 8, "z", "z     "},              // Esc wipes what was typed
        {"\b\r", 8, "", "      "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        StartHeadless(MakeScratchDirectory("echo"));
        SetWindow(10, 5, 30, 5);
        // Column 3 of a window starting at column 10 is screen column 12, where the text is looked
        // for below.
        MoveCursor(3, 1);
        PushKeys(c.keys);
        EXPECT_EQ(ReadEchoLine(c.maxLength), c.expected);
        EXPECT_EQ(ScreenText(12, 5, 6), c.shown);
        // The cursor must end just behind the kept text, also after Backspace, Esc and dropped
        // keys.
        EXPECT_EQ(CursorColumn(), 3 + static_cast<int>(c.expected.size()));
    }
}

TEST_F(WidgetTest, DoubleBoxWithCursorOutput) {
    SetBackground(1);
    // The 'x' cells make any write inside or below the box visible.
    for (int row = 1; row <= 4; ++row) PutChars(1, row, 20, 'x', 0x07);
    // The box uses the given colour 15 on the current background 1, which makes 0x1F. Columns 5 to
    // 12 leave six cells between the corners.
    DrawDoubleBox(5, 1, 12, 3, 15);
    EXPECT_EQ(ScreenText(5, 1, 8), "\xC9" + std::string(6, '\xCD') + "\xBB");
    EXPECT_EQ(ScreenText(4, 2, 10), "x\xBAxxxxxx\xBAx");
    EXPECT_EQ(ScreenText(5, 3, 8), "\xC8" + std::string(6, '\xCD') + "\xBC");
    EXPECT_EQ(ScreenText(5, 4, 8), "xxxxxxxx");
    EXPECT_EQ(ScreenAttr(5, 1), 0x1F);
    EXPECT_EQ(ScreenAttr(12, 3), 0x1F);
    EXPECT_EQ(ScreenAttr(6, 2), 0x07);  // inside untouched
    // The box colour stays in force afterwards; the former attribute is not restored.
    EXPECT_EQ(console.textAttr, 0x1F);
}

TEST_F(WidgetTest, CursorShapes) {
    struct Case {
        void (*set)();
        uint8_t start, end;
    };
    // These are the start and end scan lines of the cursor; 0x20 in the start value switches it
    // off.
    const Case cases[] = {{CursorHidden, 0x20, 0x20},
                          {CursorNormal, 0x06, 0x07},
                          {CursorBlock, 0x00, 0x1F},
                          {CursorUnderline, 0x1E, 0x1F},
                          {CursorHalfBlock, 0x03, 0x06}};
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(headless.cursorStart, c.start);
        EXPECT_EQ(headless.cursorEnd, c.end);
    }
}

TEST_F(WidgetTest, TheMessageBarShowsThirtyFiveCharactersUpperCased) {
    PutChars(1, 19, 80, '#', 0x07);
    // The 35 characters kept end with the blank after "AND". With one blank of padding on each
    // side the bar has 37 cells, columns 14 to 50.
    ShowMessageBar(19, "converted ok -> abcdefgh.adi ! and more.");  // 40 characters
    EXPECT_EQ(ScreenText(13, 19, 39), "# CONVERTED OK -> ABCDEFGH.ADI ! AND  #");
    EXPECT_EQ(ScreenAttr(13, 19), 0x07);
    EXPECT_EQ(ScreenAttr(14, 19), 0x5F);
    EXPECT_EQ(ScreenAttr(50, 19), 0x5F);
    EXPECT_EQ(ScreenAttr(51, 19), 0x07);
    // Back in the log window's interior, green background, white text.
    EXPECT_EQ(console.windowLeft, 1);
    EXPECT_EQ(console.windowTop, 9);
    EXPECT_EQ(console.windowRight, 59);
    EXPECT_EQ(console.windowBottom, 16);
    EXPECT_EQ(console.textAttr, 0x2F);
}

TEST_F(WidgetTest, AShortMessageGetsAShortBar) {
    PutChars(1, 20, 80, '#', 0x07);
    // The bar's width follows the message: two letters and two blanks take columns 14 to 17.
    ShowMessageBar(20, "ok");
    EXPECT_EQ(ScreenText(13, 20, 6), "# OK #");
    EXPECT_EQ(ScreenAttr(17, 20), 0x5F);
    EXPECT_EQ(ScreenAttr(18, 20), 0x07);
}

// A shorter message after a longer one gives back what the longer bar covered, except
// where something else was drawn over it meanwhile.
TEST_F(WidgetTest, AShorterMessageLeavesNoTailOfTheLongerOne) {
    PutChars(1, 19, 80, '#', 0x07);
    ShowMessageBar(19, "CW message editor not ready yet");
    // The first message has 31 characters and covers columns 14 to 46; this one has 25 and ends at
    // 40, so 41 to 46 must show '#' again.
    ShowMessageBar(19, "Keyboard CW not ready yet");
    EXPECT_EQ(ScreenText(13, 19, 36), "# KEYBOARD CW NOT READY YET ########");
    EXPECT_EQ(ScreenAttr(40, 19), 0x5F);
    EXPECT_EQ(ScreenAttr(41, 19), 0x07);
    ShowMessageBar(19, "CW message editor not ready yet");
    for (int column : {44, 45}) WriteCell(column - 1, 18, Cell{'*', 0x1E});  // drawn over the bar
    // Only cells that still look as the bar left them are given back, so the two stars at columns
    // 44 and 45 stay, with their own attribute.
    ShowMessageBar(19, "ok");
    const std::string restored = "# OK " + std::string(26, '#') + "**###";
    EXPECT_EQ(ScreenText(13, 19, 36), restored);
    EXPECT_EQ(ScreenAttr(44, 19), 0x1E);
    // A message on row 20 must not make the bar forget what it covered on row 19.
    ShowMessageBar(20, "on another row");
    ShowMessageBar(19, "Keyboard CW not ready yet");
    // This bar is drawn over a shorter one. If the cells of that shorter bar were taken for the
    // background, its text would come back with the next message instead of the '#' cells.
    ShowMessageBar(19, "CW message editor not ready yet");
    ShowMessageBar(19, "no");
    EXPECT_EQ(ScreenText(13, 19, 36), "# NO " + restored.substr(5))
        << "what the first bar covered comes back through the later ones";
}

}  // namespace
