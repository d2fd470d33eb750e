// The real program in a private tmux server, for the end-to-end tests: a scratch contest
// directory with the prefix table, the program started in a session of its own, keys typed
// and the screen read back, waits that give up after a generous while.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/shell.h"
#include "platform/headless.h"

// A small prefix table for a machine without the shipped one.
inline constexpr const char* fixturePrefixes =
    "1 Germany,DA,DB,DC,DD,DF,DG,DH,DJ,DK,DL,\r\n0 Czech Republic,OK,OL,\r\n3 United States,K,N,W,AA,\r\n";

class ProgramInTmux : public ::testing::Test {
protected:
    // `label` names the tmux server and the scratch directory of the test.
    explicit ProgramInTmux(std::string name) : label(std::move(name)) {}

    std::string label;
    std::string socket;
    std::string directory;
    std::string config;
    bool started = false;

    void SetUp() override {
        if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_EQ(access(VARNO_BINARY, X_OK), 0) << VARNO_BINARY " is not built";
        socket = "varno-" + label + "-" + std::to_string(getpid());
        directory = MakeScratchDirectory("e2e-" + label);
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

    // Starts `varno TEST` in the contest directory, in a session of its own, with `options`
    // besides --tone none; the shell around it notes its exit status in the file
    // `session`.status (its $? kept from the shell that runs tmux, which would put its own).
    void StartProgram(const std::string& session, const std::string& options = "") {
        std::string command = "cd '" + directory +
                              "' && env LC_ALL=C.UTF-8 TERM=xterm-256color '" VARNO_BINARY
                              "' --tone none " + options + " TEST; echo \\$? > '" +
                              directory + "/" + session + ".status'";
        Tmux("-f '" + config + "' new-session -d -s " + session + " -x 80 -y 25 \"" + command + "\"");
        started = true;
    }

    // The program's clock set, through its correction file, to the afternoon of the
    // contest of 2026 (the current rules count no contact outside the contest period).
    void ClockAtContest() {
        int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
        int64_t contest = 1'794'661'200;  // 14 November 2026 13:00 UTC
        std::ofstream(directory + "/VARNO.CLK", std::ios::binary) << (contest - now) << "\r\n";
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

    // Alt-X, the confirmation answered with `yes` ("Y" or "y"), and the orderly end: status 0.
    void Quit(const std::string& session, const std::string& yes = "Y") {
        Key(session, "M-x");
        ASSERT_TRUE(WaitFor(session, "Are you sure ?")) << Screen(session);
        Key(session, yes);
        EXPECT_EQ(WaitForEnd(session), "0") << Screen(session);
    }

    void Type(const std::string& session, const std::string& text) {
        Tmux("send-keys -t " + session + " -l '" + text + "'");
    }
    void Key(const std::string& session, const std::string& key) {
        Tmux("send-keys -t " + session + " " + key);
    }

    // A new contest's setup form: the five fields of OK1XYZ (or `call`) with `district`,
    // then the category and the port menus each taken with Enter.
    void FillSetupForm(const std::string& session, const std::string& district,
                       const std::string& call = "OK1XYZ") {
        ASSERT_TRUE(WaitFor(session, "DISTRICT ABBREV.:")) << Screen(session);
        for (const std::string& field : {call, district, std::string("JAN NOVAK"),
                                         std::string("NADRAZNI 1"), std::string("CHATA 2")}) {
            Type(session, field);
            ASSERT_TRUE(WaitFor(session, field)) << Screen(session);
            Key(session, "Enter");
        }
        ASSERT_TRUE(WaitFor(session, "C L A S S")) << Screen(session);
        Key(session, "Enter");
        ASSERT_TRUE(WaitFor(session, "CW PORT")) << Screen(session);
        Key(session, "Enter");
    }

    // The form accepted with Ctrl-J, then the help and the clock check of a new contest
    // each left with Esc: the entry line stands.
    void AcceptSetupForm(const std::string& session) {
        ASSERT_TRUE(WaitFor(session, "Ctrl/Enter or Ctrl/J to accept above")) << Screen(session);
        Key(session, "C-j");
        ASSERT_TRUE(WaitFor(session, "P O M O C")) << Screen(session);
        Key(session, "Escape");
        ASSERT_TRUE(WaitFor(session, "GMT OK?")) << Screen(session);
        Key(session, "Escape");
        ASSERT_TRUE(WaitForGone(session, "GMT OK?")) << Screen(session);
    }

    // A new contest started in `session` with its setup form filled and accepted: the
    // entry line stands.
    void StartNewContest(const std::string& session, const std::string& district) {
        StartProgram(session);
        ASSERT_NO_FATAL_FAILURE(FillSetupForm(session, district));
        ASSERT_NO_FATAL_FAILURE(AcceptSetupForm(session));
    }

    // The process id of the program under the session's shell (0 when there is none).
    int ProgramPid(const std::string& session) {
        std::string shell = Tmux("display -p -t " + session + " '#{pane_pid}'");
        while (!shell.empty() && shell.back() == '\n') shell.pop_back();
        return std::atoi(FileText("/proc/" + shell + "/task/" + shell + "/children").c_str());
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
