// The keyer's rows of the command table (CQCQ, COM, LPT, ABBREV, SOUND, QRQ): what each
// text changes on the keyer and which status-panel values it rewrites in place; and the
// status panel's keyer lines as start-up draws them.
#include <gtest/gtest.h>

#include <string>

#include "app/field_editor.h"
#include "app/logging_fixture.h"
#include "commands/commands.h"
#include "config/status_panel.h"
#include "keyer/keyer.h"
#include "keyer/keyer_state.h"
#include "log/log_window.h"
#include "platform/console.h"
#include "platform/ports.h"

namespace {

// The serial values are base plus 4, the modem control register whose bit 0 is DTR; the parallel
// one is base plus 2, the control register. They compare directly with keyer.portRegister, which
// holds the register being keyed and not the port's base address.
constexpr uint16_t com1 = 0x3F8 + 4, com2 = 0x2F8 + 4, lpt1 = 0x378 + 2;

// Puts a drawn log window and status panel on the screen first, because the commands rewrite only
// the value cells in place and the tests read those cells back from the screen.
class KeyerCommandTest : public LoggingTest {
protected:
    void SetUp() override {
        LoggingTest::SetUp();
        InitWindows();
        AllocateLog();
        qsoLog.currentQso = qsoLog.nextQso = 1;
        qsoLog.entryRow = 3;
        DrawLogWindow();
        DrawStatusPanel("COM2", "DEFAULT.SET");
        // Drawing the panel comes before this call, so that the log window is the current one when
        // a command starts.
        UseLogWindow();
    }
    void TearDown() override {
        // The keyer lets go of its port before the base fixture is torn down, the reverse of the
        // order in SetUp.
        ReleaseKeyerHardware();
        LoggingTest::TearDown();
    }
};

// The panel's value cells: right column from 46, left column from 19.
std::string PanelAt(int column, int row, int count) { return ScreenText(column, row, count); }

// One command and the state expected after it. The length of shown decides how many cells are
// compared, so its trailing blanks count.
struct LoopCase {
    const char* text;
    bool on;
    int32_t ticks;
    const char* shown;
};

// A number n in the text gives n * 18 ticks: 5 gives 90 and 12 gives 216. CQCQ0 brings 90 back to
// 37, so zero means the 2 second pause and not no pause at all.
TEST_F(KeyerCommandTest, CqcqSwitchesTheLoopAndShowsItsPause) {
    // The rows are one sequence and not separate cases: each command flips the loop the row before
    // it left, whether or not it carries a number.
    const LoopCase steps[] = {
        {"CQCQ", true, 37, "ON   /2 sec. "},
        {"CQCQ", false, 37, "OFF           "},
        {"CQCQ5", true, 90, "ON   /5 sec. "},
        {"CQCQ5", false, 90, "OFF           "},
        {"CQCQ0", true, 37, "ON   /2 sec. "},
        {"CQCQXY", false, 37, "OFF           "},
        {"CQCQ12", true, 216, "ON   /12 sec. "},
    };
    // Set beforehand so that the first row can show the command clearing it.
    keyer.cqPaused = true;
    for (const LoopCase& c : steps) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(RunCommand(c.text));
        EXPECT_EQ(keyer.cqLoop, c.on);
        EXPECT_EQ(keyer.cqLoopTicks, c.ticks);
        // The timer starts 5 ticks short of the full pause, 85 for a pause of 90, and is set also
        // when the loop is switched off.
        EXPECT_EQ(keyer.cqTimer, c.ticks - 5);
        if (c.on) {
            EXPECT_FALSE(keyer.cqPaused) << "switched on it runs";
        }
        // The OFF text is 14 cells wide, as wide as "ON   /12 sec. ", so nothing of a longer value
        // is left behind it.
        EXPECT_EQ(PanelAt(46, 8, static_cast<int>(std::string(c.shown).size())), c.shown);
        EXPECT_EQ(ScreenAttr(46, 8), 0x4F) << "white on red";
        EXPECT_EQ(console.windowTop, 9) << "the log window is current again";
    }
}

struct SwitchCase {
    const char* text;
    bool sidetone;
    uint16_t hz;
    const char* shown;
};

// SOUND alone (or with no number) switches the tone; a frequency sets it and turns it on,
// also while it is on already.
TEST_F(KeyerCommandTest, SoundSwitchesTheToneAndAFrequencySetsItOn) {
    ASSERT_TRUE(keyer.sidetone);
    const SwitchCase steps[] = {
        {"SOUND600", true, 600, "600 Hz  "},
        {"SOUND", false, 600, "OFF   "},
        {"SOUND800", true, 800, "800 Hz  "},
        {"SOUND750", true, 750, "750 Hz  "},
        {"SOUNDX", false, 750, "OFF   "},
        {"SOUND7000", true, 700, "700 Hz  "},
    };
    for (const SwitchCase& c : steps) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(RunCommand(c.text));
        EXPECT_EQ(keyer.sidetone, c.sidetone);
        EXPECT_EQ(keyer.toneHz, c.hz);
        EXPECT_EQ(PanelAt(46, 5, static_cast<int>(std::string(c.shown).size())), c.shown);
    }
}

// The rule is that speed plus qrq stays at or below 60. At speed 40 a request for 25 is cut to 20;
// at speed 50 only 10 is left.
TEST_F(KeyerCommandTest, QrqIsKeptWithinSixtyAndAbbrevToggles) {
    keyer.speed = 40;
    EXPECT_TRUE(RunCommand("QRQ25"));
    EXPECT_EQ(keyer.qrq, 20);
    EXPECT_EQ(PanelAt(46, 4, 8), "20 WPM  ");
    keyer.speed = 50;
    EXPECT_TRUE(RunCommand("QRQ"));
    EXPECT_EQ(keyer.qrq, 10) << "no number: kept, and the limit applied";
    EXPECT_EQ(PanelAt(46, 4, 8), "10 WPM  ");
    // At speed 22 the limit would be 38, so qrq stays 10 here because 8X is not taken as a number,
    // and not because of the limit.
    keyer.speed = 22;
    EXPECT_TRUE(RunCommand("QRQ8X"));
    EXPECT_EQ(keyer.qrq, 10);
    EXPECT_TRUE(RunCommand("ABBREV"));
    EXPECT_FALSE(keyer.abbreviations);
    EXPECT_EQ(PanelAt(46, 7, 7), "OFF    ");
    EXPECT_TRUE(RunCommand("ABBREV"));
    EXPECT_TRUE(keyer.abbreviations);
    EXPECT_EQ(PanelAt(46, 7, 7), "ON     ");
    // ABBREV has to match as a whole, so one letter more makes it no command and flips nothing.
    EXPECT_FALSE(RunCommand("ABBREVX"));
    EXPECT_TRUE(keyer.abbreviations);
}

TEST_F(KeyerCommandTest, ComAndLptChooseThePortAndReleaseTheOldOne) {
    SetPortTables(2, 1);
    ChooseKeyLine(com2);
    // COM3 on a machine with two serial ports: refused on row 25, COM2 stays.
    EXPECT_TRUE(RunCommand("COM3"));
    EXPECT_EQ(ScreenText(3, 25, 35), "  No COM3on this machine...        ");
    EXPECT_EQ(ScreenAttr(3, 25), 0x6F);
    EXPECT_EQ(keyer.portRegister, com2);
    EXPECT_EQ(KeyerPortName(), "COM2");
    EXPECT_EQ(PanelAt(19, 7, 4), "COM2");
    // LPT1: chosen, its key line up at once.
    EXPECT_TRUE(RunCommand("LPT1"));
    EXPECT_EQ(keyer.portRegister, lpt1);
    EXPECT_EQ(PortRegisterImage(lpt1) & 0x09, 0x09);
    EXPECT_EQ(PanelAt(19, 7, 4), "LPT1");
    // The key line on LPT1 is bit 3 and works inverted: set while the key is up, cleared by
    // KeyDown.
    KeyDown();
    EXPECT_EQ(PortRegisterImage(lpt1) & 0x08, 0) << "keying on LPT1";
    // COM1 after LPT1: the parallel lines released (bits 0, 1, 3 set), keying on DTR.
    EXPECT_TRUE(RunCommand("COM1"));
    EXPECT_EQ(PortRegisterImage(lpt1) & 0x0B, 0x0B);
    EXPECT_EQ(keyer.portRegister, com1);
    EXPECT_EQ(KeyerPortName(), "COM1");
    EXPECT_EQ(PanelAt(19, 7, 4), "COM1");
    KeyDown();
    EXPECT_EQ(PortRegisterImage(com1) & 0x01, 0x01);
    EXPECT_EQ(PortRegisterImage(lpt1) & 0x0B, 0x0B) << "the parallel port is left alone";
}

// --com 3=... and --lpt 2=... pin devices above numbers that no device took: COM2 and LPT1
// are listed, but the machine has no such port. Choosing one is refused as a number beyond
// the count is, and a setup that names one starts without a key line.
TEST_F(KeyerCommandTest, ANumberNoDeviceTookIsNoPortOfTheMachine) {
    portTables = BuildPortTables({}, {}, {{true, 3, "/dev/varno-pinned"}, {false, 2, "/dev/varno-pinned"}});
    ChooseKeyLine(com2);
    EXPECT_EQ(KeyerPortName(), "") << "no key line for a stored COM2";
    EXPECT_EQ(keyer.portRegister, com2) << "the stored choice stays";
    struct Case {
        const char* command;
        const char* notice;
    };
    for (Case c : {Case{"COM2", "  No COM2on this machine...   "}, Case{"COM1", "  No COM1on this machine...   "},
                   Case{"LPT1", "  No LPT1on this machine...   "}}) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(RunCommand(c.command));
        EXPECT_EQ(ScreenText(3, 25, 30), c.notice);
        EXPECT_EQ(KeyerPortName(), "");
        EXPECT_EQ(keyer.portRegister, com2);
    }
}

TEST_F(KeyerCommandTest, ABareOrRefusedPortCommandChangesNoPort) {
    SetPortTables(2, 0);
    ChooseKeyLine(com1);
    // Taken after the port is chosen, so that a release by a refused command would show as a
    // changed register.
    const uint8_t before = PortRegisterImage(com1);
    EXPECT_TRUE(RunCommand("COM"));
    EXPECT_EQ(ScreenText(3, 25, 29), "  Usage: COMn, n from 1 to 2 ");
    EXPECT_EQ(PortRegisterImage(com1), before) << "nothing released";
    EXPECT_TRUE(RunCommand("LPT"));
    EXPECT_EQ(ScreenText(3, 25, 29), "  No LPT port on this machine");
    EXPECT_TRUE(RunCommand("LPT1"));
    EXPECT_EQ(ScreenText(3, 25, 30), "  No LPT1on this machine...   ");
    // The message shows the text up to its fourth character, and the 1 behind it does not rescue
    // the command.
    EXPECT_TRUE(RunCommand("COMA1")) << "a text that begins with COM is the COM command";
    EXPECT_EQ(ScreenText(3, 25, 30), "  No COMAon this machine...   ");
    EXPECT_EQ(keyer.portRegister, com1);
    EXPECT_EQ(KeyerPortName(), "COM1");
}

TEST_F(KeyerCommandTest, CommandTextsAreNeverLoggedAsContacts) {
    // True means the text was taken as a command, even when it was refused: COMA1 and LPT9 choose
    // no port but still must not become contacts.
    for (const char* text : {"CQCQ5", "COMA1", "SOUNDX", "QRQ99", "LPT9", "ABBREV"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(RunCommand(text));
    }
    // These are left to the caller: a longer ABBREV, a command name that is not at the start, and
    // names cut short.
    for (const char* text : {"ABBREVS", "XCOM1", "CQC", "SOUN", "QR", "LP"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(RunCommand(text));
    }
}

TEST_F(KeyerCommandTest, ThePanelShowsTheToneOffAndTheLoopOn) {
    RunCommand("SOUND");
    RunCommand("CQCQ");
    DrawStatusPanel("COM1", "DEFAULT.SET");
    EXPECT_EQ(ScreenText(33, 5, 20), "CW TONE   :  OFF    ");
    EXPECT_EQ(ScreenText(33, 8, 25), "F1 LOOP   :  ON   /2 sec.") << "as the command wrote it";
    RunCommand("SOUND");
    RunCommand("CQCQ");
    DrawStatusPanel("COM1", "DEFAULT.SET");
    EXPECT_EQ(ScreenText(33, 5, 19), "CW TONE   :  500 Hz");
    EXPECT_EQ(ScreenText(33, 8, 21), "F1 LOOP   :  OFF     ");
}

}  // namespace
