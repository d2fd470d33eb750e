// The prefix table: reading the file format, the capacity, and the longest-match lookup
// with the slash rules and the multiplier text, live and in the re-check.
#include <set>
#include <string>
#include <vector>

#include "contest/prefix_fixture.h"
#include "contest/rules.h"
#include "platform/files.h"

namespace {

// The table as "digit:prefix" items, for comparing with a case's expectation.
std::vector<std::string> TableItems() {
    std::vector<std::string> items;
    // An exact entry gets its "=" from the flag and not from its text, so the call 4U1UN and a
    // prefix 4U1UN would compare as different items. An empty prefix shows as its digit and a bare
    // colon, "2:".
    for (const PrefixEntry& entry : prefixTable.entries)
        items.push_back(std::string(1, entry.pointsDigit) + ":" + (entry.exact ? "=" : "") + entry.prefix);
    return items;
}

struct ParseCase {
    const char* what;
    std::string file;
    std::vector<std::string> entries;
};

TEST_F(RulesTest, PrefixFileLinesAddEntriesByTheirRules) {
    std::string longLine = "1 x,";
    // The header takes 4 characters and the 125 pairs take 250, so the line stands at 254 and has
    // room for one more character.
    for (int i = 0; i < 125; ++i) longLine += "A,";
    longLine += "BC,";  // B is character 255; C and its comma are beyond the line limit
    // Equal prefixes are not merged: 125 times "A," gives 125 entries.
    std::vector<std::string> a125(125, "1:A");
    std::vector<std::string> longExpected = a125;
    // B has lost its comma to the limit, so it waits as a tail. The next data line completes it to
    // BZ and gives it that line's digit, 3.
    longExpected.push_back("3:BZ");
    // A prefix takes the digit of the line on which its comma stands: DB from a "1" line and C
    // from a "3" line become 3:DBC. A data line without a comma is carried whole, digit included,
    // so "2X Y" loses its space and ends up before Q as 3:2XYQ. The very first character decides
    // whether a line holds data, so a leading space is enough to have it skipped.
    const ParseCase cases[] = {
        {"a country line", "1 Germany,DA,DB,DL,\r\n", {"1:DA", "1:DB", "1:DL"}},
        {"LF line ends", "3 Japan,JA,\n0 Czech,OK,\n", {"3:JA", "0:OK"}},
        {"comment, heading and echo lines", "; c,XX,\r\nhead,YY,\r\n## h,ZZ,\r\n", {}},
        {"first character not 0-3", "4 x,AA,\r\n 1 x,BB,\r\nA x,CC,\r\n", {}},
        {"spaces inside a prefix", "1 x,D L, 9 A ,\r\n", {"1:DL", "1:9A"}},
        {"a prefix cut to 9", "1 x,ABCDEFGHIJK,\r\n", {"1:ABCDEFGHI"}},
        {"adjacent commas", "2 x,DA,,DB,\r\n", {"2:DA", "2:", "2:DB"}},
        {"a tail carried to the next data line", "1 x,DA,DB\r\n3 y,C,\r\n", {"1:DA", "3:DBC"}},
        {"a tail kept over other lines", "1 x,DB\r\n; note\r\n\r\n3 y,C,\r\n", {"3:DBC"}},
        {"a data line without a comma", "1 x,DA,\r\n2X Y\r\n3 z,Q,\r\n", {"1:DA", "3:2XYQ"}},
        {"the header ends at the first comma", "1 a b c,DA,\r\n", {"1:DA"}},
        {"characters beyond 255 skipped", longLine + "\r\n3 y,Z,\r\n", longExpected},
        {"exact calls of up to 14 characters, slashes kept", "3 x,=4U1UN,=EA1CYK/VP8,=AB1CDEFGHIJKLMNOP,\r\n",
         {"3:=4U1UN", "3:=EA1CYK/VP8", "3:=AB1CDEFGHIJKLM"}},
        {"an = inside a prefix is no exact call", "1 x,D=L,\r\n", {"1:D=L"}},
    };
    for (const ParseCase& c : cases) {
        ParsePrefixFile(c.file);
        EXPECT_EQ(TableItems(), c.entries) << c.what;
        // Skipped lines, shortened prefixes and characters beyond the line limit do not count as
        // ignored; the count is for entries that found no room.
        EXPECT_EQ(prefixTable.ignored, 0) << c.what;
    }
}
TEST_F(RulesTest, PrefixTableKeepsTheFirstEntriesToItsCapacityAndCountsTheRest) {
    // The file overshoots by a known 100. The short file parsed further down must then reset both
    // the count and the entries.
    ParsePrefixFile(NumberedPrefixFile(prefixTableCapacity + 100));
    ASSERT_EQ(prefixTable.entries.size(), static_cast<size_t>(prefixTableCapacity));
    EXPECT_EQ(prefixTable.ignored, 100);
    EXPECT_EQ(prefixTable.entries.front().prefix, "P0");
    // The numbers start at 0, so the last prefix kept is one below the capacity. If late entries
    // replaced early ones, this check or the one on P0 would fail.
    EXPECT_EQ(prefixTable.entries.back().prefix, "P" + std::to_string(prefixTableCapacity - 1));
    ParsePrefixFile("1 x,DL,\r\n");
    EXPECT_EQ(prefixTable.ignored, 0) << "a new parse starts afresh";
    EXPECT_EQ(prefixTable.entries.size(), 1u);
}

// LookupPrefix takes a record number, reads the call from that record and leaves its result in the
// return value, in prefixFound and in the record's points and text. LookupCall takes the table and
// a bare call. No file is parsed here, so the expected points rest on the table the fixture leaves
// in force.
TEST_F(RulesTest, LookupGivesPointsAndMultiplierText) {
    // Points and multiplier come from the reduced call. KA1ABCD/VEXYZA goes by its shorter part
    // VEXYZA, which has no digit and gives VE0. OK1ABC/2 becomes OK2ABC and gives OK2. A /MM or
    // /AM station gets 1 point although nothing is found, but DL1ABC/P/MM is split at its first
    // slash, leaving "P/MM", which is no mobile and matches no prefix: 0 points.
    const LookupCase cases[] = {
        {"DL1ABC", 1, "DL1", true},     {"JA1ABC", 3, "JA1", true},
        {"OK1ABC", 0, "OK1", true},     {"OM3XY", 0, "OM3", true},
        {"2E1ABC", 1, "2E1", true},     {"K1ABC", 3, "K1", true},
        {"AA1K", 3, "AA1", true},       {"9A3XY", 1, "9A3", true},
        {"DLX", 1, "DL0", true},        {"DL/OK1ABC", 1, "DL0", true},
        {"OK1ABC/P", 0, "OK1", true},   {"OK1ABC/QRP", 0, "OK1", true},
        {"OK1ABC/2", 0, "OK2", true},   {"K1ABC/VE3", 3, "VE3", true},
        {"OK1ABC/", 0, "OK1", true},    {"OK1ABC/MM", 1, "", false},
        {"OK1ABC/AM", 1, "", false},    {"ZZ1ZZ", 0, "", false},
        {"/P", 0, "", false},           {"KA1ABCD/VEXYZA", 3, "VE0", true},
        {"DL1ABC/P/MM", 0, "", false},  {"DL1ABCDEFGHIJK", 1, "DL1", true},
    };
    for (const LookupCase& c : cases) {
        QsoRecord& record = RecordAt(1);
        record.call.Set(c.call);
        // OLD and 7 are results that no case expects, so a lookup that failed to write the record
        // would show up, also where the right result is an empty text or 0 points.
        record.multiplier.Set("OLD");
        record.points = 7;
        bool found = LookupPrefix(1);
        EXPECT_EQ(found, c.found) << c.call;
        EXPECT_EQ(prefixFound, c.found) << c.call;
        EXPECT_EQ(record.points, c.points) << c.call;
        EXPECT_EQ(LookupCall(prefixTable, c.call).multiplier, c.multiplier) << c.call;
        EXPECT_EQ(record.multiplier.Text(), CountedUnderClassicRules(c)) << c.call;
    }
}

TEST_F(RulesTest, LookupTakesTheLongestPrefixAndTheFirstOfEqualOnes) {
    // The last line has nothing between its two commas, which enters an empty prefix worth 2
    // points. OK stands twice with different digits, so the points tell which of the two was
    // taken.
    ParsePrefixFile("3 a,U,UA9,\r\n1 b,UA,\r\n0 c,OK,\r\n1 d,OK,\r\n2 e,,\r\n");
    // UB1ABC matches no entry until it is shortened to U, hence 3 points. /P reduces to an empty
    // text, whose multiplier is no characters plus "0". X1ABC is shortened as far as X and then
    // given up; going on to the empty prefix would give every unknown call 2 points.
    const LookupCase cases[] = {
        {"UA9ABC", 3, "UA9", true},  // UA9 is longer than UA
        {"UA1ABC", 1, "UA1", true},
        {"UB1ABC", 3, "UB1", true},
        {"OK1ABC", 0, "OK1", true},  // the "0" line comes first
        {"/P", 2, "0", true},        // an empty search text matches the empty prefix
        {"X1ABC", 0, "", false},     // the empty prefix is never reached by shortening
    };
    for (const LookupCase& c : cases) {
        RecordAt(1).call.Set(c.call);
        EXPECT_EQ(LookupPrefix(1), c.found) << c.call;
        EXPECT_EQ(RecordAt(1).points, c.points) << c.call;
        EXPECT_EQ(LookupCall(prefixTable, c.call).multiplier, c.multiplier) << c.call;
        EXPECT_EQ(RecordAt(1).multiplier.Text(), CountedUnderClassicRules(c)) << c.call;
    }
}

TEST_F(RulesTest, EmptyTableFindsNothing) {
    // An empty file leaves an empty table and not the one read before. Even the empty search text
    // of /P then matches nothing.
    ParsePrefixFile("");
    for (const char* call : {"DL1ABC", "OK1ABC/P", "/P"}) {
        RecordAt(1).call.Set(call);
        EXPECT_FALSE(LookupPrefix(1)) << call;
        EXPECT_EQ(RecordAt(1).points, 0) << call;
        EXPECT_TRUE(RecordAt(1).multiplier.Empty()) << call;
    }
    // The mobile's 1 point comes from the suffix and needs no table entry, so it is given here too
    // while the call still counts as not found.
    RecordAt(1).call.Set("OK1ABC/MM");
    EXPECT_FALSE(LookupPrefix(1));
    EXPECT_EQ(RecordAt(1).points, 1);
}

// The points are part of the result because the reduction itself writes them into the record for a
// mobile station.
struct ReduceCase {
    const char* call;
    const char* result;
    int points;  // of the record afterwards; it starts at 7
};

TEST_F(RulesTest, SlashedCallsReduceByTheirRules) {
    // Without a special suffix the shorter part wins, and the first part when both are equal:
    // AB/CD gives AB. The split is at the first slash, so OK1ABC/P/MM leaves "P/MM". A single
    // digit replaces the call's own, 9A1AA/0 giving 9A0AA; ABC/1 has none and its third character
    // gives way. MM counts as mobile behind the slash, not before it. A mobile yields one space,
    // which stays distinct from the empty text of /P that an empty prefix can match.
    const ReduceCase cases[] = {
        {"DL/OK1ABC", "DL", 7},       {"MM/OK1ABC", "MM", 7},
        {"OK1ABC/MM", " ", 1},        {"OK1ABC/AM", " ", 1},
        {"K1A/MM", " ", 1},           {"OK1AB/MMX", "MMX", 7},
        {"K1ABC/VE3", "VE3", 7},      {"OK1ABC/P/MM", "P/MM", 7},
        {"OK1ABC/QRP", "OK1ABC", 7},  {"OK1ABC/2", "OK2ABC", 7},
        {"9A1AA/0", "9A0AA", 7},      {"ABC/1", "AB1", 7},
        {"OK1ABC/P", "OK1ABC", 7},    {"OK1ABC/", "OK1ABC", 7},
        {"/P", "", 7},                {"/", "", 7},
        {"AB/CD", "AB", 7},
    };
    for (const ReduceCase& c : cases) {
        // Set again for each case, as a mobile before it would have left 1 behind.
        RecordAt(1).points = 7;
        EXPECT_EQ(ReduceSlashedCall(c.call, 1), c.result) << c.call;
        EXPECT_EQ(RecordAt(1).points, c.points) << c.call;
    }
}

// The WPX rule: through the whole run of digits that starts at the first digit from
// position 2 on; with none, the first two characters and "0".
TEST_F(RulesTest, PrefixOfCallEndsAtTheFirstDigitAfterTheFirstCharacter) {
    // A digit in first place does not end the prefix: 2E1ABC runs on to 2E1, and 1A, with no later
    // digit, gets a 0 added. W1AW1 stops after the first run of digits, while HG1956X keeps all
    // four of its digits.
    const std::pair<const char*, const char*> cases[] = {
        {"OK1ABC", "OK1"}, {"2E1ABC", "2E1"},   {"3DA0XY", "3DA0"},     {"DL", "DL0"},
        {"OK2ABC", "OK2"}, {"", "0"},           {"K", "K0"},            {"1A", "1A0"},
        {"11", "11"},      {"A1", "A1"},        {"DLOK", "DL0"},        {"S51ABC", "S51"},
        {"S57XYZ", "S57"}, {"E73A", "E73"},     {"A41ZZ", "A41"},       {"4X4ABC", "4X4"},
        {"HG1956X", "HG1956"}, {"VE3", "VE3"},  {"RAEM", "RA0"},        {"K1", "K1"},
        {"9A", "9A0"},     {"YO2009", "YO2009"}, {"W1AW1", "W1"},
    };
    for (const auto& [text, prefix] : cases) EXPECT_EQ(PrefixOfCall(text), prefix) << text;
}

// The WPX prefixes of calls and of their portable forms, as the live lookup and the
// re-check (UPD) give them: the two agree.
TEST_F(RulesTest, WpxPrefixesAgreeLiveAndInTheRecheck) {
    ParsePrefixFile("1 Slovenia,S5,\r\n1 Croatia,9A,\r\n1 Germany,DL,\r\n0 Czech,OK,\r\n"
                    "1 Hungary,HG,HA,\r\n1 Israel,4X,\r\n3 Oman,A4,\r\n3 Eswatini,3DA,\r\n"
                    "1 Russia,RA,\r\n3 Canada,VE,\r\n3 United States,K,W,\r\n1 Yugoslavia,E7,\r\n");
    // S5 already has a digit in second place and stays S5, where DL becomes DL0. KH6 has no entry
    // in this table, so W1AW/KH6 takes its 3 points from K, yet its multiplier is KH6: the text is
    // made from the call, not from the entry matched.
    const LookupCase cases[] = {
        {"S51ABC", 1, "S51", true},     {"S57XYZ", 1, "S57", true},     {"E73A", 1, "E73", true},
        {"A41ZZ", 3, "A41", true},      {"4X4ABC", 1, "4X4", true},     {"HG1956X", 1, "HG1956", true},
        {"3DA0XY", 3, "3DA0", true},    {"OK1ABC", 0, "OK1", true},     {"VE3", 3, "VE3", true},
        {"RAEM", 1, "RA0", true},       {"DL", 1, "DL0", true},         {"S51ABC/P", 1, "S51", true},
        {"S51ABC/QRP", 1, "S51", true}, {"S51ABC/MM", 1, "", false},    {"E73A/AM", 1, "", false},
        {"OK1ABC/2", 0, "OK2", true},   {"DL/S51ABC", 1, "DL0", true},  {"S5/OK1ABC", 1, "S5", true},
        {"OK1ABC/S5", 1, "S5", true},   {"W1AW/KH6", 3, "KH6", true},   {"K1ABC/VE3", 3, "VE3", true},
        {"9A1956/P", 1, "9A1956", true},
    };
    for (const LookupCase& c : cases) {
        QsoRecord& record = EntryRecord(c.call, "80 ");
        EXPECT_EQ(LookupPrefix(1), c.found) << c.call;
        EXPECT_EQ(record.points, c.points) << "live " << c.call;
        EXPECT_EQ(LookupCall(prefixTable, c.call).multiplier, c.multiplier) << c.call;
        EXPECT_EQ(record.multiplier.Text(), CountedUnderClassicRules(c)) << "live " << c.call;
        // Several calls share a multiplier on this one band, such as S51ABC and S51ABC/P. Without
        // clearing, the second would no longer be new and the re-check would empty its text.
        ClearScore();
        // The stored 9 is a score no case expects; with the re-check on it must be replaced.
        ScoreLoadedRecord(1, true, 9);
        EXPECT_EQ(record.points, c.points) << "re-check " << c.call;
        EXPECT_EQ(record.multiplier.Text(), CountedUnderClassicRules(c)) << "re-check " << c.call;
    }
}

// Exact calls match the whole call (or its reduced slash form) and come before the prefixes;
// they never match as the leading part of a longer call.
TEST_F(RulesTest, ExactCallsMatchWholeCallsBeforeThePrefixes) {
    ParsePrefixFile("1 Italy,I,4U,\r\n1 ITU HQ,=4U1ITU,\r\n3 Martinique,FM,=TO5A,=TO5A/P,=K1A,\r\n"
                    "3 United States,K,\r\n");
    struct Case {
        const char* call;
        const char* country;
        const char* countryText;  // the multiplier text of the 2024 rules
        const char* multiplier;   // the classic one, from the call
    };
    // A prefix match brings the prefix matched, so 4U1IT gives 4U and not Italy's first entry I.
    // An exact call brings a prefix of its country if there is one, TO5A giving FM, and otherwise
    // an exact call, as for ITU HQ. K1A/2 is reduced to K2A, which is no longer the exact call
    // K1A, and so falls to the United States.
    const Case cases[] = {
        {"4U1ITU", "ITU HQ", "4U1ITU", "4U1"},   {"4U1ITUA", "Italy", "4U", "4U1"},
        {"4U1IT", "Italy", "4U", "4U1"},         {"4U1ITU/P", "ITU HQ", "4U1ITU", "4U1"},
        {"TO5A", "Martinique", "FM", "TO5"},     {"TO5A/P", "Martinique", "FM", "TO5"},
        {"TO5AB", "", "", ""},                   {"K1A", "Martinique", "FM", "K1"},
        {"K1AB", "United States", "K", "K1"},    {"K1A/2", "United States", "K", "K2"},
        {"FM5AB", "Martinique", "FM", "FM5"},
    };
    for (const Case& c : cases) {
        CallLookup found = LookupCall(prefixTable, c.call);
        // The entry number counts from 1 and 0 means no match. Zero has to be tested first, since
        // 0 - 1 cast to size_t would index far beyond the table.
        std::string country = found.entry ? prefixTable.entries[static_cast<size_t>(found.entry - 1)].country : "";
        EXPECT_EQ(country, c.country) << c.call;
        EXPECT_EQ(CountryTextOf(prefixTable, found.entry), c.countryText) << c.call;
        EXPECT_EQ(found.multiplier, c.multiplier) << c.call;
    }
    EXPECT_EQ(LookupCall(prefixTable, "4U1ITU/MM").entry, 0) << "a mobile stays a mobile";
    EXPECT_EQ(EntryOfText(prefixTable, "4U1ITU"), 3);
    EXPECT_EQ(EntryOfText(prefixTable, "4U"), 2);
}

// The countries of the shipped table that only exact calls define (ITU HQ, Vienna, the
// United Nations), the WAE countries (Shetland, Bear Island) and exact calls inside
// another country's prefix, as the country file of the table says, by both rules.
TEST_F(RulesTest, ShippedTableKnowsTheCountriesOfExactCallsAndWae) {
    ParsePrefixFile(ShippedTable());
    // The rows and the country count below belong to this version of the table, so with another
    // one the test stops here.
    ASSERT_EQ(prefixTable.version, "2023-05-02");
    struct Case {
        const char* call;
        int classicPoints;
        const char* classicMultiplier;
        const char* country;
        int points2024;  // for OK1XYZ
        const char* countryText;
    };
    // The 2024 text stands for the country and need not resemble the call worked: 4U1ITU brings
    // 4U0ITU and GM0AVR brings GM4S, while the classic text is cut from the call itself.
    const Case cases[] = {
        {"4U1ITU", 1, "4U1", "ITU HQ", 3, "4U0ITU"},
        {"4U1VIC", 1, "4U1", "Vienna Intl Ctr", 3, "C7A"},
        {"4U1UN", 3, "4U1", "United Nations HQ", 5, "4U1UN"},
        {"GM0AVR", 1, "GM0", "Shetland Islands", 3, "GM4S"},
        {"GM3ABC", 1, "GM3", "Scotland", 3, "GM"},
        {"JW0BEA", 1, "JW0", "Bear Island", 3, "JW1I"},
        {"JW5AB", 1, "JW5", "Svalbard", 3, "JW"},
        {"EA8JR", 3, "EA8", "Canary Islands", 5, "EA8"},
        {"TO5A", 3, "TO5", "Martinique", 5, "FM"},
        {"I2ABC", 1, "I2", "Italy", 3, "I"},
        {"OK1ABC", 0, "", "Czech Republic", 2, "OK"},  // no classic multiplier from OK/OM
    };
    // LookUpCall is given just the call worked; the own station and the edition come from shared
    // state, so both have to be set before the lookup.
    station.stationCall = "OK1XYZ";
    for (const Case& c : cases) {
        UseRulesEdition(RulesEdition::classic);
        CallValue classic = LookUpCall(c.call);
        // OK1ABC must be known as well, although it brings no classic multiplier: an empty text
        // alone does not mean an unknown call.
        EXPECT_TRUE(classic.known) << c.call;
        EXPECT_EQ(classic.points, c.classicPoints) << c.call;
        EXPECT_EQ(classic.callMultiplier.text, c.classicMultiplier) << c.call;
        EXPECT_EQ(classic.country, c.country) << c.call;
        UseRulesEdition(RulesEdition::edition2024);
        CallValue current = LookUpCall(c.call);
        EXPECT_EQ(current.country, c.country) << c.call;
        EXPECT_EQ(current.points, c.points2024) << c.call;
        EXPECT_EQ(current.callMultiplier.text, c.countryText) << c.call;
    }
    // The set folds the many entries of a country into one name, so its size is the number of
    // different countries.
    std::set<std::string> countries;
    for (const PrefixEntry& entry : prefixTable.entries) countries.insert(entry.country);
    EXPECT_EQ(countries.size(), 346u) << "every entity of the country file, WAE ones included";
}

}  // namespace
