// The prefix table built from a country file: the points rule, the prefixes and exact
// calls kept, the continent overrides carried or warned about, the proof that fails on a
// wrong table, and the make_varnoc program run on a small country file.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "contest/country_file.h"
#include "contest/rules2024.h"
#include "contest_fixture.h"
#include "platform/files.h"

namespace {

// A few entities of every kind the builder meets.
const std::string countryFixture =
    "Czech Republic:           15:  28:  EU:   50.00:   -15.00:    -1.0:  OK:\n"
    "    OK,OL;\n"
    "Fed. Rep. of Germany:     14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:\n"
    "    DA,DB,DL,DL1,=DL0XX;\n"
    "Italy:                    15:  28:  EU:   42.00:   -12.00:    -1.0:  I:\n"
    "    I,4U;\n"
    "United Nations HQ:        05:  08:  NA:   40.75:    73.97:     5.0:  4U1U:\n"
    "    =4U1UN,=4U1UNA;\n"
    "European Russia:          16:  29:  EU:   53.65:   -41.37:    -4.0:  UA:\n"
    "    R,U,=R1ANB(16)[29];\n"
    "Asiatic Russia:           17:  30:  AS:   55.88:   -84.08:    -7.0:  UA9:\n"
    "    R9,UA9,UA9F(17){EU},U{AS},=R9XX{EU},=R9/ABC{EU},=UA9LONGCALL{EU},=UA9{EU};\n"
    "Antarctica:               13:  74:  SA:  -90.00:     0.00:     0.0:  CE9:\n"
    "    =R1AN,=R1ANA;\n"
    "Sicily:                   15:  28:  EU:   37.50:   -14.00:    -1.0:  *IT9:\n"
    "    IT9;\n"
    "Japan:                    25:  45:  AS:   36.40:  -138.38:    -9.0:  JA:\n"
    "    JA,=VER20230502;\n"
    "Slovak Republic:          15:  28:  EU:   48.73:   -19.15:    -1.0:  OM:\n"
    "    OM;\n";

// Writes each item as digit, colon and text, with = behind an exact call, so a whole table
// compares as plain strings: 3:4U1UN= is an exact call worth 3, 1:DA a prefix worth 1.
std::vector<std::string> ItemsOf(const std::vector<TableItem>& items) {
    std::vector<std::string> texts;
    for (const TableItem& item : items)
        texts.push_back(std::string(1, item.pointsDigit) + ":" + item.text + (item.exact ? "=" : ""));
    return texts;
}

// Runs the builder's three steps once for each test: parse the source, choose the items, render
// them as text. The tests then check the results or feed them, changed, to the proof.
class CountryFileTest : public ContestTest {
protected:
    void SetUp() override {
        ContestTest::SetUp();
        std::string error;
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a
        // half-read file.
        ASSERT_TRUE(ParseCountryFile(countryFixture, file, error)) << error;
        build = BuildTable(file);
        text = RenderTable(file, build.items);
    }
    CountryFile file;
    TableBuild build;
    std::string text;
};

// The arithmetic ties the counts together: 17 prefixes less DL1 and the second U leave 15, and 11
// exact calls less DL0XX, R1ANB and the version mark VER20230502 leave 8. That makes the 23 items
// listed, in the order of the source.
TEST_F(CountryFileTest, TheTableKeepsWhatTheLookupNeeds) {
    EXPECT_EQ(file.entities.size(), 10u);
    EXPECT_EQ(file.prefixCount, 17);
    EXPECT_EQ(file.exactCount, 11);
    EXPECT_EQ(file.version, "VER20230502");
    // UA9 appears twice on purpose, as a prefix worth 3 and as an exact call worth 1 through its
    // {EU} override. Overridden items follow the plain ones of their entity.
    const std::vector<std::string> expected = {
        "0:OK",   "0:OL",    "1:DA",     "1:DB",     "1:DL",          "1:I",    "1:4U",    "3:4U1UN=",
        "3:4U1UNA=", "1:R",  "1:U",      "3:R9",     "3:UA9",         "1:UA9F", "1:R9XX=", "1:R9/ABC=",
        "1:UA9LONGCALL=",    "1:UA9=",   "3:R1AN=",  "3:R1ANA=",      "1:IT9",  "3:JA",    "0:OM",
    };
    EXPECT_EQ(ItemsOf(build.items), expected);
    EXPECT_EQ(build.keptPrefixes, 15) << "DL1 and the second U are left out";
    EXPECT_EQ(build.keptExactCalls, 8) << "DL0XX and R1ANB look up right without one";
    EXPECT_EQ(build.exactCallsNotExpressible, 0);
    // DL1 is dropped silently because DL gives the same answer. U{AS} would score 3, but the
    // earlier U of European Russia wins with 1, so that loss has to be reported.
    ASSERT_EQ(build.warnings.size(), 1u);
    EXPECT_EQ(build.warnings[0].substr(0, 2), "U:");
    EXPECT_NE(build.warnings[0].find("the same prefix comes first"), std::string::npos);
}

// What the table cannot carry: a call of more than 14 characters, a maritime mobile.
TEST(CountryFileBuild, CallsTheTableCannotCarryAreCountedAndTheirOverridesWarned) {
    // The first call has 16 characters; the other two end in /MM. Only the first two carry an
    // override.
    const std::string source =
        "Japan:                    25:  45:  AS:   36.40:  -138.38:    -9.0:  JA:\n"
        "    JA,=JA1ABCDEFGHIJKLM{EU},=JA1XYZ/MM{EU},=JA1QQQ/MM;\n";
    CountryFile file;
    std::string error;
    ASSERT_TRUE(ParseCountryFile(source, file, error)) << error;
    TableBuild build = BuildTable(file);
    EXPECT_EQ(build.keptExactCalls, 0);
    EXPECT_EQ(build.exactCallsNotExpressible, 3);
    // Three calls are left out but two warnings come: JA1QQQ/MM has no override to lose. The
    // mobile's warning comes first although the long call stands earlier in the source.
    ASSERT_EQ(build.warnings.size(), 2u);
    EXPECT_NE(build.warnings[0].find("a maritime or aeronautical mobile"), std::string::npos) << build.warnings[0];
    EXPECT_NE(build.warnings[1].find("longer than 14"), std::string::npos) << build.warnings[1];
    std::vector<std::string> faults;
    // Calls the table cannot carry must not make the proof fail, or no table could be built from
    // such a source.
    EXPECT_TRUE(ProveTable(file, build.items, RenderTable(file, build.items), faults));
}

TEST_F(CountryFileTest, TheWrittenTableScoresByThePointsRule) {
    EXPECT_EQ(SplitLines(text)[0], "##  Prefixes from cty.dat of VER20230502 (2023-05-02), built by make_varnoc");
    // The fixed indexes count from the heading, so another heading line, or another entity ahead
    // of these, shifts them.
    EXPECT_EQ(SplitLines(text)[5], "3 United Nations HQ,=4U1UN,=4U1UNA,");
    EXPECT_EQ(SplitLines(text)[8], "1 Asiatic Russia,UA9F,=R9XX,=R9/ABC,=UA9LONGCALL,=UA9,")
        << "an override gets a line of its own";
    // Loads the rendered text into the program's own prefixTable in place of the small test table;
    // TearDown empties it again.
    ParsePrefixFile(text);
    struct Case {
        const char* call;
        int points;
        const char* country;
    };
    // Neighbouring calls show where an entry stops: 4U1UN is exact and scores 3, while 4U1ITU
    // falls to Italy's 4U for 1. R1ANA is exact, so R1ANB goes to the prefix R, and UA9FAB takes
    // the longer UA9F over UA9.
    const Case cases[] = {
        {"OK1ABC", 0, "Czech Republic"},        {"OM3XY", 0, "Slovak Republic"},
        {"DL1ABC", 1, "Fed. Rep. of Germany"},  {"DL0XX", 1, "Fed. Rep. of Germany"},
        {"I2ABC", 1, "Italy"},                  {"4U1ITU", 1, "Italy"},
        {"4U1UN", 3, "United Nations HQ"},      {"4U1UNA", 3, "United Nations HQ"},
        {"UA1ABC", 1, "European Russia"},       {"UA9ABC", 3, "Asiatic Russia"},
        {"UA9FAB", 1, "Asiatic Russia"},        {"R9XX", 1, "Asiatic Russia"},
        {"R9AB", 3, "Asiatic Russia"},          {"R1AN", 3, "Antarctica"},
        {"R1ANA", 3, "Antarctica"},             {"R1ANB", 1, "European Russia"},
        {"IT9ABC", 1, "Sicily"},                {"JA1ABC", 3, "Japan"},
    };
    for (const Case& c : cases) {
        CallLookup found = LookupCall(prefixTable, c.call);
        // Entry numbers start at 1 and 0 means not found. The check has to stop the test here,
        // because the index below subtracts 1.
        ASSERT_NE(found.entry, 0) << c.call;
        EXPECT_EQ(found.points, c.points) << c.call;
        EXPECT_EQ(prefixTable.entries[static_cast<size_t>(found.entry - 1)].country, c.country) << c.call;
    }
}

TEST_F(CountryFileTest, TheProofHoldsForTheBuiltTableAndFailsOnAWrongOne) {
    // The size of the small table from the fixture, compared at the end: ProveTable has to parse
    // the text into a table of its own.
    const size_t programEntries = prefixTable.entries.size();
    std::vector<std::string> faults;
    EXPECT_TRUE(ProveTable(file, build.items, text, faults));
    EXPECT_TRUE(faults.empty());

    // Drops every item with this text, prefix or exact call. The cases render the reduced list
    // too, so text and items agree and the fault must come from the lookups or the entity check.
    auto without = [&](const std::string& left) {
        std::vector<TableItem> items;
        for (const TableItem& item : build.items)
            if (item.text != left) items.push_back(item);
        return items;
    };
    struct Case {
        const char* what;
        std::vector<TableItem> items;
        std::string text;
        const char* fault;
    };
    std::string wrongDigit = text;
    wrongDigit.replace(wrongDigit.find("1 Italy,"), 1, "3");
    const Case cases[] = {
        {"an exact call left out", without("R1ANA"), RenderTable(file, without("R1ANA")),
         "the table looks up exact call R1ANA differently"},
        {"an entity left out", without("IT9"), RenderTable(file, without("IT9")),
         "the table holds no entry of Sicily"},
        {"an override left out", without("UA9F"), RenderTable(file, without("UA9F")),
         "the table looks up prefix UA9F differently"},
        {"a prefix left out", without("4U"), RenderTable(file, without("4U")),
         "the table looks up prefix 4U differently"},
        {"a text that is not the table", build.items, wrongDigit, "entry 6 does not read back as written"},
        {"a text cut short", build.items, text.substr(0, text.find("3 Japan")),
         "the written table parses to 21 entries (0 ignored), not 23"},
    };
    for (const Case& c : cases) {
        // One faults list serves all the cases and its first entry must belong to the current one,
        // so ProveTable has to start the list anew on each call.
        EXPECT_FALSE(ProveTable(file, c.items, c.text, faults)) << c.what;
        ASSERT_FALSE(faults.empty()) << c.what;
        EXPECT_EQ(faults[0], c.fault) << c.what;
    }
    EXPECT_EQ(prefixTable.entries.size(), programEntries) << "the proof leaves the program's table alone";
}

TEST(CountryFileParse, RefusesWhatIsNoCountryFileWithItsLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"Germany: 14: 28: EU: 51.0: -10.0: DL:\n    DL;\n", "line 1: an entity record without its eight header fields"},
        {"Germany: 14: 28: EU: 51.0: -10.0: -1.0: DL:\n    DL,D-L;\n",
         "line 1: prefix \"D-L\" cannot be stored in the table"},
        {"Germany: 14: 28: EU: 51.0: -10.0: -1.0: DL:\n    =DL1ABC;\n", "no prefixes in the source"},
        {"Germany: 14: 28: EU: 51.0: -10.0: -1.0: DL:\n    DL;\nJapan: 25: 45: XX: 36.4: -138.4: -9.0: JA:\n JA;\n",
         "line 3: no continent (AF, AN, AS, EU, NA, OC, SA)"},
        {"Germany: 14: 28: EU: 51.0: -10.0: -1.0: DL:\n    DL;\n\nJapan: 2x: 45: AS: 36.4: -138.4: -9.0: JA:\n JA;\n",
         "line 4: a zone that is no number"},
        {"Germany: 14: 28: EU: 51.0: -10.0: -1.0: DL:\n    DL;\nJapan: 25: 45: AS: 36.4: -138.4: -9.0: JA:\n JA,\n 7J",
         "line 5: the file ends inside the aliases of Japan (no closing ;): it is cut short"},
        {"Germany: 14: 28: EU: 51.0: -10.0: -1.0: DL:\n    DL;\nJapan: 25: 45: AS: 36",
         "line 3: the file ends inside an entity record: it is cut short"},
        {"Germany: 14: 28: EU: 51.0: -10.0: -1.0: DL:\n    DL;\n;\n", "line 3: a ; without an entity record"},
    };
    for (const auto& [source, message] : cases) {
        CountryFile file;
        std::string error;
        EXPECT_FALSE(ParseCountryFile(source, file, error)) << source;
        EXPECT_EQ(error, message);
    }
}

// The refresh a contest directory gets from `varno --import-cty`: Debian's country file
// and a newer one made from it (its version moved on, EA8JR moved to Spain), and the same
// file damaged or cut short, which must leave the table in place whole.
std::string ReadPath(const std::string& path) {
    // A file that cannot be opened gives an empty string, which the callers have to tell apart
    // from real content.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ImportTest : public ContestTest {
protected:
    void SetUp() override {
        ContestTest::SetUp();
        source = ReadPath(debianCountryFile);
        // Without this check a missing package would only show up later, as puzzling failures of
        // the edits made to the source text.
        ASSERT_FALSE(source.empty()) << debianCountryFile << ": the hamradio-files package is a build dependency";
    }
    // A country file written beside the contest, under `name`.
    std::string Source(const std::string& name, const std::string& text) {
        // Written by its bare name into the contest directory but returned as a full path, the
        // form in which the tests hand a source to ImportCountryFile.
        ReplaceFile(name, text);
        return FileDirectory() + "/" + name;
    }
    static constexpr const char* debianCountryFile = "/usr/share/hamradio-files/cty.dat";
    std::string source;
};

TEST_F(ImportTest, ANewerCountryFileRefreshesTheTable) {
    std::string report;
    ASSERT_TRUE(ImportCountryFile(debianCountryFile, report)) << report;
    // Compares byte for byte, so an installed country file other than the one the shipped table
    // was built from fails here until the two match again.
    EXPECT_EQ(ReadWholeFile("VARNOC.DAT"), ReadPath(VARNO_SOURCE_DIR "/data/VARNOC.DAT"))
        << "the shipped table is the one of Debian's country file";
    std::string newer = source;
    // The lengths 12 and 10 are those of the marks searched for. If a mark is not in the file,
    // find gives npos and replace throws, so the test cannot go on with an unchanged source.
    newer.replace(newer.find("=VER20230502"), 12, "=VER20250930");
    newer.replace(newer.find("=AM95WARD,"), 10, "=AM95WARD,=EA8JR,");
    ASSERT_TRUE(ImportCountryFile(Source("cty-2025.dat", newer), report)) << report;
    // The counts here and below depend on the installed country file and change with it.
    EXPECT_NE(report.find("(2025-09-30): 346 entities, "), std::string::npos) << report;
    EXPECT_NE(report.find(" exact calls of 19708, "), std::string::npos) << report;
    // Parsed from the file on disk, so the checks that follow see what the import wrote and not
    // something left in memory.
    std::vector<std::string> echo = ParsePrefixFile(ReadWholeFile("VARNOC.DAT"));
    EXPECT_EQ(prefixTable.version, "2025-09-30");
    ASSERT_FALSE(echo.empty());
    EXPECT_EQ(echo[0], "##  Prefixes from cty.dat of VER20250930 (2025-09-30), built by make_varnoc");
    // Today's date is passed in, so the result does not depend on the clock; the table is about
    // three months old on the day given.
    EXPECT_EQ(StaleTableHint(prefixTable.version, "2026-01-01"), "") << "no hint for a fresh table";
    EXPECT_EQ(CountryOfCall(prefixTable, "EA8JR"), "Spain");
    // The neighbouring call still follows its prefix, which shows that only the one exact call
    // moved.
    EXPECT_EQ(CountryOfCall(prefixTable, "EA8JS"), "Canary Islands");
    EXPECT_EQ(ListFiles("*.tmp~"), std::vector<std::string>{}) << "no temporary file is left";
}

TEST_F(ImportTest, ADamagedOrCutShortFileLeavesTheOldTableWhole) {
    std::string report;
    // A good import comes first, so that there is a table for the failing ones to spoil.
    ASSERT_TRUE(ImportCountryFile(debianCountryFile, report)) << report;
    const std::string before = ReadWholeFile("VARNOC.DAT");
    std::string badContinent = source;
    // The search starts at Spain's record, so the damage falls in that header and the expected
    // line number is its own.
    badContinent.replace(badContinent.find(":  EU:", badContinent.find("\nSpain:")), 6, ":  XU:");
    // The second case is the subtle one: it ends just behind a closing semicolon, so every record
    // in it is well formed and only the minimum of 300 entities tells that the rest is gone.
    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"cut inside an alias list", source.substr(0, 100000),
         "cut.dat line 1295: the file ends inside the aliases of United States of America"},
        {"cut at the end of a record", source.substr(0, source.find(";", 20000) + 2),
         "cut.dat holds 72 entities, not the 300 or more of a whole country file (it ends at line 516)"},
        {"a damaged header", badContinent, "cut.dat line 712: no continent"},
        {"no country file at all", "<html>404 Not Found</html>\n",
         "cut.dat line 1: the file ends inside an entity record: it is cut short"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ImportCountryFile(Source("cut.dat", c.text), report)) << c.what;
        const std::string path = FileDirectory() + "/";
        // Position 0 means the report begins with the path and the reason; the part about the
        // table left in place is checked separately.
        EXPECT_EQ(report.find(path + c.reason), 0u) << c.what << ": " << report;
        EXPECT_NE(report.find("VARNOC.DAT is left as it was"), std::string::npos) << report;
        // Checked after every case, since one bad import that wrote anything would also spoil the
        // comparison for those after it.
        EXPECT_EQ(ReadWholeFile("VARNOC.DAT"), before) << c.what;
    }
    EXPECT_FALSE(ImportCountryFile(FileDirectory() + "/none.dat", report));
    EXPECT_EQ(report, "cannot read " + FileDirectory() + "/none.dat; VARNOC.DAT is left as it was");
    EXPECT_EQ(ReadWholeFile("VARNOC.DAT"), before);
}

// The program itself: a source in, the proven table out; a broken source writes nothing.
TEST_F(CountryFileTest, MakeVarnocWritesTheProvenTableOrNothing) {
    ReplaceFile("cty.dat", countryFixture);
    ReplaceFile("broken.dat", "Germany: 14: 28: EU: 51.0: -10.0: DL:\n    DL;\n");
    const std::string tool = VARNO_BUILD_DIR "/make_varnoc ";
    // The single quotes keep a directory name with spaces as one argument when the shell splits
    // the command.
    auto in = [](const char* name) { return "'" + FileDirectory() + "/" + name + "'"; };
    // Standard error goes to a file of its own so that the warnings can be read back; standard
    // output is dropped.
    std::string run = tool + in("cty.dat") + " " + in("OUT.DAT") + " 2> " + in("err.txt") + " > /dev/null";
    ASSERT_EQ(std::system(run.c_str()), 0);
    // The separate program must give the same bytes as the library calls made in SetUp.
    EXPECT_EQ(ReadWholeFile("OUT.DAT"), text);
    std::vector<std::string> warnings = SplitLines(ReadWholeFile("err.txt"));
    EXPECT_EQ(warnings.size(), 1u);
    // The 23 characters reach just to the U, the prefix whose override was lost.
    EXPECT_EQ(warnings.front().substr(0, 23), "make_varnoc: warning: U");
    run = tool + in("broken.dat") + " " + in("BAD.DAT") + " 2> /dev/null > /dev/null";
    // The seven-field header is refused, which must show both in the exit status and in the
    // absence of an output file, so a build step cannot pick up a partial table.
    EXPECT_NE(std::system(run.c_str()), 0);
    EXPECT_FALSE(FileExists("BAD.DAT"));
}

}  // namespace
