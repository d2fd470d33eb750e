// The key decoder: turns the bytes a terminal sends into keys as the PC gave them (an
// ordinary key as its code, an extended key as 0 followed by the scan code), whatever
// TERM says: xterm, VTE, konsole, tmux, screen and the Linux console styles, modifier
// parameters, Alt as an ESC prefix, UTF-8 letters turned into code page 437.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr int64_t escapeWaitMicros = 25'000;  // Esc alone is reported after this wait

struct KeyDecoder {
    std::string pending;        // bytes of an unfinished sequence
    int64_t pendingSince = 0;   // when the first of them arrived
};

// How a reader uses it: feed every read as it arrives; while KeyDecoderWaitMicros is not -1,
// wait for more input at most that long, and when none came call FlushKeyDecoder. The
// terminal should stay in raw mode without CR/LF translation (Enter is CR, Ctrl-J is LF),
// and with the application keypad on (ESC =) the keypad's Enter is Enter, not Ctrl-J.

// Feeds bytes that arrived at `nowMicros`; appends the PC key bytes of every complete key
// to `out`. Unknown sequences are dropped whole.
void FeedKeyBytes(KeyDecoder& decoder, std::string_view input, int64_t nowMicros, std::string& out);
// Resolves an unfinished sequence once the Esc wait has passed (a lone ESC becomes Esc).
void FlushKeyDecoder(KeyDecoder& decoder, int64_t nowMicros, std::string& out);
// Microseconds until FlushKeyDecoder has something to resolve, or -1 when nothing is pending.
int64_t KeyDecoderWaitMicros(const KeyDecoder& decoder, int64_t nowMicros);
