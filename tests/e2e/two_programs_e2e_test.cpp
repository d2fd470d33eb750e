// Two programs on one contest, as two terminals would start them: the second is refused
// at once with the holder's pid and a failing status, and writes nothing; every contact
// typed into the first is on the disk after its quit; once the first has ended the contest
// starts again.
#include <algorithm>

#include "e2e/program_in_tmux.h"

namespace {

class TwoProgramsInTmux : public ProgramInTmux {
protected:
    TwoProgramsInTmux() : ProgramInTmux("two") {}
};

// The screen as one text, its lines joined (a long message wraps at the 80th column).
std::string Joined(std::string screen) {
    screen.erase(std::remove(screen.begin(), screen.end(), '\n'), screen.end());
    return screen;
}

TEST_F(TwoProgramsInTmux, TheSecondProgramOnAContestIsRefusedAndTheFirstLosesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartNewContest("first", "PRA"));
    LogContact("first", "OK1ABC", "1", "002");
    const std::string logBefore = FileText(directory + "/TEST.LOG");
    const std::string holder = Lines(FileText(directory + "/TEST.LCK")).at(0);

    StartProgram("second");
    EXPECT_EQ(WaitForEnd("second"), "1") << Screen("second");
    // The pane with what scrolled out of it, wrapped lines joined.
    std::string said = Joined(Tmux("capture-pane -p -J -S - -t second"));
    EXPECT_NE(said.find("in use by another program (pid " + holder + ")"), std::string::npos) << said;
    EXPECT_EQ(FileText(directory + "/TEST.LOG"), logBefore) << "the refused program wrote nothing";

    LogContact("first", "DL1ABC", "22", "003");
    LogContact("first", "W1AW", "333", "004");
    ASSERT_NO_FATAL_FAILURE(Quit("first"));
    std::string log = FileText(directory + "/TEST.LOG");
    ASSERT_EQ(log.size(), 3u * 61) << "every contact of the first program";
    EXPECT_EQ(log.substr(21, 7), "\x06OK1ABC");
    EXPECT_EQ(log.substr(61 + 21, 7), "\x06" "DL1ABC");
    EXPECT_EQ(log.substr(122 + 21, 5), "\x04W1AW");

    StartProgram("third");
    ASSERT_TRUE(WaitFor("third", "W1AW")) << Screen("third");
    ASSERT_NO_FATAL_FAILURE(Quit("third"));
}

}  // namespace
