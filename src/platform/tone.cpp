// The sidetone backend in use and the table of backends the build offers. A sound backend
// (PC speaker through the input event device, ALSA) is one more row of `toneBackends`.
#include "platform/tone.h"

#include <atomic>

static bool OpenNone() { return true; }
static void PlayNone(uint16_t) {}
static void CloseNone() {}

const ToneBackend noneToneBackend{"none", OpenNone, PlayNone, CloseNone};

// The backends in the order "auto" tries them; "none" is always last.
static const ToneBackend* const toneBackends[] = {&noneToneBackend};

static const char* const toneChoices[] = {"auto", "alsa", "pcspkr", "none"};

static const ToneBackend* currentBackend = &noneToneBackend;
static std::atomic<uint16_t> wantedTone{0};
static uint16_t playedTone = 0;

bool IsToneChoice(std::string_view choice) {
    for (const char* name : toneChoices)
        if (choice == name) return true;
    return false;
}

void SelectToneBackend(std::string_view choice) {
    CloseToneBackend();
    for (const ToneBackend* backend : toneBackends) {
        if (choice != "auto" && choice != backend->name) continue;
        if (backend->open()) {
            currentBackend = backend;
            return;
        }
    }
    currentBackend = &noneToneBackend;
}

const ToneBackend& CurrentToneBackend() { return *currentBackend; }

void PlayTone(uint16_t hz) {
    wantedTone.store(hz);
    if (hz == playedTone) return;
    playedTone = hz;
    currentBackend->play(hz);
}

void CloseToneBackend() {
    if (playedTone != 0) currentBackend->play(0);
    playedTone = 0;
    wantedTone.store(0);
    currentBackend->close();
    currentBackend = &noneToneBackend;
}

uint16_t WantedTone() { return wantedTone.load(); }
