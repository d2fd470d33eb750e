// The real program end to end in a private tmux server: a new contest set up through the
// form, three contacts typed and the program quit with Alt-X; then the files on the disk,
// and a second start that shows the three contacts above the entry line. The notebook:
// a note written, saved with Ctrl-N, and found again after a restart.
#include "e2e/program_in_tmux.h"

namespace {

// Drives the built program through tmux keystrokes and checks both what it draws and the bytes it
// leaves on disk. The fixture adds nothing but the label that keeps its server and scratch
// directory apart from those of other fixtures. Within a test both program runs share that
// directory, so the second run starts from the files the first one wrote. Each group of keys is
// followed by a wait for its effect on the screen, and the files are read after WaitForEnd has
// seen the exit status.
class LoggingInTmux : public ProgramInTmux {
protected:
    LoggingInTmux() : ProgramInTmux("logging") {}
};

TEST_F(LoggingInTmux, ANewContestIsSetUpLoggedQuitAndShownAgain) {
    StartProgram("first");
    ASSERT_NO_FATAL_FAILURE(FillSetupForm("first", "PRA"));
    ASSERT_NO_FATAL_FAILURE(AcceptSetupForm("first"));

    LogContact("first", "OK1ABC", "1", "002");
    LogContact("first", "DL1ABC", "22", "003");
    LogContact("first", "W1AW", "333", "004");
    ASSERT_NO_FATAL_FAILURE(Quit("first"));

    std::string log = FileText(directory + "/TEST.LOG");
    ASSERT_EQ(log.size(), 183u);
    const char* calls[] = {"OK1ABC", "DL1ABC", "W1AW"};
    const char* nrrs[] = {"001", "022", "333"};
    for (int n = 0; n < 3; ++n) {
        std::string record = log.substr(static_cast<size_t>(n) * 61, 61);
        std::string call = calls[n];
        EXPECT_EQ(record.substr(21, 1 + call.size()), std::string(1, static_cast<char>(call.size())) + call);
        EXPECT_EQ(record.substr(44, 4), std::string("\x03") + nrrs[n]);
        EXPECT_EQ(record.substr(49, 3),
                  "\x02"
                  "CW");
    }
    std::vector<std::string> setup = Lines(FileText(directory + "/TEST.PAR"));
    ASSERT_EQ(setup.size(), 21u);
    EXPECT_EQ(setup[0], "OK1XYZ");
    EXPECT_EQ(setup[2], "PRA");
    EXPECT_EQ(setup[3], "JAN NOVAK");
    EXPECT_EQ(setup[6], "SINGLE-OP");
    EXPECT_EQ(setup[8], "+CQ TEST -OK1XYZ OK1XYZ");
    EXPECT_EQ(setup[9], "%2 PRA");
    EXPECT_EQ(setup[10], "+TU -OK1XYZ");
    EXPECT_EQ(setup[17], "-%1####+%4 %2 - PRA");

    StartProgram("second");
    ASSERT_TRUE(WaitFor("second", "W1AW")) << Screen("second");
    std::vector<std::string> rows = Lines(Screen("second"));
    ASSERT_GE(rows.size(), 13u);
    EXPECT_NE(rows[9].find(" 001 "), std::string::npos) << rows[9];
    EXPECT_NE(rows[9].find("OK1ABC"), std::string::npos) << rows[9];
    EXPECT_NE(rows[10].find("DL1ABC"), std::string::npos) << rows[10];
    EXPECT_NE(rows[11].find("W1AW"), std::string::npos) << rows[11];
    EXPECT_NE(rows[12].find(" 004 "), std::string::npos) << rows[12];
    EXPECT_EQ(Tmux("display -p -t second '#{cursor_y}'"), "12\n") << "the entry line is on row 4";
    ASSERT_NO_FATAL_FAILURE(Quit("second", "y"));
    EXPECT_EQ(FileText(directory + "/TEST.LOG"), log) << "an unchanged log is written back as it was";
}


// An existing contest: the station setup as the form writes it.
void WriteSetup(const std::string& directory) {
    std::string text = "OK1XYZ\r\n\r\nPRA\r\nJAN NOVAK\r\nHOME 1\r\nPORTABLE 2\r\nSINGLE-OP\r\n1020\r\n";
    for (int n = 1; n <= 12; ++n) text += "MESSAGE " + std::to_string(n) + "\r\n";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program starts.
    std::ofstream(directory + "/TEST.PAR", std::ios::binary) << text << "0\r\n";
}

TEST_F(LoggingInTmux, ANoteSavedWithCtrlNIsThereAfterARestart) {
    WriteSetup(directory);
    StartProgram("first");
    ASSERT_TRUE(WaitFor("first", "STATISTICS")) << Screen("first");
    Key("first", "M-n");
    ASSERT_TRUE(WaitFor("first", "NOTATNIK-POMOC")) << Screen("first");
    Type("first", "ok1abc");
    Key("first", "Enter");
    Type("first", "qrv 80m");
    ASSERT_TRUE(WaitFor("first", "QRV 80M")) << Screen("first");
    Key("first", "Escape");
    ASSERT_TRUE(WaitForGone("first", "NOTATNIK-POMOC")) << Screen("first");
    Key("first", "C-n");
    ASSERT_TRUE(WaitFor("first", "NOTATNIK ZAPISANY -> TEST.NOT")) << Screen("first");
    ASSERT_NO_FATAL_FAILURE(Quit("first", "y"));
    std::string record = std::string("\x06OK1ABC") + std::string(8, '\0') + "\x07QRV 80M" + std::string(12, '\0');
    EXPECT_EQ(FileText(directory + "/TEST.NOT"), record) << "one 35-byte record";

    StartProgram("second");
    ASSERT_TRUE(WaitFor("second", "STATISTICS")) << Screen("second");
    Key("second", "M-n");
    ASSERT_TRUE(WaitFor("second", "NOTATNIK-POMOC")) << Screen("second");
    std::vector<std::string> rows = Lines(Screen("second"));
    ASSERT_GE(rows.size(), 3u);
    EXPECT_NE(rows[2].find("OK1ABC         QRV 80M"), std::string::npos) << rows[2];
    // Up to the note, and Ctrl-J (which every terminal sends) copies its call to the log.
    Key("second", "Up");
    Key("second", "C-j");
    ASSERT_TRUE(WaitForGone("second", "NOTATNIK-POMOC")) << Screen("second");
    rows = Lines(Screen("second"));
    ASSERT_GE(rows.size(), 10u);
    EXPECT_NE(rows[9].find(" 001 "), std::string::npos) << rows[9];
    EXPECT_NE(rows[9].find("OK1ABC"), std::string::npos) << rows[9];
    ASSERT_NO_FATAL_FAILURE(Quit("second", "y"));
}

}  // namespace
