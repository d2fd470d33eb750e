// Hamlib's dummy radio (model 1) behind a rigctld daemon of the test's own, on a free local
// port: started by the test, told frequencies and modes through rigctl, stopped by its pid.
// `make deps` installs both programs (libhamlib-utils).
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/free_port.h"

#include "platform/rig.h"

extern char** environ;

// Whether rigctld and rigctl can be run.
inline bool RigToolsInstalled() {
    return std::system("command -v rigctld > /dev/null 2>&1 && command -v rigctl > /dev/null 2>&1") == 0;
}

// Waits (generously: the machines are shared) until `done` holds; false when it never did.
// A generous limit: the radio's tests run beside the whole suite (sanitizers, tmux), and a
// wait that is done returns at once.
inline bool WaitUntil(const std::function<bool()>& done, int seconds = 60) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class RigDaemon {
public:
    RigDaemon() = default;
    RigDaemon(const RigDaemon&) = delete;
    RigDaemon& operator=(const RigDaemon&) = delete;
    ~RigDaemon() { Stop(); }

    int Port() const { return port; }
    // Before Start: the daemon writes its trace (every command it takes, with its
    // arguments) to `file` instead of dropping it.
    void TraceTo(const std::string& file) { traceFile = file; }
    RigTarget Target() const {
        RigTarget target;
        target.kind = RigTarget::Kind::daemon;
        target.host = "127.0.0.1";
        target.port = port;
        return target;
    }

    // Starts rigctld on a free port (the first time) or on the port it had (again after
    // Stop); true once it takes connections.
    bool Start() {
        if (port == 0) port = FreePort();
        if (port == 0) return false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (pid <= 0 && !Spawn()) return false;
            int status = 0;
            if (Answers()) {
                // Ours, and not another test's daemon on the same port: it is still running.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (waitpid(pid, &status, WNOHANG) == 0) return true;
                pid = -1;
                port = FreePort();  // the port was another's: a new one
                continue;
            }
            if (waitpid(pid, &status, WNOHANG) == pid) pid = -1;  // the port was still held: again
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Ends the daemon by its pid and waits for it.
    void Stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }

    // Runs rigctl against the daemon with `command` ("F 14025000", "M CW 500").
    bool Set(const std::string& command) {
        std::string line = "rigctl -m 2 -r 127.0.0.1:" + std::to_string(port) + " " + command + " > /dev/null 2>&1";
        return std::system(line.c_str()) == 0;
    }

private:
    pid_t pid = -1;
    int port = 0;
    std::string traceFile;

    static int FreePort() { return FreeLoopbackPort(SOCK_STREAM); }

    bool Spawn() {
        std::string portText = std::to_string(port);
        const char* argv[] = {"rigctld", "-m", "1", "-T", "127.0.0.1", "-t", portText.c_str(),
                              traceFile.empty() ? nullptr : "-vvvvvv", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (traceFile.empty())
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        else
            posix_spawn_file_actions_addopen(&actions, 2, traceFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        int failed = posix_spawnp(&pid, "rigctld", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) pid = -1;
        return failed == 0;
    }

    bool Answers() const {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return connected;
    }
};
