// The sidetone's sound backends: a backend is a few procedures behind one record, chosen
// once at start by --tone. The platform's setTone hands the wanted tone over with
// PlayTone, which never blocks (the tick calls it); a sound backend sounds it on the tone
// thread. Where no sound device opens, the terminal's bell stands in for the beeps (never
// for the sidetone); the None backend keeps silence (tests, --tone none).
#pragma once
#include <atomic>
#include <cstdint>
#include <string_view>

struct ToneBackend {
    const char* name = "none";
    const char* label = "NONE";  // as the status panel names it
    // It can only ring (the terminal bell): each start of a tone the foreground asks for
    // rings once, so it serves the beeps; the keyer's sidetone from the tick never reaches it.
    bool beepsOnly = false;
    // Gets the device ready; false when it is not there (the choice then falls back).
    bool (*open)() = nullptr;
    // Sounds hz, or silence for 0 (a backend that follows changes of the wanted tone).
    void (*play)(uint16_t hz) = nullptr;
    void (*close)() = nullptr;
    // A backend that streams sound itself (the sound card): runs on the tone thread until
    // `running` goes false, following `wanted`. None for a backend that only plays changes.
    void (*run)(const std::atomic<uint16_t>& wanted, const std::atomic<bool>& running) = nullptr;
};

extern const ToneBackend noneToneBackend;

// The names --tone accepts.
bool IsToneChoice(std::string_view choice);
// Opens the backend for the choice: "none" is silence; "auto" takes the first backend of
// the build that opens (the PC speaker, then the sound card); a named backend that is not
// built in or does not open gives the terminal bell where there is one, else silence.
// Closes the backend in use before; starts the tone thread for a sound backend. Called
// from the foreground, which is then the only thread whose tones ring the bell.
void SelectToneBackend(std::string_view choice);
// The backend in use (the None backend until one is selected).
const ToneBackend& CurrentToneBackend();
// Hands the wanted tone to the tone thread (0 = silence). Never blocks; safe from the tick.
void PlayTone(uint16_t hz);
// Silences and closes the backend in use, stopping the tone thread; the None backend is
// in use afterwards.
void CloseToneBackend();
// The last tone asked for (0 = silence).
uint16_t WantedTone();
// How the terminal rings its bell (the terminal platform installs it while it runs; null
// for none). Called from the foreground only.
void SetBellRinger(void (*ring)());

// The sound card's sidetone, one block at a time: a sine at the wanted frequency whose
// amplitude rises and falls over `rampFrames` samples (a smooth step) so that keying does
// not click; a falling tone keeps its frequency until it is silent. The state carries the
// phase and the level from one block to the next.
struct SineState {
    double phase = 0;  // 0..1 of a cycle
    double level = 0;  // 0 silent .. 1 full
    uint16_t hz = 0;   // the frequency sounding (kept while falling)
};
void FillSidetone(SineState& state, uint16_t wantedHz, int16_t* samples, int frames, int rate,
                  int rampFrames);
