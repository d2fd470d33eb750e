// The prefix table: VARNOC.DAT read into file-ordered entries, the longest-match lookup
// that gives a contact its points, and the rules that turn a call into its search text
// and its multiplier text.
#include "contest/prefix_table.h"

#include <algorithm>
#include <utility>

#include "log/qso_log.h"
#include "platform/files.h"

PrefixTable prefixTable;

constexpr size_t prefixFileLineLimit = 255;
constexpr size_t prefixTextLimit = 9;
constexpr size_t callLimit = decltype(QsoRecord::call)::capacity;
constexpr size_t multiplierLimit = decltype(QsoRecord::multiplier)::capacity;

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

static bool IsDataLine(std::string_view line) {
    return !line.empty() && line[0] >= '0' && line[0] <= '3';
}

void AddPrefixEntry(PrefixTable& table, PrefixEntry entry) {
    static uint64_t stampsGiven = 0;
    table.contentStamp = ++stampsGiven;
    int number = static_cast<int>(table.entries.size()) + 1;
    table.firstEntry.emplace(entry.prefix, number);  // an equal earlier prefix stays first
    table.firstOfCountry.emplace(entry.country, number);
    table.longestPrefix = std::max(table.longestPrefix, entry.prefix.size());
    table.entries.push_back(std::move(entry));
}

static void AppendEntry(PrefixTable& table, char pointsDigit, std::string_view country,
                        std::string& gathered) {
    if (table.entries.size() < static_cast<size_t>(prefixTableCapacity))
        AddPrefixEntry(table, {pointsDigit, gathered, std::string(country)});
    else
        ++table.ignored;
    gathered.clear();
}

// The country name of a data line: its header after the points digit, without the comma
// and the surrounding spaces.
static std::string_view CountryOfHeader(std::string_view line, size_t comma) {
    std::string_view name = line.substr(1, comma - 1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

// One data line: its first character is the points digit of every prefix on it; the
// header runs to the first comma. Characters after the last comma stay in `gathered` and
// begin the next prefix stored, even from a later line.
static void ScanDataLine(PrefixTable& table, std::string_view line, std::string& gathered) {
    char pointsDigit = line[0];
    size_t comma = line.find(',');
    size_t start = (comma == std::string_view::npos) ? 0 : comma + 1;
    std::string_view country = comma == std::string_view::npos ? "" : CountryOfHeader(line, comma);
    for (size_t i = start; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ') continue;
        if (c == ',') {
            AppendEntry(table, pointsDigit, country, gathered);
        } else if (gathered.size() < prefixTextLimit) {
            gathered += c;
        }
    }
}

std::vector<std::string> ParsePrefixFile(std::string_view contents) {
    prefixTable = PrefixTable{};
    std::vector<std::string> echo;
    std::string gathered;
    for (const std::string& wholeLine : SplitLines(contents)) {
        std::string_view line(wholeLine);
        line = line.substr(0, std::min(line.size(), prefixFileLineLimit));
        if (line.size() >= 2 && line[1] == '#') echo.emplace_back(line);
        if (IsDataLine(line)) ScanDataLine(prefixTable, line, gathered);
    }
    return echo;
}

std::string PrefixCountLine(const PrefixTable& table) {
    std::string countLine = std::to_string(table.entries.size()) + " prefixes installed VARNOC.DAT";
    if (table.ignored > 0) countLine += ", " + std::to_string(table.ignored) + " more ignored (table full)";
    return countLine + ".";
}

// The index gives what a pass over the entries in file order would: the first entry whose
// prefix equals the text. No prefix is longer than the longest held, so the search starts
// at that length.
int FindPrefixEntry(const PrefixTable& table, std::string_view searchText) {
    if (searchText.empty()) {
        auto found = table.firstEntry.find(searchText);
        return found == table.firstEntry.end() ? 0 : found->second;
    }
    for (size_t length = std::min(searchText.size(), table.longestPrefix); length >= 1; --length) {
        auto found = table.firstEntry.find(searchText.substr(0, length));
        if (found != table.firstEntry.end()) return found->second;
    }
    return 0;
}

// L with its first digit from position 2 on replaced by `digit`; with no such digit its
// last character is replaced.
static std::string WithAreaDigit(std::string left, char digit) {
    for (size_t i = 1; i < left.size(); ++i) {
        if (IsDigit(left[i])) {
            left[i] = digit;
            return left;
        }
    }
    if (!left.empty()) left.back() = digit;
    return left;
}

// The search text of a slashed call; `mobile` tells the maritime or aeronautical mobile,
// whose search text is a single space that no entry holds.
static std::string ReduceCall(std::string_view call, bool& mobile) {
    mobile = false;
    size_t slash = call.find('/');
    std::string left(call.substr(0, slash));
    std::string right;
    if (slash != std::string_view::npos) right = call.substr(slash + 1);
    if (left.size() <= right.size()) return left;
    if (right.size() >= 2 && (right == "MM" || right == "AM")) {
        mobile = true;
        return " ";
    }
    if (right.size() >= 2 && right != "QRP") return right;
    if (right.size() == 1 && IsDigit(right[0])) return WithAreaDigit(left, right[0]);
    // "QRP", one other character, or nothing after the slash: the part before it.
    return left;
}

std::string ReduceSlashedCall(std::string_view call, int qso) {
    bool mobile = false;
    std::string search = ReduceCall(call, mobile);
    if (mobile) RecordAt(qso).points = 1;
    return search;
}

CallLookup LookupCall(const PrefixTable& table, std::string_view call) {
    CallLookup result;
    std::string search(call.substr(0, std::min<size_t>(call.size(), callLimit)));
    if (search.find('/') != std::string::npos) {
        bool mobile = false;
        search = ReduceCall(search, mobile);
        if (mobile) result.points = 1;
        result.mobile = mobile;
    }
    result.entry = FindPrefixEntry(table, search);
    if (result.entry != 0) {
        const PrefixEntry& entry = table.entries[static_cast<size_t>(result.entry - 1)];
        result.points = entry.pointsDigit - '0';
        result.multiplier = PrefixOfCall(search).substr(0, multiplierLimit);
    }
    return result;
}

int FirstEntryOfCountry(const PrefixTable& table, std::string_view country) {
    auto found = table.firstOfCountry.find(country);
    return found == table.firstOfCountry.end() ? 0 : found->second;
}

std::string PrefixOfCall(std::string_view text) {
    for (size_t k = 1; k < text.size(); ++k) {
        if (!IsDigit(text[k])) continue;
        size_t end = k + 1;
        while (end < text.size() && IsDigit(text[end])) ++end;
        return std::string(text.substr(0, end));
    }
    return std::string(text.substr(0, std::min<size_t>(text.size(), 2))) + "0";
}
