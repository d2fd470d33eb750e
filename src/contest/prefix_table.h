// The prefix table from VARNOC.DAT and the lookup that gives a contact its points and
// its multiplier text.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Room for every prefix and exact call of a country file that the lookup needs (about
// 14,000 for the country file of 2023), with room for the files to grow.
constexpr int prefixTableCapacity = 30000;
constexpr size_t exactCallLimit = 14;  // a whole call, slashes included

struct PrefixEntry {
    char pointsDigit = '0';  // "0".."3"
    std::string prefix;      // 0..9 characters; an exact call up to 14, without its "="
    std::string country;     // the header of its data line without the digit: a name to show
    bool exact = false;      // written "=CALL": matches that whole call only, never as a prefix
};

// Hashes a text whether it is held as a string or seen through a view, so that the
// indexes below are searched without copying the text searched for.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TextIndex = std::unordered_map<std::string, int, TextHash, std::equal_to<>>;

// Entries are added only through AddPrefixEntry, which keeps the indexes.
struct PrefixTable {
    std::vector<PrefixEntry> entries;  // in file order, at most prefixTableCapacity from a file
    int ignored = 0;                   // entries of the file beyond the capacity, not kept
    TextIndex firstEntry;  // prefix text -> its first entry (1-based)
    TextIndex exactEntry;  // exact call -> its first entry (1-based)
    // country name -> the entry that names the country: its first prefix, or for a country
    // of exact calls only its shortest exact call (the first of equal length)
    TextIndex firstOfCountry;
    std::string version;  // "2023-05-02" from a first line "... of VERyyyymmdd ...", or empty
    size_t longestPrefix = 0;  // the length of the longest prefix held (exact calls aside)
    // Changes with every entry added (to a value no other table has had), so a lookup
    // remembered with it is known to be of this very content; 0 for an empty table.
    uint64_t contentStamp = 0;
};

extern PrefixTable prefixTable;

// Appends an entry (no capacity check: that is the file reader's).
void AddPrefixEntry(PrefixTable& table, PrefixEntry entry);
// Parses the text of a prefix file into the table; gives its echo lines (those whose
// second character is "#"), which the loader shows. A gathered text that begins with "="
// is an exact call; the first line's "VERyyyymmdd" is the table's version.
std::vector<std::string> ParsePrefixFile(std::string_view contents);
// The refresh hint for a table of `version` ("yyyy-mm-dd") on `today`; empty when the table
// is younger than a year or its version unknown.
std::string StaleTableHint(std::string_view version, std::string_view today);
// The line that follows the echo lines when VARNOC.DAT is loaded: how many prefixes the
// table took (and how many it had no room for).
std::string PrefixCountLine(const PrefixTable& table);
// Why the contents of a prefix file cannot be the table, empty when they can: a file that
// gives no prefix at all, or one that stops inside a data line (no line end after it and
// its last prefix not closed by a comma: a file cut short), names the line.
std::string PrefixFileProblem(std::string_view contents);
// The search step of the lookup: the 1-based number of the entry that holds the longest
// leading part of `searchText` (the first in file order among equal prefixes), 0 for none.
// An empty search text is searched once; it matches only an empty prefix.
int FindPrefixEntry(const PrefixTable& table, std::string_view searchText);
// The entry (1-based) that names a country (firstOfCountry); 0 for a name the table does
// not hold.
int FirstEntryOfCountry(const PrefixTable& table, std::string_view country);
// The entry of an exact call equal to `call` (0 for none).
int FindExactEntry(const PrefixTable& table, std::string_view call);
// The entry a country multiplier text stands for: a prefix text, else an exact call.
int EntryOfText(const PrefixTable& table, std::string_view text);
// The text that names the entry's country as a multiplier: a prefix entry's own text, for
// an exact call the text of the entry that names its country.
std::string CountryTextOf(const PrefixTable& table, int entry);
// The points digits of Europe: 0 (OK, OL, OM) and 1; 2 and 3 are elsewhere.
inline bool PointsDigitInEurope(char pointsDigit) { return pointsDigit <= '1'; }

// What the lookup gives a call, without touching any record: the entry found (0 for none:
// an exact call equal to the whole call, else to its search text, else the longest prefix),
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
