// The Debian cwdaemon, started by a test on a free local UDP port with its null keying
// device and null sound system, in the foreground with its debug output (every request
// and escape request it takes, every reply it sends) in a file; stopped by its pid.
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
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/free_port.h"

extern char** environ;

inline bool CwdaemonInstalled() { return std::system("command -v cwdaemon > /dev/null 2>&1") == 0; }

class CwdaemonProcess {
public:
    explicit CwdaemonProcess(std::string logFileValue) : logFile(std::move(logFileValue)) {}
    ~CwdaemonProcess() { Stop(); }
    CwdaemonProcess(const CwdaemonProcess&) = delete;
    CwdaemonProcess& operator=(const CwdaemonProcess&) = delete;

    // Started on a free port (or on `onPort`, as again after a stop); true once its debug
    // output says it is waiting.
    bool Start(int onPort = 0) {
        port = onPort != 0 ? onPort : FreeUdpPort();
        if (port == 0) return false;
        std::string portText = std::to_string(port);
        const char* argv[] = {"cwdaemon", "-n", "-d", "null", "-x", "n", "-y", "i", "-p", portText.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        int failed = posix_spawnp(&pid, "cwdaemon", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            pid = -1;
            return false;
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Log().find("starting generator") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void Stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }
    int Port() const { return port; }
    std::string Log() const {
        std::ifstream in(logFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string logFile;
    pid_t pid = -1;
    int port = 0;

    static int FreeUdpPort() { return FreeLoopbackPort(SOCK_DGRAM); }
};
