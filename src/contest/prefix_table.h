// The prefix table from VARNOC.DAT and the lookup that gives a contact its points and
// its multiplier text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

constexpr int prefixTableCapacity = 3500;

struct PrefixEntry {
    char pointsDigit = '0';  // "0".."3"
    std::string prefix;      // 0..9 characters
};

struct PrefixTable {
    std::vector<PrefixEntry> entries;  // in file order, at most 3500
    int ignored = 0;                   // entries of the file beyond the capacity, not kept
};

extern PrefixTable prefixTable;
extern bool prefixFound;

// Reads VARNOC.DAT from the contest directory, echoing its "#" lines and the count line.
void LoadPrefixTable();
// Parses the text of a prefix file into the table (what LoadPrefixTable does after reading);
// echo lines are written to the screen when `echo` is set.
void ParsePrefixFile(std::string_view contents, bool echo);
// The search step of the lookup: the 1-based number of the entry that holds the longest
// leading part of `searchText` (the first in file order among equal prefixes), 0 for none.
// An empty search text is searched once; it matches only an empty prefix.
int FindPrefixEntry(const PrefixTable& table, std::string_view searchText);
bool LookupPrefix(int qso, bool showMessage);
std::string ReduceSlashedCall(std::string_view call, int qso);
std::string PrefixOfCall(std::string_view text);
