// The prefix table: VARNOC.DAT read into file-ordered entries, the longest-match lookup
// that gives a contact its points, and the rules that turn a call into its search text
// and its multiplier text.
#include "contest/prefix_table.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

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
    if (!entry.exact) table.longestPrefix = std::max(table.longestPrefix, entry.prefix.size());
    int number = static_cast<int>(table.entries.size()) + 1;
    // an equal earlier text stays first
    // (try_emplace builds no node for a text the index holds already)
    (entry.exact ? table.exactEntry : table.firstEntry).try_emplace(entry.prefix, number);
    auto [named, isFirst] = table.firstOfCountry.try_emplace(entry.country, number);
    if (!isFirst) {
        const PrefixEntry& before = table.entries[static_cast<size_t>(named->second - 1)];
        bool better = before.exact && (!entry.exact || entry.prefix.size() < before.prefix.size());
        if (better) named->second = number;
    }
    table.entries.push_back(std::move(entry));
}

// A gathered text that begins with "=" is an exact call (of up to 14 characters).
static void AppendEntry(PrefixTable& table, char pointsDigit, std::string_view country,
                        std::string& gathered) {
    bool exact = !gathered.empty() && gathered[0] == '=';
    if (table.entries.size() < static_cast<size_t>(prefixTableCapacity))
        AddPrefixEntry(table, {pointsDigit, exact ? gathered.substr(1) : gathered, std::string(country), exact});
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
        } else if (gathered.size() < (!gathered.empty() && gathered[0] == '=' ? exactCallLimit + 1 : prefixTextLimit)) {
            gathered += c;
        }
    }
}

// "yyyy-mm-dd" of the first "VERyyyymmdd" on the line, or empty.
static std::string VersionOfLine(std::string_view line) {
    for (size_t at = line.find("VER"); at != std::string_view::npos; at = line.find("VER", at + 1)) {
        std::string_view digits = line.substr(at + 3, 8);
        if (digits.size() == 8 && std::all_of(digits.begin(), digits.end(), IsDigit))
            return std::string(digits.substr(0, 4)) + "-" + std::string(digits.substr(4, 2)) + "-" +
                   std::string(digits.substr(6, 2));
    }
    return {};
}

std::vector<std::string> ParsePrefixFile(std::string_view contents) {
    prefixTable = PrefixTable{};
    // Room for an entry a comma, within the capacity, so that the indexes grow only once.
    const auto commas = static_cast<size_t>(std::count(contents.begin(), contents.end(), ','));
    const size_t room = std::min(commas, static_cast<size_t>(prefixTableCapacity));
    prefixTable.entries.reserve(room);
    prefixTable.firstEntry.reserve(room);
    std::vector<std::string> echo;
    std::string gathered;
    bool firstLine = true;
    for (const std::string& wholeLine : SplitLines(contents)) {
        std::string_view line(wholeLine);
        if (std::exchange(firstLine, false)) prefixTable.version = VersionOfLine(line);
        line = line.substr(0, std::min(line.size(), prefixFileLineLimit));
        if (line.size() >= 2 && line[1] == '#') echo.emplace_back(line);
        if (IsDataLine(line)) ScanDataLine(prefixTable, line, gathered);
    }
    return echo;
}

std::string PrefixFileProblem(std::string_view contents) {
    std::vector<std::string> lines = SplitLines(contents);
    bool lineEnded = !contents.empty() && (contents.back() == '\n' || contents.back() == '\r');
    if (!lines.empty() && !lineEnded && IsDataLine(lines.back()) && lines.back().back() != ',')
        return "stops inside line " + std::to_string(lines.size());
    bool anyPrefix = false;
    for (const std::string& line : lines) anyPrefix = anyPrefix || (IsDataLine(line) && line.find(',') != std::string::npos);
    if (!anyPrefix) return "holds no prefix (" + std::to_string(lines.size()) + " lines)";
    return {};
}

std::string StaleTableHint(std::string_view version, std::string_view today) {
    if (version.size() != 10 || today.size() != 10) return {};
    std::string yearLater = std::to_string(std::stoi(std::string(version.substr(0, 4))) + 1) +
                            std::string(version.substr(4));
    if (std::string(today) <= yearLater) return {};
    return "The prefix table is from " + std::string(version) + ": refresh it with varno --import-cty cty.dat";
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
    const std::string whole(call.substr(0, std::min<size_t>(call.size(), callLimit)));
    std::string search = whole;
    if (search.find('/') != std::string::npos) {
        bool mobile = false;
        search = ReduceCall(search, mobile);
        if (mobile) result.points = 1;
        result.mobile = mobile;
    }
    if (!result.mobile) {
        result.entry = FindExactEntry(table, whole);
        if (result.entry == 0 && search != whole) result.entry = FindExactEntry(table, search);
    }
    if (result.entry == 0) result.entry = FindPrefixEntry(table, search);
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

int FindExactEntry(const PrefixTable& table, std::string_view call) {
    auto found = table.exactEntry.find(call);
    return found == table.exactEntry.end() ? 0 : found->second;
}

int EntryOfText(const PrefixTable& table, std::string_view text) {
    auto found = table.firstEntry.find(text);
    if (found != table.firstEntry.end()) return found->second;
    return FindExactEntry(table, text);
}

std::string CountryTextOf(const PrefixTable& table, int entry) {
    if (entry < 1 || static_cast<size_t>(entry) > table.entries.size()) return {};
    const PrefixEntry& found = table.entries[static_cast<size_t>(entry - 1)];
    if (!found.exact) return found.prefix;
    int named = FirstEntryOfCountry(table, found.country);
    return table.entries[static_cast<size_t>(named - 1)].prefix;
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
