// The prefix table from VARNOC.DAT and the lookup that gives a contact its points and
// its multiplier text.
#pragma once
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

// Entries are added only through AddPrefixEntry, which keeps the index of first entries.
struct PrefixTable {
    std::vector<PrefixEntry> entries;  // in file order, at most 3500 when read from a file
    int ignored = 0;                   // entries of the file beyond the capacity, not kept
    std::unordered_map<std::string, int> firstEntry;  // prefix text -> its first entry (1-based)
};

extern PrefixTable prefixTable;
extern bool prefixFound;

// Appends an entry (no capacity check: that is the file reader's).
void AddPrefixEntry(PrefixTable& table, PrefixEntry entry);
// Reads VARNOC.DAT from the contest directory, echoing its "#" lines and the count line.
void LoadPrefixTable();
// Why the contents of a prefix file cannot be the table, empty when they can: a file that
// gives no prefix at all, or one that stops inside a data line (no line end after it and
// its last prefix not closed by a comma: a file cut short), names the line.
std::string PrefixFileProblem(std::string_view contents);
// Parses the text of a prefix file into the table (what LoadPrefixTable does after reading);
// echo lines are written to the screen when `echo` is set.
void ParsePrefixFile(std::string_view contents, bool echo);
// The search step of the lookup: the 1-based number of the entry that holds the longest
// leading part of `searchText` (the first in file order among equal prefixes), 0 for none.
// An empty search text is searched once; it matches only an empty prefix.
int FindPrefixEntry(const PrefixTable& table, std::string_view searchText);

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
