// The terminal renderer without a real terminal: the attribute and cursor mappings, and
// what the renderer writes when it drives a file (nothing for an unchanged screen, a few
// bytes for the clock), plus key bytes through a pipe.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <tuple>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "platform/tone.h"
#include "platform/video.h"

namespace {

// curses colour numbers, to read the tables below
constexpr short black = 0, red = 1, green = 2, yellow = 3, blue = 4, white = 7;

struct LookCase {
    uint8_t attr;
    int colours;
    short foreground, background;
    bool bold, blink, reverse;
};

TEST(CellLooks, PcAttributesAsTerminalColours) {
    const LookCase cases[] = {
        {0x07, 256, white, black, false, false, false},      // light grey on black
        {0x1F, 256, white + 8, blue, false, false, false},   // white on blue: bright directly
        {0x2E, 16, yellow + 8, green, false, false, false},  // yellow on green
        {0x06, 16, yellow, black, false, false, false},      // brown is the dark yellow
        {0x4C, 256, red + 8, red, false, false, false},      // light red on red
        {0xCF, 256, white + 8, red, false, true, false},     // bit 7 blinks
        {0x1F, 8, white, blue, true, false, false},          // 8 colours: bright as bold
        {0x08, 8, black, black, true, false, false},         // dark grey: bold black
        {0x70, 0, -1, -1, false, false, true},               // no colour: background reverses
        {0x0F, 0, -1, -1, true, false, false},               // bright is bold
        {0x07, 0, -1, -1, false, false, false},
        {0x9E, 0, -1, -1, true, true, true},
    };
    for (const LookCase& c : cases) {
        CellLook look = LookOfAttribute(c.attr, c.colours);
        SCOPED_TRACE(testing::Message() << "attr " << int{c.attr} << " colours " << c.colours);
        EXPECT_EQ(look.foreground, c.foreground);
        EXPECT_EQ(look.background, c.background);
        EXPECT_EQ(look.bold, c.bold);
        EXPECT_EQ(look.blink, c.blink);
        EXPECT_EQ(look.reverse, c.reverse);
    }
}

TEST(CellLooks, EveryAttributeLooksItsOwnWithColours) {
    for (int colours : {8, 16, 256}) {
        std::set<std::tuple<short, short, bool>> seen;
        for (int attr = 0; attr < 128; ++attr) {
            CellLook look = LookOfAttribute(static_cast<uint8_t>(attr), colours);
            EXPECT_TRUE(seen.insert({look.foreground, look.background, look.bold}).second)
                << "attr " << attr << " colours " << colours;
            EXPECT_FALSE(look.blink);
            EXPECT_FALSE(look.reverse);
            CellLook blinking = LookOfAttribute(static_cast<uint8_t>(attr | 0x80), colours);
            EXPECT_TRUE(blinking.blink);
            blinking.blink = false;
            EXPECT_EQ(blinking, look) << "attr " << attr;
        }
    }
}

TEST(CursorLooks, TheFiveShapesStayApart) {
    struct ShapeCase {
        uint8_t start, end;
        int visibility, style;
    } cases[] = {
        {0x20, 0x20, 0, 0},  // hidden
        {0x06, 0x07, 1, 3},  // normal: blinking underline
        {0x00, 0x1F, 2, 2},  // block
        {0x1E, 0x1F, 1, 4},  // underline
        {0x03, 0x06, 2, 6},  // half block: bar
        {0x26, 0x07, 0, 0},  // bit 5 of the start line hides any shape
        {0x00, 0x07, 2, 2},  // other shapes by where they start
        {0x0C, 0x0D, 1, 4},
    };
    for (const ShapeCase& c : cases) {
        CursorLook look = LookOfCursorShape(c.start, c.end);
        EXPECT_EQ(look.visibility, c.visibility) << int{c.start} << "/" << int{c.end};
        EXPECT_EQ(look.style, c.style) << int{c.start} << "/" << int{c.end};
    }
}

TEST(CursorLooks, StylesWhereTheTerminalTakesThem) {
    EXPECT_TRUE(TermOffersCursorStyles("xterm-256color", false));
    EXPECT_TRUE(TermOffersCursorStyles("tmux-256color", false));
    EXPECT_TRUE(TermOffersCursorStyles("vt220", true));
    EXPECT_FALSE(TermOffersCursorStyles("linux", false));
    EXPECT_FALSE(TermOffersCursorStyles("vt100", false));
    EXPECT_FALSE(TermOffersCursorStyles(nullptr, false));
}

// The renderer driving a scratch file, with key bytes coming through a pipe.
class RendererTest : public ::testing::Test {
protected:
    FILE* out = nullptr;
    FILE* in = nullptr;
    int keyWrite = -1;
    off_t seen = 0;

    // The locale the renderer follows; UTF-8 unless a test says otherwise.
    void Start(const char* term, int rows = screenRows, int columns = screenColumns,
               const char* locale = "C.UTF-8") {
        setenv("LC_ALL", locale, 1);
        seen = 0;
        out = tmpfile();
        ASSERT_NE(out, nullptr);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        in = fdopen(fds[0], "r");
        keyWrite = fds[1];
        ResetCells();
        ResetConsole();
        ClearEndRequest();
        std::string error;
        ASSERT_TRUE(StartTerminalPlatformOn(out, in, term, rows, columns, error)) << error;
    }

    void TearDown() override {
        StopTerminalPlatform();
        unsetenv("LC_ALL");
        UseSystemClock();
        platformOps.runsTickThread = false;  // the headless platform of later tests has none
        if (keyWrite >= 0) close(keyWrite);
        if (in) fclose(in);
        if (out) fclose(out);
        keyWrite = -1;
        in = out = nullptr;
        ClearEndRequest();
    }

    // The bytes written to the terminal since the last call.
    std::string Sent() {
        fflush(out);
        struct stat info {};
        fstat(fileno(out), &info);
        std::string bytes(static_cast<size_t>(info.st_size - seen), '\0');
        if (!bytes.empty()) {
            EXPECT_EQ(pread(fileno(out), bytes.data(), bytes.size(), seen),
                      static_cast<ssize_t>(bytes.size()));
        }
        seen = info.st_size;
        return bytes;
    }

    std::string Present() {
        platformOps.present();
        return Sent();
    }

    void Type(std::string_view bytes) {
        ASSERT_EQ(write(keyWrite, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
};

void PutCells(int column, int row, std::string_view text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i)
        WriteCell(column + static_cast<int>(i), row, Cell{static_cast<uint8_t>(text[i]), attr});
}

TEST_F(RendererTest, AnUnchangedScreenSendsNothing) {
    Start("xterm-256color");
    PutCells(5, 3, "CQ TEST", 0x2F);
    EXPECT_NE(Present().find("CQ TEST"), std::string::npos);
    EXPECT_EQ(Present(), "");
    // Written again with the same cells: cell memory moved, the terminal has nothing new.
    PutCells(5, 3, "CQ TEST", 0x2F);
    EXPECT_EQ(Present(), "");
}

TEST_F(RendererTest, TheClockCostsAFewBytes) {
    Start("xterm-256color");
    FillCells(0, 0, 79, 24, Cell{' ', 0x2F});
    PutCells(70, 0, "09:59:59", 0x1E);
    SetWindow(2, 10, 60, 17);
    MoveCursor(24, 2);
    Present();
    PutCells(24, 10, "K", 0x2F);  // typed in the entry line: the terminal is in its colours
    MoveCursor(25, 2);
    Present();
    WriteCellChars(70, 0, "10:00:00");  // every character of the clock changes
    std::string sent = Present();
    EXPECT_LT(sent.size(), 40u) << testing::PrintToString(sent);
    EXPECT_NE(sent.find("10:00:00"), std::string::npos);
    WriteCellChars(70, 0, "10:00:01");
    sent = Present();
    EXPECT_EQ(sent.find("10:00"), std::string::npos) << "only what changed";
    EXPECT_NE(sent.find('1'), std::string::npos);
}

TEST_F(RendererTest, CodePage437ArrivesAsUnicodeInPcColours) {
    Start("xterm-256color");
    PutCells(0, 0, "\xC9\xCD\xBB", 0x1F);  // white on blue
    PutCells(0, 1, "\xB0\xE1\xDA\xC4\xBF", 0x07);
    std::string sent = Present();
    EXPECT_NE(sent.find("╔═╗"), std::string::npos);
    EXPECT_NE(sent.find("░ß┌─┐"), std::string::npos);
    EXPECT_NE(sent.find("\x1b[97m"), std::string::npos);  // bright white foreground
    EXPECT_NE(sent.find("\x1b[44m"), std::string::npos);  // blue background
}

TEST_F(RendererTest, CursorShapesAsStyles) {
    Start("xterm-256color");
    const struct {
        uint8_t start, end;
        const char* sequence;
    } shapes[] = {
        {0x00, 0x1F, "\x1b[2 q"}, {0x03, 0x06, "\x1b[6 q"},  {0x1E, 0x1F, "\x1b[4 q"},
        {0x06, 0x07, "\x1b[3 q"}, {0x20, 0x20, "\x1b[?25l"},
    };
    for (const auto& shape : shapes) {
        platformOps.setCursorShape(shape.start, shape.end);
        EXPECT_NE(Present().find(shape.sequence), std::string::npos) << int{shape.start};
    }
    platformOps.setCursorShape(0x00, 0x1F);
    Present();
    platformOps.setCursorShape(0x00, 0x1F);  // the same shape again: nothing to send
    EXPECT_EQ(Present(), "");
    PutCells(0, 0, "X", 0x07);
    EXPECT_EQ(Present().find(" q"), std::string::npos) << "the style is sent once";
    MoveCursor(11, 6);  // absolute column 11, row 6 on the whole screen
    EXPECT_NE(Present().find("\x1b[6;11H"), std::string::npos);
}

TEST_F(RendererTest, WithoutStylesOnlyVisibility) {
    Start("linux");
    platformOps.setCursorShape(0x00, 0x1F);
    std::string sent = Present();
    EXPECT_EQ(sent.find(" q"), std::string::npos);
    platformOps.setCursorShape(0x20, 0x20);
    EXPECT_NE(Present().find("\x1b[?25l"), std::string::npos);
}

TEST_F(RendererTest, TooSmallShowsANoticeUntilLargeEnough) {
    Start("xterm-256color", 24, 80);
    PutCells(0, 5, "LOG WINDOW", 0x2F);
    std::string sent = Present();
    EXPECT_NE(sent.find("VARNO needs a terminal of at least 80 x 25; this one is 80x24."),
              std::string::npos);
    EXPECT_EQ(sent.find("LOG WINDOW"), std::string::npos);
    PutCells(0, 6, "MORE", 0x2F);
    EXPECT_EQ(Present(), "");
    ResizeTerminal(30, 100);
    sent = Present();
    EXPECT_NE(sent.find("LOG WINDOW"), std::string::npos);
    EXPECT_NE(sent.find("MORE"), std::string::npos);
}

TEST_F(RendererTest, ResizeRedrawsEverythingFromCellMemory) {
    Start("xterm-256color");
    PutCells(0, 0, "TOP LINE", 0x07);
    PutCells(0, 24, "BOTTOM LINE", 0x07);
    Present();
    ResizeTerminal(25, 80);
    std::string sent = Present();
    EXPECT_NE(sent.find("TOP LINE"), std::string::npos);
    EXPECT_NE(sent.find("BOTTOM LINE"), std::string::npos);
}

// The side area stands right of column 80 on a wider terminal only, over every row the
// terminal has, and costs nothing once drawn; the 80 x 25 screen is drawn as before.
TEST_F(RendererTest, TheSideAreaShowsOnlyOnAWiderTerminal) {
    Start("xterm-256color", 25, 80);
    PutCells(0, 0, "TOP LINE", 0x07);
    Present();
    ResizeTerminal(25, 80);
    const std::string mainOnly = Present();
    EXPECT_EQ(ShownSideArea(), (SideArea{0, 0}));
    const Cell map[] = {{'M', 0x1F}, {'A', 0x1F}, {'P', 0x1F}};
    WriteSideCellRun(0, 0, 3, map);
    WriteSideCellRun(5, 29, 3, map);
    EXPECT_EQ(Present(), "") << "nothing beyond an 80-column terminal";

    ResizeTerminal(30, 100);
    EXPECT_EQ(ShownSideArea(), (SideArea{20, 30}));
    std::string sent = Present();
    EXPECT_NE(sent.find("\x1b[1;81H\x1b[97m\x1b[44mMAP"), std::string::npos) << testing::PrintToString(sent);
    EXPECT_NE(sent.find("\x1b[30;81H     \x1b[97m\x1b[44mMAP"), std::string::npos) << testing::PrintToString(sent);
    EXPECT_NE(sent.find("TOP LINE"), std::string::npos);
    EXPECT_EQ(Present(), "");
    const Cell changed[] = {{'X', 0x1F}};
    WriteSideCellRun(1, 0, 1, changed);
    sent = Present();
    EXPECT_NE(sent.find("X"), std::string::npos);
    EXPECT_EQ(sent.find("TOP LINE"), std::string::npos) << "only the changed side cell";

    ResetSideCells();
    ResizeTerminal(25, 80);
    EXPECT_EQ(Present(), mainOnly) << "the 80 x 25 screen exactly as without a side area";
}

TEST_F(RendererTest, TerminalBytesArriveAsPcKeys) {
    Start("xterm-256color");
    EXPECT_FALSE(platformOps.pollKey());
    Type("\x1bOPa\r\n\x1b[1;5D");
    EXPECT_TRUE(platformOps.pollKey());
    const uint8_t wanted[] = {0, 0x3B, 'a', 13, 10, 0, 0x73};
    for (uint8_t byte : wanted) EXPECT_EQ(platformOps.readKeyByte(), byte);
    EXPECT_FALSE(platformOps.pollKey());
    Type("\x1b");  // a lone Esc comes after the decoder's wait
    EXPECT_EQ(platformOps.readKeyByte(), 27);
}

TEST_F(RendererTest, EndOfInputAndEndRequestsEndTheWaits) {
    Start("xterm-256color");
    NoteEndRequest();
    EXPECT_THROW(platformOps.sleepMs(60'000), EndRequested);
    NoteEndRequest();
    EXPECT_THROW(platformOps.pollKey(), EndRequested);
    NoteEndRequest();
    EXPECT_THROW(platformOps.readKeyByte(), EndRequested);
    close(keyWrite);  // the terminal hung up
    keyWrite = -1;
    EXPECT_THROW(platformOps.readKeyByte(), EndRequested);
}

// vt100 and vt102 ask for delays ($<5> after a cursor move, $<50> after a clear): they are
// applied as padding, never shown as text.
TEST_F(RendererTest, PaddingOfTheTerminfoEntryIsNeverSentAsText) {
    for (const char* term : {"vt100", "vt102"}) {
        SCOPED_TRACE(term);
        Start(term);
        PutCells(5, 3, "CQ TEST", 0x70);
        MoveCursor(11, 6);
        platformOps.setCursorShape(0x20, 0x20);
        std::string sent = Present();
        EXPECT_NE(sent.find("CQ TEST"), std::string::npos);
        EXPECT_NE(sent.find("\x1b[6;11H"), std::string::npos) << testing::PrintToString(sent);
        StopTerminalPlatform();
        sent += Sent();
        EXPECT_EQ(sent.find("$<"), std::string::npos) << testing::PrintToString(sent);
        TearDown();
    }
}

// Outside a UTF-8 locale no byte from 80h up reaches the terminal: boxes come from the
// terminal's line-drawing set, other characters as plain ASCII; typed bytes from A0h up
// are Alt keys.
TEST_F(RendererTest, WithoutUtf8TheTerminalsOwnLineDrawing) {
    for (const char* term : {"xterm-256color", "vt100", "linux"}) {
        SCOPED_TRACE(term);
        Start(term, screenRows, screenColumns, "C");
        PutCells(0, 0, "\xC9\xCD\xBB", 0x1F);  // the top of a double box
        PutCells(0, 1, "\xB3 2.2\xE1", 0x1F);
        std::string sent = Present();
        for (char c : sent) EXPECT_LT(static_cast<uint8_t>(c), 0x80) << testing::PrintToString(sent);
        EXPECT_NE(sent.find("lqk"), std::string::npos) << testing::PrintToString(sent);
        EXPECT_NE(sent.find("2.2B"), std::string::npos) << testing::PrintToString(sent);
        Type("\xf8");
        EXPECT_EQ(platformOps.readKeyByte(), 0);
        EXPECT_EQ(platformOps.readKeyByte(), 0x2D) << "8-bit Alt-x";
        TearDown();
    }
    EXPECT_EQ(AsciiOfCp437("\xC9\xCD\xBB\xB0\x84\xE1 OK"), "+-+#aB OK");
}

// Distinct modified keys and bracketed paste are asked for at the start and taken back,
// with the keypad mode, when the platform stops.
TEST_F(RendererTest, ModesAreAskedForAndTakenBack) {
    Start("xterm-256color");
    std::string started = Sent();
    for (const char* mode : {"\x1b[>4;1m", "\x1b[?2004h", "\x1b[?1h"})
        EXPECT_NE(started.find(mode), std::string::npos) << testing::PrintToString(mode);
    StopTerminalPlatform();
    std::string stopped = Sent();
    for (const char* mode : {"\x1b[>4m", "\x1b[?2004l", "\x1b[?1l"})
        EXPECT_NE(stopped.find(mode), std::string::npos) << testing::PrintToString(mode);
}

// A terminal without an alternate screen (the Linux console) keeps what was shown last:
// the frame the run ended with reaches it before the modes are put back.
TEST_F(RendererTest, TheLastFrameReachesTheTerminalBeforeItIsPutBack) {
    Start("linux");
    PutCells(20, 12, "Are you sure ?", 0x4F);
    Present();
    FillCells(0, 0, 79, 24, Cell{' ', 0x07});  // the orderly end clears the screen
    StopTerminalPlatform();
    std::string stopped = Sent();
    size_t blanks = stopped.find("              ");
    ASSERT_NE(blanks, std::string::npos) << testing::PrintToString(stopped);
    EXPECT_LT(blanks, stopped.find("\x1b[?2004l"));
}

// While the terminal is too small to show the screen, keys typed are not taken: the
// operator cannot see what they would do.
TEST_F(RendererTest, KeysAreNotTakenWhileTheTerminalIsTooSmall) {
    Start("xterm-256color");
    Type("ab");
    EXPECT_TRUE(platformOps.pollKey());
    EXPECT_EQ(platformOps.readKeyByte(), 'a');
    ResizeTerminal(20, 70);  // b read from the terminal, not yet by the program
    EXPECT_FALSE(platformOps.pollKey());
    Type("OK1ABC\r");
    EXPECT_FALSE(platformOps.pollKey());
    Type("DL1ABC\r");
    EXPECT_FALSE(platformOps.pollKey());
    ResizeTerminal(25, 80);
    EXPECT_FALSE(platformOps.pollKey()) << "keys typed blind are gone";
    Type("a");
    EXPECT_TRUE(platformOps.pollKey());
    EXPECT_EQ(platformOps.readKeyByte(), 'a');
}

// A loop that tests for a key after every step puts the screen on the terminal at most
// every 20 ms, not at every step (the clock stands still here).
TEST_F(RendererTest, KeyTestsInALoopRedrawAtMostEvery20Ms) {
    UseFakeClock(EpochMicros(2026, 5, 9, 12, 0, 0));
    Start("xterm-256color");
    PutCells(10, 10, "STEP 0", 0x2F);
    EXPECT_FALSE(KeyPending());
    EXPECT_NE(Sent().find("STEP 0"), std::string::npos) << "the first test draws";
    std::string sent;
    for (int step = 1; step < 200; ++step) {
        PutCells(10, 10, "STEP " + std::to_string(step), 0x2F);
        EXPECT_FALSE(KeyPending());
        sent += Sent();
    }
    EXPECT_EQ(sent, "") << "199 steps within the same 20 ms";
    AdvanceFakeClock(20'000);
    EXPECT_FALSE(KeyPending());
    EXPECT_NE(Sent().find("199"), std::string::npos) << "20 ms later the newest cells are drawn";
}

// Without the sound device asked for, the beeps ring the terminal's bell, once per tone
// and not closer together than a beep's period; --tone none stays silent.
TEST_F(RendererTest, BeepsFallBackToTheTerminalBell) {
    UseFakeClock(EpochMicros(2026, 5, 9, 12, 0, 0));
    Start("xterm-256color");
    Sent();
    SelectToneBackend("alsa");  // not in this build: it cannot open
    EXPECT_STREQ(CurrentToneBackend().name, "bell");
    EXPECT_TRUE(CurrentToneBackend().beepsOnly);
    platformOps.setTone(500);
    platformOps.setTone(0);
    EXPECT_EQ(Sent(), "\a");
    platformOps.setTone(500);  // again at once: the same beep
    platformOps.setTone(0);
    EXPECT_EQ(Sent(), "");
    AdvanceFakeClock(100'000);  // the second beep of a double beep
    platformOps.setTone(500);
    EXPECT_EQ(Sent(), "\a");
    SelectToneBackend("none");
    platformOps.setTone(700);
    EXPECT_EQ(Sent(), "");
    StopTerminalPlatform();
    SelectToneBackend("alsa");
    EXPECT_STREQ(CurrentToneBackend().name, "none") << "no terminal, no bell";
}

TEST_F(RendererTest, StoppedPlatformIsInert) {
    Start("xterm-256color");
    StopTerminalPlatform();
    EXPECT_FALSE(TerminalPlatformActive());
    platformOps.present();
    EXPECT_FALSE(platformOps.pollKey());
    EXPECT_THROW(platformOps.readKeyByte(), EndRequested);
    EXPECT_TRUE(platformOps.runsTickThread);
}

}  // namespace
