// A WinKeyer on a pseudo-terminal, written from the K1EL WK2/WK3 datasheets' command
// table: the program under test opens the terminal's slave side as its serial device,
// the double reads the host's bytes from the master side, takes them apart into
// commands by each command's parameter count, keys the buffered characters one every
// `characterMs` and reports its status by itself whenever BUSY, XOFF or BREAKIN change.
// What it received is kept as a table of lines, one per command ("00 02", "02 24"), the
// characters of a run as one quoted line ("'CQ TEST'"; status requests are left out); what it keyed, with the buffered
// speed changes where they took effect ("CQ <34>FAST<->"), as a text.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class WinKeyerDouble {
public:
    static constexpr uint8_t version = 23;  // a WK2 of firmware 23
    static constexpr size_t capacity = 30;  // a small buffer, so that XOFF comes soon

    explicit WinKeyerDouble(int characterMsValue = 12) : characterMs(characterMsValue) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slavePath = ptsname(master);
        // Holding the slave open keeps the master readable when the program closes it.
        slaveHold = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
        thread = std::thread([this] { Run(); });
    }
    ~WinKeyerDouble() {
        stop = true;
        if (thread.joinable()) thread.join();
        if (master >= 0) close(master);
        if (slaveHold >= 0) close(slaveHold);
    }
    WinKeyerDouble(const WinKeyerDouble&) = delete;
    WinKeyerDouble& operator=(const WinKeyerDouble&) = delete;

    const std::string& Device() const { return slavePath; }

    // The commands so far, with the run of characters still open as the last line.
    std::vector<std::string> Commands() {
        std::lock_guard hold(lock);
        std::vector<std::string> lines = commands;
        if (!run.empty()) lines.push_back("'" + run + "'");
        return lines;
    }
    std::string Keyed() {
        std::lock_guard hold(lock);
        return keyed;
    }
    size_t MostBuffered() {
        std::lock_guard hold(lock);
        return mostBuffered;
    }
    // For each character that came while nothing was buffered, how many items had been
    // keyed by then: the starts of the host's messages.
    std::vector<size_t> IdleArrivals() {
        std::lock_guard hold(lock);
        return idleArrivals;
    }
    int XoffReports() {
        std::lock_guard hold(lock);
        return xoffReports;
    }
    bool Busy() {
        std::lock_guard hold(lock);
        return !buffer.empty();
    }
    // The operator's paddle: the buffer is dropped, BREAKIN reported (then cleared).
    void Paddle() {
        std::lock_guard hold(lock);
        buffer.clear();
        paddle = true;
    }
    // The speed pot turned to `wpm` (the pot's range as the host set it).
    void TurnPot(int wpm) {
        std::lock_guard hold(lock);
        int step = wpm - potMinimum;
        Send(static_cast<uint8_t>(0x80 | (step & 0x3F)));
    }
    // Powered off behind its USB adapter (the device stays): what the host sends is lost,
    // nothing is answered; powered on again, it starts in standalone mode.
    void PowerOff() {
        std::lock_guard hold(lock);
        poweredOff = true;
        buffer.clear();
    }
    void PowerOn() {
        std::lock_guard hold(lock);
        poweredOff = false;
        hostOpen = false;
        command.clear();
        lastStatus = 0xFF;
    }
    // Gone as an unplugged keyer: the master side closed.
    void Unplug() {
        stop = true;
        if (thread.joinable()) thread.join();
        close(master);
        master = -1;
    }

private:
    int master = -1;
    int slaveHold = -1;
    std::string slavePath;
    std::thread thread;
    std::atomic<bool> stop{false};
    const int characterMs;

    std::mutex lock;
    std::vector<std::string> commands;
    std::string keyed;
    std::deque<std::string> buffer;  // a character, or a buffered speed change
    size_t mostBuffered = 0;
    std::vector<size_t> idleArrivals;
    size_t keyedItems = 0;
    int xoffReports = 0;
    bool hostOpen = false;
    bool paddle = false;
    bool poweredOff = false;
    uint8_t lastStatus = 0xFF;
    int potMinimum = 0;
    std::string run;                 // characters received since the last command
    std::vector<uint8_t> command;    // a command waiting for its parameters

    // Parameter bytes after each command byte 01h-1Fh (the datasheets' table); the admin
    // command 00 takes its code and, for 04 (echo), one more.
    static size_t Parameters(const std::vector<uint8_t>& bytes) {
        static const uint8_t counts[32] = {1, 1, 1, 1, 2, 3, 1, 0, 0, 1, 0, 1, 1, 1, 1, 15,
                                           1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 2, 1, 1, 0, 0};
        if (bytes[0] == 0x00) return bytes.size() >= 2 && bytes[1] == 0x04 ? 2 : 1;
        return counts[bytes[0]];
    }

    void Send(uint8_t byte) {
        if (master >= 0) {
            ssize_t ignored = write(master, &byte, 1);
            (void)ignored;
        }
    }

    void Report(bool force) {
        bool xoff = buffer.size() > capacity * 2 / 3;
        uint8_t status = static_cast<uint8_t>(0xC0 | (buffer.empty() ? 0 : 0x04) | (paddle ? 0x02 : 0) | (xoff ? 1 : 0));
        if (status == lastStatus && !force) return;
        if (xoff && !(lastStatus != 0xFF && (lastStatus & 1))) ++xoffReports;
        lastStatus = status;
        Send(status);
    }

    void EndRun() {
        if (!run.empty()) commands.push_back("'" + run + "'");
        run.clear();
    }

    void Take(uint8_t byte) {
        if (command.empty() && byte >= 0x20 && byte < 0x80) {
            if (!hostOpen) return;  // standalone: the host's characters are not taken
            if (buffer.empty()) idleArrivals.push_back(keyedItems);
            run += static_cast<char>(byte);
            buffer.emplace_back(1, static_cast<char>(byte));
            mostBuffered = std::max(mostBuffered, buffer.size());
            return;
        }
        command.push_back(byte);
        if (command.size() <= Parameters(command)) return;
        if (command[0] != 0x15) EndRun();  // a status request between chunks splits no run
        std::string line;
        for (uint8_t b : command) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X ", b);
            line += hex;
        }
        line.pop_back();
        if (command[0] != 0x15) commands.push_back(line);  // status requests are not kept
        Act();
        command.clear();
    }

    void Act() {
        switch (command[0]) {
            case 0x00:
                if (command[1] == 0x02) {
                    hostOpen = true;
                    Send(version);
                } else if (command[1] == 0x03) {
                    hostOpen = false;
                } else if (command[1] == 0x04) {
                    Send(command[2]);
                }
                break;
            case 0x05: potMinimum = command[1]; break;
            case 0x0A: buffer.clear(); Report(false); break;
            case 0x15: Report(true); break;
            case 0x1C: buffer.push_back("<" + std::to_string(command[1]) + ">"); break;
            case 0x1E: buffer.push_back("<->"); break;
            default: break;
        }
    }

    void Run() {
        auto nextKey = std::chrono::steady_clock::now();
        while (!stop) {
            pollfd watch{master, POLLIN, 0};
            poll(&watch, 1, 1);
            uint8_t bytes[64];
            ssize_t count = (watch.revents & POLLIN) ? read(master, bytes, sizeof bytes) : 0;
            std::lock_guard hold(lock);
            if (poweredOff) continue;
            for (ssize_t i = 0; i < count; ++i) Take(bytes[i]);
            auto now = std::chrono::steady_clock::now();
            if (!buffer.empty() && now >= nextKey) {
                keyed += buffer.front();
                buffer.pop_front();
                ++keyedItems;
                nextKey = now + std::chrono::milliseconds(characterMs);
            } else if (buffer.empty()) {
                nextKey = now + std::chrono::milliseconds(characterMs);
            }
            if (hostOpen) Report(false);
            paddle = false;
        }
    }
};
