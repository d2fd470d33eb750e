// The keyer's time base: KeyerState and its start values, the fast tick with its 10-of-11
// split, the slow tick (start delay, CQ loop timer, worked time, the clock in row 1), the
// clock text, and starting and stopping the tick.
#include <cstdio>
#include <string>
#include <utility>

#include "keyer/keyer.h"
#include "keyer/keyer_sections.h"
#include "log/station_setup.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/tick.h"
#include "platform/video.h"

KeyerState keyer;

// The clock's cells: row 1, columns 71-78 (0-based column 70, row 0).
constexpr int clockColumn = 70;
constexpr int clockRow = 0;
// Marks the end of a CQ message in the send buffer.
constexpr char cqMarker = '\xFF';

// Start values (the record's defaults are the start values and the keyer defaults of
// start-up: speed 22, ratio 1.0, weight 600, sidetone 500 Hz, register 2E8h), no port
// installed, worked time counting.
void ResetKeyer() {
    KeyerState fresh;
    {
        std::lock_guard lock(keyerLock);
        std::swap(keyer, fresh);  // the old texts' storage goes with `fresh`
        ForgetPortImages();
    }
    workedTimeCounting.store(true);
}

void InstallKeyer() {
    if (platformOps.runsTickThread) StartTickThread(TimerTick);
}

void RemoveKeyer() {
    StopSending();
    ReleasePort();
    StopTickThread();
}

// One fast tick, with keyerLock held by the caller (the tick thread): ticks 1-10 of each
// eleven run a keyer step, the eleventh is the system tick and runs the slow tick.
void TimerTick() {
    MarkTickContext(true);
    ++keyer.tickPhase;
    if (keyer.tickPhase < 11) {
        KeyerStep();
    } else {
        keyer.tickPhase = 0;
        SlowTick();
    }
    MarkTickContext(false);
}

// About 18.2 times a second, after the system tick.
void SlowTick() {
    ++keyer.clockPhase;
    if (!keyer.sendBuffer.empty())
        ++keyer.startDelay;
    else
        keyer.startDelay = -1;
    if (keyer.cqLoop && !keyer.cqPaused) ++keyer.cqTimer;
    if (workedTimeCounting.load()) workedTimeTicks.fetch_add(1);
    // The CQ reload needs the loop switched on as well: with the loop off, a CQ pause
    // loaded from a configuration below the timer would otherwise send CQ by itself.
    if (keyer.cqLoop && keyer.cqTimer > keyer.cqLoopTicks && keyer.sendBuffer.empty() &&
        !keyer.cqPaused) {
        keyer.elementTick = 0;
        keyer.elementIndex = 0;
        keyer.sendBuffer = station.cwMessage[1];
        keyer.sendBuffer += cqMarker;
        if (keyer.sendBuffer.size() > sendBufferLimit) keyer.sendBuffer.resize(sendBufferLimit);
        keyer.cqPaused = false;
    }
    if (keyer.clockPhase > 5) {
        WriteCellChars(clockColumn, clockRow, ClockText());
        keyer.clockPhase = 0;
    }
}

// A stand-in step until the Morse generator is written: nothing is keyed. While sending
// (start delay over), the first character of the buffer is taken off after a letter's
// worth of steps, so the buffer drains and "the keyer is sending" ends as it would; the
// CQ marker restarts the CQ timer when it leaves. An empty buffer drives the lines to
// rest on every step. The generator replaces this whole procedure.
void KeyerStep() {
    if (keyer.sendBuffer.empty()) {
        IdleLines();
        return;
    }
    if (keyer.startDelay <= 0) return;
    if (keyer.elementTick < keyer.letterTicks) {
        ++keyer.elementTick;
        return;
    }
    if (keyer.sendBuffer.front() == cqMarker) keyer.cqTimer = 0;
    keyer.sendBuffer.erase(0, 1);
    keyer.elementIndex = 0;
    keyer.elementTick = 0;
}

// hh:mm:ss of the program clock; eight characters fit the string itself (no allocation).
std::string ClockText() {
    ClockTime now = ReadClock();
    char text[12];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour % 100, now.minute % 100,
                  now.second % 100);
    return std::string(text, 8);
}
