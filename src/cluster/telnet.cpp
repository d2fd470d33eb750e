// Telnet input. The client agrees to no option: DO x is answered WONT x, WILL x is answered
// DONT x (a refusal is always allowed and ends the negotiation, RFC 854/855), once per
// option and session (a request for the state already in force is not answered); WONT and
// DONT need no answer. Subnegotiation (IAC SB ... IAC SE) is skipped whole.
#include "cluster/telnet.h"

constexpr uint8_t iac = 255, dont = 254, doOption = 253, wont = 252, will = 251, sb = 250,
                  se = 240;

static void TakeTextByte(TelnetInput& input, uint8_t byte, size_t longestLine,
                         std::vector<std::string>& lines) {
    if (byte == '\n') {
        if (input.overLong)
            ++input.overLongLines;
        else
            lines.push_back(std::move(input.partial));
        input.partial.clear();
        input.overLong = false;
        return;
    }
    if (byte == '\r') return;
    if (byte == '\t') byte = ' ';
    if (byte == 0 || byte == '\a') {  // the NUL after a bare CR, a node's beep: nothing
        ++input.droppedBytes;
        return;
    }
    if (byte < 0x20 || byte >= 0x7F) {
        // Any other control or 8-bit byte stands as '?', which no call nor frequency
        // holds: "OK2\xC1BC" is refused, not read as OK2BC, and two fields never merge.
        ++input.droppedBytes;
        byte = '?';
    }
    if (input.overLong) return;
    if (input.partial.size() >= longestLine) {
        input.overLong = true;
        input.partial.clear();
        return;
    }
    input.partial += static_cast<char>(byte);
}

void FeedTelnet(TelnetInput& input, std::string_view bytes, size_t longestLine,
                std::vector<std::string>& lines, std::string& reply) {
    using State = TelnetInput::State;
    for (char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        switch (input.state) {
            case State::text:
                if (byte == iac)
                    input.state = State::command;
                else
                    TakeTextByte(input, byte, longestLine, lines);
                break;
            case State::command:
                if (byte == iac) {  // an escaped 255: an 8-bit byte of the text
                    TakeTextByte(input, byte, longestLine, lines);
                    input.state = State::text;
                } else if (byte >= will && byte <= dont) {
                    input.verb = byte;
                    input.state = State::option;
                } else {
                    input.state = byte == sb ? State::subnegotiation : State::text;
                }
                break;
            case State::option:
                if (input.verb == doOption && !input.refusedDo[byte]) {
                    reply += {char(iac), char(wont), c};
                    input.refusedDo[byte] = true;
                }
                if (input.verb == will && !input.refusedWill[byte]) {
                    reply += {char(iac), char(dont), c};
                    input.refusedWill[byte] = true;
                }
                input.state = State::text;
                break;
            case State::subnegotiation:
                if (byte == iac) input.state = State::subnegotiationCommand;
                break;
            case State::subnegotiationCommand:
                input.state = byte == se ? State::text : State::subnegotiation;
                break;
        }
    }
}
