// The real program end to end in a private tmux server: a new contest set up through the
// form, three contacts typed and the program quit with Alt-X; then the files on the disk,
// and a second start that shows the three contacts above the entry line.
#include "e2e/program_in_tmux.h"

namespace {

class LoggingInTmux : public ProgramInTmux {
protected:
    LoggingInTmux() : ProgramInTmux("logging") {}
};

TEST_F(LoggingInTmux, ANewContestIsSetUpLoggedQuitAndShownAgain) {
    StartProgram("first");
    ASSERT_TRUE(WaitFor("first", "DISTRICT ABBREV.:")) << Screen("first");
    for (const char* field : {"OK1XYZ", "PRA", "JAN NOVAK", "NADRAZNI 1", "CHATA 2"}) {
        Type("first", field);
        ASSERT_TRUE(WaitFor("first", field)) << Screen("first");
        Key("first", "Enter");
    }
    ASSERT_TRUE(WaitFor("first", "C L A S S")) << Screen("first");
    Key("first", "Enter");
    ASSERT_TRUE(WaitFor("first", "CW PORT")) << Screen("first");
    Key("first", "Enter");
    ASSERT_TRUE(WaitFor("first", "Ctrl/Enter to accept above")) << Screen("first");
    Key("first", "C-j");
    ASSERT_TRUE(WaitFor("first", "P O M O C")) << Screen("first");
    Key("first", "Escape");
    ASSERT_TRUE(WaitFor("first", "GMT OK?")) << Screen("first");
    Key("first", "Escape");
    ASSERT_TRUE(WaitForGone("first", "GMT OK?")) << Screen("first");

    LogContact("first", "OK1ABC", "1", "002");
    LogContact("first", "DL1ABC", "22", "003");
    LogContact("first", "W1AW", "333", "004");
    Key("first", "M-x");
    ASSERT_TRUE(WaitFor("first", "Are you sure ?")) << Screen("first");
    Key("first", "Y");
    EXPECT_EQ(WaitForEnd("first"), "0") << Screen("first");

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
    EXPECT_EQ(setup[9], "%2PRA");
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
    Key("second", "M-x");
    ASSERT_TRUE(WaitFor("second", "Are you sure ?")) << Screen("second");
    Key("second", "y");
    EXPECT_EQ(WaitForEnd("second"), "0") << Screen("second");
    EXPECT_EQ(FileText(directory + "/TEST.LOG"), log) << "an unchanged log is written back as it was";
}

}  // namespace
