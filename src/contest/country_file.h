// The prefix table built from a country file in the cty.dat format: entity records
// "name: CQ: ITU: continent: lat: lon: TZ: prefix:" followed by comma-separated aliases up
// to ";". An alias is a prefix or an exact call ("="), either with override suffixes: (CQ),
// [ITU], <lat/lon>, {continent}, ~TZ~. Only the continent override matters here: it sets
// the alias's points.
//
// Points digit: 0 for the Czech and Slovak Republics (OK, OL, OM: not worked by OK/OM
// stations in this contest), 1 for a contact in Europe, 3 elsewhere. Each entry's data
// line names its entity, which the 2024 rules count as the country.
//
// The table holds fewer entries than the source has prefixes and exact calls, and the
// program matches prefixes by their leading part and exact calls ("=CALL") as whole calls:
// - a prefix is left out when the longest shorter prefix kept gives the same entity and
//   points (under the longest-match lookup that changes no result);
// - an exact call is kept only where the table's lookup of that call would give another
//   entity or other points. Shorter exact calls are decided first, since the lookup of a
//   slashed call may end on a shorter one.
// An exact call of more than 14 characters, or a maritime or aeronautical mobile (the
// program's mobile rule comes first), cannot be an entry: those are counted, and a
// continent override among them is warned about. CQ and ITU zones, coordinates and time
// offsets have no place in the table.
//
// ProveTable checks a written table against its source: the text read back by the
// program's own parser, every entity held, the prefix lookup of every source prefix equal
// to the lookup over the full prefix list, and the program's lookup of every exact call
// the table can carry giving that call's entity and points.
#pragma once
#include <string>
#include <vector>

struct CountryEntity {
    std::string name;  // without commas: a comma ends the header of a data line
    char pointsDigit = '3';
    bool okOm = false;  // the Czech or Slovak Republic: 0 points whatever the continent
};

struct CountryAlias {
    std::string text;       // without "=" and without override suffixes
    int entity = 0;         // index into the entity list
    char pointsDigit = '3';  // the entity's, or the continent override's
    bool exact = false;
    bool continentOverride = false;
};

struct CountryFile {
    std::vector<CountryEntity> entities;
    std::vector<CountryAlias> aliases;  // prefixes and exact calls, in file order
    int prefixCount = 0;
    int exactCount = 0;
    std::string version;  // the "=VERyyyymmdd" alias, when the file carries one
};

// One entry of the table to write.
struct TableItem {
    std::string text;
    int entity = 0;
    char pointsDigit = '3';
    bool exact = false;
};

struct TableBuild {
    std::vector<TableItem> items;     // in source order
    int keptPrefixes = 0;
    int keptExactCalls = 0;
    int exactCallsNotExpressible = 0;  // the table looks them up otherwise
    std::vector<std::string> warnings;  // continent overrides the table cannot carry
};

// Reads the text of a country file; false with `error` set when it is not one.
bool ParseCountryFile(const std::string& text, CountryFile& file, std::string& error);
TableBuild BuildTable(const CountryFile& file);
// The VARNOC.DAT text: an echo line naming the source and its version, a comment, then
// data lines, one run per entity and points: "<digit> <name>," and its prefixes and exact
// calls ("=CALL"), each ending with a comma.
std::string RenderTable(const CountryFile& file, const std::vector<TableItem>& items);
// True when `text`, read by the program's parser, is `items`, holds every entity and looks
// up every source prefix and every exact call the table can carry as the source says; otherwise false
// with the first faults found in `faults`.
bool ProveTable(const CountryFile& file, const std::vector<TableItem>& items,
                const std::string& text, std::vector<std::string>& faults);

// The table text of a build once proven: false with the faults when the build is beyond
// the table's capacity or the proof fails.
bool ProvenTableText(const CountryFile& file, const TableBuild& build, std::string& text,
                     std::vector<std::string>& faults);

// A country file holds about 340 entities; one with fewer than this is taken as cut short.
constexpr size_t countryFileLeastEntities = 300;
// The refresh of the contest directory's VARNOC.DAT from the country file at `path`
// (cty.dat or its wl_cty.dat variant): read, built, proven, then written through a
// temporary file, sync and rename. True with what was written in `report` (version,
// entities, exact calls); false with the reason, the source's line where there is one, and
// VARNOC.DAT as it was.
bool ImportCountryFile(const std::string& path, std::string& report);
