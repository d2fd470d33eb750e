// The keyer's time base: KeyerState and its start values, the fast tick with its 10-of-11
// split, the slow tick (start delay, CQ loop timer, worked time, the clock in row 1), the
// clock text, and starting and stopping the tick with the line writer.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "keyer/keyer.h"
#include "keyer/keyer_sections.h"
#include "log/station_setup.h"
#include "platform/clock.h"
#include "platform/line_device.h"
#include "platform/platform.h"
#include "platform/tick.h"
#include "platform/video.h"

KeyerState keyer;

// The clock's cells: row 1, columns 71-78 (0-based column 70, row 0).
constexpr int clockColumn = 70;
constexpr int clockRow = 0;

// Start values (the record's defaults are the start values and the keyer defaults of
// start-up: speed 22, ratio 1.0, weight 600, sidetone 500 Hz, register 2E8h), no port
// installed, worked time counting. The texts keep room for their longest value, so that
// the tick never allocates.
void ResetKeyer() {
    KeyerState fresh;
    fresh.sendBuffer.reserve(2 * sendBufferLimit);
    fresh.sentEcho.reserve(sendBufferLimit + 1);
    fresh.correctionText.reserve(16);
    fresh.contactCall.reserve(16);
    {
        std::lock_guard lock(keyerLock);
        std::swap(keyer, fresh);  // the old texts' storage goes with `fresh`
        ForgetPortImages();
    }
    workedTimeCounting.store(true);
}

static void WriteClock() { WriteCellChars(clockColumn, clockRow, ClockText()); }

// A tick the thread slept through: it changed no line, tone or cell, so only its counts
// are kept (the period's ticks, the slow tick's counters).
static void LeaveOutTick() {
    ++keyer.tickPhase;
    if (keyer.tickPhase < 11) {
        CountSlowTickInPeriod();  // a step inside the period under way
    } else {
        keyer.tickPhase = 0;
        SlowTick();
    }
}

int KeyerTick(int skipped) {
    for (int i = 0; i < skipped; ++i) LeaveOutTick();
    TimerTick();
    return KeyerTicksLeftOut();
}

// The clock shows at once, not only from the sixth slow tick on; the recording line
// starts with the lines as they stand.
void InstallKeyer() {
    WriteClock();
    WithKeyerLock([] { RecordCurrentLevels(); });
    if (!platformOps.runsTickThread) return;
    StartLineWriter();
    StartTickThread(KeyerTick);
}

void RemoveKeyer() {
    StopSending();
    ReleaseKeyerHardware();
}

// Idle: the steps up to the next slow tick. Sending: the ticks up to the one the period
// under way falls due, slow ticks included, but never the slow tick that writes the clock.
int KeyerTicksLeftOut() {
    if (KeyerStepIsIdle()) return keyer.tickPhase >= 10 ? 0 : 10 - keyer.tickPhase;
    int due = KeyerTicksToNextChange();  // the period ends on this tick from now, or after
    if (due <= 1) return 0;
    const int firstSlow = 11 - keyer.tickPhase;
    const int clockSlow = firstSlow + 11 * (5 - std::min<int>(keyer.clockPhase, 5));
    int leave = (due - firstSlow) % 11 == 0 ? due : due - 1;  // a due slow tick: the step after
    return std::min(leave, clockSlow - 1);
}

// One fast tick, with keyerLock held by the caller (the tick thread): ticks 1-10 of each
// eleven run a keyer step, the eleventh is the system tick and runs the slow tick.
void TimerTick() {
    ++keyer.tickPhase;
    if (keyer.tickPhase < 11) {
        KeyerStep();
    } else {
        keyer.tickPhase = 0;
        SlowTick();
    }
}

// About 18.2 times a second, after the system tick.
void SlowTick() {
    CountSlowTickInPeriod();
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
        keyer.sendBuffer.assign(station.cwMessage[1], 0, sendBufferLimit);
        if (keyer.sendBuffer.size() < sendBufferLimit) keyer.sendBuffer += cqMarker;
        keyer.cqPaused = false;
    }
    if (keyer.clockPhase > 5) {
        WriteClock();
        keyer.clockPhase = 0;
        WakeForeground();
    }
}

// hh:mm:ss of the program clock; eight characters fit the string itself (no allocation).
std::string ClockText() {
    ClockTime now = ReadClock();
    char text[12];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour % 100, now.minute % 100,
                  now.second % 100);
    return std::string(text, 8);
}
