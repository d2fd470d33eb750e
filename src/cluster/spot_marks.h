// What a spotted station is worth to this station: the band map's marks, from the rules
// in force, drawing nothing and changing no tally; and the cluster command that would
// spot this station itself, which the contest's rules forbid.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

enum class SpotMark : uint8_t {
    dupe,           // worked on the band already
    newMultiplier,  // would bring a multiplier new on the band (prefix; country)
    needed,         // not worked on the band: points, no new multiplier
};

// The mark of `call` on `band` (BandIndex 1..6) against the log as it stands. The one
// place the band map asks the rules. A spot carries no exchange: the station's latest
// logged one stands in for it (under the 2024 rules an OK or OM station's district, so a
// district worked on another band shows as new on this one); a station never worked
// counts by its country alone.
SpotMark SpotMarkOf(std::string_view call, int band);
// The mark as the band map writes it ("dupe", "MULT", "need").
std::string_view SpotMarkText(SpotMark mark);

// Empty when a command may go to the node; otherwise why not, as the operator is told it:
// a "dx" command whose call is the station's own (with or without /P and the like).
std::string SpotCommandProblem(std::string_view command, std::string_view ownCall);
