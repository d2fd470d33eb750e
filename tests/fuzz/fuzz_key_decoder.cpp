// The key decoder on any bytes, fed in pieces that the input's first byte cuts, with time
// passing between them and every wait resolved at the end (the lone Esc, an unended string,
// an unended paste): every extended key it gives is whole (0 followed by a scan code) and
// nothing stays pending once the longest wait is over.
#include <string>

#include "fuzz/fuzz_target.h"
#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t piece = data[0] % 16 + 1;
    std::string_view input = InputText(data + 1, size - 1);
    KeyDecoder decoder;
    std::string keys;
    int64_t now = 0;
    for (size_t at = 0; at < input.size(); at += piece) {
        FeedKeyBytes(decoder, input.substr(at, piece), now, keys);
        now += (input[at] & 1) ? escapeWaitMicros * 2 : 1000;
        int64_t wait = KeyDecoderWaitMicros(decoder, now);
        FUZZ_CHECK(wait >= -1);
        if (wait == 0) FlushKeyDecoder(decoder, now, keys);
    }
    const int64_t later = now + pasteWaitMicros + stringWaitMicros + escapeWaitMicros * 4;
    FlushKeyDecoder(decoder, later, keys);
    FUZZ_CHECK(KeyDecoderWaitMicros(decoder, later) == -1);
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == '\0') FUZZ_CHECK(++i < keys.size());
    return 0;
}
