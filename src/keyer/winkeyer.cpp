// The K1EL WinKeyer (WK2, WK3) through its host protocol: 1200 baud, 8 data bits, no
// parity, two stop bits. Admin commands are 00 and a code (02 Host Open, answered by one
// version byte; 03 Host Close; 0B WK2 mode, which adds the pushbutton reports); the other
// commands are one byte and their parameters, characters 20h-7Fh are keyed from the
// keyer's buffer. The keyer reports by itself: status bytes 110xxxxx (bit 2 BUSY, bit 1
// BREAKIN, bit 0 XOFF: its buffer more than two thirds full; bit 3 set marks a pushbutton
// report in WK2 mode) and speed pot bytes 10xxxxxx (WPM above the pot's minimum).
//
// The text goes out in chunks of a few bytes, each written only after the link had time
// to carry the last and never while XOFF stands, so that the bytes waiting in the
// system's serial buffer stay few and a clear (0A) reaches the keyer at once. A message is
// keyed once the keyer's status, asked for after the last chunk, shows BUSY cleared.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "keyer/keyer_link.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t cmdAdmin = 0x00, adminOpen = 0x02, adminClose = 0x03, adminWk2Mode = 0x0B;
constexpr uint8_t cmdSidetone = 0x01, cmdSpeed = 0x02, cmdWeight = 0x03, cmdPtt = 0x04,
                  cmdPotRange = 0x05, cmdPinConfig = 0x09, cmdClear = 0x0A, cmdMode = 0x0E,
                  cmdNoOp = 0x13, cmdStatus = 0x15, cmdRatio = 0x17, cmdBufferedSpeed = 0x1C,
                  cmdCancelSpeed = 0x1E;
constexpr uint8_t statusBusy = 0x04, statusBreakIn = 0x02, statusXoff = 0x01, statusButton = 0x08;
// The speed pot spans 10-44 WPM, the speeds VARNO's own keys reach.
constexpr uint8_t potMinimum = 10, potRange = 34;
// 1200 baud with 1 start, 8 data and 2 stop bits: 11 bits, 9.2 ms a byte.
constexpr auto byteTime = std::chrono::microseconds(11'000'000 / 1200);
constexpr size_t chunkBytes = 8;
constexpr auto answerWait = std::chrono::milliseconds(1000);   // for the version byte
constexpr auto statusAskEvery = std::chrono::milliseconds(500);
constexpr auto silenceLimit = std::chrono::milliseconds(3000);  // no answer: the keyer is gone

struct WinKeyerState {
    int fd = -1;
    uint8_t version = 0;
    uint8_t speed = 22;              // the speed set with 02 (a buffered change returns to it)
    std::string pending;             // bytes for the keyer's buffer, not yet written
    Clock::time_point nextWrite;     // the link has carried what was written by then
    bool statusSeen = false;         // a status came after the last byte for the buffer
    Clock::time_point statusAsked;
    Clock::time_point lastAnswer;
    bool askedSinceAnswer = false;
    uint8_t status = 0xC0;
};

WinKeyerState wk;
std::atomic<int> crashFd{-1};

}  // namespace

uint8_t WinKeyerWeight(double spaceRatio) {
    long weight = std::lround(50.0 / std::max(spaceRatio, 0.1));
    return static_cast<uint8_t>(std::clamp(weight, 10L, 90L));
}

// 50 is a dash of three dots; the dash scales as ratio / 50 * 3 dots.
uint8_t WinKeyerRatio(uint16_t dashWeight) {
    long ratio = std::lround(dashWeight / 12.0);
    return static_cast<uint8_t>(std::clamp(ratio, 33L, 66L));
}

uint8_t WinKeyerSidetone(uint16_t hz, uint8_t version) {
    hz = std::max<uint16_t>(hz, 1);
    if (version >= 30) return static_cast<uint8_t>(std::clamp(std::lround(62500.0 / hz), 1L, 255L));
    return static_cast<uint8_t>(std::clamp(std::lround(4000.0 / hz), 1L, 10L));
}

static bool WriteAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t count = write(wk.fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && errno == EAGAIN) {
            usleep(1000);
            continue;
        }
        if (count <= 0) return false;
        done += static_cast<size_t>(count);
    }
    Clock::time_point now = Clock::now();
    wk.nextWrite = std::max(wk.nextWrite, now) + byteTime * bytes.size();
    return true;
}

static std::string Bytes(std::initializer_list<uint8_t> values) {
    std::string bytes;
    for (uint8_t v : values) bytes += static_cast<char>(v);
    return bytes;
}

static bool SetLine(int fd) {
    termios modes{};
    if (tcgetattr(fd, &modes) != 0) return false;
    cfmakeraw(&modes);
    cfsetispeed(&modes, B1200);
    cfsetospeed(&modes, B1200);
    modes.c_cflag |= CSTOPB | CLOCAL | CREAD;  // TWO stop bits: the keyer wants them
    modes.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | PARENB);
    modes.c_cc[VMIN] = 1;  // with O_NONBLOCK: EAGAIN when nothing came
    modes.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &modes) == 0;
}

// The version byte of Host Open, or 0 when the keyer did not answer in time.
static uint8_t ReadVersion() {
    Clock::time_point until = Clock::now() + answerWait;
    while (Clock::now() < until) {
        uint8_t byte = 0;
        ssize_t count = read(wk.fd, &byte, 1);
        if (count == 1 && (byte & 0xC0) != 0xC0 && (byte & 0xC0) != 0x80) return byte;
        if (count < 0 && errno != EAGAIN && errno != EINTR) return 0;
        usleep(2000);
    }
    return 0;
}

static bool OpenWinKeyer(const KeyerChoice& choice, std::string& name, std::string& error) {
    std::string device = KeyerDeviceName(choice.device);
    wk = WinKeyerState{};
    wk.fd = open(choice.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (wk.fd < 0 || !SetLine(wk.fd)) {
        error = "WinKeyer " + device + ": " + std::strerror(errno);
        if (wk.fd >= 0) close(wk.fd);
        wk.fd = -1;
        return false;
    }
    tcflush(wk.fd, TCIOFLUSH);
    // No-ops end any command a program before us left half written.
    WriteAll(Bytes({cmdNoOp, cmdNoOp, cmdNoOp, cmdAdmin, adminOpen}));
    wk.version = ReadVersion();
    if (wk.version == 0) {
        error = "WinKeyer " + device + " does not answer";
        close(wk.fd);
        wk.fd = -1;
        return false;
    }
    WriteAll(Bytes({cmdAdmin, adminWk2Mode, cmdMode, 0x00, cmdPotRange, potMinimum, potRange, 0x00,
                    cmdPtt, 0x00, 0x00}));
    crashFd.store(wk.fd);
    wk.lastAnswer = Clock::now();
    name = "WK" + std::to_string(wk.version);
    error = std::string("WinKeyer ") + (wk.version >= 30 ? "3" : "2") + " v" + std::to_string(wk.version) +
            " on " + device;
    return true;
}

static void ApplyWinKeyer(const KeyingValues& values) {
    wk.speed = std::clamp<uint8_t>(values.speed, 5, 99);
    // Pin configuration: key output 1, the sidetone when it is on, no PTT.
    uint8_t pins = static_cast<uint8_t>(0x04 | (values.sidetone ? 0x02 : 0x00));
    WriteAll(Bytes({cmdSpeed, wk.speed, cmdWeight, WinKeyerWeight(values.spaceRatio), cmdRatio,
                    WinKeyerRatio(values.dashWeight), cmdSidetone, WinKeyerSidetone(values.toneHz, wk.version),
                    cmdPinConfig, pins}));
}

static void QueueWinKeyerText(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80) wk.pending += c;
}

// A step back to the set speed cancels the buffered change; any other is buffered.
static void QueueWinKeyerSpeed(uint8_t wpm) {
    if (wpm == wk.speed) {
        wk.pending += static_cast<char>(cmdCancelSpeed);
    } else {
        wk.pending += static_cast<char>(cmdBufferedSpeed);
        wk.pending += static_cast<char>(std::clamp<uint8_t>(wpm, 5, 99));
    }
}

static void AbortWinKeyer() {
    wk.pending.clear();
    WriteAll(Bytes({cmdClear}));
    wk.statusSeen = false;
}

static int WinKeyerFd() { return wk.fd; }

static void AskStatus(Clock::time_point now) {
    WriteAll(Bytes({cmdStatus}));
    wk.statusAsked = now;
    wk.askedSinceAnswer = true;
}

static void ServiceWinKeyer(KeyerEvents& events) {
    pollfd watch{wk.fd, POLLIN, 0};
    if (poll(&watch, 1, 0) > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        events.lost = true;  // unplugged: the line hung up
        return;
    }
    uint8_t bytes[64];
    for (;;) {
        ssize_t count = read(wk.fd, bytes, sizeof bytes);
        if (count == 0 || (count < 0 && (errno == EAGAIN || errno == EINTR))) break;
        if (count < 0) {  // unplugged: the device's reads fail (EIO, ENODEV)
            events.lost = true;
            return;
        }
        wk.lastAnswer = Clock::now();
        wk.askedSinceAnswer = false;
        for (ssize_t i = 0; i < count; ++i) {
            uint8_t b = bytes[i];
            if ((b & 0xC0) == 0xC0) {
                if (b & statusButton) continue;  // a pushbutton report
                if ((b & statusBreakIn) && !(wk.status & statusBreakIn)) events.breakIn = true;
                wk.status = b;
                wk.statusSeen = true;
            } else if ((b & 0xC0) == 0x80) {
                events.potWpm = potMinimum + (b & 0x3F);
            }
        }
    }
    Clock::time_point now = Clock::now();
    if (!wk.pending.empty() && !(wk.status & statusXoff) && now >= wk.nextWrite) {
        size_t n = std::min(chunkBytes, wk.pending.size());
        // A buffered speed change keeps its parameter byte with it.
        if (static_cast<uint8_t>(wk.pending[n - 1]) == cmdBufferedSpeed && n < wk.pending.size()) ++n;
        WriteAll(wk.pending.substr(0, n));
        wk.pending.erase(0, n);
        wk.statusSeen = false;
        if (wk.pending.empty()) AskStatus(now);
    } else if (!wk.pending.empty() || !wk.statusSeen || (wk.status & statusBusy)) {
        if (now - wk.statusAsked >= statusAskEvery) AskStatus(now);
    }
    if (wk.askedSinceAnswer && now - wk.lastAnswer > silenceLimit) events.lost = true;
}

static bool WinKeyerIdle() { return wk.pending.empty() && wk.statusSeen && !(wk.status & statusBusy); }

static void CloseWinKeyer() {
    if (wk.fd < 0) return;
    crashFd.store(-1);
    WriteAll(Bytes({cmdAdmin, adminClose}));
    tcdrain(wk.fd);
    close(wk.fd);
    wk.fd = -1;
}

void CloseWinKeyerForCrash() {
    int fd = crashFd.load();
    if (fd < 0) return;
    static const char bytes[] = {static_cast<char>(cmdClear), static_cast<char>(cmdAdmin),
                                 static_cast<char>(adminClose)};
    ssize_t ignored = write(fd, bytes, sizeof bytes);
    (void)ignored;
}

const KeyerDriver winKeyerDriver{OpenWinKeyer,  ApplyWinKeyer, QueueWinKeyerText, QueueWinKeyerSpeed,
                                 AbortWinKeyer, WinKeyerFd,    ServiceWinKeyer,   WinKeyerIdle,
                                 CloseWinKeyer};
