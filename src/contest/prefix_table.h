// The prefix table from VARNOC.DAT and the lookup that gives a contact its points and
// its multiplier text.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

constexpr int prefixTableCapacity = 3500;

struct PrefixEntry {
    char pointsDigit = '0';  // "0".."3"
    std::string prefix;      // 0..9 characters
    std::string country;     // the header of its data line without the digit: a name to show
};

// Hashes a text whether it is held as a string or seen through a view, so that the
// indexes below are searched without copying the text searched for.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TextIndex = std::unordered_map<std::string, int, TextHash, std::equal_to<>>;

// Entries are added only through AddPrefixEntry, which keeps the index of first entries.
struct PrefixTable {
    std::vector<PrefixEntry> entries;  // in file order, at most 3500 when read from a file
    int ignored = 0;                   // entries of the file beyond the capacity, not kept
    TextIndex firstEntry;              // prefix text -> its first entry (1-based)
    TextIndex firstOfCountry;          // country name -> its first entry (1-based)
    size_t longestPrefix = 0;          // the length of the longest prefix held
    // Changes with every entry added (to a value no other table has had), so a lookup
    // remembered with it is known to be of this very content; 0 for an empty table.
    uint64_t contentStamp = 0;
};

extern PrefixTable prefixTable;

// Appends an entry (no capacity check: that is the file reader's).
void AddPrefixEntry(PrefixTable& table, PrefixEntry entry);
// Parses the text of a prefix file into the table; gives its echo lines (those whose
// second character is "#"), which the loader shows.
std::vector<std::string> ParsePrefixFile(std::string_view contents);
// The line that follows the echo lines when VARNOC.DAT is loaded: how many prefixes the
// table took (and how many it had no room for).
std::string PrefixCountLine(const PrefixTable& table);
// The search step of the lookup: the 1-based number of the entry that holds the longest
// leading part of `searchText` (the first in file order among equal prefixes), 0 for none.
// An empty search text is searched once; it matches only an empty prefix.
int FindPrefixEntry(const PrefixTable& table, std::string_view searchText);
// The first entry (1-based) of a country name; 0 for a name the table does not hold.
int FirstEntryOfCountry(const PrefixTable& table, std::string_view country);
// The points digits of Europe: 0 (OK, OL, OM) and 1; 2 and 3 are elsewhere.
inline bool PointsDigitInEurope(char pointsDigit) { return pointsDigit <= '1'; }

// What the lookup gives a call, without touching any record: the entry found (0 for none),
// the points (0 when nothing is found, 1 for a maritime or aeronautical mobile) and the
// multiplier text (at most 6 characters; empty when nothing is found).
struct CallLookup {
    int entry = 0;
    int points = 0;
    std::string multiplier;
    bool mobile = false;  // a maritime or aeronautical mobile (/MM, /AM)
};
CallLookup LookupCall(const PrefixTable& table, std::string_view call);
// The search text of a call with a slash; a maritime or aeronautical mobile gives record
// qso 1 point.
std::string ReduceSlashedCall(std::string_view call, int qso);
// The multiplier text of a (reduced) call by the WPX rule: through the run of digits that
// starts at the first digit from position 2 on; with no such digit the first two
// characters and "0".
std::string PrefixOfCall(std::string_view text);
