// The key decoder: turns the bytes a terminal sends into keys as the PC gave them (an
// ordinary key as its code, an extended key as 0 followed by the scan code), whatever
// TERM says: xterm, VTE, konsole, tmux, screen and the Linux console styles, modifier
// parameters, modifyOtherKeys and CSI u, Alt as an ESC prefix or as the eighth bit,
// UTF-8 letters turned into code page 437. What a terminal sends that is not a key
// (OSC, DCS, APC, PM and SOS strings, mouse reports, 8-bit controls) is consumed whole,
// and a bracketed paste gives at most its first word.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int64_t escapeWaitMicros = 25'000;  // Esc alone is reported after this wait
// A string that lost its terminator ends when the input has paused this long; the same
// for a paste that lost its end marker (longer: a paste may stall on a slow link, and
// what follows a stall must not be typed).
constexpr int64_t stringWaitMicros = 250'000;
constexpr int64_t pasteWaitMicros = 2'000'000;
// The most characters a paste hands on: the widest field the program edits.
constexpr size_t pasteWordLimit = 35;

// How bytes from 80h up are read. In a UTF-8 locale they are UTF-8, and a byte that cannot
// begin a character and stands alone is Alt with its low seven bits (a terminal whose Alt
// sets the eighth bit). In any other locale every byte from A0h up is such an Alt key.
enum class KeyInput : uint8_t { utf8, eightBit };

// What the decoder is consuming across reads instead of decoding keys.
enum class Swallow : uint8_t {
    none,
    string,    // OSC, DCS, APC, PM or SOS, up to its terminator
    sequence,  // the rest of an over-long control sequence, up to its final byte
    paste,     // a bracketed paste, up to ESC [ 201 ~
};

struct KeyDecoder {
    KeyInput input = KeyInput::utf8;
    std::string pending;        // bytes of an unfinished sequence
    int64_t pendingSince = 0;   // when the first of them arrived
    int64_t lastInput = 0;      // when the last read arrived
    Swallow swallow = Swallow::none;
    bool belEnds = false;       // the string ends at BEL too (OSC)
    bool c1Ends = false;        // the string ends at the 8-bit ST (9Ch) too
    size_t pasteWord = 0;       // characters of the paste's first word handed on
    bool pasteWordDone = false; // the first word has ended: the rest is dropped
};

// How a reader uses it: feed every read as it arrives; while KeyDecoderWaitMicros is not -1,
// wait for more input at most that long, and when none came call FlushKeyDecoder. The
// terminal should stay in raw mode without CR/LF translation (Enter is CR, Ctrl-J is LF),
// and with the application keypad on (ESC =) the keypad's Enter is Enter, not Ctrl-J.

// Feeds bytes that arrived at `nowMicros`; appends the PC key bytes of every complete key
// to `out`. Unknown sequences are dropped whole.
void FeedKeyBytes(KeyDecoder& decoder, std::string_view input, int64_t nowMicros, std::string& out);
// Resolves an unfinished sequence once the Esc wait has passed (a lone ESC becomes Esc), and
// ends a string or paste whose input has paused past its wait.
void FlushKeyDecoder(KeyDecoder& decoder, int64_t nowMicros, std::string& out);
// Microseconds until FlushKeyDecoder has something to resolve, or -1 when nothing is pending.
int64_t KeyDecoderWaitMicros(const KeyDecoder& decoder, int64_t nowMicros);
