// The prefix table built from a country file: reading the entity records and their
// aliases, choosing the entries the table needs, writing the table text and proving it.
#include "contest/country_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "contest/prefix_table.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "screen/text_helpers.h"

// Turns the text of a country file into the program's prefix table in stages, each working on the
// result of the one before: parse into entities and aliases, drop the aliases whose answer the
// table gives anyway, render the rest as text, and prove that text. The proof parses the text with
// the program's own parser and repeats the lookups against the source, so an error in the choosing
// or the writing shows up before the disk is touched. VARNOC.DAT is replaced only after all of
// this has succeeded; each earlier failure returns with a report.
constexpr size_t dataLineWidth = 100;
constexpr size_t prefixTextLimit = 9;
// Keeps a report short when one mistake makes a great many lookups differ.
constexpr size_t faultsReported = 10;

// Empty parts are kept: "a,,b" gives three parts and an empty text gives one empty part.
// HeaderProblem relies on this, since it counts fields and an empty field must keep its place.
static std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        // When no separator is left, end is npos and the length comes out huge; substr cuts it to
        // the rest of the text.
        parts.push_back(std::string(text.substr(start, end - start)));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// OK and OM are decided before the continent, so they stay at '0' whatever continent is given.
static char PointsDigitOf(bool okOm, const std::string& continent) {
    if (okOm) return '0';
    return continent == "EU" ? '1' : '3';
}

// Letters and digits only, 1 to 9 of them: what a prefix entry can hold.
static bool IsPlainText(std::string_view text) {
    if (text.empty() || text.size() > prefixTextLimit) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// The length test asks for at least one character before the suffix, so a bare "/MM" does not
// count.
static bool EndsAsMobile(std::string_view call) {
    return call.size() > 3 && (call.ends_with("/MM") || call.ends_with("/AM"));
}

// Why an exact call cannot be an entry of the table; empty when it can: letters, digits
// and slashes, at most 14, and no maritime or aeronautical mobile (whose rule comes first).
static std::string WhyNotExact(std::string_view call) {
    if (call.size() > exactCallLimit) return "longer than 14";
    bool callText = !call.empty() && std::all_of(call.begin(), call.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/';
    });
    if (!callText) return "not a call";
    if (EndsAsMobile(call)) return "a maritime or aeronautical mobile";
    return {};
}

// One alias of an entity: an exact call or a prefix, its override suffixes taken off; a
// continent override gives it its own points.
static bool AddAlias(CountryFile& file, std::string alias, int entity, std::string& error) {
    // A trailing or doubled comma in the alias list leaves an empty part, which is skipped without
    // an error.
    if (alias.empty()) return true;
    // The reference stays valid because only file.aliases grows here. The entity must already be
    // in the list when its aliases are added.
    const CountryEntity& owner = file.entities[static_cast<size_t>(entity)];
    CountryAlias item;
    item.entity = entity;
    item.pointsDigit = owner.pointsDigit;
    size_t open = alias.find('{');
    size_t close = alias.find('}', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && close != std::string::npos) {
        item.continentOverride = true;
        // The override replaces the owner's continent for this alias alone: "AB1{EU}" under an
        // Asian entity gets '1' instead of '3'. The flag is set even when the digit comes out the
        // same, so later code compares the digits before it warns.
        item.pointsDigit = PointsDigitOf(owner.okOm, alias.substr(open + 1, close - open - 1));
    }
    item.exact = alias[0] == '=';
    item.text = alias.substr(item.exact ? 1 : 0);
    // Cuts at the first override mark of any kind: "=AB1CD(14)[28]" becomes the exact call
    // "AB1CD". Without a mark the whole text stays.
    item.text = item.text.substr(0, item.text.find_first_of("([<{~"));
    if (item.exact) {
        ++file.exactCount;
        // An exact alias of the form VERyyyymmdd carries the file's version and is no call. It is
        // counted among the exact aliases but not stored, and a later one replaces an earlier one.
        if (item.text.size() == 11 && item.text.compare(0, 3, "VER") == 0) {
            file.version = item.text;
            return true;
        }
    } else {
        ++file.prefixCount;
        // A prefix that does not fit fails the whole file, whereas an exact call is taken as it
        // stands and judged later by WhyNotExact, which only leaves that call out.
        if (!IsPlainText(item.text)) {
            error = "prefix \"" + item.text + "\" cannot be stored in the table";
            return false;
        }
    }
    file.aliases.push_back(item);
    return true;
}

static bool IsNumber(const std::string& field) {
    std::string text = TrimmedText(field);
    if (text.empty()) return false;
    size_t start = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // The start test refuses a lone sign, for which all_of would be true on an empty range.
    return start < text.size() && std::all_of(text.begin() + static_cast<long>(start), text.end(),
                                              [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

static bool IsContinent(const std::string& field) {
    static const std::set<std::string> continents = {"AF", "AN", "AS", "EU", "NA", "OC", "SA"};
    return continents.count(TrimmedText(field)) != 0;
}

// The header fields an entity record must carry: zones, continent, coordinates and time
// offset as the format writes them, and a primary prefix.
static std::string HeaderProblem(const std::vector<std::string>& fields) {
    // Eight header fields each end in a colon, and the alias list after the last colon makes the
    // ninth part. This test stands first because the ones below index the parts.
    if (fields.size() != 9) return "an entity record without its eight header fields";
    if (TrimmedText(fields[0]).empty()) return "an entity without a name";
    if (!IsNumber(fields[1]) || !IsNumber(fields[2])) return "a zone that is no number";
    if (!IsContinent(fields[3])) return "no continent (AF, AN, AS, EU, NA, OC, SA)";
    for (size_t i = 4; i <= 6; ++i)
        if (!IsNumber(fields[i])) return "a coordinate or time offset that is no number";
    if (TrimmedText(fields[7]).empty()) return "an entity without its primary prefix";
    return {};
}

bool ParseCountryFile(const std::string& text, CountryFile& file, std::string& error) {
    // Results of an earlier parse are dropped. After a failure the entities read so far remain in
    // it, so the caller must go by the return value.
    file = CountryFile{};
    size_t start = 0;
    int line = 1;  // the line at `start`
    // Counts line breaks only from start, where the line number is known, so the file is not
    // counted from its beginning for each record. It must not be asked about a position before
    // start.
    auto lineAt = [&](size_t at) {
        return line + static_cast<int>(std::count(text.begin() + static_cast<long>(start),
                                                   text.begin() + static_cast<long>(at), '\n'));
    };
    auto fail = [&](int atLine, const std::string& why) {
        error = "line " + std::to_string(atLine) + ": " + why;
        return false;
    };
    while (start < text.size()) {
        size_t end = text.find(';', start);
        std::string_view rest(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
        size_t first = rest.find_first_not_of(" \t\r\n");
        // Only white space is left. At the end of the text that is the normal finish, but before a
        // semicolon it means an empty record.
        if (first == std::string_view::npos) {
            if (end == std::string::npos) break;
            return fail(lineAt(end), "a ; without an entity record");
        }
        int recordLine = lineAt(start + first);
        std::vector<std::string> fields = Split(rest, ':');
        // A missing semicolon is reported before the header is checked, so that a file cut short
        // is named as such and not blamed on a field that happens to be incomplete. Fewer than
        // nine parts means the cut fell in the header, otherwise in the aliases.
        if (end == std::string::npos) {
            if (fields.size() < 9)
                return fail(recordLine, "the file ends inside an entity record: it is cut short");
            return fail(lineAt(text.size()), "the file ends inside the aliases of " + TrimmedText(fields[0]) +
                                                 " (no closing ;): it is cut short");
        }
        std::string problem = HeaderProblem(fields);
        if (!problem.empty()) return fail(recordLine, problem);
        CountryEntity entity;
        // A comma ends the name on a table line, so one inside the name would be read as the start
        // of the prefixes.
        for (char c : TrimmedText(fields[0]))
            if (c != ',') entity.name += c;
        std::string primary = TrimmedText(fields[7]);
        if (!primary.empty() && primary[0] == '*') primary.erase(0, 1);  // a WAE-only entity
        entity.okOm = primary == "OK" || primary == "OM";
        entity.pointsDigit = PointsDigitOf(entity.okOm, TrimmedText(fields[3]));
        int index = static_cast<int>(file.entities.size());
        // The entity goes in before its aliases because AddAlias looks up its points by this
        // index.
        file.entities.push_back(entity);
        for (const std::string& alias : Split(fields[8], ','))
            if (!AddAlias(file, TrimmedText(alias), index, error)) return fail(recordLine, error);
        // Must come before start moves, since lineAt counts from the old start.
        line = lineAt(end);
        start = end + 1;
    }
    if (file.prefixCount == 0) {
        error = "no prefixes in the source";
        return false;
    }
    return true;
}

namespace {

// What a lookup gives: the entity and points of the entry found, entity -1 for none.
struct Result {
    // Two lookups that find nothing compare equal, and no real entity has index -1.
    int entity = -1;
    char pointsDigit = 0;
    bool operator==(const Result&) const = default;
};

// A table with the entity of each entry beside it.
struct ProvingTable {
    PrefixTable table;
    // Runs parallel to table.entries, so both must grow together through Add. Lookups number the
    // entries from 1 and use 0 for none, hence the entry - 1 below.
    std::vector<int> entities;

    void Add(const std::string& text, int entity, char pointsDigit, bool exact = false) {
        // The entity's index serves as the country text here; the lookups read the entity from the
        // list beside the table.
        AddPrefixEntry(table, {pointsDigit, text, std::to_string(entity), exact});
        entities.push_back(entity);
    }
    // The program's whole lookup of a call: exact calls first, slashes reduced.
    Result CallResult(const std::string& call) const {
        int entry = LookupCall(table, call).entry;
        if (entry == 0) return {};
        auto index = static_cast<size_t>(entry - 1);
        return {entities[index], table.entries[index].pointsDigit};
    }
    Result Lookup(const std::string& text) const {
        int entry = FindPrefixEntry(table, text);
        if (entry == 0) return {};
        auto index = static_cast<size_t>(entry - 1);
        return {entities[index], table.entries[index].pointsDigit};
    }
};

}  // namespace

// Every source prefix in file order: what a call that is no exact call looks up to.
static ProvingTable FullPrefixList(const CountryFile& file) {
    ProvingTable full;
    for (const CountryAlias& alias : file.aliases)
        if (!alias.exact) full.Add(alias.text, alias.entity, alias.pointsDigit);
    return full;
}

// Aliases of one kind, shorter texts first, file order among equal lengths.
static std::vector<size_t> ByLength(const CountryFile& file, bool exact) {
    std::vector<size_t> order;
    for (size_t i = 0; i < file.aliases.size(); ++i)
        if (file.aliases[i].exact == exact) order.push_back(i);
    // The sort has to be stable: among equal texts the first in the file counts, and both passes
    // rely on meeting it first.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return file.aliases[a].text.size() < file.aliases[b].text.size();
    });
    return order;
}

static std::string OverrideWarning(const CountryAlias& alias, const std::string& why) {
    return std::string(alias.exact ? "=" : "") + alias.text + ": continent override (" +
           alias.pointsDigit + " points) cannot be expressed: " + why;
}

// Prefixes: a prefix goes when the longest shorter prefix kept gives its entity and points
// already, or when the same text came before (it could never win a lookup).
static void KeepPrefixes(const CountryFile& file, std::vector<bool>& kept, ProvingTable& table,
                         TableBuild& build) {
    // Shorter texts come first, so when a prefix is judged, all shorter prefixes that could cover
    // it have been decided.
    std::map<std::string, Result> keptTexts;
    std::map<std::string, size_t> firstOfText;
    for (size_t i : ByLength(file, false)) {
        const CountryAlias& alias = file.aliases[i];
        Result wanted{alias.entity, alias.pointsDigit};
        auto [first, isFirst] = firstOfText.emplace(alias.text, i);
        if (!isFirst) {
            const CountryAlias& earlier = file.aliases[first->second];
            // A repeated prefix is dropped either way. It is worth a warning only when its
            // override asked for points that the first one does not give.
            if (alias.continentOverride && earlier.pointsDigit != alias.pointsDigit)
                build.warnings.push_back(OverrideWarning(alias, "the same prefix comes first"));
            continue;
        }
        Result shorter;
        // Tries the longest shorter text first and stops at the first one kept: for "AB1" it asks
        // for "AB", then "A". If "A" was kept with the same entity and points, "AB1" adds nothing;
        // if either differs, "AB1" is kept. A one-letter prefix starts at length 0, skips the loop
        // and is kept.
        for (size_t length = alias.text.size() - 1; length >= 1 && shorter.entity < 0; --length) {
            auto found = keptTexts.find(alias.text.substr(0, length));
            if (found != keptTexts.end()) shorter = found->second;
        }
        if (shorter == wanted) continue;
        keptTexts[alias.text] = wanted;
        kept[i] = true;
        table.Add(alias.text, alias.entity, alias.pointsDigit);
        ++build.keptPrefixes;
    }
}

// Exact calls: each kept where the table built so far gives it another entity or other
// points (shorter calls first: the lookup of a slashed call may end on a shorter one).
static void KeepExactCalls(const CountryFile& file, std::vector<bool>& kept, ProvingTable& table,
                           TableBuild& build) {
    std::set<std::string> decided;
    for (size_t i : ByLength(file, true)) {
        const CountryAlias& alias = file.aliases[i];
        if (!decided.insert(alias.text).second) continue;  // the first of equal calls counts
        // The table already holds the kept prefixes and the shorter exact calls, so a call is left
        // out only when the program's full lookup gives the right answer without it.
        if (table.CallResult(alias.text) == Result{alias.entity, alias.pointsDigit}) continue;
        std::string why = WhyNotExact(alias.text);
        if (why.empty()) {
            kept[i] = true;
            table.Add(alias.text, alias.entity, alias.pointsDigit, true);
            ++build.keptExactCalls;
            continue;
        }
        // Counts only calls that the table answers differently and that cannot be stored; those it
        // answers rightly have already left the loop.
        ++build.exactCallsNotExpressible;
        if (alias.continentOverride) build.warnings.push_back(OverrideWarning(alias, why));
    }
}

TableBuild BuildTable(const CountryFile& file) {
    TableBuild build;
    std::vector<bool> kept(file.aliases.size(), false);
    ProvingTable table;
    KeepPrefixes(file, kept, table, build);
    KeepExactCalls(file, kept, table, build);
    // The passes choose by length, but the items are collected in file order, which keeps an
    // entity's aliases together so that they can share lines.
    for (size_t i = 0; i < file.aliases.size(); ++i)
        if (kept[i]) {
            const CountryAlias& alias = file.aliases[i];
            build.items.push_back({alias.text, alias.entity, alias.pointsDigit, alias.exact});
        }
    return build;
}

// "yyyy-mm-dd" of the source's version alias, or empty.
static std::string VersionDate(const CountryFile& file) {
    if (file.version.size() != 11) return {};
    return file.version.substr(3, 4) + "-" + file.version.substr(7, 2) + "-" + file.version.substr(9, 2);
}

std::string RenderTable(const CountryFile& file, const std::vector<TableItem>& items) {
    std::string version = file.version.empty() ? "unknown version" : file.version;
    if (!VersionDate(file).empty()) version += " (" + VersionDate(file) + ")";
    auto exactKept = std::count_if(items.begin(), items.end(), [](const TableItem& item) { return item.exact; });
    std::string text = "##  Prefixes from cty.dat of " + version + ", built by make_varnoc\r\n";
    text += "; points: 0 Czech and Slovak Republic, 1 Europe, 3 others; " +
            std::to_string(static_cast<long>(items.size()) - exactKept) + " prefixes of " +
            std::to_string(file.prefixCount) + " and " + std::to_string(exactKept) +
            " exact calls of " + std::to_string(file.exactCount) + " in the source\r\n";
    std::string line;
    const TableItem* lineItem = nullptr;
    auto finishLine = [&] {
        if (!line.empty()) text += line + "\r\n";
        line.clear();
    };
    for (const TableItem& item : items) {
        // A line carries one points digit and one country name for all its items, so a change of
        // either needs a new line, even within one entity when an override changes the points.
        bool sameRun = lineItem && lineItem->entity == item.entity &&
                       lineItem->pointsDigit == item.pointsDigit;
        // The 1 is for the comma: a line of 96 takes a three-letter prefix and ends at 100, while
        // a line of 97 is closed first.
        if (!sameRun || line.size() + item.text.size() + 1 > dataLineWidth) finishLine();
        if (line.empty())
            line = std::string(1, item.pointsDigit) + " " +
                   file.entities[static_cast<size_t>(item.entity)].name + ",";
        line += (item.exact ? "=" : "") + item.text + ",";
        lineItem = &item;
    }
    // The loop closes a line only when another item needs a new one, so the last line is still
    // open here.
    finishLine();
    return text;
}

static void AddFault(std::vector<std::string>& faults, const std::string& fault) {
    if (faults.size() < faultsReported) faults.push_back(fault);
}

// The text through the program's parser: the items, in order, with their points.
static bool ReadsBack(const std::vector<TableItem>& items, const std::string& text,
                      std::vector<std::string>& faults) {
    // The parser fills the global prefixTable, so the running table is set aside and put back
    // before the result is judged. The early return below therefore cannot leave the trial table
    // in use.
    PrefixTable saved = std::exchange(prefixTable, PrefixTable{});
    ParsePrefixFile(text);
    PrefixTable parsed = std::exchange(prefixTable, std::move(saved));
    // The sizes must agree before the loop compares entry with item by index.
    if (parsed.ignored != 0 || parsed.entries.size() != items.size()) {
        AddFault(faults, "the written table parses to " + std::to_string(parsed.entries.size()) +
                             " entries (" + std::to_string(parsed.ignored) + " ignored), not " +
                             std::to_string(items.size()));
        return false;
    }
    for (size_t i = 0; i < items.size(); ++i)
        if (parsed.entries[i].prefix != items[i].text ||
            parsed.entries[i].pointsDigit != items[i].pointsDigit)
            AddFault(faults, "entry " + std::to_string(i + 1) + " does not read back as written");
    // Relies on ProveTable having cleared the list before the call.
    return faults.empty();
}

bool ProveTable(const CountryFile& file, const std::vector<TableItem>& items,
                const std::string& text, std::vector<std::string>& faults) {
    faults.clear();
    if (!ReadsBack(items, text, faults)) return false;
    ProvingTable written;
    // Rebuilt from the items because the comparison needs entity indexes, which the text does not
    // carry. ReadsBack has just shown that items and text agree.
    for (const TableItem& item : items) written.Add(item.text, item.entity, item.pointsDigit, item.exact);
    ProvingTable full = FullPrefixList(file);
    std::set<std::string> decided;
    std::set<int> entitiesHeld;
    for (const TableItem& item : items) entitiesHeld.insert(item.entity);
    int differences = 0;
    for (size_t e = 0; e < file.entities.size(); ++e) {
        // Checked separately because an entity whose prefixes all come earlier under another
        // entity would pass the lookups below and still be absent from the table.
        if (entitiesHeld.count(static_cast<int>(e)) != 0) continue;
        ++differences;
        AddFault(faults, "the table holds no entry of " + file.entities[e].name);
    }
    for (const CountryAlias& alias : file.aliases) {
        if (alias.exact) continue;
        // Compared with the full list and not with the alias itself, since a repeated prefix
        // rightly gives the answer of the first one.
        if (written.Lookup(alias.text) == full.Lookup(alias.text)) continue;
        ++differences;
        AddFault(faults, "the table looks up prefix " + alias.text + " differently");
    }
    for (const CountryAlias& alias : file.aliases) {
        // Follows the rule of KeepExactCalls: the first of equal calls decides, and later ones are
        // not held against the table.
        if (!alias.exact || !decided.insert(alias.text).second) continue;
        if (!WhyNotExact(alias.text).empty()) continue;  // counted by the build
        if (written.CallResult(alias.text) == Result{alias.entity, alias.pointsDigit}) continue;
        ++differences;
        AddFault(faults, "the table looks up exact call " + alias.text + " differently");
    }
    if (differences > 0) AddFault(faults, std::to_string(differences) + " lookups differ");
    return differences == 0;
}

bool ProvenTableText(const CountryFile& file, const TableBuild& build, std::string& text,
                     std::vector<std::string>& faults) {
    faults.clear();
    // Tested before rendering, so the one fault names the size and not the read-back errors that
    // would follow from it.
    if (build.items.size() > static_cast<size_t>(prefixTableCapacity)) {
        faults.push_back("the table takes " + std::to_string(prefixTableCapacity) + " entries, not " +
                         std::to_string(build.items.size()));
        return false;
    }
    text = RenderTable(file, build.items);
    return ProveTable(file, build.items, text, faults);
}

bool ImportCountryFile(const std::string& path, std::string& report) {
    const std::string kept = "; VARNOC.DAT is left as it was";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        report = "cannot read " + path + kept;
        return false;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        report = "cannot read " + path + kept;
        return false;
    }
    CountryFile file;
    std::string error;
    if (!ParseCountryFile(source, file, error)) {
        report = path + " " + error + kept;
        return false;
    }
    // A file cut exactly between two records parses without an error, so only the number of
    // entities can show that its end is gone.
    if (file.entities.size() < countryFileLeastEntities) {
        report = path + " holds " + std::to_string(file.entities.size()) + " entities, not the " +
                 std::to_string(countryFileLeastEntities) + " or more of a whole country file (it ends at line " +
                 std::to_string(std::count(source.begin(), source.end(), '\n') + 1) + "): it is cut short" + kept;
        return false;
    }
    TableBuild build = BuildTable(file);
    std::string text;
    std::vector<std::string> faults;
    if (!ProvenTableText(file, build, text, faults)) {
        // A failed proof leaves at least one fault in the list, so front() has something to
        // return.
        report = path + ": " + faults.front() + kept;
        return false;
    }
    try {
        // The only write, reached after the proof has passed. A run-time error from it becomes the
        // report and does not leave this function. The new table is not loaded into prefixTable
        // here.
        ReplaceFile("VARNOC.DAT", text);
    } catch (const RunTimeError& failure) {
        report = failure.Report() + kept;
        return false;
    }
    std::string version = VersionDate(file).empty() ? "unknown version" : VersionDate(file);
    report = "VARNOC.DAT written from " + path + " (" + version + "): " + std::to_string(file.entities.size()) +
             " entities, " + std::to_string(build.keptExactCalls) + " exact calls of " +
             std::to_string(file.exactCount) + ", " + std::to_string(build.items.size()) + " entries";
    return true;
}
