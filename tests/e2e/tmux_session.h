// One program in a private tmux server for the end-to-end tests: starting it in a
// directory, reading its screen, typing, and waiting (generously: the machines are shared)
// for what it shows and for its end.
#pragma once
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/shell.h"

class TmuxSession {
public:
    // The session runs `command` in `directory`; the shell around it notes its exit status.
    TmuxSession(const std::string& directory, const std::string& command)
        : socket_("varno-session-" + std::to_string(getpid())), directory_(directory) {
        std::string config = directory + "/tmux.conf";
        std::ofstream(config) << "set -g status off\n"
                              << "set -g default-terminal 'xterm-256color'\n"
                              << "set -g remain-on-exit on\n";
        std::string shell = "cd '" + directory + "' && env TERM=xterm-256color " + command +
                            "; echo \\$? > '" + directory + "/session.status'";
        Tmux("-f '" + config + "' new-session -d -s main -x 80 -y 25 \"" + shell + "\"");
    }
    ~TmuxSession() {
        std::string socketPath = Tmux("display -p '#{socket_path}'");
        Tmux("kill-server");
        if (!socketPath.empty() && socketPath.back() == '\n') socketPath.pop_back();
        if (socketPath.find(socket_) != std::string::npos) unlink(socketPath.c_str());
    }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    std::string Tmux(const std::string& arguments) {
        return Output("tmux -L " + socket_ + " " + arguments + " 2>&1");
    }
    std::string Screen() { return Tmux("capture-pane -p -t main"); }
    // Row r (1-25) of the screen.
    std::string Row(int row) {
        std::istringstream lines(Screen());
        std::string line;
        for (int r = 1; r <= row && std::getline(lines, line); ++r) {
        }
        return line;
    }
    template <typename Condition>
    bool WaitUntil(Condition condition) {
        for (int attempt = 0; attempt < 500; ++attempt) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    bool WaitFor(const std::string& text) {
        return WaitUntil([&] { return Screen().find(text) != std::string::npos; });
    }
    // The program's exit status once it has ended ("" when it never ended).
    std::string WaitForEnd() {
        std::string status;
        WaitUntil([&] {
            status = FileText(directory_ + "/session.status");
            return !status.empty() && status.back() == '\n';
        });
        return status.empty() ? status : status.substr(0, status.size() - 1);
    }
    void Type(const std::string& text) { Tmux("send-keys -t main -l '" + text + "'"); }
    void Key(const std::string& key) { Tmux("send-keys -t main " + key); }

private:
    std::string socket_;
    std::string directory_;
};
