// The prefix table's load with its echo lines and count, and the prefix-unknown bar.
#include <string>

#include "contest/prefix_fixture.h"
#include "panels/score_panels.h"
#include "platform/files.h"

namespace {

// Tests write their own VARNOC.DAT with ReplaceFile, or point the program at the shipped one, then
// reset the console, call LoadPrefixTable and read back both the screen rows and the shared
// prefixTable. The lookup tests put a call into record 1 and run LookupPrefix on it, which returns
// whether a prefix was found and leaves points and multiplier in that record. Drawing is a
// separate step, made by ShowPrefixUnknown after a failed lookup. Each load has to replace what an
// earlier one left in the table.
TEST_F(ContestTest, UnknownPrefixShowsTheBarWithTheCallAsTyped) {
    RecordAt(1).call.Set("ZZ1ZZ/P");
    MoveCursor(20, 1);
    EXPECT_FALSE(LookupPrefix(1));
    ShowPrefixUnknown(RecordAt(1).call.View());
    std::string bar = " ZZ1ZZ/P - prefix unknown  ! ";
    EXPECT_EQ(ScreenText(14, 19, static_cast<int>(bar.size())), bar);
    EXPECT_EQ(ScreenAttr(14, 19), 0x5F);
    // The text is 29 characters for this call, so the bar fills columns 14 to 42 and column 43 has
    // to keep another attribute.
    EXPECT_EQ(ScreenAttr(13 + static_cast<int>(bar.size()), 19), 0x5F);
    EXPECT_NE(ScreenAttr(14 + static_cast<int>(bar.size()), 19), 0x5F) << "bar is text + 2 wide";
    // The bar lies on row 19, outside the log window, so drawing it must leave the window and the
    // cursor set before the call as they were.
    EXPECT_EQ(console.windowLeft, 1);
    EXPECT_EQ(console.windowTop, 9);
    EXPECT_EQ(CursorColumn(), 20);
    EXPECT_EQ(CursorRow(), 1);

    // The bar drawn above is cleared first; otherwise the blank row 19 checked at the end would
    // prove nothing about the lookups.
    ResetCells();
    RecordAt(1).call.Set("DL1ABC");
    EXPECT_TRUE(LookupPrefix(1));
    RecordAt(1).call.Set("ZZ1ZZ");
    EXPECT_FALSE(LookupPrefix(1));
    EXPECT_EQ(Trimmed(ScreenRow(19)), "") << "the lookup itself draws no bar";
}

TEST_F(ContestTest, LoadingEchoesSourceLinesAndTheCount) {
    // Two data lines give three prefixes: DA and DL from the first, JA from the second. Only the
    // ## line is echoed, so the count already stands on row 2.
    std::string file =
        "##  Prefixes from a test\r\n; comment\r\n1 Germany,DA,DL,\r\n3 Japan,JA,\r\n";
    ReplaceFile("VARNOC.DAT", file);
    ResetConsole();
    LoadPrefixTable();
    EXPECT_EQ(Trimmed(ScreenRow(1)), "##  Prefixes from a test");
    EXPECT_EQ(Trimmed(ScreenRow(2)), "3 prefixes installed VARNOC.DAT.");
    EXPECT_EQ(CursorRow(), 3);
    EXPECT_EQ(prefixTable.entries.size(), 3u);
}

TEST_F(ContestTest, LoadingAFileBeyondTheCapacitySaysHowManyWereIgnored) {
    ReplaceFile("VARNOC.DAT", NumberedPrefixFile(prefixTableCapacity + 100));
    ResetConsole();
    LoadPrefixTable();
    EXPECT_EQ(Trimmed(ScreenRow(1)), std::to_string(prefixTableCapacity) +
                                         " prefixes installed VARNOC.DAT, 100 more ignored (table full).");
}

// The shipped data file, read by the program's own loader.
TEST_F(ContestTest, ShippedPrefixFileScoresByContinent) {
    SetFileDirectory(VARNO_SOURCE_DIR "/data");
    ResetConsole();
    LoadPrefixTable();
    // The first 29 characters end just before the version, so refreshing the data file does not
    // break this check.
    EXPECT_EQ(ScreenRow(1).substr(0, 29), "##  Prefixes from cty.dat of ");
    EXPECT_EQ(Trimmed(ScreenRow(2)),
              std::to_string(prefixTable.entries.size()) + " prefixes installed VARNOC.DAT.");
    EXPECT_EQ(prefixTable.ignored, 0);
    EXPECT_GT(prefixTable.entries.size(), 1000u);
    // A lookup that fails can still score: OK1ABC/MM returns false with an empty multiplier, yet
    // the record gets 1 point.
    const LookupCase cases[] = {
        {"DL1ABC", 1, "DL1", true},  {"JA1ABC", 3, "JA1", true},  {"OK1ABC", 0, "OK1", true},
        {"OL5A", 0, "OL5", true},    {"OM3XY", 0, "OM3", true},   {"K1ABC", 3, "K1", true},
        {"UA1ABC", 1, "UA1", true},  {"UA9ABC", 3, "UA9", true},  {"TA1ABC", 1, "TA1", true},
        {"TA2ABC", 3, "TA2", true},  {"IG9ABC", 3, "IG9", true},  {"GM3ABC", 1, "GM3", true},
        {"9A3XY", 1, "9A3", true},   {"VK2ABC", 3, "VK2", true},  {"OK1ABC/MM", 1, "", false},
        // exact calls of the country file whose points the plain prefixes get wrong
        {"4U1UN", 3, "4U1", true},   {"TO5A", 3, "TO5", true},    {"TX5S", 3, "TX5", true},
        {"R1ANA", 3, "R1", true},    {"OR4TN", 3, "OR4", true},   {"IA0PS", 3, "IA0", true},
        {"S51ABC", 1, "S51", true},
    };
    for (const LookupCase& c : cases) {
        RecordAt(1).call.Set(c.call);
        EXPECT_EQ(LookupPrefix(1), c.found) << c.call;
        EXPECT_EQ(RecordAt(1).points, c.points) << c.call;
        // LookupCall gives the multiplier from the table itself, while the record holds what the
        // classic rules count, so the next check needs its own expected value.
        EXPECT_EQ(LookupCall(prefixTable, c.call).multiplier, c.multiplier) << c.call;
        EXPECT_EQ(RecordAt(1).multiplier.Text(), CountedUnderClassicRules(c)) << c.call;
    }
    const std::pair<const char*, const char*> countries[] = {
        {"4U1UN", "United Nations HQ"}, {"TO5A", "Martinique"},
        {"DL1ABC", "Fed. Rep. of Germany"}, {"OK1ABC", "Czech Republic"},
    };
    for (const auto& [call, country] : countries) {
        CallLookup found = LookupCall(prefixTable, call);
        // Entry numbers start at 1 and 0 means none. The assertion ends the test on 0, which would
        // otherwise wrap to a huge index in the subtraction below.
        ASSERT_NE(found.entry, 0) << call;
        EXPECT_EQ(prefixTable.entries[static_cast<size_t>(found.entry - 1)].country, country) << call;
    }
}

TEST_F(ContestTest, ATableOlderThanAYearGetsAHintAtStartUp) {
    const struct {
        const char* version;
        const char* today;
        bool hint;
    } cases[] = {
        {"2023-05-02", "2024-05-02", false}, {"2023-05-02", "2024-05-03", true},
        {"2025-09-30", "2026-01-01", false}, {"", "2030-01-01", false},
    };
    // Exactly one year is still fresh and one day more is stale. Passing a new year alone does not
    // count, and an empty version gives no hint.
    for (const auto& c : cases)
        EXPECT_EQ(!StaleTableHint(c.version, c.today).empty(), c.hint) << c.version << " on " << c.today;
    ReplaceFile("VARNOC.DAT", "##  Prefixes from cty.dat of VER20230502 (2023-05-02)\r\n1 Germany,DL,\r\n");
    ResetConsole();
    LoadPrefixTable("2027-01-02");
    EXPECT_EQ(prefixTable.version, "2023-05-02");
    EXPECT_EQ(Trimmed(ScreenRow(1)), "##  Prefixes from cty.dat of VER20230502 (2023-05-02)");
    EXPECT_EQ(Trimmed(ScreenRow(2)), "1 prefixes installed VARNOC.DAT.");
    EXPECT_EQ(Trimmed(ScreenRow(3)), "The prefix table is from 2023-05-02: refresh it with varno --import-cty cty.dat");
    // The hint from the load before would still be on row 3 and fail the last check, so the screen
    // is emptied before loading with a date only a month after the version.
    ResetConsole();
    ClearWindow();
    LoadPrefixTable("2023-06-01");
    EXPECT_EQ(Trimmed(ScreenRow(3)), "");
}

}  // namespace
