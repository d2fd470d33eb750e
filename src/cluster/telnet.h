// The telnet side of a node's byte stream: negotiation (IAC sequences) taken out and
// answered with a refusal, so the node falls back to a plain line-mode stream; NUL and
// BEL dropped, every other control or 8-bit byte replaced by '?'; the text cut into lines
// at LF (CR ignored), an over-long line counted and skipped whole.
#pragma once
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TelnetInput {
    enum class State : uint8_t { text, command, option, subnegotiation, subnegotiationCommand };
    State state = State::text;
    uint8_t verb = 0;          // WILL, WONT, DO or DONT waiting for its option byte
    // The options refused so far, each refused once: a node that repeats its requests
    // without reading can make the answers waiting to be sent no longer than this.
    std::bitset<256> refusedDo, refusedWill;
    std::string partial;       // the line not ended yet
    bool overLong = false;     // the line being read passed the limit: skipped to its end
    uint64_t droppedBytes = 0; // control and 8-bit bytes taken out or replaced
    uint64_t overLongLines = 0;
};

// Feeds bytes from the node: complete lines go to `lines`, the answers the negotiation
// asks for go to `reply` (to be sent to the node).
void FeedTelnet(TelnetInput& input, std::string_view bytes, size_t longestLine,
                std::vector<std::string>& lines, std::string& reply);
