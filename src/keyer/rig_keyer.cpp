// The radio's own keyer through Hamlib: the text as send_morse calls, the speed as the key
// speed level, Esc as stop_morse, all made on the radio's poll thread (platform/rig.h), so
// that every Hamlib call of the radio is made there in order and none on the tick or the
// entry cycle. Hamlib tells no end of keying: a message counts as keyed once its calls are
// made and the time its characters take at the speed has passed (12 / WPM seconds a
// character: PARIS is 50 dots for five letters and a space).
#include <algorithm>
#include <chrono>
#include <string>

#include "keyer/keyer_link.h"
#include "platform/rig.h"

namespace {

using Clock = std::chrono::steady_clock;

struct RigKeyerState {
    uint8_t speed = 22;         // the speed the radio was last given
    Clock::time_point keyedBy;  // the queued text is keyed by then
    bool lostSaid = false;
};

RigKeyerState rigKeyer;

}  // namespace

static bool OpenRigKeyer(const KeyerChoice&, std::string& name, std::string& error) {
    if (!RigInUse()) {
        error = "--rig-keyer needs the radio (--rig or --rigctld) - no CW";
        return false;
    }
    rigKeyer = RigKeyerState{};
    rigKeyer.keyedBy = Clock::now();
    name = "RIG";
    return true;
}

static void SetRigSpeed(uint8_t wpm) {
    rigKeyer.speed = std::max<uint8_t>(wpm, 1);
    RigSetKeySpeed(rigKeyer.speed);
}

static void ApplyRigKeyer(const KeyingValues& values) { SetRigSpeed(values.speed); }

static void QueueRigText(std::string_view text) {
    RigSendMorse(std::string(text));
    auto keying = std::chrono::milliseconds(12'000 * static_cast<long>(text.size()) / rigKeyer.speed);
    rigKeyer.keyedBy = std::max(rigKeyer.keyedBy, Clock::now()) + keying;
}

static void AbortRigKeyer() {
    RigStopMorse();
    rigKeyer.keyedBy = Clock::now();
}

static int RigKeyerFd() { return -1; }

static void ServiceRigKeyer(KeyerEvents& events) {
    if (ReadRig().link == RigLink::lost) events.lost = true;
}

static bool RigKeyerIdle() { return RigMorseCallsPending() == 0 && Clock::now() >= rigKeyer.keyedBy; }

static void CloseRigKeyer() {}

const KeyerDriver rigKeyerDriver{OpenRigKeyer,  ApplyRigKeyer, QueueRigText,    SetRigSpeed,
                                 AbortRigKeyer, RigKeyerFd,    ServiceRigKeyer, RigKeyerIdle,
                                 CloseRigKeyer};
