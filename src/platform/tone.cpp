// The sidetone backend in use and the table of backends the build offers. A sound backend
// (PC speaker through the input event device, ALSA) is one more row of `toneBackends`;
// the terminal bell is the last one before silence.
#include "platform/tone.h"

#include "platform/clock.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

static bool OpenNone() { return true; }
static void PlayNone(uint16_t) {}
static void CloseNone() {}

const ToneBackend noneToneBackend{"none", "NONE", false, OpenNone, PlayNone, CloseNone};

// The PC speaker through the input event device that offers SND_TONE (the pcspkr driver).
static int speakerFd = -1;

static bool OffersTone(int fd) {
    unsigned long soundBits = 0;
    if (ioctl(fd, EVIOCGBIT(EV_SND, sizeof soundBits), &soundBits) < 0) return false;
    return (soundBits >> SND_TONE) & 1UL;
}

static bool OpenSpeaker() {
    DIR* dir = opendir("/dev/input");
    if (!dir) return false;
    while (dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, "event", 5) != 0) continue;
        std::string path = std::string("/dev/input/") + entry->d_name;
        int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        if (OffersTone(fd)) {
            speakerFd = fd;
            break;
        }
        close(fd);
    }
    closedir(dir);
    return speakerFd >= 0;
}

static void PlaySpeaker(uint16_t hz) {
    if (speakerFd < 0) return;
    input_event event{};
    event.type = EV_SND;
    event.code = SND_TONE;
    event.value = hz;
    // A speaker that went away only means silence; the keying goes on.
    if (write(speakerFd, &event, sizeof event) < 0) return;
}

static void CloseSpeaker() {
    if (speakerFd >= 0) close(speakerFd);
    speakerFd = -1;
}

static const ToneBackend speakerToneBackend{"pcspkr", "PC SPEAKER", false,
                                            OpenSpeaker, PlaySpeaker, CloseSpeaker};

// The terminal's bell: one ring when a tone starts, none closer together than a beep's
// period (a double beep rings twice, a run of tones does not make a buzz).
constexpr int64_t bellSpacingMicros = 90'000;
static void (*bellRinger)() = nullptr;
static int64_t lastRing = 0;
static bool bellRang = false;

static bool OpenBell() {
    bellRang = false;
    return bellRinger != nullptr;
}

static void PlayBell(uint16_t hz) {
    const int64_t now = MonotonicMicros();
    if (hz == 0 || !bellRinger || (bellRang && now - lastRing < bellSpacingMicros)) return;
    bellRinger();
    lastRing = now;
    bellRang = true;
}

static const ToneBackend bellToneBackend{"bell", "TERMINAL BELL", true, OpenBell, PlayBell, CloseNone};

// The backends in the order "auto" tries them; "none" is always last. The sound card
// (ALSA) comes with the full keyer.
static const ToneBackend* const toneBackends[] = {&speakerToneBackend, &bellToneBackend,
                                                  &noneToneBackend};

static const char* const toneChoices[] = {"auto", "alsa", "pcspkr", "bell", "none"};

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
    if (choice == "none") return;
    for (const ToneBackend* backend : toneBackends) {
        if (choice != "auto" && choice != backend->name) continue;
        if (backend->open()) {
            currentBackend = backend;
            return;
        }
    }
    // The named device is not there: the beeps still sound, on the terminal.
    if (bellToneBackend.open()) currentBackend = &bellToneBackend;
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

void SetBellRinger(void (*ring)()) { bellRinger = ring; }
