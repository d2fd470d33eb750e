// The sidetone backend in use and the table of backends the build offers. A sound backend
// (PC speaker through the input event device, ALSA) is one more row of `toneBackends`.
#include "platform/tone.h"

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

const ToneBackend noneToneBackend{"none", OpenNone, PlayNone, CloseNone};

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

static const ToneBackend speakerToneBackend{"pcspkr", OpenSpeaker, PlaySpeaker, CloseSpeaker};

// The backends in the order "auto" tries them; "none" is always last. The sound card
// (ALSA) comes with the full keyer.
static const ToneBackend* const toneBackends[] = {&speakerToneBackend, &noneToneBackend};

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
