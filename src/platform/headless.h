// The headless platform: stands in for the terminal, the clock, the keyboard and the tone
// so that whole flows run in a test through the same code as the real program. Keys come
// from a script (the run ends with KeyScriptEnded when it is used up), waits move a fake
// clock, and the screen is read straight from cell memory.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct ToneEvent {
    int64_t atMicros = 0;  // fake monotonic time
    uint16_t hz = 0;       // 0 = silence
};

struct HeadlessState {
    uint8_t cursorStart = 0x06, cursorEnd = 0x07;  // last cursor shape set
    std::vector<ToneEvent> tones;                  // every tone change, in order
    uint64_t presents = 0;                         // how often the display was refreshed
    int64_t sleptMs = 0;                           // total of all millisecond waits
};

extern HeadlessState headless;

// Installs the headless operations, clears cell memory and the console, empties the key
// script, starts the fake clock at 2026-05-09 12:00:00 UTC and makes `directory` the
// contest directory.
void StartHeadless(const std::string& directory);

// Appends ordinary keys: each byte is one key code (Enter "\r", Esc "\x1b").
void PushKeys(std::string_view keys);
// Appends one key in the ReadKeyCode form: below 256 an ordinary key, else scan code * 256.
void PushKey(uint16_t code);
// Appends an action that runs when the reader reaches it (to look at the screen mid-flow).
void PushAction(std::function<void()> action);
// Appends a pause: the keys behind it are typed later. A key-pending test sees no key
// there (so discarding pending keys stops at it); a blocking read goes past it.
void PushPause();
size_t PendingScriptItems();
void ClearKeyScript();

// Screen reading, 1-based absolute positions. Text is in code page 437 bytes.
std::string ScreenText(int column, int row, int count);
std::string ScreenRow(int row);
uint8_t ScreenAttr(int column, int row);
// The cursor as the renderer would show it: absolute, 1-based.
int ScreenCursorColumn();
int ScreenCursorRow();

// A fresh directory under the temporary directory, removed with its files when the process
// ends.
std::string MakeScratchDirectory(std::string_view label);
