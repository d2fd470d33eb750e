// The command interpreter's rows as they stand (QUIT, STAT, ADIF, TIME, MULT, DISTRICTS, HELP, PRINTLOG,
// LOG/RES, MEM)
// and the quit question, alone and through the real program up to the orderly end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/field_editor.h"
#include "app/logging_fixture.h"
#include "commands/commands.h"
#include "contest/rules.h"
#include "contest/rules2024.h"
#include "log/log_window.h"
#include "platform/console.h"

namespace {

// Runs the typed commands against scripted keys and checks the screen, the cursor and the written
// files. A test queues its keys first, with actions between them that look at the screen while a
// window is still open, then calls the command; whatever is left in the queue shows how many keys
// it read. CommandTest prepares the windows and an empty log by itself, ExportCommandTest adds
// three contacts to that, and QuitTest goes through the whole program with Run and checks what it
// leaves on disk.
class CommandTest : public LoggingTest {
protected:
    void SetUp() override {
        LoggingTest::SetUp();
        InitWindows();
        AllocateLog();
        // Both at 1 means nothing is logged yet and the first record is being entered.
        qsoLog.currentQso = qsoLog.nextQso = 1;
        qsoLog.entryRow = 3;
        // The cursor checks below expect 0x1E, the underline of overwrite mode, so insert mode has
        // to be off.
        insertMode = false;
        DrawLogWindow();
    }
};

TEST_F(CommandTest, OnlyTheExactKeywordsAreCommands) {
    struct Case {
        const char* text;
        bool handled;
        const char* window;  // the window the command opens, seen on row 22, 1 or 10
    };
    // The refused texts are mostly keywords with a letter too many or too few, so matching by
    // prefix or by substring would fail here.
    for (Case c : {Case{"QUIT", true, " QUIT "}, Case{"HELP", true, " P O M O C "},
                   Case{"STAT", true, " QSOs - HOUR "}, Case{"TIME", true, " GMT OK? "},
                   Case{"STATS", false, ""}, Case{"TIMES", false, ""}, Case{"MEMO", false, ""},
                   Case{"QUITS", false, ""},
                   Case{"QUI", false, ""}, Case{"HELPX", false, ""}, Case{"XHELP", false, ""},
                   Case{"ADIF1", false, ""}, Case{"PRINTLO", false, ""}, Case{"LOG/RESX", false, ""},
                   Case{"LOG", false, ""}, Case{"DISTRICT", false, ""}, Case{"DISTRICTSX", false, ""},
                   Case{"DL1ABC", false, ""}, Case{"", false, ""}}) {
        SCOPED_TRACE(c.text);
        // Every row gets a fresh screen and key script, because a refused text leaves its queued
        // items behind and they would spoil the next row's count.
        SetUp();
        std::string seen;
        // Runs when the command first waits for a key, with its window still open; after
        // RunCommand returns the window may be closed.
        PushAction([&] { seen = ScreenRow(22) + ScreenRow(1) + ScreenRow(10); });
        PushKey('N');     // declines the quit question
        PushPause();      // (the charts discard keys typed ahead)
        PushKey(keyEsc);  // leaves the help window
        bool handled = false;
        try {
            handled = RunCommand(c.text);
        } catch (const KeyScriptEnded&) {
            ADD_FAILURE() << "read more keys than the command needs";
        }
        EXPECT_EQ(handled, c.handled);
        if (*c.window) {
            EXPECT_NE(seen.find(c.window), std::string::npos);
        } else {
            // The action, the N, the pause and Esc make four, so all of them must still be queued.
            EXPECT_EQ(PendingScriptItems(), 4u) << "no key was read";
        }
        TearDown();
    }
}

// DISTRICTS: every district of both lists in one window, so the operator can find the
// exchange to set up without the source; a key closes it and the edit cursor is back.
TEST_F(CommandTest, DistrictsListsEveryOkAndOmDistrict) {
    std::string shown;
    PushAction([&] {
        for (int row = 5; row <= 21; ++row) shown += ScreenText(1, row, 80) + "\n";
    });
    PushKey('x');
    EXPECT_TRUE(RunCommand("DISTRICTS"));
    EXPECT_NE(shown.find(" DISTRICTS "), std::string::npos) << shown;
    EXPECT_NE(shown.find("OK districts (86):"), std::string::npos) << shown;
    EXPECT_NE(shown.find("OM districts (79):"), std::string::npos) << shown;
    std::string words = shown;  // every code a word between blanks
    // Without this a code at the end of a row would be followed by a newline and the search for it
    // between blanks would miss it.
    std::replace(words.begin(), words.end(), '\n', ' ');
    for (DistrictList list : {DistrictList::ok, DistrictList::om})
        for (std::string_view code : DistrictsOf(list))
            EXPECT_NE(words.find(" " + std::string(code) + " "), std::string::npos) << code;
    EXPECT_EQ(OpenWindowCount(), 0);
    EXPECT_EQ(PendingScriptItems(), 0u) << "one key closed it";
    EXPECT_EQ(headless.cursorStart, 0x1E) << "the edit cursor is back";
}

TEST_F(CommandTest, StatShowsBothChartsUnlessEscLeavesTheFirst) {
    std::vector<std::string> titles;
    PushAction([&] { titles.push_back(ScreenText(1, 1, 80)); });
    PushKey(keyEnter);
    // The pause keeps the second Enter from counting as typed ahead, which the next chart would
    // discard.
    PushPause();
    PushAction([&] { titles.push_back(ScreenText(1, 1, 80)); });
    PushKey(keyEnter);
    EXPECT_TRUE(RunCommand("STAT"));
    // Stops the test here if a chart did not appear, since both titles are indexed next.
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_NE(titles[0].find(" QSOs - HOUR "), std::string::npos);
    EXPECT_NE(titles[1].find(" BANDs-MULTIPL.s"), std::string::npos);
    EXPECT_EQ(headless.cursorStart, 0x1E) << "the edit cursor is back";
    PushKey(keyEsc);
    PushPause();
    PushKey(keyEnter);
    EXPECT_TRUE(RunCommand("STAT"));
    // Esc is used up by the hour chart; the pause and the Enter meant for the band chart stay
    // queued.
    EXPECT_EQ(PendingScriptItems(), 2u) << "Esc on the hour chart leaves out the band chart";
    EXPECT_EQ(OpenWindowCount(), 0);
}

TEST_F(CommandTest, MultAndMemShowTheirLinesBelowTheLog) {
    EXPECT_TRUE(RunCommand("MULT"));
    EXPECT_EQ(ScreenText(1, 19, 3), "(0)");
    // The high four bits of an attribute are the background colour, the low four the text colour.
    EXPECT_EQ(ScreenAttr(1, 19) >> 4, 5) << "the multiplier list stands on magenta";
    // Stands for 1234 logged contacts; with the 1766 reported as free that makes 3000 in all.
    qsoLog.nextQso = 1235;
    EXPECT_TRUE(RunCommand("MEM"));
    EXPECT_EQ(ScreenText(3, 25, 36), " Memory available for 1766 QSO`s    ");
    EXPECT_EQ(ScreenAttr(3, 25), 0x6F);
    EXPECT_EQ(console.windowLeft, 1) << "the log window is the current window again";
    EXPECT_EQ(console.textAttr >> 4, 2);
}

TEST_F(CommandTest, HelpGivesBackTheEditCursorAndTheGreenBackground) {
    PushKey(keyEsc);
    // Spoils the shape SetUp left, so that finding 0x1E afterwards proves HELP set it again.
    headless.cursorStart = 0;
    EXPECT_TRUE(RunCommand("HELP"));
    EXPECT_EQ(headless.cursorStart, 0x1E) << "overwrite mode: underline";
    EXPECT_EQ(headless.cursorEnd, 0x1F);
    EXPECT_EQ(console.textAttr >> 4, 2);
    EXPECT_EQ(OpenWindowCount(), 0);
}

TEST_F(CommandTest, ADeclinedQuitBlanksTheCallFieldAndPutsTheCursorThere) {
    // Any key that is not a yes declines, not just N; the yes keys are Y, y and Enter, tried at
    // the end of these tests.
    for (uint16_t key : {uint16_t{'N'}, uint16_t{'n'}, uint16_t{keyEsc}, uint16_t{' '}, uint16_t{keyF1}}) {
        SCOPED_TRACE(key);
        SetUp();
        // Column 14, row 3 inside the log window is where the call is typed; the checks below find
        // it as column 15, row 12 of the screen.
        MoveCursor(14, 3);
        WriteText("DL1ABC");
        std::string question;
        PushAction([&] { question = ScreenText(18, 22, 28) + "|" + ScreenText(18, 23, 28); });
        PushKey(key);
        ConfirmQuit();
        EXPECT_NE(question.find(" QUIT "), std::string::npos) << question;
        EXPECT_NE(question.find("  Are you sure ?  (Y/N) "), std::string::npos) << question;
        EXPECT_EQ(ScreenText(15, 12, 14), std::string(14, ' '));
        EXPECT_EQ(ScreenCursorColumn(), 15);
        EXPECT_EQ(ScreenCursorRow(), 12);
        EXPECT_EQ(OpenWindowCount(), 0);
        TearDown();
    }
}

// The export commands in a contest TEST with a few contacts.
class ExportCommandTest : public CommandTest {
protected:
    // The base SetUp has to come first: it allocates the log whose records are filled here.
    void SetUp() override {
        CommandTest::SetUp();
        contestName = "TEST";
        station.stationCall = "OK1XYZ";
        station.category = "SINGLE-OP";
        // PRINTLOG writes no files while this is set, so the export tests need it cleared.
        restartNeeded = false;
        for (int n = 1; n <= 3; ++n) RecordAt(n) = MakeRecord(n, "DL" + std::to_string(n) + "ABC");
        // Records 1 to 3 count as logged; number 4 is the one being entered and must not appear in
        // the exports.
        qsoLog.nextQso = qsoLog.currentQso = 4;
        RecordAt(4).band.Set("20 ");
    }
};

TEST_F(ExportCommandTest, PrintLogAsksForTheEquipmentAndWritesThePrintedAndTheCabrilloLog) {
    bool formShown = false;
    PushAction([&] { formShown = ScreenRow(7).find(" C O N T E S T  L O G  P R I N T  ") != std::string::npos; });
    // One answer for each of the six fields, each ended by Enter; a form asking for more would run
    // out of script.
    PushKeys("FT-1000\r100\rDIPOLE\rOK1XYZ\rOK1KHL\r30\r");
    EXPECT_TRUE(RunCommand("PRINTLOG"));
    EXPECT_TRUE(formShown);
    EXPECT_EQ(ScreenText(14, 19, 32), " CONTEST LOG  OK -> TEST.FIL !  ");
    EXPECT_EQ(ScreenText(14, 20, 32), " CABRILLO LOG OK -> TEST.CBR !  ");
    std::vector<std::string> cabrillo = FileLines("TEST.CBR");
    // 14 header lines, one line for each of the three contacts, and one closing line.
    ASSERT_EQ(cabrillo.size(), 14u + 3 + 1);
    EXPECT_EQ(cabrillo[2], "CATEGORY: SINGLE-OP 20M  LOW");
    EXPECT_EQ(cabrillo[10], "SOAPBOX: RIG:FT-1000");
    EXPECT_NE(ReadBytes("TEST.FIL").find("PAGE   : 3/3"), std::string::npos);
    EXPECT_EQ(OpenWindowCount(), 0);
    EXPECT_EQ(console.windowLeft, 1) << "the log window is the current window again";
}

TEST_F(ExportCommandTest, PrintLogAfterAScoreResetWritesNothingAndOffersTheWayOut) {
    restartNeeded = true;
    std::string question;
    // Both texts are taken in the same moment, so the warning must still be on the screen while
    // the quit question is open.
    PushAction([&] { question = ScreenText(18, 22, 28) + ScreenText(14, 19, 35); });
    PushKey('N');
    EXPECT_TRUE(RunCommand("PRINTLOG"));
    EXPECT_NE(question.find(" QUIT "), std::string::npos) << question;
    EXPECT_NE(question.find(" ATTENTION! RESTART PROGRAM PSE!  "), std::string::npos) << question;
    EXPECT_FALSE(FileExists("TEST.FIL"));
    EXPECT_FALSE(FileExists("TEST.CBR"));
    // Only the action and the N were queued, so a form would have found no keys to read.
    EXPECT_EQ(PendingScriptItems(), 0u) << "no equipment form";
}

TEST_F(ExportCommandTest, AdifAndLogResWriteTheirFilesAndSaySo) {
    EXPECT_TRUE(RunCommand("ADIF"));
    EXPECT_EQ(ScreenText(14, 19, 28), " CONVERTED OK -> TEST.ADI ! ");
    // One header line and two lines for each contact, 7 in all; the RES file below has one line a
    // contact and no header.
    EXPECT_EQ(FileLines("TEST.ADI").size(), 1u + 2 * 3);
    EXPECT_TRUE(RunCommand("LOG/RES"));
    EXPECT_EQ(ScreenText(14, 19, 28), " CONVERTED OK -> TEST.RES ! ");
    EXPECT_EQ(FileLines("TEST.RES").size(), 3u);
    EXPECT_EQ(console.windowLeft, 1);
    EXPECT_EQ(console.textAttr >> 4, 2);
}

// Built on LoggingTest directly, because Run starts the program, which sets up its own windows and
// log.
class QuitTest : public LoggingTest {};

TEST_F(QuitTest, QuitAnsweredNoGoesOnAndAnsweredYesWritesEverythingAndEnds) {
    MakeContest(LogOf(3));
    PushKeys("QUIT\rN");
    int nextAfterNo = 0;
    std::string callAfterNo;
    // Runs after the declined quit and before the next call is typed, the one moment when a
    // leftover QUIT would be seen in the field.
    PushAction([&] {
        nextAfterNo = qsoLog.nextQso;
        callAfterNo = RecordAt(qsoLog.currentQso).call.Text();
    });
    // Logs a fourth contact, so the quit has something new to write behind the three from the
    // file.
    PushKeys("OK1ABC\r\r\r5\r");
    // Changed while the program runs, so the 1234 in the setup file must have been written after
    // this point.
    PushAction([] { workedTimeTicks = 1234; });
    PushKeys("QUIT\rY");
    EXPECT_EQ(Run({"TEST"}), 0);
    EXPECT_EQ(nextAfterNo, 4);
    EXPECT_EQ(callAfterNo, "") << "the command is not left in the call field";
    std::string log = ReadBytes("TEST.LOG");
    // Checked before the copy below, which reads the fourth record at byte 183, that is 3 * 61.
    ASSERT_EQ(log.size(), 4u * 61);
    EXPECT_EQ(log.substr(0, 183), LogOf(3));
    QsoRecord fourth;
    std::memcpy(&fourth, log.data() + 183, sizeof fourth);
    EXPECT_EQ(fourth.call, "OK1ABC");
    std::vector<std::string> setup = FileLines("TEST.PAR");
    ASSERT_EQ(setup.size(), 21u);
    EXPECT_EQ(setup[0], "OK1XYZ");
    EXPECT_EQ(setup[7], "890");
    EXPECT_EQ(setup[20], "1234") << "the worked time is saved at the end";
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(Trimmed(ScreenRow(row)), "") << "row " << row;
    EXPECT_EQ(ScreenAttr(40, 12), 0x07);
    EXPECT_EQ(qsoLog.capacity, 0) << "the record slots are given back";
}

TEST_F(QuitTest, TheSetupIsWrittenBeforeTheLogAndALogThatCannotBeWrittenRefusesTheQuit) {
    MakeContest(LogOf(2));
    // Done from inside the run, because the program must first load the log before its file is
    // taken away.
    PushAction([] {
        workedTimeTicks = 4321;
        // The log cannot be replaced any more: a directory has taken its name.
        ASSERT_EQ(std::remove(PathOf("TEST.LOG").c_str()), 0);
        // A failed ASSERT in here leaves only this action; the test records the failure and the
        // run goes on.
        ASSERT_EQ(mkdir(PathOf("TEST.LOG").c_str(), 0755), 0);
    });
    PushKey(keyAltX);
    PushKey('Y');
    std::string bar;
    int nextQso = 0;
    // Reached only if the program still reads keys after the refused quit; it takes the message
    // while it is shown.
    PushAction([&] {
        bar = ScreenText(3, 18, 57);
        nextQso = qsoLog.nextQso;
    });
    // With no keys left the run ends by the script's status, not by the 0 of an orderly quit.
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus) << "the run goes on with the contacts in memory";
    EXPECT_NE(bar.find("QUIT REFUSED - TEST.LOG: it is not a regular file"), std::string::npos)
        << bar;
    EXPECT_EQ(nextQso, 3);
    std::vector<std::string> setup = FileLines("TEST.PAR");
    ASSERT_EQ(setup.size(), 21u);
    // The log failed, yet the new worked time is on disk, which shows the order of the two writes.
    EXPECT_EQ(setup[20], "4321") << "the setup was written first";
}

TEST_F(QuitTest, AltXAndEveryYesKeyEndTheRun) {
    for (uint16_t yes : {uint16_t{'Y'}, uint16_t{'y'}, uint16_t{keyEnter}}) {
        SCOPED_TRACE(yes);
        SetUp();
        MakeContest(LogOf(2).substr(0, 150));
        PushKey(keyAltX);
        PushKey(yes);
        // A key not taken as yes would leave the program waiting, and Run would return the
        // script's status in place of 0.
        EXPECT_EQ(Run({"TEST"}), 0);
        EXPECT_EQ(ReadBytes("TEST.LOG"), LogOf(2)) << "the incomplete tail is dropped";
        TearDown();
    }
}

}  // namespace
