// The keyer's own critical sections: the foreground's short changes to the fields the tick
// uses, and the few operations that expect keyerLock to be held already (the tick holds it
// for each tick).
#pragma once
#include <mutex>
#include <string>

#include "keyer/keyer_state.h"
#include "platform/tick.h"

// Start-up: every port's register image back to "nothing written yet", no port installed,
// the plain lines at rest and the tone silent. With keyerLock held.
void ForgetPortImages();

// Runs `change` with keyerLock held. Nothing in it may block: the tone sink and the line
// writer only take values.
template <typename Change>
void WithKeyerLock(Change&& change) {
    {
        std::lock_guard lock(keyerLock);
        change();
    }
    // A tick thread sleeping through ticks planned them on the state before the change.
    WakeTickThread();
}

// With keyerLock held (or from the tick): the stop of the installed line operations, or
// the common stop steps alone (and the plain key line up) when no port is installed.
void StopSendingHeld();
// With keyerLock held: appends to the send buffer, cut at 255; an empty buffer first gets
// startDelay -1 so that the full start delay applies.
void AppendHeld(std::string_view text);
// With keyerLock held: the four step counts for a speed in WPM (0 counts as 1).
void SetSpeedHeld(uint8_t wpm);
// With keyerLock held (the slow tick): the tick counts in the period under way.
void CountSlowTickInPeriod();
// With keyerLock held: the ticks until the period under way falls due (0: the next keyer
// step has work, or nothing is being sent).
int KeyerTicksToNextChange();
// With keyerLock held: counts every change of a line level or a register image, so that a
// step can tell whether it changed anything.
uint32_t LineChangeCount();

// With keyerLock held: one macro ("%" and its digit) or the corrections ("#") at the
// buffer's front expanded as the generator expands them; false when neither stands there.
bool ExpandFrontHeld();
// With keyerLock held, from the keyer step while an external keyer is chosen: the buffer's
// front expanded and handed over (keyer/external_keyer.cpp).
void HandOverStep();
// With keyerLock held, from StopSendingHeld: what was handed over and not yet keyed is
// dropped and the external keyer's abort asked for.
void ExternalAbortHeld();
