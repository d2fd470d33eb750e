// The prefix table: VARNOC.DAT read into file-ordered entries, the longest-match lookup
// that gives a contact its points, and the rules that turn a call into its search text
// and its multiplier text.
#include "contest/prefix_table.h"

#include <algorithm>

#include "log/log_window.h"
#include "log/qso_log.h"
#include "platform/console.h"
#include "platform/files.h"

PrefixTable prefixTable;
bool prefixFound = false;

constexpr size_t prefixFileLineLimit = 255;
constexpr size_t prefixTextLimit = 9;
constexpr int messageBarRow = 19;
constexpr size_t messageBarLimit = 35;
constexpr int colourGreen = 2, colourMagenta = 5, colourWhite = 15;

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

static bool IsDataLine(std::string_view line) {
    return !line.empty() && line[0] >= '0' && line[0] <= '3';
}

static void AppendEntry(PrefixTable& table, char pointsDigit, std::string& gathered) {
    if (table.entries.size() < static_cast<size_t>(prefixTableCapacity))
        table.entries.push_back({pointsDigit, gathered});
    else
        ++table.ignored;
    gathered.clear();
}

// One data line: its first character is the points digit of every prefix on it; the
// header runs to the first comma. Characters after the last comma stay in `gathered` and
// begin the next prefix stored, even from a later line.
static void ScanDataLine(PrefixTable& table, std::string_view line, std::string& gathered) {
    char pointsDigit = line[0];
    size_t start = line.find(',');
    start = (start == std::string_view::npos) ? 0 : start + 1;
    for (size_t i = start; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ') continue;
        if (c == ',') {
            AppendEntry(table, pointsDigit, gathered);
        } else if (gathered.size() < prefixTextLimit) {
            gathered += c;
        }
    }
}

void ParsePrefixFile(std::string_view contents, bool echo) {
    prefixTable = PrefixTable{};
    std::string gathered;
    for (const std::string& wholeLine : SplitLines(contents)) {
        std::string_view line(wholeLine);
        line = line.substr(0, std::min(line.size(), prefixFileLineLimit));
        if (echo && line.size() >= 2 && line[1] == '#') {
            WriteText(line);
            EndLine();
        }
        if (IsDataLine(line)) ScanDataLine(prefixTable, line, gathered);
    }
}

void LoadPrefixTable() {
    ParsePrefixFile(ReadWholeFile("VARNOC.DAT"), true);
    std::string countLine =
        std::to_string(prefixTable.entries.size()) + " prefixes installed VARNOC.DAT";
    if (prefixTable.ignored > 0)
        countLine += ", " + std::to_string(prefixTable.ignored) + " more ignored (table full)";
    WriteText(countLine + ".");
    EndLine();
}

int FindPrefixEntry(const PrefixTable& table, std::string_view searchText) {
    std::string_view s = searchText;
    while (true) {
        for (size_t i = 0; i < table.entries.size(); ++i)
            if (table.entries[i].prefix == s) return static_cast<int>(i) + 1;
        if (s.empty()) return 0;
        s.remove_suffix(1);
        if (s.empty()) return 0;
    }
}

// The prefix-unknown bar on row 19 from column 14, white on magenta, as wide as its text
// and two more columns; the call is shown as typed. The cursor and the log window come
// back after it.
static void ShowPrefixUnknown(std::string_view call) {
    int column = CursorColumn();
    int row = CursorRow();
    std::string text = std::string(call) + " - prefix unknown  !";
    text.resize(std::min(text.size(), messageBarLimit));
    SetWindow(14, messageBarRow, static_cast<int>(text.size()) + 15, messageBarRow);
    SetBackground(colourMagenta);
    SetTextColor(colourWhite);
    ClearWindow();
    WriteText(" " + text);
    SetBackground(colourGreen);
    UseLogWindow();
    MoveCursor(column, row);
}

bool LookupPrefix(int qso, bool showMessage) {
    QsoRecord& record = RecordAt(qso);
    record.multiplier.Clear();
    record.points = 0;
    std::string search = record.call.Text();
    std::string reduced = search;
    if (search.find('/') != std::string::npos) {
        search = ReduceSlashedCall(search, qso);
        reduced = search;
    }
    int found = FindPrefixEntry(prefixTable, search);
    prefixFound = found != 0;
    if (prefixFound) {
        const PrefixEntry& entry = prefixTable.entries[static_cast<size_t>(found - 1)];
        record.points = static_cast<uint8_t>(entry.pointsDigit - '0');
        record.multiplier.Set(PrefixOfCall(reduced));
    } else if (showMessage) {
        ShowPrefixUnknown(record.call.View());
    }
    return prefixFound;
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

std::string ReduceSlashedCall(std::string_view call, int qso) {
    size_t slash = call.find('/');
    std::string left(call.substr(0, slash));
    std::string right;
    if (slash != std::string_view::npos) right = call.substr(slash + 1);
    if (left.size() <= right.size()) return left;
    if (right.size() >= 2 && (right == "MM" || right == "AM")) {
        RecordAt(qso).points = 1;
        return " ";
    }
    if (right.size() >= 2 && right != "QRP") return right;
    if (right.size() == 1 && IsDigit(right[0])) return WithAreaDigit(left, right[0]);
    // "QRP", one other character, or nothing after the slash: the part before it.
    return left;
}

std::string PrefixOfCall(std::string_view text) {
    for (size_t k = 1; k < text.size(); ++k)
        if (IsDigit(text[k])) return std::string(text.substr(0, k + 1));
    return std::string(text) + "0";
}
