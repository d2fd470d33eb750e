// The sidetone's sound backends: a backend is a few procedures behind one record, chosen
// once at start by --tone. The platform's setTone hands the wanted tone to the current
// backend; the tick never calls it. Where no sound device opens, the terminal's bell
// stands in for the beeps; the None backend keeps silence (tests, --tone none).
#pragma once
#include <cstdint>
#include <string_view>

struct ToneBackend {
    const char* name = "none";
    const char* label = "NONE";  // as the status panel names it
    // It can only ring (the terminal bell): each start of a tone rings once, so it serves
    // the beeps; a keyer's sidetone should not be handed to it.
    bool beepsOnly = false;
    // Gets the device ready; false when it is not there (the choice then falls back).
    bool (*open)() = nullptr;
    // Sounds hz, or silence for 0.
    void (*play)(uint16_t hz) = nullptr;
    void (*close)() = nullptr;
};

extern const ToneBackend noneToneBackend;

// The names --tone accepts.
bool IsToneChoice(std::string_view choice);
// Opens the backend for the choice: "none" is silence; "auto" takes the first backend of
// the build that opens; a named backend that is not built in or does not open gives the
// terminal bell where there is one, else silence. Closes the backend in use before.
void SelectToneBackend(std::string_view choice);
// The backend in use (the None backend until one is selected).
const ToneBackend& CurrentToneBackend();
// Hands the wanted tone to the backend in use; repeats of the same value are not passed on.
void PlayTone(uint16_t hz);
// Silences and closes the backend in use; the None backend is in use afterwards.
void CloseToneBackend();
// The last tone asked for (0 = silence).
uint16_t WantedTone();
// How the terminal rings its bell (the terminal platform installs it while it runs; null
// for none). Called from the foreground only.
void SetBellRinger(void (*ring)());
