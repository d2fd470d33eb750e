// The status panel's lines and corners, and paging through the help window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "config/status_panel.h"
#include "keyer/keyer_state.h"
#include "log/station_setup.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/tone.h"
#include "platform/version.h"
#include "platform/video.h"
#include "screen/windows.h"

namespace {

// Draws the status panel and the help window on a headless screen and compares characters, colours
// and the window state left behind. The fixture puts the global keyer and station back to their
// defaults and gives them a known call, district and contest name, so a panel test changes a few
// fields, draws and reads the cells. ShowHelp keeps reading keys until Esc, so the paging tests
// queue keys and look-in actions before calling it. The HelpText tests need no screen: they check
// the lines themselves, whose count and width the paging checks rely on.
class StatusPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless(MakeScratchDirectory("panel"));
        ResetRunState();
        InitWindows();
        keyer = KeyerState{};
        station = StationSetup{};
        station.stationCall = "OK1ABC";
        station.district = "APH";
        contestName = "okom26";
    }
};

TEST_F(StatusPanelTest, PanelLinesAndCorners) {
    keyer.qrq = 4;
    keyer.speed = 28;
    // Two conversions are checked on the way: the five-character port is cut to COM1, and the
    // contest name, set in lower case, is shown as OKOM26.
    DrawStatusPanel("COM12", "DEFAULT.SET");
    EXPECT_EQ(ScreenText(5, 1, 50), "\xC9" + std::string(48, '\xCD') + "\xBB");
    EXPECT_EQ(ScreenText(5, 2, 26), "\xBA  V A R N O (OK) ver 2.2\xE1");
    EXPECT_EQ(ScreenText(54, 2, 1), "\xBA");
    EXPECT_EQ(ScreenText(5, 3, 50), "\xC8" + std::string(48, '\xCD') + "\xBC");
    // Left column from column 5 (values from 19), right column from 33 (values from 46).
    const std::string rows[][2] = {
        {"F I L E   :   OKOM26", "CW QRQ    :  4 WPM"},
        {"C A L L   :   OK1ABC", "CW TONE   :  500 Hz"},
        {"PROV ABBR.:   APH", "CW SPEED  :  28 WPM  "},
        {"PORT CW   :   COM1", "CW ABBREV :  ON "},
        {"CONFIG.   :   DEFAULT.SET  ", "F1 LOOP   :  OFF"},
    };
    // Padding the expected text to the full width, columns 5 to 32 and 33 to 61, also proves that
    // nothing follows the value in its field.
    for (int i = 0; i < 5; ++i) {
        const std::string& left = rows[i][0];
        const std::string& right = rows[i][1];
        EXPECT_EQ(ScreenText(5, 4 + i, 28), left + std::string(28 - left.size(), ' '));
        EXPECT_EQ(ScreenText(33, 4 + i, 29), right + std::string(29 - right.size(), ' '));
    }
    EXPECT_EQ(ScreenText(1, 4, 4), "    ");
    // An attribute holds the background in its high four bits and the text colour in the low four:
    // 0x4F is white (15) on red (4), and 0x3F below is white on cyan (3).
    EXPECT_EQ(ScreenAttr(1, 1), 0x4F);
    EXPECT_EQ(ScreenAttr(19, 8), 0x4F);
    EXPECT_EQ(ScreenAttr(61, 8), 0x4F);
    EXPECT_EQ(ScreenAttr(62, 8), 0x07);  // beside the panel untouched
    // Clock and help corners on cyan.
    EXPECT_EQ(ScreenText(62, 1, 19), " Time -" + std::string(12, ' '));
    EXPECT_EQ(ScreenAttr(80, 1), 0x3F);
    EXPECT_EQ(ScreenText(62, 24, 19), "   Alt-H   HELP    ");
    EXPECT_EQ(ScreenAttr(62, 25), 0x3F);
    EXPECT_EQ(ScreenAttr(80, 25), 0x3F);
    EXPECT_EQ(ScreenAttr(61, 24), 0x07);
    // Left as the panel window, red background, white text.
    EXPECT_EQ(console.windowLeft, 0);
    EXPECT_EQ(console.windowTop, 0);
    // Console window limits count from 0 while ScreenText and ScreenAttr count from 1, so 60 and 7
    // mean column 61 and row 8, the last panel cell checked above.
    EXPECT_EQ(console.windowRight, 60);
    EXPECT_EQ(console.windowBottom, 7);
    EXPECT_EQ(console.textAttr, 0x4F);
}

TEST_F(StatusPanelTest, KeyerLinesFollowTheSwitches) {
    struct Case {
        bool sidetone, abbreviations, cqLoop;
        // The pause is shown in whole seconds of 18 ticks, halves rounded up: 27 / 18 = 1.5 shows
        // 2, 9 / 18 = 0.5 shows 1, 8 / 18 = 0.44 shows 0 and 37 / 18 = 2.06 shows 2. With the loop
        // off the ticks are not shown at all.
        int32_t loopTicks;
        std::string tone, abbrev, loop;
    };
    const Case cases[] = {
        {false, false, true, 37, "CW TONE   :  OFF    ", "CW ABBREV :  OFF", "F1 LOOP   :  ON   /2 sec."},
        {true, true, true, 27, "CW TONE   :  500 Hz", "CW ABBREV :  ON ", "F1 LOOP   :  ON   /2 sec."},
        {true, true, true, 9, "CW TONE   :  500 Hz", "CW ABBREV :  ON ", "F1 LOOP   :  ON   /1 sec."},
        {true, true, true, 8, "CW TONE   :  500 Hz", "CW ABBREV :  ON ", "F1 LOOP   :  ON   /0 sec."},
        {true, true, true, 180, "CW TONE   :  500 Hz", "CW ABBREV :  ON ", "F1 LOOP   :  ON   /10 sec."},
        {true, true, false, 37, "CW TONE   :  500 Hz", "CW ABBREV :  ON ", "F1 LOOP   :  OFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop + " " + std::to_string(c.loopTicks));
        StartHeadless(MakeScratchDirectory("panel"));
        PutChars(1, 5, 80, '#', 0x07);  // a frequency left over would show
        keyer.sidetone = c.sidetone;
        keyer.abbreviations = c.abbreviations;
        keyer.cqLoop = c.cqLoop;
        keyer.cqLoopTicks = c.loopTicks;
        DrawStatusPanel("LPT1", "DEFAULT.SET");
        EXPECT_EQ(ScreenText(33, 5, 29), c.tone + std::string(29 - c.tone.size(), ' '));
        EXPECT_EQ(ScreenText(33, 7, 29), c.abbrev + std::string(29 - c.abbrev.size(), ' '));
        EXPECT_EQ(ScreenText(33, 8, 29), c.loop + std::string(29 - c.loop.size(), ' '));
    }
}

// Stands in for the terminal bell, so the bell backend can be selected without a sound.
void RingNothing() {}

// The title box names where the beeps and the sidetone sound.
TEST_F(StatusPanelTest, TheToneBackendIsNamed) {
    DrawStatusPanel("COM1", "DEFAULT.SET");
    EXPECT_EQ(ScreenText(31, 2, 24), "            TONE: NONE \xBA");
    // The ringer is set before the bell backend is selected. Both are global, so they are undone
    // right after drawing; the checks that follow read cells already on the screen.
    SetBellRinger(RingNothing);
    SelectToneBackend("bell");
    DrawStatusPanel("COM1", "DEFAULT.SET");
    CloseToneBackend();
    SetBellRinger(nullptr);
    // The label is right-aligned: both names end one blank before the frame in column 54, and the
    // longer one takes up blanks on its left.
    EXPECT_EQ(ScreenText(31, 2, 24), "   TONE: TERMINAL BELL \xBA");
    EXPECT_EQ(ScreenAttr(40, 2), 0x4F);
}

TEST_F(StatusPanelTest, NamesAreCutToTheirFields) {
    struct Case {
        std::string port, config, shownPort, shownConfig;
    };
    const Case cases[] = {
        {"COM1", "OPERATOR1234.SET", "COM1", "OPERATOR1234  "},
        {"COM12", "OK1ABC-LONG.SET", "COM1", "OK1ABC-LONG.  "},
        {"", "OK1ABC.SET", "", "OK1ABC.SET    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        StartHeadless(MakeScratchDirectory("panel"));
        DrawStatusPanel(c.port, c.config);
        // Both value fields are 14 columns wide, from 19 to 32. A port keeps 4 characters and a
        // file name 12, so OPERATOR1234.SET loses its extension and still leaves two blanks before
        // the right column.
        EXPECT_EQ(ScreenText(19, 7, 14), c.shownPort + std::string(14 - c.shownPort.size(), ' '));
        EXPECT_EQ(ScreenText(19, 8, 14), c.shownConfig);
    }
}

TEST(HelpText, FiftyFiveLinesInCodePage437) {
    const std::vector<std::string>& lines = HelpText();
    ASSERT_EQ(lines.size(), 55u);
    for (const std::string& line : lines) {
        // A line starts in column 5, so 73 characters reach column 77 and stay inside the frame at
        // column 80.
        EXPECT_LE(line.size(), 73u) << line;
        // Where char is signed, a byte of 0x80 or more is negative and would pass the comparison
        // without the cast.
        for (char c : line) EXPECT_LT(static_cast<uint8_t>(c), 0x80) << line;
    }
    // The length is tested first because the subtraction is unsigned and would wrap round for a
    // line shorter than the ending.
    auto endsWith = [](const std::string& line, std::string_view end) {
        return line.size() >= end.size() && line.substr(line.size() - end.size()) == end;
    };
    // Codes 0x18 and 0x19 are the up and down arrows of code page 437. They lie below 0x80, so
    // they pass the check above.
    EXPECT_TRUE(endsWith(lines[4], "ESC,PgUp,PgDn,\x18,\x19"));
    EXPECT_TRUE(endsWith(lines[22], "ESC,PgUp,PgDn,\x18,\x19"));
    EXPECT_TRUE(endsWith(lines[48], "(keys \x18,\x19,ESC)"));
    EXPECT_EQ(lines[54], std::string("Newest program updates always on :  ") + projectHome);
    EXPECT_TRUE(lines[3].empty() && lines[21].empty());
    // Line 21, left empty by the commands of page 1, names the commands that change the rules
    // and the entry category.
    EXPECT_EQ(lines[20], "RULES / CATEGORY -  rules 2024/CLASSIC (re-scored) / entry band, power");
}

// The lines that led into wrong entries say what the program does: "/SOUND" is no command,
// Caps Lock is never read, there is no mode but CW, the wipe keys clear only the fresh
// entry line; the ports are those the machine has. Their places in the pages stay.
TEST(HelpText, EveryLineSaysWhatTheProgramDoes) {
    const std::vector<std::string>& lines = HelpText();
    struct Case {
        size_t index;
        const char* line;
    };
    for (Case c : {Case{6, "SOUND,SOUNDnnn   -  CW sidetone ON / OFF, SOUNDnnn: ON at nnn Hz"},
                   Case{7, "COM1..4,LPT1..3  -  CW port (only a port this machine has)"},
                   Case{28, "Esc                -  stop sending CW"},
                   Case{30, "DISTRICTS          -  OK / OM district list (a command, 2024 rules)"},
                   Case{36, "Alt-F8,F11,Alt-W   -  wipe the new QSO's entry line"}}) {
        // at() throws when the index is past the end, so a shortened help text fails the test
        // instead of being read out of bounds.
        EXPECT_EQ(lines.at(c.index), c.line);
    }
    for (const std::string& line : lines)
        for (const char* gone : {"/SOUND", "CapsLock", "SSB", "delete last recorded", "LPT1..2"})
            EXPECT_EQ(line.find(gone), std::string::npos) << line;
}

// The lines on the DOS set-up say what Linux needs; the notebook's Ctrl-Enter names the
// Ctrl-J that every terminal sends.
TEST(HelpText, LinuxSetUpAndTheCtrlJOfEveryTerminal) {
    const std::vector<std::string>& lines = HelpText();
    EXPECT_EQ(lines[0], "Running program with param. :  varno <file_name> <UPD> will invoke");
    EXPECT_EQ(lines[2], "IMPORTANT! - be sure that you are in groups dialout and lp (CW ports)");
    EXPECT_EQ(lines[46], "Alt-N              -  notebook, (Ctr-Ent/Ctr-J = copy record to log)");
}

// The first help line shown (0-based), found by comparing the whole page; -1 for none.
static int ShownHelpTop() {
    const std::vector<std::string>& lines = HelpText();
    // A page is 23 lines, so the last possible top is 55 - 23 = 32.
    for (int top = 0; top + 23 <= 55; ++top) {
        bool same = true;
        for (int row = 0; row < 23 && same; ++row) {
            const std::string& line = lines[static_cast<size_t>(top + row)];
            same = ScreenText(5, row + 2, 73) == line + std::string(73 - line.size(), ' ');
        }
        if (same) return top;
    }
    return -1;
}

TEST_F(StatusPanelTest, HelpPaging) {
    struct Case {
        const char* name;
        // The arrows move the top by 1 and the page keys by 23, held between 0 and 32: PgDn from
        // 23 would give 46 and stops at 32, PgUp from 32 gives 9, and PgUp from 9 stops at 0.
        std::vector<uint16_t> keys;
        std::vector<int> tops;  // after each key
    };
    const Case cases[] = {
        {"Up at the top stays", {keyUp, keyDown, keyUp, keyUp}, {0, 1, 0, 0}},
        {"PgDn twice, then Down at the end", {keyPgDn, keyPgDn, keyDown, keyUp}, {23, 32, 32, 31}},
        {"PgDn from 5 goes to 28",
         {keyDown, keyDown, keyDown, keyDown, keyDown, keyPgDn, keyPgDn},
         {1, 2, 3, 4, 5, 28, 32}},
        {"PgUp from the end", {keyPgDn, keyPgDn, keyPgUp, keyPgUp}, {23, 32, 9, 0}},
        {"other keys redraw in place", {keyDown, 'x', keyF1, keyEnter, keyLeft}, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartHeadless(MakeScratchDirectory("help"));
        std::vector<int> seen;
        // This look comes before any key, which is why the expected list starts with 0. An action
        // queued after a key runs when the help asks for its next key, with the page already
        // redrawn.
        PushAction([&] { seen.push_back(ShownHelpTop()); });
        for (uint16_t key : c.keys) {
            PushKey(key);
            PushAction([&] { seen.push_back(ShownHelpTop()); });
        }
        PushKey(keyEsc);
        ShowHelp();
        std::vector<int> expected = {0};
        expected.insert(expected.end(), c.tops.begin(), c.tops.end());
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(StatusPanelTest, HelpPgUpFromTwentyGoesToTheTop) {
    std::vector<int> seen;
    // Twenty lines down is less than a page, so PgUp would land on -3: it has to go to 0 and not
    // stay where it is.
    for (int i = 0; i < 20; ++i) PushKey(keyDown);
    PushAction([&] { seen.push_back(ShownHelpTop()); });
    PushKey(keyPgUp);
    PushAction([&] { seen.push_back(ShownHelpTop()); });
    PushKey(keyEsc);
    ShowHelp();
    EXPECT_EQ(seen, (std::vector<int>{20, 0}));
}

TEST_F(StatusPanelTest, HelpColoursAndFrame) {
    // The colour checks sit inside an action, and a help window that never asked for a key would
    // skip them silently. The flag shows that they ran.
    bool looked = false;
    PushAction([&] {
        looked = true;
        const std::vector<std::string>& lines = HelpText();
        for (int row = 0; row < 23; ++row) {
            const std::string& line = lines[static_cast<size_t>(row)];
            if (line.empty()) continue;
            // A line that begins with a blank is light cyan on blue, the others yellow on blue.
            // Empty lines are skipped, having no first character to decide by.
            EXPECT_EQ(ScreenAttr(5, row + 2), line[0] == ' ' ? 0x1B : 0x1E) << line;
        }
        EXPECT_EQ(ScreenAttr(4, 6), 0x17);  // the interior is blue
        EXPECT_EQ(ScreenText(1, 1, 1), "\xC9");
        EXPECT_EQ(ScreenText(80, 25, 1), "\xBC");
        EXPECT_EQ(ScreenAttr(1, 1), 12);
        EXPECT_EQ(ScreenText(35, 1, 11), " P O M O C ");
        EXPECT_EQ(ScreenAttr(35, 1), 11);
        EXPECT_EQ(headless.cursorStart, 0x20);
    });
    PushKey(keyEsc);
    ShowHelp();
    EXPECT_TRUE(looked);
}

TEST_F(StatusPanelTest, EscClosesTheHelpAndGivesTheScreenBack) {
    DrawStatusPanel("COM1", "DEFAULT.SET");
    // A second window with its own colours and a cursor moved by the text gives the restore
    // something to get wrong: cells, window limits and cursor position all differ from a fresh
    // screen.
    SetWindow(2, 10, 60, 17);
    SetBackground(2);
    SetTextColor(15);
    ClearWindow();
    WriteText("log");
    CellGrid before;
    SnapshotCells(before);
    ConsoleState consoleBefore = console;
    PushKey(keyPgDn);
    PushKey(keyEsc);
    ShowHelp();
    CellGrid after;
    SnapshotCells(after);
    // The grid is compared as one run of cells, so a difference in a single cell anywhere on the
    // screen fails.
    EXPECT_TRUE(std::equal(&before[0][0], &before[0][0] + screenRows * screenColumns, &after[0][0]));
    EXPECT_EQ(console.windowLeft, consoleBefore.windowLeft);
    EXPECT_EQ(console.windowBottom, consoleBefore.windowBottom);
    EXPECT_EQ(console.cursorColumn, consoleBefore.cursorColumn);
    EXPECT_EQ(console.cursorRow, consoleBefore.cursorRow);
    EXPECT_EQ(OpenWindowCount(), 0);
    EXPECT_EQ(headless.cursorStart, 0x20) << "the cursor stays hidden";
    // Nothing is left in the script: the help took both PgDn and Esc, so the comparison was made
    // after a page had been turned.
    EXPECT_EQ(PendingScriptItems(), 0u);
}

}  // namespace
