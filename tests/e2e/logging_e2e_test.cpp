// The real program end to end in a private tmux server: a new contest set up through the
// form, three contacts typed and the program quit with Alt-X; then the files on the disk,
// and a second start that shows the three contacts above the entry line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/shell.h"
#include "platform/headless.h"

namespace {

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A small prefix table for a machine without the shipped one.
constexpr const char* fixturePrefixes =
    "1 Germany,DA,DB,DC,DD,DF,DG,DH,DJ,DK,DL,\r\n0 Czech Republic,OK,OL,\r\n3 United States,K,N,W,AA,\r\n";

class LoggingInTmux : public ::testing::Test {
protected:
    std::string socket;
    std::string directory;
    std::string config;
    bool started = false;

    void SetUp() override {
        if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        ASSERT_EQ(access(VARNO_BINARY, X_OK), 0) << VARNO_BINARY " is not built";
        socket = "varno-logging-" + std::to_string(getpid());
        directory = MakeScratchDirectory("e2e-logging");
        std::string shipped = FileText(VARNO_SOURCE_DIR "/data/VARNOC.DAT");
        std::ofstream(directory + "/VARNOC.DAT", std::ios::binary)
            << (shipped.empty() ? fixturePrefixes : shipped);
        config = directory + "/tmux.conf";
        std::ofstream(config) << "set -g status off\n"
                              << "set -g default-terminal 'xterm-256color'\n"
                              << "set -g remain-on-exit on\n";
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

    // Starts `varno TEST` in the contest directory, in a session of its own; the shell
    // around it notes its exit status in the file `session`.status.
    void StartProgram(const std::string& session) {
        std::string command = "cd '" + directory +
                              "' && env LC_ALL=C.UTF-8 TERM=xterm-256color '" VARNO_BINARY
                              "' --tone none TEST; echo $? > '" +
                              directory + "/" + session + ".status'";
        Tmux("-f '" + config + "' new-session -d -s " + session + " -x 80 -y 25 \"" + command + "\"");
        started = true;
    }

    std::string Screen(const std::string& session) { return Tmux("capture-pane -p -t " + session); }

    // Waits (generously: the machines are shared) until the screen holds `text`.
    bool WaitFor(const std::string& session, const std::string& text) {
        for (int attempt = 0; attempt < 500; ++attempt) {
            if (Screen(session).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    bool WaitForGone(const std::string& session, const std::string& text) {
        for (int attempt = 0; attempt < 500; ++attempt) {
            if (Screen(session).find(text) == std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Waits until the program has ended; gives its exit status ("" when it never ended).
    std::string WaitForEnd(const std::string& session) {
        for (int attempt = 0; attempt < 500; ++attempt) {
            std::string status = FileText(directory + "/" + session + ".status");
            if (!status.empty() && status.back() == '\n') return status.substr(0, status.size() - 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "";
    }

    void Type(const std::string& session, const std::string& text) {
        Tmux("send-keys -t " + session + " -l '" + text + "'");
    }
    void Key(const std::string& session, const std::string& key) {
        Tmux("send-keys -t " + session + " " + key);
    }

    // A contact: call, Enter through both reports, the NRR and Enter; done when the next
    // entry line stands below it.
    void LogContact(const std::string& session, const std::string& call, const std::string& nrr,
                    const std::string& nextNumber) {
        Type(session, call);
        ASSERT_TRUE(WaitFor(session, call)) << Screen(session);
        Key(session, "Enter");
        Key(session, "Enter");
        Key(session, "Enter");
        Type(session, nrr);
        Key(session, "Enter");
        ASSERT_TRUE(WaitFor(session, " " + nextNumber + " ")) << Screen(session);
    }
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
    ASSERT_TRUE(WaitFor("first", "Ctrl/Enter or Ctrl/J to accept above")) << Screen("first");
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
