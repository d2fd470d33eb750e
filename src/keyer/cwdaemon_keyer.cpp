// cwdaemon over UDP: plain requests are keyed as Morse (at most 256 bytes each), escape
// requests (ESC and a code character) set the speed (2), the tone (3), the weight (7),
// abort (4) and ask for a reply when the next request has been keyed (h). Each text run
// goes out behind its own reply request and the next run waits for that reply, so that a
// speed change between two runs falls where it stands in the message (cwdaemon applies a
// speed at once, also to what it still has queued), and the end of a message is the
// daemon's word, not an estimate.
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <deque>
#include <string>

#include "keyer/keyer_link.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t requestLimit = 256;
constexpr char escape = '\x1B';

struct CwdaemonItem {
    std::string text;   // empty: a speed change
    uint8_t wpm = 0;
};

struct CwdaemonState {
    int fd = -1;
    std::deque<CwdaemonItem> queue;
    uint8_t speed = 22;
    unsigned nextTag = 1;
    std::string awaited;            // the reply that ends the run being keyed ("h12")
    Clock::time_point deadline;     // no reply by then: the daemon is gone
    bool refused = false;           // the host said no daemon listens there
};

CwdaemonState daemonState;

}  // namespace

static void Request(const std::string& bytes) {
    if (daemonState.fd < 0) return;
    if (send(daemonState.fd, bytes.data(), std::min(bytes.size(), requestLimit), 0) < 0 &&
        errno == ECONNREFUSED)
        daemonState.refused = true;
}

static void Escape(char code, const std::string& value) { Request(std::string{escape, code} + value); }

static bool OpenCwdaemon(const KeyerChoice& choice, std::string& name, std::string& error) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    std::string host = choice.host;
    if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
    if (getaddrinfo(host.c_str(), std::to_string(choice.port).c_str(), &hints, &found) != 0 || !found) {
        error = "cwdaemon host " + choice.host + " not found - no CW";
        return false;
    }
    int fd = socket(found->ai_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool connected = fd >= 0 && connect(fd, found->ai_addr, found->ai_addrlen) == 0;
    freeaddrinfo(found);
    if (!connected) {
        if (fd >= 0) ::close(fd);
        error = "cwdaemon at " + choice.host + ":" + std::to_string(choice.port) + " not reachable - no CW";
        return false;
    }
    daemonState = CwdaemonState{};
    daemonState.fd = fd;
    name = "CWD";
    return true;
}

static void ApplyCwdaemon(const KeyingValues& values) {
    daemonState.speed = std::clamp<uint8_t>(values.speed, 4, 60);
    Escape('2', std::to_string(daemonState.speed));
    // cwdaemon's weight moves the element against the space: -50..50, 0 standard.
    long weight = std::lround(50.0 / std::max(values.spaceRatio, 0.1)) - 50;
    Escape('7', std::to_string(std::clamp(weight, -50L, 50L)));
    Escape('3', values.sidetone ? std::to_string(std::clamp<uint16_t>(values.toneHz, 1, 4000)) : "0");
}

static void QueueCwdaemonText(std::string_view text) {
    // Requests of at most 256 bytes: a longer run is cut into pieces.
    for (size_t at = 0; at < text.size(); at += requestLimit)
        daemonState.queue.push_back({std::string(text.substr(at, requestLimit)), 0});
}

static void QueueCwdaemonSpeed(uint8_t wpm) { daemonState.queue.push_back({std::string(), wpm}); }

static void AbortCwdaemon() {
    daemonState.queue.clear();
    daemonState.awaited.clear();
    Escape('4', "");
}

static int CwdaemonFd() { return daemonState.fd; }

// A run of n characters takes about 12 / wpm seconds each (PARIS: 50 dots for 5 letters
// and a space); the daemon has twice that and three seconds more to reply.
static Clock::duration ReplyWait(size_t characters, uint8_t wpm) {
    double seconds = 2.0 * 12.0 * static_cast<double>(characters) / std::max<uint8_t>(wpm, 4) + 3.0;
    return std::chrono::milliseconds(static_cast<long>(seconds * 1000));
}

static void ServiceCwdaemon(KeyerEvents& events) {
    char reply[requestLimit + 1];
    for (;;) {
        ssize_t count = recv(daemonState.fd, reply, sizeof reply - 1, 0);
        if (count < 0) {
            if (errno == ECONNREFUSED) daemonState.refused = true;
            break;
        }
        std::string text(reply, static_cast<size_t>(count));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (!daemonState.awaited.empty() && text == daemonState.awaited) daemonState.awaited.clear();
    }
    while (daemonState.awaited.empty() && !daemonState.queue.empty()) {
        CwdaemonItem item = daemonState.queue.front();
        daemonState.queue.pop_front();
        if (item.text.empty()) {
            Escape('2', std::to_string(std::clamp<uint8_t>(item.wpm, 4, 60)));
            daemonState.speed = std::clamp<uint8_t>(item.wpm, 4, 60);
            continue;
        }
        if (item.text.find_first_not_of(' ') == std::string::npos) continue;  // nothing to key, no reply
        daemonState.awaited = "h" + std::to_string(daemonState.nextTag++);
        Request(std::string{escape} + daemonState.awaited);
        Request(item.text);
        daemonState.deadline = Clock::now() + ReplyWait(item.text.size(), daemonState.speed);
    }
    if (daemonState.refused || (!daemonState.awaited.empty() && Clock::now() > daemonState.deadline))
        events.lost = true;
}

static bool CwdaemonIdle() { return daemonState.awaited.empty() && daemonState.queue.empty(); }

static void CloseCwdaemon() {
    if (daemonState.fd >= 0) ::close(daemonState.fd);
    daemonState = CwdaemonState{};
}

const KeyerDriver cwdaemonDriver{OpenCwdaemon,   ApplyCwdaemon, QueueCwdaemonText, QueueCwdaemonSpeed,
                                 AbortCwdaemon,  CwdaemonFd,    ServiceCwdaemon,   CwdaemonIdle,
                                 CloseCwdaemon};
