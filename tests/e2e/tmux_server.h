// A private tmux server for one end-to-end test: sessions that run the real binary under
// a chosen terminal type, keys typed into them, the screen and the pane's modes read back,
// and the bytes the program wrote when they are piped to a file. Every wait is generous
// (the machines are shared) and asserts nothing about time.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/shell.h"
#include "platform/headless.h"

// Quotes a word for sh.
inline std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class TmuxServer {
public:
    // A server of its own; `term` is the pane's default-terminal, and extended keys are
    // on so that a program that asks for modified keys gets them.
    TmuxServer(const std::string& label, const std::string& term) {
        socket = "varno-" + label + "-" + std::to_string(getpid());
        directory = MakeScratchDirectory("tmux-" + label);
        config = directory + "/tmux.conf";
        std::ofstream(config) << "set -g status off\n"
                              << "set -g default-terminal '" << term << "'\n"
                              << "set -g extended-keys on\n"
                              << "set -g remain-on-exit on\n";
    }
    ~TmuxServer() {
        if (!started) return;
        std::string socketPath = Run("display -p '#{socket_path}'");
        Run("kill-server");
        if (!socketPath.empty() && socketPath.back() == '\n') socketPath.pop_back();
        if (socketPath.find(socket) != std::string::npos) unlink(socketPath.c_str());
    }
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    std::string Run(const std::string& arguments) {
        return Output("LC_ALL=C.UTF-8 tmux -L " + socket + " " + arguments + " 2>&1");
    }

    // Starts `command` (run by sh) in a new session of width x height.
    void Start(const std::string& session, const std::string& command, int width = 80,
               int height = 25) {
        Run("-f " + Quoted(config) + " new-session -d -s " + session + " -x " +
            std::to_string(width) + " -y " + std::to_string(height) + " " + Quoted(command));
        started = true;
    }

    std::string Screen(const std::string& session) { return Run("capture-pane -p -t " + session); }
    // A format of the pane (#{alternate_on}, #{keypad_flag}, #{cursor_x}...), no line end.
    std::string Display(const std::string& session, const std::string& format) {
        std::string value = Run("display -p -t " + session + " " + Quoted(format));
        if (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }

    bool WaitFor(const std::string& session, const std::string& text) {
        return WaitUntil([&] { return Screen(session).find(text) != std::string::npos; });
    }
    bool WaitForGone(const std::string& session, const std::string& text) {
        return WaitUntil([&] { return Screen(session).find(text) == std::string::npos; });
    }
    bool WaitForDisplay(const std::string& session, const std::string& format,
                        const std::string& value) {
        return WaitUntil([&] { return Display(session, format) == value; });
    }
    template <typename Condition>
    static bool WaitUntil(Condition condition) {
        for (int attempt = 0; attempt < 500; ++attempt) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void Type(const std::string& session, const std::string& text) {
        Run("send-keys -t " + session + " -l " + Quoted(text));
    }
    void Key(const std::string& session, const std::string& key) {
        Run("send-keys -t " + session + " " + key);
    }
    // True once the program has read everything typed into the pane.
    bool InputTaken(const std::string& session) {
        std::string tty = Display(session, "#{pane_tty}");
        int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return false;
        bool taken = WaitUntil([&] {
            int unread = -1;
            return ioctl(fd, FIONREAD, &unread) == 0 && unread == 0;
        });
        close(fd);
        return taken;
    }
    // A key that must arrive on its own, as typed by hand: Esc, which the next key would
    // otherwise turn into Alt with that key. Once the program has read it, the next key
    // comes later than the program's Esc wait (measured from when the program read it).
    void KeyAlone(const std::string& session, const std::string& key) {
        Key(session, key);
        InputTaken(session);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Raw bytes, as hex pairs ("1b 5b 41").
    void Bytes(const std::string& session, const std::string& hex) {
        Run("send-keys -t " + session + " -H " + hex);
    }
    void Paste(const std::string& session, const std::string& text) {
        std::string file = directory + "/paste";
        std::ofstream(file, std::ios::binary) << text;
        Run("load-buffer " + Quoted(file));
        Run("paste-buffer -p -t " + session);
    }
    // From now on, what the program writes to the terminal is appended to the file.
    std::string PipeOutput(const std::string& session) {
        std::string file = directory + "/" + session + ".out";
        Run("pipe-pane -o -t " + session + " " + Quoted("cat >> " + Quoted(file)));
        return file;
    }

    // The process the pane's shell started (the program), 0 while there is none.
    int ProgramPid(const std::string& session) {
        std::string shell = Display(session, "#{pane_pid}");
        std::string children = FileText("/proc/" + shell + "/task/" + shell + "/children");
        return std::atoi(children.c_str());
    }

    std::string directory;  // scratch directory of the server's files

private:
    std::string socket, config;
    bool started = false;
};
