// The prefix table: reading the file format, the capacity, and the longest-match lookup
// with the slash rules and the multiplier text, live and in the re-check.
#include <string>
#include <vector>

#include "contest/prefix_fixture.h"
#include "contest/rules.h"
#include "platform/files.h"

namespace {

// The table as "digit:prefix" items, for comparing with a case's expectation.
std::vector<std::string> TableItems() {
    std::vector<std::string> items;
    for (const PrefixEntry& entry : prefixTable.entries)
        items.push_back(std::string(1, entry.pointsDigit) + ":" + entry.prefix);
    return items;
}

struct ParseCase {
    const char* what;
    std::string file;
    std::vector<std::string> entries;
};

TEST_F(RulesTest, PrefixFileLinesAddEntriesByTheirRules) {
    std::string longLine = "1 x,";
    for (int i = 0; i < 125; ++i) longLine += "A,";
    longLine += "BC,";  // B is character 255; C and its comma are beyond the line limit
    std::vector<std::string> a125(125, "1:A");
    std::vector<std::string> longExpected = a125;
    longExpected.push_back("3:BZ");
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
    };
    for (const ParseCase& c : cases) {
        ParsePrefixFile(c.file);
        EXPECT_EQ(TableItems(), c.entries) << c.what;
        EXPECT_EQ(prefixTable.ignored, 0) << c.what;
    }
}
TEST_F(RulesTest, PrefixTableKeepsTheFirst3500AndCountsTheRest) {
    ParsePrefixFile(NumberedPrefixFile(3600));
    ASSERT_EQ(prefixTable.entries.size(), 3500u);
    EXPECT_EQ(prefixTable.ignored, 100);
    EXPECT_EQ(prefixTable.entries.front().prefix, "P0");
    EXPECT_EQ(prefixTable.entries.back().prefix, "P3499");
    ParsePrefixFile("1 x,DL,\r\n");
    EXPECT_EQ(prefixTable.ignored, 0) << "a new parse starts afresh";
    EXPECT_EQ(prefixTable.entries.size(), 1u);
}

TEST_F(RulesTest, LookupGivesPointsAndMultiplierText) {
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
        record.multiplier.Set("OLD");
        record.points = 7;
        bool found = LookupPrefix(1);
        EXPECT_EQ(found, c.found) << c.call;
        EXPECT_EQ(prefixFound, c.found) << c.call;
        EXPECT_EQ(record.points, c.points) << c.call;
        EXPECT_EQ(record.multiplier.Text(), c.multiplier) << c.call;
    }
}

TEST_F(RulesTest, LookupTakesTheLongestPrefixAndTheFirstOfEqualOnes) {
    ParsePrefixFile("3 a,U,UA9,\r\n1 b,UA,\r\n0 c,OK,\r\n1 d,OK,\r\n2 e,,\r\n");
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
        EXPECT_EQ(RecordAt(1).multiplier.Text(), c.multiplier) << c.call;
    }
}

TEST_F(RulesTest, EmptyTableFindsNothing) {
    ParsePrefixFile("");
    for (const char* call : {"DL1ABC", "OK1ABC/P", "/P"}) {
        RecordAt(1).call.Set(call);
        EXPECT_FALSE(LookupPrefix(1)) << call;
        EXPECT_EQ(RecordAt(1).points, 0) << call;
        EXPECT_TRUE(RecordAt(1).multiplier.Empty()) << call;
    }
    RecordAt(1).call.Set("OK1ABC/MM");
    EXPECT_FALSE(LookupPrefix(1));
    EXPECT_EQ(RecordAt(1).points, 1);
}

struct ReduceCase {
    const char* call;
    const char* result;
    int points;  // of the record afterwards; it starts at 7
};

TEST_F(RulesTest, SlashedCallsReduceByTheirRules) {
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
        RecordAt(1).points = 7;
        EXPECT_EQ(ReduceSlashedCall(c.call, 1), c.result) << c.call;
        EXPECT_EQ(RecordAt(1).points, c.points) << c.call;
    }
}

// The WPX rule: through the whole run of digits that starts at the first digit from
// position 2 on; with none, the first two characters and "0".
TEST_F(RulesTest, PrefixOfCallEndsAtTheFirstDigitAfterTheFirstCharacter) {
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
        EXPECT_EQ(record.multiplier.Text(), c.multiplier) << "live " << c.call;
        ClearScore();
        ScoreLoadedRecord(1, true, 9);
        EXPECT_EQ(record.points, c.points) << "re-check " << c.call;
        EXPECT_EQ(record.multiplier.Text(), c.multiplier) << "re-check " << c.call;
    }
}

}  // namespace
