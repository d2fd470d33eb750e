// The real program with a WinKeyer, in tmux: the WinKeyer double on a pseudo-terminal of
// the test's own is opened by --winkeyer, named on the status panel, and given its Host
// Close at every way out: Alt-X, SIGTERM, SIGHUP (the terminal gone) and a crash; the
// Debian cwdaemon on a free local port keys F1 and takes Esc as its abort.
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>

#include "e2e/program_in_tmux.h"
#include "keyer/cwdaemon_process.h"
#include "keyer/winkeyer_double.h"

namespace {

class KeyersInTmux : public ProgramInTmux {
protected:
    KeyersInTmux() : ProgramInTmux("keyers") {}

    void SetUp() override {
        ProgramInTmux::SetUp();
        if (IsSkipped()) return;
        std::ofstream setup(directory + "/TEST.PAR", std::ios::binary);
        for (const char* line : {"OK1XYZ", "", "PRA", "JAN NOVAK", "NADRAZNI 1", "CHATA 2", "SINGLE-OP", "890"})
            setup << line << "\r\n";
        for (int n = 1; n <= 12; ++n) setup << "MESSAGE " << n << "\r\n";
        setup << "0\r\n";
    }

    // The program's pid: the one child of the shell tmux started in the session.
    int ProgramPid(const std::string& session) {
        std::string shell = Tmux("display -p -t " + session + " '#{pane_pid}'");
        while (!shell.empty() && shell.back() == '\n') shell.pop_back();
        return std::atoi(FileText("/proc/" + shell + "/task/" + shell + "/children").c_str());
    }

    static bool WaitUntil(const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 1500; ++attempt) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

TEST_F(KeyersInTmux, WinKeyerIsClosedAtEveryWayOut) {
    const struct {
        const char* way;
        int signal;  // 0: Alt-X and Y
        const char* status;
        std::vector<std::string> last;  // the keyer's last commands
    } ways[] = {
        {"altx", 0, "0", {"0A", "00 03"}},
        {"term", SIGTERM, "0", {"0A", "00 03"}},
        {"hup", SIGHUP, "0", {"0A", "00 03"}},
        {"crash", SIGSEGV, "139", {"0A", "00 03"}},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        WinKeyerDouble wk;
        StartProgram(way.way, "--winkeyer " + wk.Device());
        ASSERT_TRUE(WaitFor(way.way, "PORT CW   :   WK23")) << Screen(way.way);
        ASSERT_TRUE(WaitFor(way.way, "WINKEYER 2 V23 ON")) << Screen(way.way);
        if (way.signal == 0) {
            Key(way.way, "M-x");
            ASSERT_TRUE(WaitFor(way.way, "Are you sure ?")) << Screen(way.way);
            Key(way.way, "Y");
        } else {
            int pid = ProgramPid(way.way);
            ASSERT_GT(pid, 0);
            ASSERT_EQ(kill(pid, way.signal), 0);
        }
        EXPECT_EQ(WaitForEnd(way.way), way.status) << Screen(way.way);
        ASSERT_TRUE(WaitUntil([&] {
            std::vector<std::string> commands = wk.Commands();
            return std::count(commands.begin(), commands.end(), "00 03") == 1;
        })) << "no Host Close";
        std::vector<std::string> commands = wk.Commands();
        EXPECT_EQ(std::vector<std::string>(commands.end() - 2, commands.end()), way.last);
    }
}

TEST_F(KeyersInTmux, CwdaemonKeysF1AndEscAbortsTheMessageAfterIt) {
    if (!CwdaemonInstalled()) GTEST_SKIP() << "cwdaemon is not installed (make deps)";
    CwdaemonProcess daemon(directory + "/cwdaemon.out");
    ASSERT_TRUE(daemon.Start());
    auto logged = [&](const std::string& text) {
        return WaitUntil([&] { return daemon.Log().find(text) != std::string::npos; });
    };
    StartProgram("cwd", "--cwdaemon=127.0.0.1:" + std::to_string(daemon.Port()));
    ASSERT_TRUE(WaitFor("cwd", "PORT CW   :   CWD")) << Screen("cwd");
    Key("cwd", "F1");
    ASSERT_TRUE(logged("request: \"MESSAGE 1\"")) << daemon.Log();
    ASSERT_TRUE(logged("echoing \"h1\"")) << "the daemon's reply to the message";
    Key("cwd", "F3");
    ASSERT_TRUE(logged("request: \"MESSAGE 3")) << daemon.Log();
    Key("cwd", "Escape");
    ASSERT_TRUE(logged("<ESC>4")) << "Esc is cwdaemon's abort";
    // Mid-message: the abort came before the daemon said the message was keyed.
    std::string log = daemon.Log();
    EXPECT_LT(log.find("<ESC>4"), log.find("echoing \"h2\"")) << log;
    ASSERT_NO_FATAL_FAILURE(Quit("cwd"));
    daemon.Stop();
}

}  // namespace
