// The real terminal platform end to end: keydemo runs in a private tmux server under two
// terminal types; keys typed with send-keys must arrive as their PC codes, and the screen
// read back with capture-pane must show the frames, the colours and the size notice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/shell.h"
#include "platform/headless.h"

namespace {

bool KeyDemoBuilt() { return access(VARNO_BUILD_DIR "/keydemo", X_OK) == 0; }

class KeyDemoInTmux : public ::testing::TestWithParam<const char*> {
protected:
    std::string socket;
    std::string statusFile;  // the exit status of keydemo, written by the shell around it
    bool started = false;

    void SetUp() override {
        if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(KeyDemoBuilt()) << VARNO_BUILD_DIR "/keydemo is not built";
        socket = "varno-test-" + std::to_string(getpid());
        std::string directory = MakeScratchDirectory("tmux");
        std::string config = directory + "/tmux.conf";
        std::ofstream(config) << "set -g status off\n"
                              << "set -g default-terminal '" << GetParam() << "'\n"
                              << "set -g remain-on-exit on\n";
        statusFile = directory + "/status";
        // tmux does not always report a dead pane's status at once: the shell notes it.
        std::string command = std::string("env LC_ALL=C.UTF-8 TERM=") + GetParam() + " '" VARNO_BUILD_DIR
                              "/keydemo'; echo $? > '" + statusFile + "'";
        Tmux("-f '" + config + "' new-session -d -x 80 -y 25 \"" + command + "\"");
        started = true;
        ASSERT_TRUE(WaitFor("KEY DEMO")) << Screen();
    }

    void TearDown() override {
        if (!started) return;
        std::string socketPath = Tmux("display -p '#{socket_path}'");
        Tmux("kill-server");
        if (!socketPath.empty() && socketPath.back() == '\n') socketPath.pop_back();
        if (socketPath.find(socket) != std::string::npos) unlink(socketPath.c_str());
    }

    std::string Tmux(const std::string& arguments) {
        return Output("LC_ALL=C.UTF-8 tmux -L " + socket + " " + arguments + " 2>&1");
    }
    std::string Screen() { return Tmux("capture-pane -p"); }
    std::string ColouredScreen() { return Tmux("capture-pane -p -e"); }

    // Waits (generously: the machines are shared) until the screen holds `text`.
    bool WaitFor(const std::string& text, bool coloured = false) {
        for (int attempt = 0; attempt < 500; ++attempt) {
            if ((coloured ? ColouredScreen() : Screen()).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Waits until keydemo has ended and the pane with it.
    bool WaitForEnd() {
        for (int attempt = 0; attempt < 500; ++attempt) {
            if (!ExitStatus().empty() && Tmux("display -p '#{pane_dead}'").find('1') == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // keydemo's exit status as the shell noted it ("" while it runs).
    std::string ExitStatus() {
        std::ifstream in(statusFile);
        std::string status;
        std::getline(in, status);
        return status;
    }
};

// The text of the screen line holding `text`, or empty.
std::string LineWith(const std::string& screen, const std::string& text) {
    size_t at = screen.find(text);
    if (at == std::string::npos) return {};
    size_t start = screen.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    return screen.substr(start, screen.find('\n', at) - start);
}

// True when the colour sequence `sgr` is among the sequences right before `text`.
bool ShownIn(const std::string& screen, const std::string& sgr, const std::string& text) {
    for (size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) {
        size_t from = at >= 24 ? at - 24 : 0;
        if (screen.substr(from, at - from).find(sgr) != std::string::npos) return true;
    }
    return false;
}

TEST_P(KeyDemoInTmux, FramesAndColoursOfTheTwoWindows) {
    std::string screen = Screen();
    std::string topEdge = LineWith(screen, "KEYS");
    EXPECT_NE(topEdge.find("╔═"), std::string::npos) << screen;
    EXPECT_NE(topEdge.find("═╗"), std::string::npos) << screen;
    std::string lowerEdge = LineWith(screen, "KEY DEMO");
    EXPECT_NE(lowerEdge.find("┌─"), std::string::npos) << screen;
    EXPECT_NE(lowerEdge.find("─┐"), std::string::npos) << screen;
    EXPECT_NE(screen.find("╚═"), std::string::npos) << screen;
    EXPECT_NE(screen.find("└─"), std::string::npos) << screen;
    EXPECT_NE(screen.find("░▒▓█ ß ►◄"), std::string::npos) << screen;

    Tmux("send-keys F1");
    ASSERT_TRUE(WaitFor("1: KEY 00 3B")) << Screen();
    std::string coloured = ColouredScreen();
    EXPECT_TRUE(ShownIn(coloured, "\x1b[44m", "  1: KEY 00 3B"))
        << "white on blue inside the top window";
    EXPECT_TRUE(ShownIn(coloured, "\x1b[97m", "  1: KEY 00 3B"));
    EXPECT_TRUE(ShownIn(coloured, "\x1b[93m", "╔")) << "yellow frame of the top window";
    EXPECT_TRUE(ShownIn(coloured, "\x1b[96m", "┌")) << "light cyan frame of the lower window";
    EXPECT_TRUE(ShownIn(coloured, "\x1b[42m", "  Press keys")) << "green inside the lower window";
}

TEST_P(KeyDemoInTmux, KeysArriveAsPcCodesUntilAltX) {
    const struct {
        const char* tmuxKey;
        const char* pcCode;
    } keys[] = {
        {"F1", "00 3B"},     {"F11", "00 85"},     {"F12", "00 86"},    {"S-F1", "00 54"},
        {"S-F12", "00 88"},  {"C-F1", "00 5E"},    {"M-F1", "00 68"},   {"M-F8", "00 6F"},
        {"C-Left", "00 73"}, {"C-PPage", "00 84"}, {"C-Home", "00 77"}, {"IC", "00 52"},
        {"DC", "00 53"},     {"M-DC", "00 A3"},    {"M-1", "00 78"},    {"C-j", "0A"},
        {"Enter", "0D"},     {"Escape", "1B"},     {"a", "61"},
    };
    int count = 0;
    for (const auto& key : keys) {
        Tmux(std::string("send-keys ") + key.tmuxKey);
        char line[40];
        std::snprintf(line, sizeof line, "%3d: KEY %s", ++count, key.pcCode);
        EXPECT_TRUE(WaitFor(line)) << key.tmuxKey << " should give " << line << "\n" << Screen();
    }
    Tmux("send-keys M-x");
    ASSERT_TRUE(WaitForEnd()) << Screen();
    EXPECT_EQ(ExitStatus(), "0");
    // The terminal is back on its normal screen with nothing of the demo left.
    EXPECT_EQ(Tmux("display -p '#{alternate_on}'"), "0\n");
    EXPECT_EQ(Screen().find("KEY DEMO"), std::string::npos);
}

TEST_P(KeyDemoInTmux, EscTwiceEnds) {
    Tmux("send-keys Escape");
    ASSERT_TRUE(WaitFor("1: KEY 1B")) << Screen();
    Tmux("send-keys Escape");
    EXPECT_TRUE(WaitForEnd()) << Screen();
}

TEST_P(KeyDemoInTmux, SmallTerminalGetsTheNoticeAndTheScreenComesBack) {
    Tmux("send-keys F12");
    ASSERT_TRUE(WaitFor("1: KEY 00 86")) << Screen();
    Tmux("resize-window -x 70 -y 25");
    EXPECT_TRUE(WaitFor("VARNO needs a terminal of at least 80 x 25; this one is 70x25."))
        << Screen();
    Tmux("resize-window -x 80 -y 25");
    EXPECT_TRUE(WaitFor("KEY DEMO")) << Screen();
    std::string screen = Screen();
    EXPECT_NE(screen.find("1: KEY 00 86"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("VARNO needs"), std::string::npos) << screen;
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyDemoInTmux,
                         ::testing::Values("tmux-256color", "xterm-256color"),
                         TerminalTestName);

}  // namespace
