// The seam between the system and the machine it runs on: the few operations that differ
// between the real terminal and the headless platform of the tests. Exactly one set is
// installed at a time (StartTerminalPlatform or StartHeadless fills `platformOps`).
#pragma once
#include <cstdint>
#include <string>

struct PlatformOps {
    // Puts changed cells and the cursor on the display. Called whenever the foreground waits.
    void (*present)() = nullptr;
    // True when a key byte is waiting; gathers input that has arrived without blocking.
    bool (*pollKey)() = nullptr;
    // The next key byte (an extended key is 0 followed by its scan code); blocks, keeping
    // the display fresh while it waits.
    uint8_t (*readKeyByte)() = nullptr;
    // Waits the given milliseconds with the display kept fresh.
    void (*sleepMs)(uint32_t ms) = nullptr;
    // Cursor shape as the start and end scan lines of the PC (20h 20h hides it).
    void (*setCursorShape)(uint8_t startLine, uint8_t endLine) = nullptr;
    // Starts the sidetone at hz, or silences it with 0. Never called from the tick.
    void (*setTone)(uint16_t hz) = nullptr;
    // The real platform runs the keyer tick on its own thread; tests call the tick by hand.
    bool runsTickThread = false;
    // Waits, with the display kept fresh, until a key byte is pending (true) or news has
    // been posted for the foreground (false, platform/news.h). None: keys only.
    bool (*waitKeyOrNews)() = nullptr;
};

extern PlatformOps platformOps;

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
