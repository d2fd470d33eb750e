// make_varnoc: builds the prefix table file VARNOC.DAT from a country file in the cty.dat
// format (entity records "name: CQ: ITU: continent: lat: lon: TZ: prefix:" followed by
// comma-separated aliases up to ";"). Exact calls ("=" aliases) are left out and override
// suffixes are stripped. Points digit: 0 for the Czech and Slovak Republics (OK, OL, OM:
// not worked by OK/OM stations in this contest), 1 for an entity in Europe, 3 elsewhere.
//
// The table holds 3500 entries, fewer than the source's plain prefixes, so a prefix is
// dropped when a shorter prefix already kept gives the same entity and points: under the
// longest-match lookup that changes no result. The tool proves it before it writes the
// file: the written text is parsed by the program's own parser, and the program's lookup
// over the full list and over the parsed table must agree for every prefix of the source.
//
// Usage: make_varnoc [SOURCE [OUTPUT]]; by default /usr/share/tlf/cty.dat and the data
// file of the source tree. Exit status 0 when the file was written, 1 on any fault.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "contest/prefix_table.h"
#include "platform/files.h"
#include "platform/platform.h"

struct Entity {
    std::string name;  // without commas: a comma ends the header of a data line
    char pointsDigit = '3';
};

struct SourcePrefix {
    std::string text;
    int entity = 0;  // index into the entity list
};

struct CountryFile {
    std::vector<Entity> entities;
    std::vector<SourcePrefix> prefixes;  // every plain prefix, in file order
    int exactCalls = 0;
    std::string version;  // the "=VERyyyymmdd" alias, when the file carries one
};

constexpr size_t dataLineWidth = 100;
constexpr size_t prefixTextLimit = 9;

static std::string Trim(std::string_view text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

static std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        parts.push_back(std::string(text.substr(start, end - start)));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

static char PointsDigitOf(std::string primary, const std::string& continent) {
    if (!primary.empty() && primary[0] == '*') primary.erase(0, 1);  // a WAE-only entity
    if (primary == "OK" || primary == "OM") return '0';
    return continent == "EU" ? '1' : '3';
}

static bool IsPlainPrefix(std::string_view text) {
    if (text.empty() || text.size() > prefixTextLimit) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

static bool Fail(const std::string& message) {
    std::fprintf(stderr, "make_varnoc: %s\n", message.c_str());
    return false;
}

// One alias of an entity: an exact call, or a prefix with its overrides stripped.
static bool AddAlias(CountryFile& file, std::string alias, int entity) {
    if (alias.empty()) return true;
    if (alias[0] == '=') {
        ++file.exactCalls;
        if (alias.size() == 12 && alias.compare(0, 4, "=VER") == 0) file.version = alias.substr(1);
        return true;
    }
    alias = alias.substr(0, alias.find_first_of("([<{~"));
    if (!IsPlainPrefix(alias))
        return Fail("prefix \"" + alias + "\" cannot be stored in the table");
    file.prefixes.push_back({alias, entity});
    return true;
}

static bool ParseCountryFile(const std::string& text, CountryFile& file) {
    for (const std::string& record : Split(text, ';')) {
        if (Trim(record).empty()) continue;
        std::vector<std::string> fields = Split(record, ':');
        if (fields.size() != 9) return Fail("an entity record without its eight header fields");
        Entity entity;
        for (char c : Trim(fields[0]))
            if (c != ',') entity.name += c;
        entity.pointsDigit = PointsDigitOf(Trim(fields[7]), Trim(fields[3]));
        int index = static_cast<int>(file.entities.size());
        file.entities.push_back(entity);
        for (const std::string& alias : Split(fields[8], ','))
            if (!AddAlias(file, Trim(alias), index)) return false;
    }
    if (file.prefixes.empty()) return Fail("no prefixes in the source");
    return true;
}

// Indices of the prefixes kept in the table, in source order. Shorter prefixes are decided
// first; a prefix goes when the longest shorter prefix kept gives its entity already (the
// points follow the entity), or when the same text came before (it could never win).
static std::vector<size_t> ReduceTable(const CountryFile& file) {
    std::vector<size_t> byLength(file.prefixes.size());
    for (size_t i = 0; i < byLength.size(); ++i) byLength[i] = i;
    std::stable_sort(byLength.begin(), byLength.end(), [&](size_t a, size_t b) {
        return file.prefixes[a].text.size() < file.prefixes[b].text.size();
    });
    std::map<std::string, int> kept;  // text -> entity
    std::set<std::string> decided;
    std::vector<size_t> keptIndices;
    for (size_t i : byLength) {
        const SourcePrefix& prefix = file.prefixes[i];
        if (!decided.insert(prefix.text).second) continue;
        int shorterEntity = -1;
        for (size_t length = prefix.text.size() - 1; length >= 1 && shorterEntity < 0; --length) {
            auto found = kept.find(prefix.text.substr(0, length));
            if (found != kept.end()) shorterEntity = found->second;
        }
        if (shorterEntity == prefix.entity) continue;
        kept[prefix.text] = prefix.entity;
        keptIndices.push_back(i);
    }
    std::sort(keptIndices.begin(), keptIndices.end());
    return keptIndices;
}

// The file text: the echo line naming the source, a comment, then per entity its data
// lines, each "<digit> <name>," followed by prefixes that all end with a comma.
static std::string RenderTable(const CountryFile& file, const std::vector<size_t>& kept) {
    std::string version = file.version.empty() ? "unknown version" : file.version;
    if (file.version.size() == 11)
        version += " (" + file.version.substr(3, 4) + "-" + file.version.substr(7, 2) + "-" +
                   file.version.substr(9, 2) + ")";
    std::string text = "##  Prefixes from cty.dat of " + version + ", built by make_varnoc\r\n";
    text += "; points: 0 Czech and Slovak Republic, 1 Europe, 3 others; " +
            std::to_string(kept.size()) + " prefixes of " +
            std::to_string(file.prefixes.size()) + " in the source\r\n";
    std::string line;
    int lineEntity = -1;
    auto finishLine = [&] {
        if (!line.empty()) text += line + "\r\n";
        line.clear();
    };
    for (size_t i : kept) {
        const SourcePrefix& prefix = file.prefixes[i];
        const Entity& entity = file.entities[static_cast<size_t>(prefix.entity)];
        if (prefix.entity != lineEntity || line.size() + prefix.text.size() + 1 > dataLineWidth)
            finishLine();
        if (line.empty()) line = std::string(1, entity.pointsDigit) + " " + entity.name + ",";
        line += prefix.text + ",";
        lineEntity = prefix.entity;
    }
    finishLine();
    return text;
}

// Entity and points of the entry that a lookup finds; -1 for none.
struct LookupResult {
    int entity = -1;
    char pointsDigit = 0;
    bool operator==(const LookupResult&) const = default;
};

// The written text through the program's parser, then the program's lookup over the full
// list and over the parsed table for every source prefix.
static bool ProveTable(const CountryFile& file, const std::vector<size_t>& kept,
                       const std::string& text) {
    ParsePrefixFile(text, false);
    const PrefixTable parsed = std::exchange(prefixTable, PrefixTable{});
    if (parsed.ignored != 0 || parsed.entries.size() != kept.size())
        return Fail("the written table parses to " + std::to_string(parsed.entries.size()) +
                    " entries (" + std::to_string(parsed.ignored) + " ignored), not " +
                    std::to_string(kept.size()));
    PrefixTable full;
    for (const SourcePrefix& prefix : file.prefixes)
        full.entries.push_back({file.entities[static_cast<size_t>(prefix.entity)].pointsDigit,
                                prefix.text});
    for (size_t i = 0; i < kept.size(); ++i)
        if (parsed.entries[i].prefix != file.prefixes[kept[i]].text ||
            parsed.entries[i].pointsDigit != full.entries[kept[i]].pointsDigit)
            return Fail("entry " + std::to_string(i + 1) + " does not read back as written");
    // `sourceOf` maps a table entry to its source prefix (none: the table is the full list).
    auto resultOf = [&](const PrefixTable& table, const std::vector<size_t>* sourceOf, int entry) {
        if (entry == 0) return LookupResult{};
        auto index = static_cast<size_t>(entry - 1);
        size_t source = sourceOf ? (*sourceOf)[index] : index;
        return LookupResult{file.prefixes[source].entity, table.entries[index].pointsDigit};
    };
    int differences = 0;
    for (const SourcePrefix& prefix : file.prefixes) {
        LookupResult wanted = resultOf(full, nullptr, FindPrefixEntry(full, prefix.text));
        LookupResult got = resultOf(parsed, &kept, FindPrefixEntry(parsed, prefix.text));
        if (wanted == got) continue;
        if (++differences <= 10) Fail("the reduced table looks up " + prefix.text + " differently");
    }
    if (differences > 0) return Fail(std::to_string(differences) + " lookups differ");
    return true;
}

static bool ReadSource(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot read " + path);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

static bool WriteOutput(const std::string& path, const std::string& text) {
    std::filesystem::path output(path);
    std::string directory = output.parent_path().string();
    SetFileDirectory(directory.empty() ? "." : directory);
    try {
        ReplaceFile(output.filename().string(), text);
    } catch (const RunTimeError& error) {
        return Fail(error.Report());
    }
    return true;
}

int main(int argc, char** argv) {
    std::string source = argc > 1 ? argv[1] : "/usr/share/tlf/cty.dat";
    std::string output = argc > 2 ? argv[2] : VARNO_SOURCE_DIR "/data/VARNOC.DAT";
    std::string sourceText;
    CountryFile file;
    if (!ReadSource(source, sourceText) || !ParseCountryFile(sourceText, file)) return 1;
    std::vector<size_t> kept = ReduceTable(file);
    std::printf("make_varnoc: %zu entities, %zu plain prefixes, %d exact calls left out; "
                "%zu prefixes in the table\n",
                file.entities.size(), file.prefixes.size(), file.exactCalls, kept.size());
    if (kept.size() > static_cast<size_t>(prefixTableCapacity)) {
        Fail("the table takes " + std::to_string(prefixTableCapacity) + " entries");
        return 1;
    }
    std::string text = RenderTable(file, kept);
    if (!ProveTable(file, kept, text)) return 1;
    std::printf("make_varnoc: lookups of all %zu source prefixes agree\n", file.prefixes.size());
    if (!WriteOutput(output, text)) return 1;
    std::printf("make_varnoc: wrote %s\n", output.c_str());
    return 0;
}
