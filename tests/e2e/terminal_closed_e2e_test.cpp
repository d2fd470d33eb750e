// The terminal closed under the real program while the disk refuses its log: the contact
// it could not write is not lost with the run, it is in the rescue file beside the contest,
// and the log holds what it held.
#include <signal.h>
#include <sys/stat.h>

#include "e2e/program_in_tmux.h"

namespace {

class TerminalClosedInTmux : public ProgramInTmux {
protected:
    TerminalClosedInTmux() : ProgramInTmux("closed") {}
};

bool Gone(int pid) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (kill(pid, 0) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST_F(TerminalClosedInTmux, TheContactTheDiskRefusedIsInTheRescueFileAfterTheTerminalCloses) {
    ASSERT_NO_FATAL_FAILURE(StartNewContest("run", "PRA"));
    LogContact("run", "OK1ABC", "1", "002");
    const std::string logBefore = FileText(directory + "/TEST.LOG");
    ASSERT_EQ(logBefore.size(), 61u);
    // A log without its write bit is refused by the program, also when it runs as root.
    ASSERT_EQ(chmod((directory + "/TEST.LOG").c_str(), 0444), 0);
    LogContact("run", "DL1ABC", "22", "003");
    ASSERT_TRUE(WaitFor("run", "1 QSO unsaved")) << Screen("run");
    int pid = ProgramPid("run");
    ASSERT_GT(pid, 0);

    Tmux("kill-session -t run");  // the terminal goes: SIGHUP, and nothing to write to
    ASSERT_TRUE(Gone(pid)) << "the program did not end";
    EXPECT_EQ(FileText(directory + "/TEST.LOG"), logBefore);
    std::string rescue = FileText(directory + "/TEST.RESCUE");
    ASSERT_EQ(rescue.size(), 61u) << "the unsaved contact, once";
    EXPECT_EQ(rescue.substr(21, 7), "\x06" "DL1ABC");
    EXPECT_EQ(rescue.substr(0, 5), "\x04   2");
}

}  // namespace
