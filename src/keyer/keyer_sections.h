// The keyer's own critical sections: the foreground's short changes to the fields the tick
// uses, and the few operations that expect keyerLock to be held already.
#pragma once
#include <mutex>
#include <string>

#include "keyer/keyer_state.h"
#include "platform/tick.h"

// While set on this thread, ToneOn and ToneOff only note the wanted tone: the tick never
// calls audio, and the foreground does not call it with keyerLock held.
void DeferToneChanges(bool deferred);
// Hands a tone change noted during a foreground section to the platform.
void ApplyDeferredTone();
// Set by the tick for its own run: tone changes are only noted, never applied.
void MarkTickContext(bool inside);
// Start-up: every port's register image back to "nothing written yet", no port installed.
void ForgetPortImages();

// Runs `change` with keyerLock held; a tone change it asks for reaches the platform after
// the lock has been let go.
template <typename Change>
void WithKeyerLock(Change&& change) {
    {
        std::lock_guard lock(keyerLock);
        DeferToneChanges(true);
        change();
        DeferToneChanges(false);
    }
    ApplyDeferredTone();
}

// With keyerLock held (or from the tick): the stop of the installed line operations, or
// the common stop steps alone when no port is installed.
void StopSendingHeld();
// With keyerLock held: appends to the send buffer, cut at 255; an empty buffer first gets
// startDelay -1 so that the full start delay applies.
void AppendHeld(const std::string& text);
// With keyerLock held: the four step counts for a speed in WPM (0 counts as 1).
void SetSpeedHeld(uint8_t wpm);
