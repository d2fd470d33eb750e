// The sidetone backend in use, its thread and the table of backends the build offers: the
// PC speaker through the input event device, the sound card through ALSA (library:
// libasound2), the terminal's bell (beeps only, where no sound device opens) and none.
#include "platform/tone.h"

#include "platform/clock.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#ifdef VARNO_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

static bool OpenNone() { return true; }
static void PlayNone(uint16_t) {}
static void CloseNone() {}

const ToneBackend noneToneBackend{"none", "NONE", false, OpenNone, PlayNone, CloseNone, nullptr};

// ---- The PC speaker: the input event device that offers SND_TONE (the pcspkr driver) -------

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

static const ToneBackend speakerToneBackend{"pcspkr", "PC SPEAKER", false, OpenSpeaker,
                                            PlaySpeaker, CloseSpeaker, nullptr};

// ---- The sound card -------------------------------------------------------------------------

void FillSidetone(SineState& state, uint16_t wantedHz, int16_t* samples, int frames, int rate,
                  int rampFrames) {
    if (wantedHz != 0) state.hz = wantedHz;
    const double target = wantedHz != 0 ? 1.0 : 0.0;
    const double step = 1.0 / (rampFrames > 0 ? rampFrames : 1);
    const double advance = static_cast<double>(state.hz) / rate;
    for (int i = 0; i < frames; ++i) {
        if (state.level < target) state.level = std::min(target, state.level + step);
        if (state.level > target) state.level = std::max(target, state.level - step);
        double shape = state.level * state.level * (3.0 - 2.0 * state.level);
        samples[i] = static_cast<int16_t>(std::lround(0.5 * 32767.0 * shape *
                                                      std::sin(2.0 * M_PI * state.phase)));
        state.phase += advance;
        if (state.phase >= 1.0) state.phase -= 1.0;
    }
    if (state.level == 0.0) state.phase = 0.0;
}

#ifdef VARNO_HAVE_ALSA
// 48 kHz mono, blocks of 1 ms and a buffer of 4 ms; the stream starts with its first block
// and is stopped while silent, so an idle sidetone costs no wake-up. Key-down to sound is
// the tone thread's wake-up plus at most one block queued ahead (a few ms).
constexpr int alsaRate = 48000, alsaBlock = 48, alsaRamp = 48 * 4;  // rise and fall 4 ms
static snd_pcm_t* alsaPcm = nullptr;

static bool OpenAlsa() {
    if (snd_pcm_open(&alsaPcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        alsaPcm = nullptr;
        return false;
    }
    snd_pcm_sw_params_t* sw = nullptr;
    bool ready = snd_pcm_set_params(alsaPcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                    alsaRate, 1, 4000) == 0 &&
                 snd_pcm_sw_params_malloc(&sw) == 0;
    if (ready) {
        ready = snd_pcm_sw_params_current(alsaPcm, sw) == 0 &&
                snd_pcm_sw_params_set_start_threshold(alsaPcm, sw, alsaBlock) == 0 &&
                snd_pcm_sw_params(alsaPcm, sw) == 0;
        snd_pcm_sw_params_free(sw);
    }
    if (!ready) {
        snd_pcm_close(alsaPcm);
        alsaPcm = nullptr;
    }
    return ready;
}

static void RunAlsa(const std::atomic<uint16_t>& wanted, const std::atomic<bool>& running) {
    SineState state;
    int16_t block[alsaBlock];
    bool streaming = false;
    while (running.load()) {
        uint16_t hz = wanted.load();
        if (hz == 0 && state.level == 0.0) {
            if (streaming) snd_pcm_drop(alsaPcm);
            streaming = false;
            wanted.wait(0);
            continue;
        }
        if (!streaming) snd_pcm_prepare(alsaPcm);
        streaming = true;
        FillSidetone(state, hz, block, alsaBlock, alsaRate, alsaRamp);
        snd_pcm_sframes_t written = snd_pcm_writei(alsaPcm, block, alsaBlock);
        if (written < 0 && snd_pcm_recover(alsaPcm, static_cast<int>(written), 1) < 0) {
            wanted.wait(hz);  // the card went away: silence until the tone changes
            streaming = false;
        }
    }
    if (streaming) snd_pcm_drop(alsaPcm);
}

static void PlayNothing(uint16_t) {}

static void CloseAlsa() {
    if (alsaPcm) snd_pcm_close(alsaPcm);
    alsaPcm = nullptr;
}

static const ToneBackend alsaToneBackend{"alsa", "SOUND CARD", false, OpenAlsa, PlayNothing,
                                         CloseAlsa, RunAlsa};
#endif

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

static const ToneBackend bellToneBackend{"bell", "TERMINAL BELL", true, OpenBell, PlayBell,
                                         CloseNone, nullptr};

// The backends in the order "auto" tries them; the bell and then "none" are last.
static const ToneBackend* const toneBackends[] = {
    &speakerToneBackend,
#ifdef VARNO_HAVE_ALSA
    &alsaToneBackend,
#endif
    &bellToneBackend, &noneToneBackend};

static const char* const toneChoices[] = {"auto", "alsa", "pcspkr", "bell", "none"};

static const ToneBackend* currentBackend = &noneToneBackend;
static std::atomic<uint16_t> wantedTone{0};
static std::atomic<bool> toneRunning{false};
static std::thread toneThread;
// The bell rings on the terminal, so only for tones the foreground asks for (the beeps):
// the thread that chose the backend is the foreground.
static std::thread::id foregroundThread;

// The tone thread of a backend that plays changes: each change of the wanted tone once.
static void FollowChanges(const ToneBackend* backend) {
    uint16_t played = 0;
    while (toneRunning.load()) {
        uint16_t hz = wantedTone.load();
        if (hz != played) {
            backend->play(hz);
            played = hz;
        }
        wantedTone.wait(played);
    }
    if (played != 0) backend->play(0);
}

static void ToneThread(const ToneBackend* backend) {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    if (backend->run)
        backend->run(wantedTone, toneRunning);
    else
        FollowChanges(backend);
}

bool IsToneChoice(std::string_view choice) {
    for (const char* name : toneChoices)
        if (choice == name) return true;
    return false;
}

// A sound backend plays on the tone thread; the bell is rung by PlayTone itself.
static void UseBackend(const ToneBackend* backend) {
    currentBackend = backend;
    if (backend->beepsOnly) return;
    toneRunning.store(true);
    toneThread = std::thread(ToneThread, backend);
}

void SelectToneBackend(std::string_view choice) {
    CloseToneBackend();
    foregroundThread = std::this_thread::get_id();
    if (choice == "none") return;
    for (const ToneBackend* backend : toneBackends) {
        if (choice != "auto" && choice != backend->name) continue;
        if (backend == &noneToneBackend || !backend->open()) continue;
        UseBackend(backend);
        return;
    }
    // The named device is not there: the beeps still sound, on the terminal.
    if (bellToneBackend.open()) UseBackend(&bellToneBackend);
}

const ToneBackend& CurrentToneBackend() { return *currentBackend; }

void PlayTone(uint16_t hz) {
    if (wantedTone.exchange(hz) == hz) return;
    if (currentBackend->beepsOnly) {
        if (std::this_thread::get_id() == foregroundThread) currentBackend->play(hz);
        return;
    }
    if (toneRunning.load(std::memory_order_acquire)) wantedTone.notify_one();
}

void CloseToneBackend() {
    if (toneRunning.exchange(false)) {
        wantedTone.store(0);
        wantedTone.notify_one();
        // The streaming backend may wait for a change of a tone that was silent already.
        wantedTone.store(1);
        wantedTone.notify_one();
        if (toneThread.joinable()) toneThread.join();
    }
    wantedTone.store(0);
    currentBackend->close();
    currentBackend = &noneToneBackend;
}

uint16_t WantedTone() { return wantedTone.load(); }

void SetBellRinger(void (*ring)()) { bellRinger = ring; }
