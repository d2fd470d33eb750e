// The seam between the system and the machine it runs on: the few operations that differ
// between the real terminal and the headless platform of the tests. Exactly one set is
// installed at a time (StartTerminalPlatform or StartHeadless fills `platformOps`).
#pragma once
#include <cstdint>
#include <string>

struct PlatformOps {
    // Puts changed cells and the cursor on the display. Called whenever the foreground waits.
    void (*present)() = nullptr;
    // True when a key byte is waiting; gathers input that has arrived without blocking and
    // puts changed cells on the display, at most about every 20 ms (a loop that tests for a
    // key at every step must not flood the terminal).
    bool (*pollKey)() = nullptr;
    // The next key byte (an extended key is 0 followed by its scan code); blocks, keeping
    // the display fresh while it waits.
    uint8_t (*readKeyByte)() = nullptr;
    // Waits the given milliseconds with the display kept fresh.
    void (*sleepMs)(uint32_t ms) = nullptr;
    // Cursor shape as the start and end scan lines of the PC (20h 20h hides it).
    void (*setCursorShape)(uint8_t startLine, uint8_t endLine) = nullptr;
    // Starts the sidetone at hz, or silences it with 0. Never blocks: the tick calls it too
    // (the sound itself is made elsewhere).
    void (*setTone)(uint16_t hz) = nullptr;
    // The real platform runs the keyer tick on its own thread; tests call the tick by hand.
    bool runsTickThread = false;
    // Waits, with the display kept fresh, until a key byte is pending (true) or news has
    // been posted for the foreground (false, platform/news.h). None: keys only.
    bool (*waitKeyOrNews)() = nullptr;
};

extern PlatformOps platformOps;

// Wakes the foreground's wait for keys so that it puts changed cells on the display (the
// clock in row 1). Never blocks; safe from the tick. Without a waiting foreground it does
// nothing.
void WakeForeground();
// The descriptor the foreground's wait watches for WakeForeground (made on first use), and
// the read that empties it after a wake.
int ForegroundWakeFd();
void DrainForegroundWake();
// Runs on the foreground each time its wait for keys wakes, before the display is put
// on the terminal (a keyer notice to show); none when not set.
extern void (*foregroundWakeHook)();

// The run is over: the orderly end, an early end, or a headless key script used up.
// Thrown to unwind to RunProgram (or to a test) instead of exiting deep inside.
struct ProgramEnd {
    int status = 0;
};

// The headless key script is used up: the run ends where it stands.
struct KeyScriptEnded {};

// A failing file operation: the report names the operation, the file and the system's
// error text; the program releases everything it holds and exits non-zero.
struct RunTimeError {
    std::string operation;
    std::string file;
    int error = 0;  // errno, or 0 for a fault found by the program itself (with `detail`)
    std::string detail;
    std::string Report() const;
};

// SIGTERM or SIGHUP (a closed terminal) asked for the orderly end. Thrown by the terminal
// platform's key read and wait once the signal has been noted; RunLogger runs the orderly
// end (setup and log written) without asking.
struct EndRequested {};
