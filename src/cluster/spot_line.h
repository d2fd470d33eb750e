// Lines from a DX cluster node or the Reverse Beacon Network: a spot line read by its
// whitespace-separated fields (never by columns: skimmer names such as KM3T-2-# push every
// column along), and the verdict on a line that is not a usable spot.
//
//   DX de SPOTTER: FREQ CALL COMMENT... HHMMZ [LOCATOR]
//
// FREQ is in kHz with an optional fraction; a spotter ending in "-#" is a skimmer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Longest line taken from a node; a longer one is counted and skipped.
constexpr size_t longestClusterLine = 250;
// Longest call a spot may carry (a portable call with prefix and suffix fits).
constexpr size_t longestSpotCall = 15;
// The comment is kept to this many characters (bounded memory per spot).
constexpr size_t longestSpotComment = 30;

struct Spot {
    std::string spotter;       // without the colon ("KM3T-2-#")
    uint64_t frequencyHz = 0;  // the spotted frequency
    std::string call;          // the spotted station, upper case
    std::string comment;       // the fields between call and time, one space apart
    int timeMinutes = -1;      // HHMM as minutes after midnight UTC, -1 when missing
    bool skimmer = false;      // spotted by a skimmer (RBN, CW Skimmer)
};

enum class SpotLineKind : uint8_t {
    spot,          // a usable spot
    other,         // not a spot line: an announcement, WWV, talk, a prompt
    tooLong,       // longer than longestClusterLine
    badFrequency,  // a spot line whose frequency is no number or outside 100 kHz - 300 GHz
    badCall,       // a spot line whose call cannot be a station's call
};

// Reads one line (without its end of line). `spot` is filled only for SpotLineKind::spot.
SpotLineKind ParseSpotLine(std::string_view line, Spot& spot);
// Whether `call` can be a station's call: letters, digits and '/', 3 to longestSpotCall
// characters, at least one letter and one digit, not starting or ending with '/'.
bool IsPlausibleCall(std::string_view call);
// "14025.0" from 14025000 Hz: kHz with one decimal.
std::string FrequencyKhzText(uint64_t hz);
