// The rules edition of a contest: its .RUL file, the choice in the setup form of a new
// contest (offered only where the 2024 rules can apply), and the edition a contest is
// loaded with.
#include <string>
#include <vector>

#include "app/logging_fixture.h"
#include "contest/rules.h"
#include "log/contest_files.h"
#include "log/entry_category.h"
#include "log/rules_edition.h"

namespace {

// The title box's bottom edge where the current rules say " RULES 2024 ": plain under the
// classic rules.
const char* const classicEdge = "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD";

// The edition is a global that outlives a test, so TearDown puts classic back before the base
// class clears up. The tests that call SetUp and TearDown by hand in a loop get this reset between
// their cases too.
class RulesEditionTest : public LoggingTest {
protected:
    void TearDown() override {
        UseRulesEdition(RulesEdition::classic);
        LoggingTest::TearDown();
    }
};

// The help window and the time window that follow a new contest's setup, left with Esc.
void LeaveFirstRunWindows() { PushKeys("\x1b\x1b"); }

TEST_F(RulesEditionTest, TheRulFileHoldsOneWordAndNoFileMeansClassic) {
    contestName = "TEST";
    struct Case {
        const char* bytes;  // nullptr: no file
        RulesEdition edition;
    };
    // Blanks after the word, a missing line end and further lines are all accepted: "2024  \r\n"
    // reads as 2024, and "CLASSIC\r\nmore\r\n" as classic.
    const Case cases[] = {
        {nullptr, RulesEdition::classic},      {"2024\r\n", RulesEdition::edition2024},
        {"CLASSIC\r\n", RulesEdition::classic}, {"2024", RulesEdition::edition2024},
        {"2024  \r\n", RulesEdition::edition2024}, {"CLASSIC\r\nmore\r\n", RulesEdition::classic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes ? c.bytes : "no file");
        // The file of the case before would otherwise still be there when a case asks for none.
        std::remove((directory + "/TEST.RUL").c_str());
        if (c.bytes) WriteBytes("TEST.RUL", c.bytes);
        // Start from the edition that is not expected, so a read that leaves the global untouched
        // fails. With no file, for example, the global is 2024 before the call and must be classic
        // after it.
        rulesEdition = RulesEdition::edition2024 == c.edition ? RulesEdition::classic : RulesEdition::edition2024;
        ReadRulesEdition();
        EXPECT_EQ(rulesEdition, c.edition);
    }
    // An empty file is an error although a missing one means classic. The word must also match in
    // case and start the line, so "classic" and " 2024" are refused like the unknown year.
    for (const char* bytes : {"2025\r\n", "", "classic\r\n", " 2024\r\n"}) {
        SCOPED_TRACE(bytes);
        WriteBytes("TEST.RUL", bytes);
        try {
            ReadRulesEdition();
            // Reached only when nothing was thrown. ADD_FAILURE does not leave the test, so the
            // remaining words are still tried.
            ADD_FAILURE() << "an unknown edition was taken";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.file, "TEST.RUL");
            EXPECT_NE(error.Report().find("TEST.RUL"), std::string::npos);
        }
    }
    // Both writes replace a file that already exists: first the refused " 2024" left by the loop
    // above, then the 2024 just written. Classic is written out as a word, not expressed by
    // removing the file.
    for (RulesEdition edition : {RulesEdition::edition2024, RulesEdition::classic}) {
        rulesEdition = edition;
        WriteRulesEdition();
        EXPECT_EQ(ReadBytes("TEST.RUL"), edition == RulesEdition::classic ? "CLASSIC\r\n" : "2024\r\n");
    }
    // The pattern also matches names that go on after .RUL, so a leftover temporary file of that
    // kind would make the count 2.
    EXPECT_EQ(ListFiles("TEST.RUL*").size(), 1u) << "no temporary file is left";
}

TEST_F(RulesEditionTest, TheCatFileHoldsTheBandAndThePowerChosen) {
    contestName = "TEST";
    struct Case {
        const char* bytes;  // nullptr: no file
        EntryCategory category;
    };
    // Band 0 stands for ALL and the single bands count from 160M as 1, so 20M is 4 and 10M is 6.
    // ALL without a power word is valid and leaves the power empty; only a missing file leaves
    // chosen false.
    const Case cases[] = {
        {nullptr, {false, 0, ""}},        {"ALL HIGH\r\n", {true, 0, "HIGH"}},
        {"160M QRP\r\n", {true, 1, "QRP"}}, {"20M LOW\r\n", {true, 4, "LOW"}},
        {"ALL\r\n", {true, 0, ""}},       {"10M LOW  \r\n", {true, 6, "LOW"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes ? c.bytes : "no file");
        std::remove((directory + "/TEST.CAT").c_str());
        if (c.bytes) WriteBytes("TEST.CAT", c.bytes);
        // A stale value with a band that no case expects, so the read has to set the fields
        // itself. In the case without a file it must also turn chosen back to false.
        entryCategory = {true, 3, "QRP"};
        ReadEntryCategory();
        EXPECT_EQ(entryCategory.chosen, c.category.chosen);
        EXPECT_EQ(entryCategory.band, c.category.band);
        EXPECT_EQ(entryCategory.power, c.category.power);
        if (!c.bytes) continue;
        WriteEntryCategory();
        // The expected text is built from the category, not taken from c.bytes, because the blanks
        // after "10M LOW  " are not part of what was read.
        EXPECT_EQ(ReadBytes("TEST.CAT"), CategoryWords(c.category) + "\r\n") << "written back as read";
    }
    for (const char* bytes : {"", "30M LOW\r\n", "20M MEDIUM\r\n", "20m low\r\n"}) {
        SCOPED_TRACE(bytes);
        WriteBytes("TEST.CAT", bytes);
        try {
            ReadEntryCategory();
            ADD_FAILURE() << "an unknown category was taken";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.file, "TEST.CAT");
        }
    }
    // This fixture's TearDown names only the edition, so the category, also a global, is put back
    // here.
    entryCategory = EntryCategory{};
}

// What the form showed while the edition menu waited, and the row 17 after it.
struct FormSeen {
    std::vector<std::string> items;
    bool firstHighlighted = false;
};

TEST_F(RulesEditionTest, TheFormOffersThe2024RulesFirstToAnOkStationWithADistrict) {
    struct Case {
        const char* call;
        const char* district;
        std::vector<uint16_t> keys;  // at the rules menu
        const char* file;            // the .RUL file, nullptr for none
        const char* row17;
        const char* panel;
    };
    // Esc at the menu gives the same result as Enter on its first item. Classic has to be picked,
    // by its number or by moving the bar down.
    const Case cases[] = {
        {"OK1ABC", "APA", {keyEnter}, "2024\r\n", "2024    - current rules", " RULES 2024 "},
        {"OK1ABC", "APA", {'2', keyEnter}, "CLASSIC\r\n", "CLASSIC - old rules", classicEdge},
        {"OK1ABC", "APA", {keyDown, keyEnter}, "CLASSIC\r\n", "CLASSIC - old rules", classicEdge},
        {"OK1ABC", "APA", {keyEsc}, "2024\r\n", "2024    - current rules", " RULES 2024 "},
        {"OM3ABC", "BAA", {keyEnter}, "2024\r\n", "2024    - current rules", " RULES 2024 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.district + " " + c.file);
        // SetUp and TearDown run once more for each case, inside the pair that gtest itself calls,
        // so that each case sets up a new contest.
        SetUp();
        PushKeys(std::string(c.call) + "\r" + c.district + "\r\r\r\r\r\r");  // fields, category, port
        FormSeen seen;
        // Actions run in their place among the keys, so this one sees the menu before c.keys
        // answer it. The lambdas hold references to locals of the loop body, which must therefore
        // live until Run returns.
        PushAction([&] {
            for (int row = 16; row <= 17; ++row) seen.items.push_back(ScreenText(50, row, 26));
            // The bar is recognised by the two rows differing in attribute, so the test does not
            // depend on particular colours.
            seen.firstHighlighted = ScreenAttr(50, 16) != ScreenAttr(50, 17);
        });
        for (uint16_t key : c.keys) PushKey(key);
        // The conversion to std::string makes this a comparison of text; two const char pointers
        // would be compared by address.
        const bool current = std::string(c.file) == "2024\r\n";
        // Only the 2024 rules bring up these two menus. After a classic choice the extra Enters
        // would go to whatever the form shows next.
        if (current) PushKeys("\r\r");  // the band and power menus: all bands, high power
        std::string row17;
        PushAction([&] { row17 = ScreenText(26, 17, 52); });
        PushKey(keyCtrlEnter);
        LeaveFirstRunWindows();
        std::string panel;
        PushAction([&] { panel = ScreenText(7, 3, 12); });
        Run({"TEST"});
        EXPECT_EQ(seen.items, (std::vector<std::string>{"1. 2024    - current rules", "2. CLASSIC - old rules    "}));
        EXPECT_TRUE(seen.firstHighlighted) << "the bar starts on the 2024 rules";
        std::string shown = c.row17;
        // ScreenText returns the full width with its blanks, so the 23 characters of "2024    -
        // current rules" are padded to 52 before comparing.
        shown.resize(52, ' ');
        EXPECT_EQ(row17, shown);
        EXPECT_EQ(ReadBytes("TEST.RUL"), c.file);
        EXPECT_EQ(panel, c.panel);
        EXPECT_EQ(ReadBytes("TEST.CAT"), current ? "ALL HIGH\r\n" : "") << "the category of the current rules";
        std::vector<std::string> lines = FileLines("TEST.PAR");
        ASSERT_EQ(lines.size(), 21u) << "the setup file keeps its 21 lines";
        EXPECT_EQ(lines[2], c.district);
        TearDown();
    }
}

TEST_F(RulesEditionTest, WithoutAnOkOmCallOrADistrictOfItsCountryTheContestIsClassic) {
    struct Case {
        const char* call;
        const char* district;
        const char* row17;
    };
    // BAA is refused here for an OK call, while the test above takes it for OM3ABC: a district
    // counts only within the station's own country.
    const Case cases[] = {
        {"OK1ABC", "PRA", "CLASSIC (2024 rules: PRA is no OK district)"},
        {"OK1ABC", "BAA", "CLASSIC (2024 rules: BAA is no OK district)"},
        {"OK1ABC", "", "CLASSIC (2024 rules: no district given)"},
        {"ZZ1ZZ", "", "CLASSIC (2024 rules: ZZ1ZZ is in no country known)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.district);
        SetUp();
        // Enter from an empty district field goes on as from any other.
        PushKeys(std::string(c.call) + "\r" + c.district + "\r\r\r\r\r\r");
        std::string row17;
        // Starts as true so that the check below fails if the action never runs.
        bool menu = true;
        PushAction([&] {
            row17 = ScreenText(26, 17, 52);
            // Looks at the place where the menu's first item stands in the test above, row 16 from
            // column 50.
            menu = ScreenText(50, 16, 7) == "1. 2024";
        });
        PushKey(keyCtrlEnter);
        LeaveFirstRunWindows();
        Run({"TEST"});
        std::string shown = c.row17;
        shown.resize(52, ' ');
        EXPECT_EQ(row17, shown);
        EXPECT_FALSE(menu) << "no rules menu";
        // Classic by necessity leaves no file, unlike classic chosen from the menu, which writes
        // "CLASSIC".
        EXPECT_FALSE(FileExists("TEST.RUL"));
        EXPECT_EQ(rulesEdition, RulesEdition::classic);
        TearDown();
    }
}

// A station outside OK/OM is scored by the current rules alone: no menu, the .RUL file
// written, the exchange messages key the serial number after the report.
TEST_F(RulesEditionTest, AStationOutsideOkOmTakesTheCurrentRulesAndSendsASerial) {
    for (const char* call : {"DL1ABC", "W1AW"}) {
        SCOPED_TRACE(call);
        SetUp();
        // The same seven Enters as for an OK station, with the district left empty. Here that is
        // no obstacle to the 2024 rules.
        PushKeys(std::string(call) + "\r\r\r\r\r\r\r");
        std::string row17, bandMenu, row15;
        bool menu = true;
        PushAction([&] {
            bandMenu = ScreenText(55, 5, 22);
            menu = ScreenText(50, 16, 7) == "1. 2024";
        });
        // The band menu starts with all bands, so item 5 is band 4, 20 m. In the power menu Enter
        // alone would take HIGH; item 2 is LOW.
        PushKeys("5\r2\r");  // 20 m only, low power
        PushAction([&] {
            row17 = ScreenText(26, 17, 52);
            row15 = ScreenText(26, 15, 18);
        });
        PushKey(keyCtrlEnter);
        LeaveFirstRunWindows();
        std::string panel;
        PushAction([&] { panel = ScreenText(7, 3, 12); });
        Run({"TEST"});
        std::string shown = "2024    - current rules; classic: OK/OM only";
        shown.resize(52, ' ');
        EXPECT_EQ(row17, shown);
        EXPECT_FALSE(menu) << "no rules menu";
        EXPECT_NE(bandMenu.find(" B A N D "), std::string::npos) << bandMenu;
        EXPECT_EQ(row15, "SINGLE-OP 20M LOW ");
        EXPECT_EQ(ReadBytes("TEST.RUL"), "2024\r\n");
        EXPECT_EQ(ReadBytes("TEST.CAT"), "20M LOW\r\n");
        EXPECT_EQ(panel, " RULES 2024 ");
        std::vector<std::string> lines = FileLines("TEST.PAR");
        ASSERT_EQ(lines.size(), 21u);
        // Message n is at index n + 7 of the setup file's lines: message 2 at 9, message 10 at 17.
        EXPECT_EQ(lines[9], "%2 %3") << "message 2";
        EXPECT_EQ(lines[17], "-%1####+%4 %2 - %3") << "message 10";
        TearDown();
    }
}

// The class menu's two classes beyond the classic three: no band or power menu, all bands.
TEST_F(RulesEditionTest, TheClassMenuOffersTwoTransmittersAndTheListener) {
    struct Case {
        char key;
        const char* operatorClass;
    };
    for (Case c : {Case{'4', "MULTI-TWO"}, Case{'5', "SWL"}}) {
        SCOPED_TRACE(c.operatorClass);
        SetUp();
        // Five Enters, two fewer than in the test above, stop the form at the class menu so that
        // its items can be read. The class and the port take the other two.
        PushKeys("DL1ABC\r\r\r\r\r");
        std::vector<std::string> items;
        PushAction([&] {
            for (int row = 6; row <= 10; ++row) items.push_back(ScreenText(59, row, 12));
        });
        PushKeys(std::string(1, c.key) + "\r\r");  // the class, then the port
        std::string row15;
        PushAction([&] { row15 = ScreenText(26, 15, 18); });
        PushKey(keyCtrlEnter);
        LeaveFirstRunWindows();
        Run({"TEST"});
        EXPECT_EQ(items, (std::vector<std::string>{"1. SINGLE-OP", "2. MULTI-ONE", "3. CHECKLOG ", "4. MULTI-TWO",
                                                   "5. SWL      "}));
        // A class without a power menu shows and stores the band word alone: "MULTI-TWO ALL" on
        // the form, "ALL" in the .CAT file.
        std::string shown = std::string(c.operatorClass) + " ALL";
        shown.resize(18, ' ');
        EXPECT_EQ(row15, shown);
        EXPECT_EQ(FileLines("TEST.PAR")[6], c.operatorClass);
        EXPECT_EQ(ReadBytes("TEST.CAT"), "ALL\r\n");
        TearDown();
    }
}

TEST_F(RulesEditionTest, ADistrictPutRightFromTheAcceptPromptBringsTheMenu) {
    PushKeys("OK1ABC\rPRA\r\r\r\r\r\r");  // no menu: PRA is no district
    PushKey(keyDown);                      // back to the call field
    // The first Enter keeps the call as it is, the three backspaces remove PRA, and the six Enters
    // after APA go the same way as before.
    PushKeys("\r\b\b\bAPA\r\r\r\r\r\r");   // the district again, then category and port
    PushKeys("\r");                        // the rules menu: 2024
    PushKeys("\r\r");                      // its band and power menus
    PushKey(keyCtrlEnter);
    LeaveFirstRunWindows();
    Run({"TEST"});
    // The form must judge the district afresh on the second pass; if it kept the first verdict,
    // classic, there would be no .RUL file.
    EXPECT_EQ(ReadBytes("TEST.RUL"), "2024\r\n");
    EXPECT_EQ(FileLines("TEST.PAR")[2], "APA");
}

// One log and one setup file serve all the runs, and only the .RUL changes between them. The
// record stores the multiplier OK2, so the screen tells whether the stored value is shown or one
// worked out on loading.
TEST_F(RulesEditionTest, AnExistingContestIsLoadedWithItsEdition) {
    WriteBytes("TEST.PAR", SetupText("OK1XYZ", "APA"));
    QsoRecord record = MakeRecord(1, "OK2ABC", "20 ", "1300", 9, "OK2");
    record.nrr.Set("BPZ");
    record.date.Set("141126");  // in the contest period of 2026
    WriteBytes("TEST.LOG", RecordBytes(record));
    struct Case {
        const char* rul;  // nullptr: none
        const char* panel;
        const char* row;
    };
    // Under 2024 the OK2 of the log gives way to OKBPZ: OK from the call OK2ABC, BPZ from the
    // district received. The points are 9 under both editions, so the multiplier is what tells
    // them apart.
    const Case cases[] = {
        {nullptr, classicEdge, "9    OK2  "},  // stored points and multiplier trusted
        {"2024\r\n", " RULES 2024 ", "9    OKBPZ"},  // the multipliers from call and district
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        std::remove((directory + "/TEST.RUL").c_str());
        if (c.rul) WriteBytes("TEST.RUL", c.rul);
        std::string panel, row;
        PushAction([&] {
            panel = ScreenText(7, 3, 12);
            row = ScreenText(48, 10, 10);
        });
        Run({"TEST"});
        EXPECT_EQ(panel, c.panel);
        EXPECT_EQ(row, c.row);
    }
    WriteBytes("TEST.RUL", "2023\r\n");
    EXPECT_EQ(Run({"TEST"}), 1) << "an edition it does not know ends the run";
}

}  // namespace
