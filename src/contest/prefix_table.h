// The prefix table from VARNOC.DAT and the lookup that gives a contact its points and
// its multiplier text.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Room for every prefix and exact call of a country file that the lookup needs (about
// 13,000 for the country file of 2023), with room for the files to grow.
constexpr int prefixTableCapacity = 30000;
constexpr size_t exactCallLimit = 14;  // a whole call, slashes included

struct PrefixEntry {
    char pointsDigit = '0';  // "0".."3"
    std::string prefix;      // 0..9 characters; an exact call up to 14, without its "="
    std::string country;     // the header of its data line without the digit: a name to show
    bool exact = false;      // written "=CALL": matches that whole call only, never as a prefix
};

// Entries are added only through AddPrefixEntry, which keeps the indexes.
struct PrefixTable {
    std::vector<PrefixEntry> entries;  // in file order, at most prefixTableCapacity from a file
    int ignored = 0;                   // entries of the file beyond the capacity, not kept
    std::unordered_map<std::string, int> firstEntry;  // prefix text -> its first entry (1-based)
    std::unordered_map<std::string, int> exactEntry;  // exact call -> its first entry (1-based)
    // country name -> the entry that names its multiplier: its first prefix, or for a
    // country of exact calls only its shortest exact call (the first of equal length)
    std::unordered_map<std::string, int> countryEntry;
    std::string version;  // "2023-05-02" from a first line "... of VERyyyymmdd ...", or empty
};

extern PrefixTable prefixTable;
extern bool prefixFound;

// Appends an entry (no capacity check: that is the file reader's).
void AddPrefixEntry(PrefixTable& table, PrefixEntry entry);
// Reads VARNOC.DAT from the contest directory, echoing its "#" lines and the count line;
// a table whose version is more than a year before `today` ("yyyy-mm-dd", empty: the
// clock's date) adds a line on how to refresh it.
void LoadPrefixTable(std::string today = {});
// The refresh hint for a table of `version` ("yyyy-mm-dd") on `today`; empty when the table
// is younger than a year or its version unknown.
std::string StaleTableHint(std::string_view version, std::string_view today);
// Parses the text of a prefix file into the table (what LoadPrefixTable does after reading);
// echo lines are written to the screen when `echo` is set.
void ParsePrefixFile(std::string_view contents, bool echo);
// The search step of the lookup: the 1-based number of the entry that holds the longest
// leading part of `searchText` (the first in file order among equal prefixes), 0 for none.
// An empty search text is searched once; it matches only an empty prefix.
int FindPrefixEntry(const PrefixTable& table, std::string_view searchText);
// The entry of an exact call equal to `call` (0 for none).
int FindExactEntry(const PrefixTable& table, std::string_view call);
// The entry a country multiplier text stands for: a prefix text, else an exact call.
int EntryOfText(const PrefixTable& table, std::string_view text);
// The text that names the entry's country as a multiplier: a prefix entry's own text, for
// an exact call the text of its country's entry (countryEntry).
std::string CountryTextOf(const PrefixTable& table, int entry);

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
// LookupCall of the record's call written into its `multiplier` and `points`; sets
// prefixFound. With `showMessage` an unknown prefix shows the prefix-unknown bar.
bool LookupPrefix(int qso, bool showMessage);
// The prefix-unknown bar for a call as typed, on row 19 from column 14; the cursor and the
// log window come back after it.
void ShowPrefixUnknown(std::string_view call);
std::string ReduceSlashedCall(std::string_view call, int qso);
// The multiplier text of a (reduced) call by the WPX rule: through the run of digits that
// starts at the first digit from position 2 on; with no such digit the first two
// characters and "0".
std::string PrefixOfCall(std::string_view text);
