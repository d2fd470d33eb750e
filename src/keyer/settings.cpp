// The keyer's operator settings as one record (read and applied in one step), the switches
// of the CQCQ, ABBREV, SOUND and QRQ commands, the chosen port as the rest of the program
// sees it, and the beep at the sidetone frequency.
#include <mutex>
#include <string>

#include "keyer/keyer.h"
#include "keyer/keyer_sections.h"
#include "platform/console.h"
#include "screen/text_helpers.h"

// The braces fill the record by position, so their order must match the fields of KeyerSettings.
KeyerSettings ReadKeyerSettings() {
    std::lock_guard lock(keyerLock);
    return {keyer.speed,      keyer.qrq,        keyer.abbreviations,
            keyer.sidetone,   keyer.toneHz,     keyer.spaceRatio,
            keyer.dashWeight, keyer.cqLoop,     keyer.cqLoopTicks};
}

void ApplyKeyerSettings(const KeyerSettings& settings) {
    WithKeyerLock([&] {
        keyer.speed = settings.speed;
        keyer.qrq = settings.qrq;
        keyer.abbreviations = settings.abbreviations;
        keyer.sidetone = settings.sidetone;
        keyer.toneHz = settings.toneHz;
        keyer.spaceRatio = settings.spaceRatio;
        keyer.dashWeight = settings.dashWeight;
        keyer.cqLoop = settings.cqLoop;
        keyer.cqLoopTicks = settings.cqLoopTicks;
        // A loop that arrives switched on starts held: SlowTick neither counts nor reloads until
        // F1 clears the pause.
        if (settings.cqLoop) keyer.cqPaused = true;
        // Comes last because the step counts are computed from the dashWeight and spaceRatio
        // stored above.
        SetSpeedHeld(settings.speed);
    });
    FlushKeys();
}

std::string KeyerPortName() {
    std::lock_guard lock(keyerLock);
    // The returned copy is made before the lock is released.
    return keyer.portName;
}

uint16_t KeyerPortRegister() {
    std::lock_guard lock(keyerLock);
    return keyer.portRegister;
}

void Beep(int count) {
    // The lock is held only for this read, so the waits below do not hold up the tick.
    uint16_t hz = ReadKeyerSettings().toneHz;
    for (int i = 0; i < count; ++i) {
        ToneOn(hz);
        WaitMs(40);
        ToneOff();
        WaitMs(60);
    }
}

bool SwitchCqLoop(int32_t loopTicks) {
    bool on = false;
    WithKeyerLock([&] {
        keyer.cqLoop = !keyer.cqLoop;
        keyer.cqLoopTicks = loopTicks;
        // SlowTick reloads once the timer exceeds cqLoopTicks, so the sixth slow tick queues the
        // first CQ if the buffer is empty.
        keyer.cqTimer = loopTicks - 5;
        if (keyer.cqLoop) keyer.cqPaused = false;
        on = keyer.cqLoop;
    });
    return on;
}

bool SwitchAbbreviations() {
    bool on = false;
    WithKeyerLock([&] {
        keyer.abbreviations = !keyer.abbreviations;
        on = keyer.abbreviations;
    });
    return on;
}

SidetoneSetting SwitchSidetone(std::optional<uint16_t> hz) {
    SidetoneSetting setting;
    WithKeyerLock([&] {
        // A frequency sets the tone and turns it on; without one the tone switches.
        keyer.sidetone = hz ? true : !keyer.sidetone;
        if (hz) keyer.toneHz = *hz;
        setting = {keyer.sidetone, keyer.toneHz};
    });
    return setting;
}

uint8_t SetAcceleration(std::optional<uint8_t> qrq) {
    uint8_t value = 0;
    WithKeyerLock([&] {
        if (qrq) keyer.qrq = *qrq;
        // Speed plus acceleration is capped at 60, even when no new value is given: speed 44 with
        // qrq 20 leaves 16.
        if (keyer.speed + keyer.qrq > 60)
            keyer.qrq = static_cast<uint8_t>(keyer.speed > 60 ? 0 : 60 - keyer.speed);
        value = keyer.qrq;
    });
    return value;
}
