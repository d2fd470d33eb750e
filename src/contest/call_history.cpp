// The call history: reading N1MM's call-history format, the exchange of a call, merging
// the current log in and writing the format back.
#include "contest/call_history.h"

#include <algorithm>
#include <optional>

#include "log/qso_log.h"
#include "platform/files.h"
#include "screen/text_helpers.h"

// Turns call-history text into rows with an index by call, looks exchanges up in it, merges the
// log into it and turns it back into text. Parsing and merging both store rows through PutRow,
// which keeps the index pointing at the right row. LoadCallHistory fills the shared callHistory
// below; the other functions work on the history passed to them. Calls are upper-cased before they
// are stored or looked up, so the index needs no case handling of its own.
CallHistory callHistory;

// The fields of a line, split at commas and semicolons, trimmed; a trailing separator
// ends the last field and adds none.
static std::vector<std::string> FieldsOf(std::string_view line) {
    std::vector<std::string> fields;
    size_t start = 0;
    // "<=" lets a line that ends in a separator come round once more with an empty rest, which is
    // then dropped: "A,B," gives two fields, "A,," gives "A" and an empty one. An empty line still
    // gives one empty field, so the result is never empty.
    while (start <= line.size()) {
        size_t end = line.find_first_of(",;", start);
        if (end == std::string_view::npos) {
            std::string last = TrimmedText(line.substr(start));
            if (!last.empty() || fields.empty()) fields.push_back(last);
            break;
        }
        fields.push_back(TrimmedText(line.substr(start, end - start)));
        start = end + 1;
    }
    return fields;
}

// Accepts capitals only, so callers upper-case the text first.
static bool IsCallText(std::string_view call) {
    return !call.empty() && call.size() <= 14 && std::all_of(call.begin(), call.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/';
    });
}

// Compares without regard to case; the first match wins when a name occurs twice, and -1 means
// there is no such column.
static int ColumnOf(const CallHistory& history, std::string_view name) {
    for (size_t i = 0; i < history.columns.size(); ++i)
        if (UpperText(history.columns[i]) == UpperText(std::string(name))) return static_cast<int>(i);
    return -1;
}

// A column of -1 or a row shorter than the column reads as empty, so callers need no range check
// before reading.
static std::string FieldAt(const std::vector<std::string>& row, int column) {
    return column >= 0 && static_cast<size_t>(column) < row.size() ? row[static_cast<size_t>(column)] : std::string();
}

// A row for `call`: its fields as wide as the columns.
static void PutRow(CallHistory& history, std::vector<std::string> row, const std::string& call) {
    row.resize(std::max(row.size(), history.columns.size()));
    // The index offered is the one push_back will fill, so emplace must come before it. For a
    // known call emplace changes nothing: the row is replaced in its old place, and the other
    // indexes stay valid.
    auto [found, isNew] = history.rowOfCall.emplace(call, history.rows.size());
    if (isNew)
        history.rows.push_back(std::move(row));
    else
        history.rows[found->second] = std::move(row);
}

CallHistory ParseCallHistory(std::string_view text) {
    CallHistory history;
    history.present = true;
    bool headerSeen = false;
    std::vector<std::string> lines = SplitLines(text);
    for (const std::string& line : lines) {
        std::string trimmed = TrimmedText(line);
        if (trimmed.empty()) continue;
        if (trimmed[0] == '#') {
            // The writer's own first line is dropped, since RenderCallHistory puts a new one in;
            // otherwise each rewrite would add another. The prefix must match the text written
            // there.
            if (trimmed.rfind("# Call history written by VARNO", 0) != 0) history.comments.push_back(trimmed);
            continue;
        }
        if (!headerSeen && trimmed.find("!!Order!!") != std::string::npos) {
            std::vector<std::string> names = FieldsOf(trimmed);
            // Skips the field with the "!!Order!!" mark, so that column 0 is the first field of a
            // data row. FieldsOf gives at least one field, which makes begin() + 1 valid.
            history.columns.assign(names.begin() + 1, names.end());
            headerSeen = true;
            continue;
        }
        if (trimmed[0] == '!') continue;  // other directives
        // A data row before any header fixes the default columns; an "!!Order!!" line further down
        // no longer changes them.
        if (!headerSeen) {
            history.columns = {"Call", "Exch1"};
            headerSeen = true;
        }
        int callColumn = ColumnOf(history, "Call"), exchangeColumn = ColumnOf(history, "Exch1");
        if (callColumn < 0 || exchangeColumn < 0) continue;
        std::vector<std::string> row = FieldsOf(trimmed);
        std::string call = UpperText(FieldAt(row, callColumn));
        std::string exchange = UpperText(FieldAt(row, exchangeColumn));
        if (!IsCallText(call) || exchange.size() > historyExchangeLimit) {
            ++history.damaged;
            history.damagedRows.push_back(trimmed);
            continue;
        }
        // The call passed IsCallText, so it is not empty and its column lies inside the row. The
        // exchange may be missing from a short row, hence the check on the next line; PutRow then
        // widens the row.
        row[static_cast<size_t>(callColumn)] = call;
        if (static_cast<size_t>(exchangeColumn) < row.size()) row[static_cast<size_t>(exchangeColumn)] = exchange;
        PutRow(history, std::move(row), call);
    }
    return history;
}

std::string LoadCallHistory() {
    // Cleared first, so a failed load leaves an empty history with present false instead of the
    // rows of an earlier load.
    callHistory = CallHistory{};
    std::string line;
    std::optional<std::string> text = ReadFileIfAny(callHistoryFileName);
    if (!text && FileExists(callHistoryFileName)) {
        line = std::string(callHistoryFileName) + " cannot be read: call history off.";
    } else if (!text) {
        line = std::string("No ") + callHistoryFileName + ": call history off.";
    } else {
        callHistory = ParseCallHistory(*text);
        line = std::string("Call history ") + callHistoryFileName + ": " + std::to_string(callHistory.rows.size()) +
               " calls";
        if (callHistory.damaged > 0) line += ", " + std::to_string(callHistory.damaged) + " damaged lines skipped";
        line += ".";
    }
    return line;
}

std::string HistoryExchange(const CallHistory& history, std::string_view call) {
    int exchangeColumn = ColumnOf(history, "Exch1");
    auto exchangeOf = [&](const std::string& text) -> std::string {
        auto found = history.rowOfCall.find(text);
        return found == history.rowOfCall.end() ? std::string() : FieldAt(history.rows[found->second], exchangeColumn);
    };
    std::string whole = UpperText(std::string(call));
    // A row with an empty exchange counts as no answer, and the search goes on with the parts of
    // the call.
    if (std::string exchange = exchangeOf(whole); !exchange.empty()) return exchange;
    std::string longest;
    // For "DL/K1ABC/P" the parts are 2, 5 and 1 characters long, so "K1ABC" is looked up; of
    // equally long parts the first is taken. The min turns "no more slashes" into the end of the
    // text, and start then passes the size and ends the loop.
    for (size_t start = 0; start <= whole.size();) {
        size_t end = std::min(whole.find('/', start), whole.size());
        if (end - start > longest.size()) longest = whole.substr(start, end - start);
        start = end + 1;
    }
    // A call without slashes is its own longest part and was already looked up above.
    return longest == whole ? std::string() : exchangeOf(longest);
}

static bool IsSerial(std::string_view text) {
    return text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Works on its own copy and returns it, so callHistory changes only if the caller assigns the
// result.
CallHistory MergeLogIntoHistory(CallHistory history) {
    history.present = true;
    if (history.columns.empty()) history.columns = {"Call", "Exch1"};
    if (ColumnOf(history, "Call") < 0) history.columns.push_back("Call");
    if (ColumnOf(history, "Exch1") < 0) history.columns.push_back("Exch1");
    // Taken after the missing columns are added, so neither lookup can give -1 here.
    auto callColumn = static_cast<size_t>(ColumnOf(history, "Call"));
    auto exchangeColumn = static_cast<size_t>(ColumnOf(history, "Exch1"));
    // Contacts are numbered from 1, and nextQso itself is not read.
    for (int i = 1; i < qsoLog.nextQso; ++i) {
        const QsoRecord& record = RecordAt(i);
        std::string call = UpperText(record.call.Text()), exchange = UpperText(record.nrr.Text());
        if (!IsCallText(call) || exchange.empty() || IsSerial(exchange)) continue;
        auto found = history.rowOfCall.find(call);
        // Starts from a copy of the call's present row, so its other columns survive and just the
        // call and exchange are overwritten.
        std::vector<std::string> row =
            found == history.rowOfCall.end() ? std::vector<std::string>() : history.rows[found->second];
        row.resize(std::max(history.columns.size(), std::max(callColumn, exchangeColumn) + 1));
        row[callColumn] = call;
        row[exchangeColumn] = exchange;
        PutRow(history, std::move(row), call);
    }
    return history;
}

std::string RenderCallHistory(const CallHistory& history) {
    std::string text = "# Call history written by VARNO: " + std::to_string(history.rows.size()) + " calls\r\n";
    for (const std::string& line : history.comments) text += line + "\r\n";
    text += "!!Order!!,";
    for (const std::string& column : history.columns) text += column + ",";
    text += "\r\n";
    for (const std::vector<std::string>& row : history.rows) {
        std::string line;
        // Short rows are filled with empty fields up to the column count. The comma after the last
        // field is the trailing separator FieldsOf ignores, so an empty last column is still read
        // back as a field.
        for (size_t i = 0; i < history.columns.size(); ++i) line += (i < row.size() ? row[i] : std::string()) + ",";
        text += line + "\r\n";
    }
    // Damaged rows go out unchanged after the good ones and are not in the count on the first
    // line; unless corrected, they are skipped and counted again at the next load.
    for (const std::string& line : history.damagedRows) text += line + "\r\n";
    return text;
}
