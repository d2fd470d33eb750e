// A node's byte stream on any bytes, cut in pieces by the input's first byte: the telnet
// filter and the spot reader take everything into the store. Every line handed on is
// printable and within the limit, every reply a three-byte refusal (each option refused
// once, so the answers stay bounded however the node repeats), every spot read has a
// plausible call and a frequency in range, and the store never passes its capacity.
#include <string>
#include <vector>

#include "cluster/spot_line.h"
#include "cluster/spot_store.h"
#include "cluster/telnet.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = data[0] % 32 + 1;
    std::string_view input = InputText(data + 1, size - 1);
    TelnetInput telnet;
    SpotStore store;
    store.capacity = 8;
    int64_t now = 0;
    size_t replied = 0;
    for (size_t at = 0; at < input.size(); at += piece) {
        std::vector<std::string> lines;
        std::string reply;
        FeedTelnet(telnet, input.substr(at, piece), 64, lines, reply);
        FUZZ_CHECK(reply.size() % 3 == 0);
        replied += reply.size();
        FUZZ_CHECK(replied <= 2 * 256 * 3);  // each option refused once at most
        for (size_t i = 0; i < reply.size(); i += 3)
            FUZZ_CHECK(static_cast<uint8_t>(reply[i]) == 255 &&
                       (static_cast<uint8_t>(reply[i + 1]) == 252 || static_cast<uint8_t>(reply[i + 1]) == 254));
        FUZZ_CHECK(telnet.partial.size() <= 64);
        for (const std::string& line : lines) {
            FUZZ_CHECK(line.size() <= 64);
            for (char c : line) FUZZ_CHECK(c >= 0x20 && c < 0x7F);
            Spot spot;
            if (ParseSpotLine(line, spot) != SpotLineKind::spot) continue;
            FUZZ_CHECK(IsPlausibleCall(spot.call));
            FUZZ_CHECK(spot.frequencyHz >= 100'000 && spot.frequencyHz <= 300'000'000'000ULL);
            FUZZ_CHECK(spot.comment.size() <= longestSpotComment);
            AddSpot(store, spot, now += 7);
            FUZZ_CHECK(store.spots.size() <= store.capacity);
        }
    }
    return 0;
}
