// The prefix table built from a country file in the cty.dat format: entity records
// "name: CQ: ITU: continent: lat: lon: TZ: prefix:" followed by comma-separated aliases up
// to ";". An alias is a prefix or an exact call ("="), either with override suffixes: (CQ),
// [ITU], <lat/lon>, {continent}, ~TZ~. Only the continent override matters here: it sets
// the alias's points.
//
// Points digit: 0 for the Czech and Slovak Republics (OK, OL, OM: not worked by OK/OM
// stations in this contest), 1 for a contact in Europe, 3 elsewhere.
//
// The table holds 3500 entries, fewer than the source's prefixes and exact calls, and the
// program matches leading parts only; so
// - a prefix is left out when the longest shorter prefix kept gives the same entity and
//   points (under the longest-match lookup that changes no result);
// - an exact call is kept, as an entry of its own, only where the lookup of the table
//   would give it other points. Shorter exact calls are decided first, so that an entry
//   kept for one is taken into account for the longer ones it leads.
// An exact call with a slash or of more than 9 characters cannot be an entry, nor one
// whose text is a source prefix that scores otherwise: those are counted, and a continent
// override among them that the table cannot carry is warned about.
//
// ProveTable checks a written table against its source: the text read back by the
// program's own parser, the lookup of every source prefix equal to the lookup over the full
// prefix list (entity and points), and every exact call that the table can carry given its
// points.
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
    int exactCallsNotExpressible = 0;  // the table gives them other points
    std::vector<std::string> warnings;  // continent overrides the table cannot carry
};

// Reads the text of a country file; false with `error` set when it is not one.
bool ParseCountryFile(const std::string& text, CountryFile& file, std::string& error);
TableBuild BuildTable(const CountryFile& file);
// The VARNOC.DAT text: an echo line naming the source, a comment, then data lines, one
// run per entity and points: "<digit> <name>," and its prefixes, each ending with a comma.
std::string RenderTable(const CountryFile& file, const std::vector<TableItem>& items);
// True when `text`, read by the program's parser, is `items` and looks up every source
// prefix and every exact call the table can carry as the source says; otherwise false
// with the first faults found in `faults`.
bool ProveTable(const CountryFile& file, const std::vector<TableItem>& items,
                const std::string& text, std::vector<std::string>& faults);
