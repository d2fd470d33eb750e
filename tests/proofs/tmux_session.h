// The real binary in a private tmux server for the proofs: a contest directory to start it
// in, raw bytes typed into it, the screen read, its pid, its end.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// Runs a program with its arguments (no shell) and gives what it printed.
inline std::string RunArgs(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    // A tmux server started by the call keeps the pipe open: wait for the program, then
    // take what it left in the pipe without waiting for an end of file.
    std::string output;
    char buffer[4096];
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    auto drain = [&] {
        for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            output.append(buffer, static_cast<size_t>(got));
    };
    if (failed == 0) {
        while (waitpid(pid, nullptr, WNOHANG) == 0) {
            drain();
            usleep(200);
        }
    }
    drain();
    close(pipeFds[0]);
    return output;
}

inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A contest TEST in a fresh directory: the prefix table and a setup, no log.
inline void PrepareContestDirectory(const std::filesystem::path& directory, const std::string& prefixFile) {
    std::filesystem::create_directories(directory);
    std::filesystem::copy_file(prefixFile, directory / "VARNOC.DAT",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream setup(directory / "TEST.PAR", std::ios::binary);
    setup << "OK1XYZ\r\n\r\nPRA\r\nJAN NOVAK\r\nHOME\r\nHILL\r\nSINGLE-OP\r\n890\r\n";
    for (int n = 1; n <= 12; ++n) setup << "M" << n << "\r\n";
    setup << "0\r\n";
}

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class TmuxSession {
public:
    // `name` names the session (a server of its own, so that two programs can run side by
    // side) and the file of its program's exit status.
    explicit TmuxSession(const std::string& directory, const std::string& name = "proof")
        : name_(name), socket_("varno-proof-" + std::to_string(getpid()) + "-" + name),
          config_(directory + "/tmux.conf"),
          statusFile_(directory + "/" + (name == "proof" ? std::string("program") : name) + ".status") {
        std::ofstream(config_) << "set -g status off\nset -g default-terminal 'xterm-256color'\n"
                               << "set -g remain-on-exit on\nset -g escape-time 0\n";
    }
    ~TmuxSession() {
        std::string socketPath = Tmux({"display", "-p", "#{socket_path}"});
        while (!socketPath.empty() && socketPath.back() == '\n') socketPath.pop_back();
        Tmux({"kill-server"});
        if (socketPath.find(socket_) != std::string::npos) unlink(socketPath.c_str());
    }

    std::string Tmux(std::vector<std::string> args) {
        args.insert(args.begin(), {"tmux", "-L", socket_, "-f", config_});
        return RunArgs(args);
    }

    // Starts `command` (run by the pane's shell, the program in the foreground) in a fresh
    // 80 x 25 session; the shell notes the program's exit status in a file as soon as it
    // ends (tmux may take long to learn a pane's status while it is busy with input).
    void Start(const std::string& command) {
        Tmux({"kill-session", "-t", name_});
        std::filesystem::remove(statusFile_);
        Tmux({"new-session", "-d", "-s", name_, "-x", "80", "-y", "25",
              command + "; echo $? > '" + statusFile_ + "'"});
    }

    std::string Screen() { return Tmux({"capture-pane", "-p", "-t", name_}); }
    // The pane with what scrolled out of it, wrapped lines joined.
    std::string History() { return Tmux({"capture-pane", "-p", "-J", "-S", "-", "-t", name_}); }

    // The program's process: the child of the pane's shell (0 while it has none).
    pid_t PanePid() {
        const std::string shell = Tmux({"display", "-p", "-t", name_, "#{pane_pid}"});
        const long shellPid = std::atol(shell.c_str());
        for (int waited = 0; shellPid > 0 && waited < 5000; waited += 5) {
            std::ifstream children("/proc/" + std::to_string(shellPid) + "/task/" + std::to_string(shellPid) +
                                   "/children");
            long child = 0;
            if (children >> child && child > 0) return static_cast<pid_t>(child);
            SleepMs(5);
        }
        return 0;
    }

    // "" while the program runs, else its exit status ("signal N" for a signal).
    std::string EndStatus() {
        std::ifstream in(statusFile_);
        int status = -1;
        if (!(in >> status)) return "";
        return status >= 128 ? "signal " + std::to_string(status - 128) : std::to_string(status);
    }

    // Types raw bytes, as a terminal would send them.
    void Send(const std::string& bytes) {
        const size_t chunk = 1000;  // bytes per tmux call
        for (size_t at = 0; at < bytes.size(); at += chunk) {
            std::vector<std::string> args = {"send-keys", "-t", name_, "-H"};
            for (size_t i = at; i < bytes.size() && i < at + chunk; ++i) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[i]));
                args.emplace_back(hex);
            }
            Tmux(args);
        }
    }

    // Waits (at most `ms`) until the screen holds the text.
    bool WaitFor(const std::string& text, int ms = 10'000) {
        for (int waited = 0; waited < ms; waited += 10) {
            if (Screen().find(text) != std::string::npos) return true;
            SleepMs(10);
        }
        return false;
    }

private:
    std::string name_;
    std::string socket_;
    std::string config_;
    std::string statusFile_;  // the exit status the pane's shell writes
};

// The QSO count of the statistics panel ("To" row), -1 when it is not on the screen.
inline int ShownQsoCount(const std::string& screen) {
    size_t line = 0;
    while (line < screen.size()) {
        size_t end = screen.find('\n', line);
        if (end == std::string::npos) end = screen.size();
        std::string text = screen.substr(line, end - line);
        size_t to = text.find(" To ");
        if (to != std::string::npos && to > 50) return std::atoi(text.c_str() + to + 4);
        line = end + 1;
    }
    return -1;
}
