// The log window: frame and header, log lines, filling after loading, and the navigation
// of the entry line, on the headless screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/field_editor.h"
#include "app/startup.h"
#include "log/log_window.h"
#include "log/qso_log.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/windows.h"

namespace {

// Drives the log window on a simulated screen and compares characters, colours, cursor and the
// shared qsoLog state with worked tables. SetUp prepares the console and the log but draws
// nothing; MakeLog fills the log and draws the window, and from then on PutChars and PutText count
// from the window's interior. A test then sets currentQso and entryRow by hand, runs a movement
// and reads the result back through LogRow and ShownNumbers. Those two address the whole screen,
// so they find the same cells whatever window is active.
class LogWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless(MakeScratchDirectory("logwindow"));
        ResetRunState();
        InitWindows();
        AllocateLog();
        // An empty log: the entry line stands on record 1, which is also the next one to be
        // logged.
        qsoLog.currentQso = qsoLog.nextQso = 1;
        qsoLog.entryRow = 1;
        // insertMode is a global and the paging test ends with it true, so it is put back for
        // whichever test runs next.
        insertMode = false;
    }
    void TearDown() override { FreeLog(); }
};

// count logged contacts, each with call "C<n>"; the window drawn and empty.
static void MakeLog(int count) {
    AllocateLog();
    for (int n = 1; n <= count; ++n) {
        QsoRecord& record = RecordAt(n);
        record.time.Set("1200");
        record.call.Set("C" + std::to_string(n));
        record.band.Set("20 ");
        record.rstSent.Set("599");
        record.rstRcvd.Set("599");
        record.nrr.Set("001");
        record.mode.Set("CW");
        record.points = 1;
    }
    // The entry record comes right after the last contact: with count 30 the contacts are 1 to 30
    // and nextQso is 31. currentQso stays on contact 30 and entryRow is not touched, so a test
    // that needs another position sets both after this call.
    qsoLog.nextQso = static_cast<uint16_t>(count + 1);
    qsoLog.currentQso = static_cast<uint16_t>(count);
    DrawLogWindow();
}

// The interior row r (1-8) of the log window as 59 characters.
static std::string LogRow(int row) { return ScreenText(2, 9 + row, 59); }

// The QSO number shown on each row, 0 where the row shows none.
static std::vector<int> ShownNumbers() {
    std::vector<int> numbers;
    for (int row = 1; row <= 8; ++row) {
        // The four cells hold a blank and three digits, such as " 007", which std::stoi reads as
        // 7. Text that is neither blank nor a number makes it throw, so a row of marker characters
        // has to be read with LogRow.
        std::string text = ScreenText(5, 9 + row, 4);
        numbers.push_back(text == "    " ? 0 : std::stoi(text));
    }
    return numbers;
}

// Builds the expected rows: first to last, then zeros up to eight. Numbers(1, 4) gives 1 2 3 4 0 0
// 0 0, and Numbers(0, -1) skips the loop and gives eight zeros.
static std::vector<int> Numbers(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n) numbers.push_back(n);
    while (numbers.size() < 8) numbers.push_back(0);
    return numbers;
}

TEST_F(LogWindowTest, FrameHeaderAndInterior) {
    // Screen row 12 is interior row 3. The marks cross all 80 columns before the window is drawn,
    // so one row shows both that the interior is cleared and that the cells beyond column 61 are
    // left alone.
    PutChars(1, 12, 80, 'x', 0x1E);
    DrawLogWindow();
    // The literal is split before CALL because a hex escape takes in every hex digit that follows
    // it, and C and A are hex digits.
    const std::string header = "#\xCD\xCDUTC\xCD\xCD\xCD\xCD" "CALL" + std::string(8, '\xCD') +
                               "BAND\xCD\xCDRS\xCD\xCDRR\xCDNRR\xCD\xCDPOI\xCD\xCDMULT";
    // A wrong length ends the test here, since the loop below indexes header by column.
    ASSERT_EQ(header.size(), 49u);
    EXPECT_EQ(ScreenText(7, 9, 49), header);
    for (int i = 0; i < 49; ++i)
        EXPECT_EQ(ScreenAttr(7 + i, 9), header[i] == '\xCD' ? 7 : 11) << "header column " << 7 + i;
    EXPECT_EQ(ScreenText(1, 9, 6), "\xC9\xCD\xCD\xCD\xCD\xCD");
    EXPECT_EQ(ScreenText(56, 9, 6), "\xCD\xCD\xCD\xCD\xCD\xBB");
    EXPECT_EQ(ScreenText(1, 18, 2), "\xC8\xCD");
    EXPECT_EQ(ScreenText(61, 18, 1), "\xBC");
    EXPECT_EQ(ScreenText(1, 12, 1), "\xBA");
    EXPECT_EQ(ScreenText(61, 12, 1), "\xBA");
    EXPECT_EQ(ScreenAttr(1, 9), 7);
    EXPECT_EQ(ScreenAttr(61, 14), 7);
    EXPECT_EQ(LogRow(3), std::string(59, ' '));  // interior cleared
    EXPECT_EQ(ScreenAttr(30, 12) & 0x70, 0x20);  // green background
    EXPECT_EQ(ScreenText(62, 12, 2), "xx");      // beside the frame untouched
    // These bounds count from 0 while the screen helpers count from 1: left 1 and top 9 are screen
    // column 2 and row 10, the first cell inside the frame.
    EXPECT_EQ(console.windowLeft, 1);
    EXPECT_EQ(console.windowTop, 9);
    EXPECT_EQ(console.windowRight, 59);
    EXPECT_EQ(console.windowBottom, 16);
    EXPECT_EQ(console.textAttr, 0x2F);
}

TEST_F(LogWindowTest, ALogLineBlanksEachCellOneBeyondItsWidth) {
    DrawLogWindow();
    // The row is filled with x first, so cells that ShowLogLine does not write stay visible in the
    // expected text.
    PutChars(1, 2, 59, 'x', 0x2F);
    QsoRecord& record = RecordAt(7);
    record.time.Set("0934");
    record.call.Set("OK1ABC");
    record.band.Set("160");
    record.rstSent.Set("599");
    record.rstRcvd.Set("579");
    record.nrr.Set("1234");
    record.points = 12;
    record.multiplier.Set("OK1AB");
    ShowLogLine(7, 2);
    // The pieces add up to the 59 cells of the row: 3 + 5 + 5 + 15 + 4 + 4 + 4 + 4 + 2 + 4 + 1 + 7
    // + 1. The x pieces are gaps the line leaves as they were.
    EXPECT_EQ(LogRow(2), "xxx"
                         " 007 "
                         "0934 "
                         "OK1ABC         "
                         "160 "
                         "599 "
                         "579 "
                         "1234"
                         "xx"
                         "12  "
                         "x"
                         "OK1AB  "
                         "x");
    // A slot above the entry record shows only its number and no points.
    PutChars(1, 3, 59, 'x', 0x2F);
    ShowLogLine(42, 3);
    // The 36 blanks are the empty cells from time to received number: 5 + 15 + 4 + 4 + 4 + 4.
    EXPECT_EQ(LogRow(3), "xxx 042 " + std::string(36, ' ') + "xx0   x       x");
}

TEST_F(LogWindowTest, FillingAfterLoadingShowsTheLastContacts) {
    struct Case {
        int loaded;
        std::vector<int> rows;
        int entryRow;
    };
    // Up to six contacts the entry record sits on row loaded + 1. From seven on it stays on row 7
    // with six contacts above it: 100 loaded puts 101 on row 7 and 95 on row 1.
    const Case cases[] = {
        {0, Numbers(1, 1), 1},
        {3, Numbers(1, 4), 4},
        {6, Numbers(1, 7), 7},
        {7, Numbers(2, 8), 7},
        {8, Numbers(3, 9), 7},
        {100, Numbers(95, 101), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded);
        MakeLog(c.loaded);
        // Leftover text on window row 1, which the fill has to wipe out.
        PutText(4, 1, "QRX log checking  - QSO Nr :", 0x2F);
        FillLogWindow();
        EXPECT_EQ(ShownNumbers(), c.rows);
        EXPECT_EQ(qsoLog.entryRow, c.entryRow);
        EXPECT_EQ(qsoLog.currentQso, c.loaded + 1);
        EXPECT_EQ(LogRow(1).find("QRX"), std::string::npos);
        if (c.loaded > 0) {
            // The last contact stands just above the entry line. The blank after the number keeps
            // C1 from matching C10 or C100.
            EXPECT_NE(LogRow(c.entryRow - 1).find("C" + std::to_string(c.loaded) + " "),
                      std::string::npos);
        }
        EXPECT_EQ(LogRow(8).substr(0, 8), std::string(8, ' ')) << "row 8 stays empty";
    }
}

TEST_F(LogWindowTest, FillingAboveSevenLeavesRowEightEmpty) {
    MakeLog(100);
    FillLogWindow();
    EXPECT_EQ(LogRow(8), std::string(59, ' '));
    EXPECT_NE(LogRow(6).find("C100 "), std::string::npos);
    EXPECT_NE(LogRow(1).find("C95 "), std::string::npos);
}

TEST_F(LogWindowTest, RedrawingFromTheBottomNeedsSevenRecordsAbove) {
    struct Case {
        int currentQso;
        std::vector<int> rows;  // numbers shown afterwards; all 0: nothing drawn
    };
    // Contact 9 on row 8 has records 2 to 8 above it, since 9 - 7 = 2. Contact 6 would need record
    // -1 on row 1, so the window stays as empty as MakeLog left it.
    const Case cases[] = {
        {6, Numbers(0, -1)},
        {9, Numbers(2, 9)},
        {20, Numbers(13, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currentQso);
        MakeLog(30);
        qsoLog.currentQso = static_cast<uint16_t>(c.currentQso);
        RedrawLogWindow(Anchor::bottom);
        EXPECT_EQ(ShownNumbers(), c.rows);
    }
}

// first and last run the scrolling calls, which look for a waiting key; toFirst and toLast run the
// jumps.
enum class Move { up, down, pageUp, pageDown, first, last, toFirst, toLast };

struct MoveCase {
    const char* name;
    int logged;
    int startQso, startRow;
    Move move;
    int endQso, endRow;
    int firstShown;  // number shown on row 1 afterwards; 0: the window was not redrawn
    int lastShown = 0;  // the last numbered row's number when rows below it are blank
};

// Lets a table row name its movement as data. There is no default, so a Move added without a case
// here would run nothing and leave the log where it was.
static void RunMove(Move move) {
    switch (move) {
        case Move::up: LineUp(); break;
        case Move::down: LineDown(); break;
        case Move::pageUp: PageUp(); break;
        case Move::pageDown: PageDown(); break;
        case Move::first: ScrollToFirst(); break;
        case Move::last: ScrollToLast(); break;
        case Move::toFirst: JumpToFirst(); break;
        case Move::toLast: JumpToLast(); break;
    }
}

TEST_F(LogWindowTest, MovingTheEntryLine) {
    // PgUp from 20 on row 5 takes four steps to reach 16 on row 1, then four more that redraw from
    // the top, ending on 12 with 12 to 19 shown. PgDn from the same place reaches row 8 at 23 and
    // ends on 28 with 21 on row 1. From 28 on row 3 the entry record 31 is three steps away, so
    // the line stops on row 6 and no redraw happens.
    const MoveCase cases[] = {
        {"Up on row 1 redraws from the top", 30, 20, 1, Move::up, 19, 1, 19},
        {"Up inside the window", 30, 20, 4, Move::up, 19, 3, 0},
        {"Down on row 8 redraws from the bottom", 30, 20, 8, Move::down, 21, 8, 14},
        {"Down inside the window", 30, 20, 4, Move::down, 21, 5, 0},
        {"PgUp stops at contact 1", 30, 5, 5, Move::pageUp, 1, 1, 0},
        {"PgUp makes eight steps", 30, 20, 5, Move::pageUp, 12, 1, 12},
        {"PgDn makes eight steps", 30, 20, 5, Move::pageDown, 28, 8, 21},
        {"PgDn stops at the entry record", 30, 28, 3, Move::pageDown, 31, 6, 0},
        {"Ctrl-Home to contact 1", 100, 90, 8, Move::first, 1, 1, 1},
        {"Ctrl-End to the entry record", 100, 10, 1, Move::last, 101, 8, 94},
        {"Alt-B", 30, 25, 6, Move::toFirst, 1, 1, 1},
        {"Alt-E", 30, 5, 2, Move::toLast, 31, 8, 24},
        {"Alt-B with six contacts", 6, 3, 3, Move::toFirst, 1, 1, 1, 7},
        {"Alt-E with six contacts", 6, 3, 3, Move::toLast, 7, 7, 1, 7},
        {"Alt-E with one contact", 1, 1, 1, Move::toLast, 2, 2, 1, 2},
        {"Alt-B from a short log's jumped window", 3, 3, 1, Move::toFirst, 1, 1, 1, 4},
        {"Alt-B with seven contacts", 7, 8, 7, Move::toFirst, 1, 1, 1},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeLog(c.logged);
        qsoLog.currentQso = static_cast<uint16_t>(c.startQso);
        qsoLog.entryRow = static_cast<uint8_t>(c.startRow);
        RedrawLogWindow(Anchor::top);
        PutChars(1, 1, 59, '-', 0x2F);  // marks a window that is not redrawn
        RunMove(c.move);
        EXPECT_EQ(qsoLog.currentQso, c.endQso);
        EXPECT_EQ(qsoLog.entryRow, c.endRow);
        // The dashes are compared as text, because ShownNumbers would throw on them.
        if (c.firstShown == 0) {
            EXPECT_EQ(LogRow(1), std::string(59, '-'));
        } else {
            EXPECT_EQ(ShownNumbers(), Numbers(c.firstShown, c.lastShown ? c.lastShown : c.firstShown + 7));
        }
    }
}

TEST_F(LogWindowTest, EndJumpsPutTheCursorOnTheCallColumn) {
    MakeLog(30);
    JumpToLast();
    // The call follows 3 + 5 + 5 cells of margin, number and time, so it starts in window column
    // 14. Cursor positions here count from the window, not the screen.
    EXPECT_EQ(CursorColumn(), 14);
    EXPECT_EQ(CursorRow(), 8);
    JumpToFirst();
    EXPECT_EQ(CursorColumn(), 14);
    EXPECT_EQ(CursorRow(), 1);
}

TEST_F(LogWindowTest, PagingHidesTheCursorAndGivesBackTheEditCursor) {
    struct Case {
        bool insert;
        uint8_t start, end;
    };
    for (Case c : {Case{false, 0x1E, 0x1F}, Case{true, 0x00, 0x1F}}) {
        MakeLog(30);
        insertMode = c.insert;
        qsoLog.currentQso = 20;
        qsoLog.entryRow = 8;
        CursorNormal();
        bool hidden = false;
        // The scroll's key test after its first step runs the look.
        PushAction([&] { hidden = headless.cursorStart == 0x20; });
        ScrollToLast();
        EXPECT_TRUE(hidden);
        EXPECT_EQ(headless.cursorStart, c.start);
        EXPECT_EQ(headless.cursorEnd, c.end);
        PageUp();
        EXPECT_EQ(headless.cursorStart, c.start);
    }
}

// A key typed while the entry line stands on `stopAt`.
static int stopAt = 0;
// Makes the hook push its key once per case; without it each poll at stopAt would add another.
static bool keyPushed = false;
static bool (*headlessPoll)() = nullptr;
// Stands in for platformOps.pollKey. It pushes the key before passing the call on, so the very
// poll made at stopAt can already see it.
static bool PollKeyAtContact() {
    if (!keyPushed && qsoLog.currentQso == stopAt) {
        PushKeys("x");
        keyPushed = true;
    }
    return headlessPoll();
}

// A move to an end is one move: a key already waiting makes it one step; otherwise it goes
// the whole way (no key can come between its steps), and a key is dropped either way.
TEST_F(LogWindowTest, AMoveToAnEndStopsOnAWaitingKeyAndDropsIt) {
    struct Case {
        const char* name;
        Move move;
        int startQso, startRow, stop;
        int endQso, endRow, firstShown;
    };
    const Case cases[] = {
        {"Ctrl-End past a contact a key would have stopped", Move::last, 10, 1, 40, 101, 8, 94},
        {"Ctrl-Home past a contact a key would have stopped", Move::first, 90, 8, 60, 1, 1, 1},
        {"Ctrl-End, key already waiting: one step", Move::last, 10, 8, 10, 11, 8, 4},
        {"Ctrl-Home, key already waiting: one step", Move::first, 90, 1, 90, 89, 1, 89},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartHeadless(MakeScratchDirectory("scroll"));
        MakeLog(100);
        qsoLog.currentQso = static_cast<uint16_t>(c.startQso);
        qsoLog.entryRow = static_cast<uint8_t>(c.startRow);
        stopAt = c.stop;
        // Where the stop is the starting contact, the key is queued before the move and the flag
        // keeps the hook from adding a second one.
        keyPushed = c.stop == c.startQso;
        if (keyPushed) PushKeys("x");
        // Taken after StartHeadless, so the hook passes its calls to the poll in use for this
        // case.
        headlessPoll = platformOps.pollKey;
        platformOps.pollKey = PollKeyAtContact;
        RunMove(c.move);
        // platformOps is shared. With the hook left in, the next case could save it as
        // headlessPoll, and it would then call itself without end.
        platformOps.pollKey = headlessPoll;
        EXPECT_EQ(qsoLog.currentQso, c.endQso);
        EXPECT_EQ(qsoLog.entryRow, c.endRow);
        EXPECT_EQ(ShownNumbers(), Numbers(c.firstShown, c.firstShown + 7));
        EXPECT_EQ(PendingScriptItems(), 0u) << "the stopping key is dropped";
    }
}

TEST_F(LogWindowTest, JumpingToAQsoNumber) {
    struct Case {
        std::string answer;
        int endQso, endRow;
    };
    // Answers 1 to 12 name logged contacts and put them on row 1. The others leave the entry line
    // on 13, row 5. Backspace takes back the 7 before the 9, and Escape clears 51 before the 3;
    // that literal is split so that the 3 is not read into the hex escape.
    const Case cases[] = {
        {"0\r", 13, 5},      {"13\r", 13, 5},   {"99999\r", 13, 5},
        {"AB\r", 13, 5},     {"1A\r", 13, 5},   {"\r", 13, 5},
        {"12\r", 12, 1},     {"10\r", 10, 1},   {"1\r", 1, 1},
        {"7\b9\r", 9, 1},    {"51\x1b" "3\r", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        StartHeadless(MakeScratchDirectory("jump"));
        // Drawn before MakeLog narrows the active window, so it fills the whole screen row that
        // the prompt will cover and must give back.
        PutChars(1, 23, 80, '#', 0x07);
        MakeLog(12);
        qsoLog.currentQso = 13;
        qsoLog.entryRow = 5;
        RedrawLogWindow(Anchor::bottom);
        CellGrid before;
        SnapshotCells(before);
        PushKeys(c.answer);
        JumpToQso();
        EXPECT_EQ(qsoLog.currentQso, c.endQso);
        EXPECT_EQ(qsoLog.entryRow, c.endRow);
        EXPECT_EQ(OpenWindowCount(), 0);
        EXPECT_EQ(ScreenRow(23), std::string(80, '#'));
        EXPECT_EQ(console.windowLeft, 1);
        EXPECT_EQ(console.windowBottom, 16);
        EXPECT_EQ(console.textAttr, 0x2F);
        // Row 5 marks a refused answer, after which each screen cell must be as it was before the
        // prompt.
        if (c.endRow == 5) {
            CellGrid after;
            SnapshotCells(after);
            EXPECT_TRUE(std::equal(&before[0][0], &before[0][0] + screenRows * screenColumns,
                                   &after[0][0]));
        } else {
            EXPECT_EQ(ShownNumbers(), Numbers(c.endQso, c.endQso + 7));
            EXPECT_EQ(CursorColumn(), 14);
            EXPECT_EQ(CursorRow(), 1);
        }
    }
}

TEST_F(LogWindowTest, JumpingToTenOfTwelveShowsBlankNumberedRecordsBelow) {
    MakeLog(12);
    qsoLog.currentQso = 13;
    qsoLog.entryRow = 5;
    std::string asked;
    std::vector<int> colours;
    SetTextColor(14);  // the prompt is white whatever the caller's text colour
    PushKeys("1");
    // Runs between the two digits, while the prompt is open and shows just the 1.
    PushAction([&] {
        asked = ScreenText(23, 22, 19) + "|" + ScreenText(24, 23, 17);
        // The mask drops the background and keeps the text colour.
        colours = {ScreenAttr(23, 22), ScreenAttr(28, 22), ScreenAttr(26, 23) & 0x0F};
    });
    PushKeys("0\r");
    JumpToQso();
    EXPECT_EQ(asked, "\xC9\xCD\xCD\xCD\xCD JUMP TO \xCD\xCD\xCD\xCD\xBB|  QSO Nr : 1     ");
    EXPECT_EQ(colours, (std::vector<int>{12, 11, 15})) << "frame, title, prompt";
    EXPECT_EQ(ShownNumbers(), Numbers(10, 17));
    EXPECT_NE(LogRow(3).find("C12 "), std::string::npos);
    EXPECT_EQ(LogRow(5).substr(3, 4), " 014");
    // The 37 blanks are the one after the number and the 36 of the empty cells up to the received
    // number.
    EXPECT_EQ(LogRow(5).substr(7, 37), std::string(37, ' ')) << "record 14: number only";
    EXPECT_EQ(LogRow(8).substr(3, 5), " 017 ");
}

}  // namespace
