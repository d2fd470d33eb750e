// The keyer's thread and the hand-over from the send buffer to an external keyer.
//
// The send buffer stays the one queue of what is to be keyed. With an external keyer the
// tick's keyer step expands the macros and corrections at the buffer's front as the
// generator does, moves the text into the outbox and leaves one in-flight marker at the
// buffer's front; the keyer's thread takes the outbox, hands it to the device and takes
// the marker away once the device says all of it is keyed (the WinKeyer's BUSY cleared,
// cwdaemon's reply). So the buffer is empty exactly when nothing is being keyed: the CQ
// loop's reload, the idle test of keyboard CW and the duplicate's stop see what they see
// with the key line, and the loop's pause counts from the real end of the CQ message.
//
//   tick:    buffer "CQ TEST\xFF"  --hand over-->  buffer "\xFE\xFF", outbox "CQ TEST"
//   thread:  outbox --> device; device done --> the in-flight marker taken away
//   tick:    buffer "\xFF": the CQ's end, the loop's pause from 0
//   Esc:     buffer emptied (StopSendingHeld), abort wanted --> the device's abort
//
// Shared with the thread, under keyerLock: the outbox, the abort and stop requests, the
// news for the foreground; the thread reads the keyer's settings under it too.
#include "keyer/external_keyer.h"

#include <poll.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "keyer/keyer.h"
#include "keyer/keyer_link.h"
#include "keyer/keyer_sections.h"
#include "log/contest_files.h"
#include "platform/files.h"
#include "platform/console.h"
#include "platform/news.h"
#include "platform/rig.h"
#include "platform/signals.h"
#include "platform/tick.h"
#include "screen/layout.h"
#include "screen/windows.h"

KeyerChoice keyerChoice;

namespace {

constexpr size_t outboxLimit = 2 * sendBufferLimit;
constexpr int serviceMs = 10;       // the thread's wait between looks at the outbox
constexpr int reopenMs = 2000;      // a device that failed is opened again after this

struct KeyerLink {
    std::string outbox;            // expanded text, '+', '-' and the CQ marker
    bool abortWanted = false;
    bool stopWanted = false;
    bool running = false;
    bool failed = false;           // the device is not usable: handed text is dropped
    std::string notice;            // for the message bar, once
    bool nameNews = false;
    bool speedNews = false;
};

KeyerLink keyerLink;
std::thread linkThread;
const KeyerDriver* driver = nullptr;

}  // namespace

// ---- Choice ---------------------------------------------------------------------------------

bool ParseCwdaemonValue(std::string_view value, KeyerChoice& choice, std::string& error) {
    RigTarget target;
    if (!ParseRigctldValue(value, target, error)) {
        error = "--cwdaemon wants [HOST][:PORT], not '" + std::string(value) + "'";
        return false;
    }
    size_t hostEnd = value.starts_with('[') ? value.find(']') : 0;
    bool portGiven = value.find(':', hostEnd) != std::string_view::npos;
    choice.kind = KeyerChoice::Kind::cwdaemon;
    choice.host = target.host;
    choice.port = portGiven ? target.port : 6789;
    return true;
}

std::string KeyerChoiceText(const KeyerChoice& choice) {
    switch (choice.kind) {
        case KeyerChoice::Kind::line: return "the key line";
        case KeyerChoice::Kind::winkeyer: return "WinKeyer on " + choice.device;
        case KeyerChoice::Kind::cwdaemon: return "cwdaemon at " + choice.host + ":" + std::to_string(choice.port);
        case KeyerChoice::Kind::rig: return "the radio's keyer";
    }
    return {};
}

std::string KeyerFileName() { return contestName + ".KEY"; }

std::string KeyerChoiceLine(const KeyerChoice& choice) {
    switch (choice.kind) {
        case KeyerChoice::Kind::line: return "LINE";
        case KeyerChoice::Kind::winkeyer: return "WINKEYER " + choice.device;
        case KeyerChoice::Kind::cwdaemon: return "CWDAEMON " + choice.host + ":" + std::to_string(choice.port);
        case KeyerChoice::Kind::rig: return "RIG";
    }
    return {};
}

bool ParseKeyerChoiceLine(std::string_view line, KeyerChoice& choice, std::string& error) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    size_t space = line.find(' ');
    std::string_view word = line.substr(0, space);
    std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    KeyerChoice chosen;
    bool known = true;
    if (word == "LINE" && rest.empty()) {
        chosen.kind = KeyerChoice::Kind::line;
    } else if (word == "RIG" && rest.empty()) {
        chosen.kind = KeyerChoice::Kind::rig;
    } else if (word == "WINKEYER" && !rest.empty()) {
        chosen.kind = KeyerChoice::Kind::winkeyer;
        chosen.device = std::string(rest);
    } else if (word == "CWDAEMON") {
        known = ParseCwdaemonValue(rest, chosen, error);
    } else {
        known = false;
    }
    if (!known) {
        error = "the keyer \"" + std::string(line) + "\" is none of LINE, WINKEYER, CWDAEMON, RIG";
        return false;
    }
    choice = chosen;
    return true;
}

bool ReadKeyerFile(KeyerChoice& choice, std::string& error) {
    choice = KeyerChoice{};
    const std::string name = KeyerFileName();
    if (!FileExists(name)) return true;
    std::vector<std::string> lines = SplitLines(ReadWholeFile(name));
    if (ParseKeyerChoiceLine(lines.empty() ? std::string() : lines.front(), choice, error)) return true;
    error = name + ": " + error;
    return false;
}

void WriteKeyerFile(const KeyerChoice& choice) { ReplaceFile(KeyerFileName(), KeyerChoiceLine(choice) + "\r\n"); }

// The keyer as the message bar names it (35 characters at most with what follows).
static std::string BarName(const KeyerChoice& choice) {
    switch (choice.kind) {
        case KeyerChoice::Kind::winkeyer: return "WinKeyer " + KeyerDeviceName(choice.device);
        case KeyerChoice::Kind::cwdaemon: return "cwdaemon";
        case KeyerChoice::Kind::rig: return "radio's keyer";
        case KeyerChoice::Kind::line: break;
    }
    return {};
}

std::string KeyerDeviceName(const std::string& device) {
    return device.starts_with("/dev/") ? device.substr(5) : device;
}

// ---- The tick's side (keyerLock held) -------------------------------------------------------

static bool KeyedCharacter(char c) { return c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

void HandOverStep() {
    std::string& buffer = keyer.sendBuffer;
    if (buffer.empty()) {
        keyer.linesAtRest = true;
        return;
    }
    keyer.linesAtRest = false;
    if (keyer.startDelay <= 0) return;
    bool flying = buffer.front() == inFlightMarker;
    if (flying) buffer.erase(0, 1);
    // A macro whose text held another macro is bounded by the buffer's 255 characters.
    for (int expansions = 0; !buffer.empty() && keyerLink.outbox.size() < outboxLimit;) {
        if (expansions < int{sendBufferLimit} && ExpandFrontHeld()) {
            ++expansions;
            continue;
        }
        char c = buffer.front();
        if (c == cqMarker) {
            // The CQ's end waits behind the in-flight marker until the keyer is done (a
            // message key still finds it and aborts the CQ); then the loop's pause starts.
            if (flying) break;
            buffer.erase(0, 1);
            keyer.cqTimer = 0;
            continue;
        }
        buffer.erase(0, 1);
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c == inFlightMarker || c == '%' || c == '#') continue;
        if (KeyedCharacter(c) && keyer.sentEcho.size() < sendBufferLimit) keyer.sentEcho += c;
        if (keyerLink.failed) continue;  // nothing takes it: dropped as it would be keyed
        keyerLink.outbox += c;
        flying = true;
    }
    if (flying) buffer.insert(0, 1, inFlightMarker);
}

void ExternalAbortHeld() {
    keyerLink.outbox.clear();
    keyerLink.abortWanted = true;
}

// ---- The keyer's thread ---------------------------------------------------------------------

static KeyingValues ValuesHeld() {
    return {keyer.speed, keyer.dashWeight, keyer.spaceRatio, keyer.sidetone, keyer.toneHz};
}

// Everything handed over is keyed: the in-flight marker goes (a CQ's end behind it is
// the tick's to take).
static void FinishFlightHeld() {
    if (!keyerLink.outbox.empty()) return;
    if (!keyer.sendBuffer.empty() && keyer.sendBuffer.front() == inFlightMarker) keyer.sendBuffer.erase(0, 1);
}

static void SayHeld(const std::string& notice) {
    keyerLink.notice = notice;
    PostNews();
}

// The outbox as the device takes it: text runs, "+" and "-" as speed changes after the
// text before them.
static void HandToDevice(const std::string& items, uint8_t speed, uint8_t qrq) {
    std::string run;
    auto flush = [&] {
        if (!run.empty()) driver->queueText(run);
        run.clear();
    };
    for (char c : items) {
        if (c == '+' || c == '-') {
            flush();
            driver->queueSpeed(c == '+' ? static_cast<uint8_t>(speed + qrq) : speed);
        } else if (c == ' ' || KeyedCharacter(c) || c == '?' || c == '=') {
            run += c;
        }
    }
    flush();
}

static void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A keyer that went away is said lost once: a daemon or radio that takes the open (UDP
// and Hamlib cannot tell) and fails again at the first request is opened and lost again
// in silence, until it answers (a WinKeyer's version at the open, a message keyed whole).
static void RunLink(KeyerChoice choice) {
    bool open = false, pending = false;
    bool lostSaid = false;
    KeyingValues applied;
    auto answered = [&] {
        if (lostSaid) SayHeld(BarName(choice) + " answers again");
        lostSaid = false;
    };
    auto lose = [&](const std::string& notice) {
        if (!lostSaid) SayHeld(notice);
        lostSaid = true;
        keyerLink.failed = true;
        keyerLink.outbox.clear();
        FinishFlightHeld();
    };
    auto reopenAt = std::chrono::steady_clock::now();
    for (;;) {
        if (!open && std::chrono::steady_clock::now() >= reopenAt) {
            std::string name, error;
            open = driver->open(choice, name, error);
            std::lock_guard lock(keyerLock);
            if (open) {
                keyer.portName = name.substr(0, 4);
                keyerLink.nameNews = true;
                // What answered the open (a WinKeyer's version) proves it there.
                if (!error.empty() && lostSaid) answered();
                else if (!error.empty()) SayHeld(error);
                keyerLink.failed = false;
                applied = ValuesHeld();
                applied.speed = 0;  // applied below
            } else {
                lose(error);
                reopenAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(reopenMs);
            }
        }
        int fd = open ? driver->waitFd() : -1;
        if (fd >= 0) {
            pollfd watch{fd, POLLIN, 0};
            poll(&watch, 1, serviceMs);
        } else {
            Sleep(serviceMs);
        }
        KeyerEvents events;
        if (open) driver->service(events);
        std::string items;
        bool abort = false;
        KeyingValues values;
        uint8_t qrq = 0;
        bool breakInTaken = events.breakIn;
        {
            std::lock_guard lock(keyerLock);
            if (keyerLink.stopWanted) break;
            // The paddle broke in: nothing more is handed over, the buffer is emptied and
            // the loop held (the device's abort asked for).
            if (breakInTaken) StopSendingHeld();
            abort = keyerLink.abortWanted;
            keyerLink.abortWanted = false;
            items.swap(keyerLink.outbox);
            values = ValuesHeld();
            qrq = keyer.qrq;
        }
        if (!open) continue;
        if (abort) {
            driver->abort();
            pending = false;
        }
        if (!(values == applied)) {
            driver->apply(values);
            applied = values;
        }
        if (!items.empty()) {
            HandToDevice(items, values.speed, qrq);
            pending = true;
            driver->service(events);
        }
        if (events.potWpm > 0) {
            std::lock_guard lock(keyerLock);
            keyer.speed = static_cast<uint8_t>(events.potWpm);
            SetSpeedHeld(keyer.speed);
            applied.speed = keyer.speed;  // the keyer has it already
            keyerLink.speedNews = true;
            PostNews();
        }
        if (events.breakIn && !breakInTaken) {
            std::lock_guard lock(keyerLock);
            StopSendingHeld();  // seen as the text went out: its abort follows
        }
        if (events.lost) {
            driver->close();
            open = false;
            pending = false;
            std::lock_guard lock(keyerLock);
            lose(BarName(choice) + " lost - no CW");
            reopenAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(reopenMs);
            continue;
        }
        if (pending && driver->idle()) {
            std::lock_guard lock(keyerLock);
            if (keyerLink.outbox.empty()) {
                FinishFlightHeld();
                pending = false;
                answered();
            }
        }
    }
    if (open) {
        driver->abort();
        driver->close();
    }
}

static const KeyerDriver* DriverOf(KeyerChoice::Kind kind) {
    switch (kind) {
        case KeyerChoice::Kind::winkeyer: return &winKeyerDriver;
        case KeyerChoice::Kind::cwdaemon: return &cwdaemonDriver;
        case KeyerChoice::Kind::rig: return &rigKeyerDriver;
        case KeyerChoice::Kind::line: break;
    }
    return nullptr;
}

void UseExternalKeyer(const KeyerChoice& choice) {
    StopExternalKeyer();
    driver = DriverOf(choice.kind);
    if (!driver) return;
    WithKeyerLock([&] {
        StopSendingHeld();  // what the key line had queued stays with it
        keyerLink = KeyerLink{};
        keyerLink.outbox.reserve(outboxLimit + 1);
        keyerLink.running = true;
        keyer.externalKeyer = true;
        keyer.portName = choice.kind == KeyerChoice::Kind::winkeyer   ? "WK"
                         : choice.kind == KeyerChoice::Kind::cwdaemon ? "CWD"
                                                                      : "RIG";
    });
    SetCrashCloseHook(CloseWinKeyerForCrash);
    linkThread = std::thread(RunLink, choice);
}

void StopExternalKeyer() {
    if (!linkThread.joinable()) return;
    WithKeyerLock([] { keyerLink.stopWanted = true; });
    linkThread.join();
    WithKeyerLock([] {
        keyerLink.running = false;
        keyer.externalKeyer = false;
        // What the ended link had still to say belongs to the run that had it.
        keyerLink.notice.clear();
        keyerLink.nameNews = keyerLink.speedNews = false;
        if (!keyer.sendBuffer.empty() && keyer.sendBuffer.front() == inFlightMarker) keyer.sendBuffer.erase(0, 1);
    });
}

bool ExternalKeyerInUse() {
    std::lock_guard lock(keyerLock);
    return keyerLink.running;
}

// ---- The foreground's side ------------------------------------------------------------------

void SayKeyerNotice(const std::string& notice) {
    WithKeyerLock([&] { SayHeld(notice); });
}

void ShowExternalKeyerNews() {
    std::string notice, name;
    bool nameNews = false, speedNews = false;
    uint8_t speed = 0;
    WithKeyerLock([&] {
        notice.swap(keyerLink.notice);
        nameNews = keyerLink.nameNews;
        speedNews = keyerLink.speedNews;
        keyerLink.nameNews = keyerLink.speedNews = false;
        name = keyer.portName;
        speed = keyer.speed;
    });
    if (notice.empty() && !nameNews && !speedNews) return;
    ConsoleState before = console;
    if (nameNews || speedNews) {
        PanelWindow(4, 15, 1, false);
        if (nameNews) {
            MoveCursor(19, 7);
            name.resize(4, ' ');
            WriteText(name);
        }
        if (speedNews) {
            MoveCursor(46, 6);
            WriteText(std::to_string(speed) + " ");
        }
    }
    if (!notice.empty()) ShowMessageBar(messageBarRow, notice);
    console = before;
}
