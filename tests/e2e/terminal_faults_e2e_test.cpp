// The real program in tmux under the terminal types where each of these once went wrong:
// padding shown as text (vt100, vt102), the last frame left on the Linux console, keys
// taken while the screen was too small, a suspend that left the terminal blank, beeps
// silent without a speaker, UTF-8 under LC_ALL=C and lost eighth-bit Alt keys, a missing
// VARNOC.DAT reported as success, terminal modes left on at a way out, and escape strings
// and pastes that became contacts.
#include <signal.h>

#include <string>

#include "app/logging_fixture.h"
#include "e2e/tmux_server.h"

namespace {

class TerminalFaults : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_EQ(access(VARNO_BINARY, X_OK), 0) << VARNO_BINARY " is not built";
    }

    // A contest directory of its own: the small prefix table and contest TEST set up.
    static std::string ContestDirectory(TmuxServer& server, const std::string& name,
                                        bool prefixTable = true, const std::string& setup = SetupText()) {
        std::string directory = server.directory + "/" + name;
        EXPECT_EQ(system(("mkdir -p " + Quoted(directory)).c_str()), 0);
        if (prefixTable) std::ofstream(directory + "/VARNOC.DAT", std::ios::binary) << loggingPrefixFile;
        if (!setup.empty()) std::ofstream(directory + "/TEST.PAR", std::ios::binary) << setup;
        return directory;
    }

    // The program in `directory` under `term`; its exit status goes to the file "status",
    // then `cat -v` shows what the terminal sends once the program has put it back.
    static std::string ProgramCommand(const std::string& directory, const std::string& term,
                                      const std::string& options = "--tone none",
                                      const std::string& locale = "C.UTF-8") {
        return "cd " + Quoted(directory) + " && ulimit -c 0; env LC_ALL=" + locale + " TERM=" + term +
               " " + Quoted(VARNO_BINARY) + " " + options + " TEST; echo $? > status; exec cat -v";
    }

    static std::string WaitForStatus(const std::string& directory) {
        std::string status;
        TmuxServer::WaitUntil([&] {
            status = FileText(directory + "/status");
            return !status.empty() && status.back() == '\n';
        });
        return status.empty() ? status : status.substr(0, status.size() - 1);
    }

    // After the program: the terminal sends plain keys again (Ctrl-Enter as Enter, a
    // paste without its markers) and is out of the keypad and alternate screen modes.
    static void ExpectTerminalPutBack(TmuxServer& server, const std::string& session) {
        EXPECT_EQ(server.Display(session, "#{alternate_on}"), "0");
        EXPECT_EQ(server.Display(session, "#{keypad_flag}"), "0");
        server.Key(session, "C-Enter");
        server.Type(session, "x");
        server.Key(session, "Enter");
        server.Paste(session, "PASTED");
        server.Key(session, "Enter");
        ASSERT_TRUE(server.WaitFor(session, "PASTED\nPASTED")) << server.Screen(session);
        std::string screen = server.Screen(session);
        EXPECT_EQ(screen.find("^[[13;5u"), std::string::npos) << "modified keys left on\n" << screen;
        EXPECT_EQ(screen.find("^[[27;5;13~"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("^[[200~"), std::string::npos) << "bracketed paste left on\n" << screen;
    }

    static void Quit(TmuxServer& server, const std::string& session) {
        server.Key(session, "M-x");
        ASSERT_TRUE(server.WaitFor(session, "Are you sure ?")) << server.Screen(session);
        server.Key(session, "y");
    }
};

constexpr const char* entryScreen = "V A R N O (OK)";

TEST_F(TerminalFaults, Vt100PaddingIsNeverShownAsText) {
    for (const char* term : {"vt100", "vt102"}) {
        SCOPED_TRACE(term);
        TmuxServer server("padding", term);
        std::string directory = ContestDirectory(server, term);
        server.Start("run", ProgramCommand(directory, term));
        ASSERT_TRUE(server.WaitFor("run", entryScreen)) << server.Screen("run");
        server.Type("run", "OK1ABC");
        ASSERT_TRUE(server.WaitFor("run", "OK1ABC")) << server.Screen("run");
        EXPECT_EQ(server.Screen("run").find("$<"), std::string::npos) << server.Screen("run");
        Quit(server, "run");
        EXPECT_EQ(WaitForStatus(directory), "0");
    }
}

TEST_F(TerminalFaults, TheLinuxConsoleIsLeftClearedAfterTheOrderlyEnd) {
    TmuxServer server("linux", "linux");
    std::string directory = ContestDirectory(server, "linux");
    server.Start("run", ProgramCommand(directory, "linux"));
    ASSERT_TRUE(server.WaitFor("run", entryScreen)) << server.Screen("run");
    Quit(server, "run");
    ASSERT_EQ(WaitForStatus(directory), "0");
    std::string screen = server.Screen("run");
    EXPECT_EQ(screen.find("Are you sure"), std::string::npos) << screen;
    EXPECT_EQ(screen.find(entryScreen), std::string::npos) << screen;
}

TEST_F(TerminalFaults, KeysTypedWhileTheTerminalIsTooSmallAreNotTaken) {
    TmuxServer server("small", "xterm-256color");
    std::string directory = ContestDirectory(server, "small");
    server.Start("run", ProgramCommand(directory, "xterm-256color"));
    ASSERT_TRUE(server.WaitFor("run", entryScreen)) << server.Screen("run");
    server.Run("resize-window -t run -x 70 -y 20");
    ASSERT_TRUE(server.WaitFor("run", "VARNO needs a terminal of at least 80 x 25")) << server.Screen("run");
    server.Type("run", "OK1ABC");
    server.Key("run", "Enter");
    server.Key("run", "Enter");
    server.Key("run", "Enter");
    server.Type("run", "123");
    server.Key("run", "Enter");
    ASSERT_TRUE(server.InputTaken("run"));
    server.Run("resize-window -t run -x 80 -y 25");
    ASSERT_TRUE(server.WaitFor("run", entryScreen)) << server.Screen("run");
    EXPECT_EQ(server.Screen("run").find("OK1ABC"), std::string::npos) << server.Screen("run");
    Quit(server, "run");
    EXPECT_EQ(WaitForStatus(directory), "0");
    EXPECT_EQ(FileText(directory + "/TEST.LOG"), "") << "no contact was logged blind";
}

// kill -TSTP, then fg in the shell: the terminal is the shell's while the program stands,
// and the whole screen comes back, keys and all, when it goes on.
TEST_F(TerminalFaults, SuspendHandsTheTerminalBackAndResumeDrawsItAgain) {
    TmuxServer server("suspend", "tmux-256color");
    std::string directory = ContestDirectory(server, "suspend");
    server.Start("shell", "env -i PATH=/usr/bin:/bin HOME=" + Quoted(directory) +
                              " TERM=tmux-256color PS1='$ ' bash --norc --noprofile -i");
    ASSERT_TRUE(server.WaitFor("shell", "$")) << server.Screen("shell");
    server.Type("shell", "cd " + Quoted(directory) + " && LC_ALL=C.UTF-8 " + Quoted(VARNO_BINARY) +
                             " --tone none TEST");
    server.Key("shell", "Enter");
    ASSERT_TRUE(server.WaitFor("shell", entryScreen)) << server.Screen("shell");
    int pid = server.ProgramPid("shell");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(server.WaitFor("shell", "Stopped")) << server.Screen("shell");
    server.Type("shell", "cat -v");
    server.Key("shell", "Enter");
    ExpectTerminalPutBack(server, "shell");
    server.Key("shell", "C-d");
    server.Type("shell", "fg");
    server.Key("shell", "Enter");
    ASSERT_TRUE(server.WaitFor("shell", entryScreen)) << server.Screen("shell");
    EXPECT_TRUE(server.WaitForDisplay("shell", "#{alternate_on} #{keypad_flag}", "1 1"));
    server.Type("shell", "OK1ABC");
    EXPECT_TRUE(server.WaitFor("shell", "OK1ABC")) << server.Screen("shell");
    Quit(server, "shell");
    EXPECT_TRUE(server.WaitForGone("shell", entryScreen)) << server.Screen("shell");
}

// Stopped from outside (SIGSTOP) while the terminal was reset under it: SIGCONT sets the
// terminal up again and draws the whole screen.
TEST_F(TerminalFaults, AContinueAfterAStopDrawsTheScreenAgain) {
    TmuxServer server("continue", "xterm-256color");
    std::string directory = ContestDirectory(server, "continue");
    server.Start("run", ProgramCommand(directory, "xterm-256color"));
    ASSERT_TRUE(server.WaitFor("run", entryScreen)) << server.Screen("run");
    int pid = server.ProgramPid("run");
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    server.Run("send-keys -R -t run");  // the terminal reset: blank, keypad off
    ASSERT_TRUE(server.WaitForGone("run", entryScreen)) << server.Screen("run");
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_TRUE(server.WaitFor("run", entryScreen)) << server.Screen("run");
    EXPECT_TRUE(server.WaitForDisplay("run", "#{alternate_on} #{keypad_flag}", "1 1"));
    Quit(server, "run");
    EXPECT_EQ(WaitForStatus(directory), "0");
}

TEST_F(TerminalFaults, WithoutASoundDeviceTheDupeBeepRingsTheTerminalBell) {
    TmuxServer server("bell", "xterm-256color");
    std::string directory = ContestDirectory(server, "bell");
    std::ofstream(directory + "/TEST.LOG", std::ios::binary) << LogOf(1);  // DL1X on 20 m
    server.Start("run", ProgramCommand(directory, "xterm-256color", "--tone alsa"));
    ASSERT_TRUE(server.WaitFor("run", "TONE: TERMINAL BELL")) << server.Screen("run");
    std::string output = server.PipeOutput("run");
    server.Type("run", "DL1X");
    server.Key("run", "Enter");
    EXPECT_TRUE(TmuxServer::WaitUntil([&] { return FileText(output).find('\a') != std::string::npos; }))
        << "the dupe beep";
    server.Key("run", "M-w");
    Quit(server, "run");
    EXPECT_EQ(WaitForStatus(directory), "0");
}

// Under LC_ALL=C nothing but ASCII reaches the terminal: frames come from its line-drawing
// set; and a terminal whose Alt sets the eighth bit sends Alt-X as F8h.
TEST_F(TerminalFaults, WithoutUtf8TheTerminalsLineDrawingAndEightBitAlt) {
    TmuxServer server("ascii", "xterm-256color");
    std::string directory = ContestDirectory(server, "ascii");
    server.Start("run", "while [ ! -e " + Quoted(directory + "/go") + " ]; do sleep 0.05; done; " +
                            ProgramCommand(directory, "xterm-256color", "--tone none", "C"));
    std::string output = server.PipeOutput("run");
    std::ofstream(directory + "/go") << "";
    ASSERT_TRUE(server.WaitFor("run", entryScreen)) << server.Screen("run");
    EXPECT_NE(server.Screen("run").find("lqqqq"), std::string::npos) << server.Screen("run");
    std::string sent = FileText(output);
    EXPECT_NE(sent.find("\x1b(0"), std::string::npos) << "the line-drawing set";
    for (char c : sent) {
        if (static_cast<uint8_t>(c) >= 0x80) {
            ADD_FAILURE() << "a byte from 80h up under LC_ALL=C";
            break;
        }
    }
    server.Bytes("run", "f8");  // Alt-X with the eighth bit
    ASSERT_TRUE(server.WaitFor("run", "Are you sure ?")) << server.Screen("run");
    server.Key("run", "y");
    EXPECT_EQ(WaitForStatus(directory), "0");
}

TEST_F(TerminalFaults, AMissingPrefixTableEndsWithAFailureAndSaysWhereACopyIs) {
    TmuxServer server("noprefix", "xterm-256color");
    std::string directory = ContestDirectory(server, "noprefix", false);
    server.Start("run", ProgramCommand(directory, "xterm-256color"));
    EXPECT_EQ(WaitForStatus(directory), "3");
    std::string screen = server.Screen("run");
    EXPECT_NE(screen.find("File VARNOC.DAT missing - proram aborted..."), std::string::npos) << screen;
    EXPECT_NE(screen.find("the prefix table VARNOC.DAT must be in the contest directory"),
              std::string::npos)
        << screen;
}

// Every way out puts the terminal back: the orderly end, an early end, a run-time error,
// the end asked for by SIGTERM and a crash.
TEST_F(TerminalFaults, TheTerminalIsPutBackAtEveryWayOut) {
    std::string badSetup = SetupText();
    badSetup.replace(badSetup.find("\r\n890\r\n"), 7, "\r\nLPT\r\n");
    const struct {
        const char* way;
        std::string setup;
        const char* waitFor;
        int signal;      // sent to the program, 0 for none
        const char* keys;  // typed, or null
        const char* status;
    } ways[] = {
        {"orderly end", SetupText(), entryScreen, 0, nullptr, "0"},
        {"early end", "", "DISTRICT ABBREV.:", 0, "Escape", "0"},
        {"run-time error", badSetup, nullptr, 0, nullptr, "1"},
        {"SIGTERM", SetupText(), entryScreen, SIGTERM, nullptr, "0"},
        {"crash", SetupText(), entryScreen, SIGSEGV, nullptr, "139"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        TmuxServer server("ways", "tmux-256color");
        std::string directory = ContestDirectory(server, "ways", true, way.setup);
        server.Start("run", ProgramCommand(directory, "tmux-256color"));
        if (way.waitFor) {
            ASSERT_TRUE(server.WaitFor("run", way.waitFor)) << server.Screen("run");
        }
        if (way.signal) {
            ASSERT_EQ(kill(server.ProgramPid("run"), way.signal), 0);
        }
        if (way.keys) server.Key("run", way.keys);
        if (!way.signal && !way.keys && way.waitFor) Quit(server, "run");
        ASSERT_EQ(WaitForStatus(directory), way.status) << server.Screen("run");
        ExpectTerminalPutBack(server, "run");
    }
}

// Reports and strings that are not keys, and pastes: nothing of them is logged.
TEST_F(TerminalFaults, EscapeStringsAndPastesLogNothing) {
    TmuxServer server("strings", "xterm-256color");
    std::string directory = ContestDirectory(server, "strings");
    server.Start("run", ProgramCommand(directory, "xterm-256color"));
    ASSERT_TRUE(server.WaitFor("run", entryScreen)) << server.Screen("run");
    // ESC [ M O K 1, space, ESC [ M A B C, space, ESC O M three times, ESC ] 1 2 3 BEL, ESC O M
    server.Bytes("run",
                 "1b 5b 4d 4f 4b 31 20 1b 5b 4d 41 42 43 20 1b 4f 4d 20 1b 4f 4d 20 1b 4f 4d 20 "
                 "1b 5d 31 32 33 07 20 1b 4f 4d");
    server.Bytes("run", "1b 50 71 23 30 3b 32 0d 1b 5c");  // a DCS string with a CR inside
    server.Type("run", "Z");
    ASSERT_TRUE(server.WaitFor("run", " Z ")) << server.Screen("run");
    EXPECT_EQ(server.Screen("run").find("OK1ABC"), std::string::npos) << server.Screen("run");
    server.Key("run", "BSpace");
    std::string prose;
    while (prose.size() < 5000) prose += "Greetings to all from Prague, 599 001 OK1ABC\r\n";
    server.Paste("run", prose);
    ASSERT_TRUE(server.WaitFor("run", "GREETINGS")) << server.Screen("run");
    server.Key("run", "BSpace");
    ASSERT_TRUE(server.WaitFor("run", "GREETING ")) << server.Screen("run");
    server.Paste("run", std::string(5000, 'x'));
    ASSERT_TRUE(server.WaitFor("run", "GREETINGXXXXXX")) << server.Screen("run");
    Quit(server, "run");
    EXPECT_EQ(WaitForStatus(directory), "0");
    EXPECT_EQ(FileText(directory + "/TEST.LOG"), "") << "nothing was logged";
}

}  // namespace
