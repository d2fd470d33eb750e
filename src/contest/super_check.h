// Super Check Partial: the calls of MASTER.SCP (one call a line, "#" comments, lines that
// start with "!" are no calls; about 50,000 calls) and the two searches the partial-check
// panel makes with every keystroke: the calls that hold the typed characters ("?" stands
// for one unknown character) and the N+1 calls, one character off the typed call (one
// changed, one more or one fewer).
//
// Both searches run through an index of the two- and three-character pieces of every call:
// a pattern is checked only against the calls that hold its rarest piece, so a keystroke
// costs a few microseconds where a pass over every call would cost a millisecond.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char superCheckFileName[] = "MASTER.SCP";
constexpr size_t superCheckFromCharacters = 3;  // no SCP search for a shorter typed text

struct SuperCheck {
    bool present = false;
    std::string source;                // the file read
    std::string release;               // its "# Release ..." comment, when it has one
    std::vector<std::string> calls;    // sorted, each once
    int damaged = 0;                   // lines that are no call, skipped
    // A piece of two or three call characters, by its number (PieceNumber in the reader),
    // holds the calls pieceCalls[pieceStart[n]] up to pieceCalls[pieceStart[n + 1]]
    // (indexes into `calls`, ascending, each once): one array for the whole index, built
    // by counting first, so that reading 85,000 calls takes a few milliseconds.
    std::vector<uint32_t> pieceStart;
    std::vector<uint32_t> pieceCalls;
};

extern SuperCheck superCheck;

// Reads the text of an SCP file and builds its index.
SuperCheck ParseSuperCheck(std::string_view text);
// MASTER.SCP from the contest directory, else the first of `installed` (full paths) that
// can be read, into superCheck; gives the start-up lines: the calls, the damaged lines and
// the release (for an installed file a second line with its path), or that the feature is off.
std::vector<std::string> LoadSuperCheck(const std::vector<std::string>& installed);

// The calls that hold `pattern` ("?" one unknown character), in call order; none for a
// pattern shorter than superCheckFromCharacters. At most `limit` of them.
std::vector<std::string> PartialCalls(const SuperCheck& scp, std::string_view pattern, size_t limit);
// The calls one character off `call` (changed, added or left out), in call order; the call
// itself is not one of them. At most `limit`.
std::vector<std::string> NearCalls(const SuperCheck& scp, std::string_view call, size_t limit);
bool HoldsCall(const SuperCheck& scp, std::string_view call);

// What Super Check Partial knows of a typed text, the one search a keystroke makes: the
// N+1 calls of it and the calls that hold it, at most `limit` of each, in call order.
struct SuperCheckMatches {
    std::vector<std::string> near;
    std::vector<std::string> holding;
};
SuperCheckMatches MatchSuperCheck(const SuperCheck& scp, std::string_view typed, size_t limit);
