// Start-up through the real program: a new contest from the setup form to the written
// setup file, the port menu, the early ends, refused contest names, the contest file list
// and the name prompt, loading logs of every size, the UPD parameter and DEFAULT.SET.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/logging_fixture.h"
#include "keyer/external_keyer.h"
#include "keyer/keyer.h"
#include "keyer/keyer_state.h"

namespace {

// Drives the whole program with a scripted keyboard and checks the screen, the files and the
// global state it leaves. A test first writes the files it needs, then queues keys and actions in
// order, and then calls Run, which plays the queue against the program started with the given
// parameters. An action runs at its place in the queue, so it samples the screen between two keys.
// Tests with a case table call SetUp and TearDown themselves around a case, while the ContestName
// tests call the name check directly, without a run.
class StartupTest : public LoggingTest {};

// After the call and district: the other fields, the category and the port as offered,
// and Ctrl-Enter at the accept prompt.
void FinishForm() { PushKeys("\r\r\r\r\r\n"); }

// The help window and the time window that follow a new contest's setup, left with Esc.
void LeaveFirstRunWindows() { PushKeys("\x1b\x1b"); }

// The captures sit between the Esc keys, so each holds what is on the screen before the next key
// closes it. The script has no quit, so Run returns scriptEndedStatus when the queue runs dry.
TEST_F(StartupTest, NewContestRunsTheFormWritesTheSetupThenShowsHelpAndTime) {
    PushKeys("OK1ABC\rPRA\rJAN NOVAK\rNADRAZNI 1\rCHATA 2\r");
    PushKeys("\r\r\n");  // category SINGLE-OP, port as offered (COM2), accept
    std::vector<std::string> seen;
    PushAction([&] { seen.push_back(Trimmed(ScreenRow(1))); });
    PushKey(keyEsc);
    PushAction([&] { seen.push_back(Trimmed(ScreenText(45, 10, 28))); });
    PushKey(keyEsc);
    PushAction([&] {
        // Column and row go into one string so that a single comparison checks both.
        seen.push_back(std::to_string(ScreenCursorColumn()) + "," + std::to_string(ScreenCursorRow()));
    });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[0].find(" P O M O C "), std::string::npos) << "the help pages come first";
    EXPECT_NE(seen[1].find(" GMT OK? "), std::string::npos) << "then the time adjustment";
    EXPECT_EQ(seen[2], "15,10") << "then the first entry line";
    // The line order of the setup file: call, an empty second line, district, operator, two
    // addresses, category and port register. These eight, the messages and the last number must
    // come to the 21 line ends counted below, so defaultMessagesOk1abcPra has to hold 12 entries.
    // Later tests rely on this order, with lines[6] for the category and lines[7] for the port.
    std::vector<std::string> expected = {"OK1ABC",     "", "PRA", "JAN NOVAK", "NADRAZNI 1",
                                         "CHATA 2",    "SINGLE-OP", "764"};
    expected.insert(expected.end(), defaultMessagesOk1abcPra.begin(), defaultMessagesOk1abcPra.end());
    expected.push_back("0");
    EXPECT_EQ(FileLines("TEST.PAR"), expected);
    // FileLines gives the lines without their ends, so the raw bytes are read to prove that CR LF
    // is written. The first 8 bytes are the six of OK1ABC plus both line-end characters.
    std::string raw = ReadBytes("TEST.PAR");
    EXPECT_EQ(std::count(raw.begin(), raw.end(), '\n'), 21);
    EXPECT_EQ(raw.substr(0, 8), "OK1ABC\r\n");
    EXPECT_TRUE(firstRun);
}

// Most terminals send Enter for Ctrl/Enter: the accept line names the Ctrl/J they all send.
TEST_F(StartupTest, TheAcceptLineNamesTheCtrlJOfEveryTerminal) {
    // Five texts closed with Enter, then two Enters for the category and the port, bring the form
    // to its accept line before the action runs.
    PushKeys("OK1ABC\rPRA\rJAN NOVAK\rNADRAZNI 1\rCHATA 2\r\r\r");
    std::string line;
    PushAction([&] { line = ScreenText(15, 23, 49); });
    PushKeys("\n");  // Ctrl-J
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    // All 49 characters are compared, the trailing blank included. \x19 is the down arrow of the
    // PC character set, the key that goes back to the top.
    EXPECT_EQ(line, "Ctrl/Enter or Ctrl/J to accept above...\x19 to top! ");
    EXPECT_TRUE(FileExists("TEST.PAR"));
}

TEST_F(StartupTest, TheFormShowsItsFrameLabelsAndFileNames) {
    std::vector<std::string> rows;
    // The script holds nothing but this action, so the form is captured as first drawn. Screen
    // rows count from 1 and the vector from 0, so row 19 is rows[18].
    PushAction([&] {
        for (int row = 1; row <= 23; ++row) rows.push_back(ScreenRow(row));
    });
    Run({"TEST"});
    ASSERT_EQ(rows.size(), 23u);
    // The frame is 79 columns wide, 77 edge characters and two ends. They are the double-line box
    // characters of the PC character set; \xCC and \xB9 on row 3 join a dividing line to the
    // sides.
    const std::string edge(77, '\xCD');
    EXPECT_EQ(rows[0].substr(0, 79), "\xC9" + edge + "\xBB");
    EXPECT_EQ(rows[2].substr(0, 79), "\xCC" + edge + "\xB9");
    EXPECT_EQ(rows[20].substr(0, 79), "\xC8" + edge + "\xBC");
    for (int row : {2, 4, 12, 20}) {
        EXPECT_EQ(rows[static_cast<size_t>(row - 1)][0], '\xBA') << row;
        EXPECT_EQ(rows[static_cast<size_t>(row - 1)][78], '\xBA') << row;
    }
    EXPECT_EQ(rows[1].substr(11, 35), "V  A  R  N  O    L  O  G  ver. 2.2\xE1");
    const std::pair<int, const char*> labels[] = {{5, "C  A  L  L      :"},  {7, "DISTRICT ABBREV.:"},
                                                  {9, "OPERATOR        :"},  {10, "(name,2nd-name.)"},
                                                  {11, "HOME ADRESS     :"}, {13, "PORTABLE ADRESS :"},
                                                  {15, "CATEGORY        :"}};
    // Index 4 is screen column 5. The length compared is the label's own, so whatever follows the
    // colon is left open.
    for (auto [row, label] : labels)
        EXPECT_EQ(rows[static_cast<size_t>(row - 1)].substr(4, std::string_view(label).size()), label);
    EXPECT_EQ(rows[18].substr(4, 64),
              "FILE NAME :   TEST.LOG  &  TEST.PAR     \x18\x19\x1A\x1BTAB,ESC - to quit...");
    // ScreenAttr takes the column before the row, so 12, 2 is the title's V and 5, 19 the F of
    // FILE NAME. The low digit is the PC text colour: blue for the frame, light cyan for the
    // title, white for the call label and light red for the file line.
    EXPECT_EQ(ScreenAttr(1, 1), 0x01);
    EXPECT_EQ(ScreenAttr(12, 2), 0x0B);
    EXPECT_EQ(ScreenAttr(5, 5), 0x0F);
    EXPECT_EQ(ScreenAttr(5, 19), 0x0C);
}

// The call typed after the leaving key shows where the cursor stayed: had the key moved on, OK1ABC
// would land in another field and lines[0] would differ. The stored call has no blanks, so the
// three spaces are gone as well.
TEST_F(StartupTest, ACallOfSpacesOnlyCannotLeaveTheCallField) {
    for (uint16_t leave : {uint16_t{keyEnter}, uint16_t{keyTab}, uint16_t{keyDown}, uint16_t{keyUp}}) {
        SCOPED_TRACE(leave);
        // The framework has already called SetUp before the body and calls TearDown once more
        // after it, so both have to bear being called twice. Calling them here gives each key its
        // own start.
        SetUp();
        PushKeys("   ");
        PushKey(leave);
        PushKeys("OK1ABC\rPRA\r");
        FinishForm();
        LeaveFirstRunWindows();
        Run({"TEST"});
        std::vector<std::string> lines = FileLines("TEST.PAR");
        // A failed ASSERT returns from the whole test, so the remaining keys are not tried;
        // without it the indexing below could run past the end.
        ASSERT_EQ(lines.size(), 21u);
        EXPECT_EQ(lines[0], "OK1ABC");
        EXPECT_EQ(lines[2], "PRA");
        TearDown();
    }
}

TEST_F(StartupTest, FieldsMoveUpAndDownAndTheAcceptPromptGoesBack) {
    // Up from the district to the call, Down on through, Tab stays; at the prompt Up goes
    // back to the category and the port, Down back to the call field.
    PushKeys("OK1ABC\rPRA");
    PushKey(keyUp);
    // Typing after the return to the field replaces its text instead of adding to it, which is why
    // the file ends up with OK1ABD alone.
    PushKeys("OK1ABD");
    PushKey(keyDown);
    // Tab leaves the cursor in the district, where Enter keeps PRA. OPR then goes to the operator,
    // and two more Enters pass both addresses.
    PushKeys("\t\rOPR\r\r\r");
    PushKeys("\r\r");  // category, port
    PushKey(keyUp);
    PushKeys("2\r\r");  // category MULTI-ONE, port
    PushKey(keyDown);
    int column = 0, row = 0;
    PushAction([&] {
        column = ScreenCursorColumn();
        row = ScreenCursorRow();
    });
    // Seven Enters walk through call, district, operator, two addresses, category and port, and
    // the line feed accepts. Enter keeps the texts, but the category menu offers SINGLE-OP again,
    // so the MULTI-ONE picked before is lost.
    PushKeys("\r\r\r\r\r\r\r\n");
    LeaveFirstRunWindows();
    Run({"TEST"});
    EXPECT_EQ(column, 26);
    EXPECT_EQ(row, 5);
    std::vector<std::string> lines = FileLines("TEST.PAR");
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "OK1ABD");
    EXPECT_EQ(lines[2], "PRA");
    EXPECT_EQ(lines[3], "OPR");
    EXPECT_EQ(lines[6], "SINGLE-OP") << "the category was asked again after Down";
}

TEST_F(StartupTest, TheCategoryIsPickedFromItsMenu) {
    struct Case {
        std::vector<uint16_t> keys;
        const char* category;
    };
    // Two Downs from the first entry reach the third, CHECKLOG. Esc does not take the entry chosen
    // by the digit: after 3 it still yields SINGLE-OP.
    const Case cases[] = {
        {{keyEnter}, "SINGLE-OP"},
        {{'2', keyEnter}, "MULTI-ONE"},
        {{keyDown, keyDown, keyEnter}, "CHECKLOG"},
        {{'3', keyEsc}, "SINGLE-OP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        SetUp();
        // The Enters close call, district, operator and both addresses, so the keys of the case
        // meet the open category menu.
        PushKeys("OK1ABC\rPRA\r\r\r\r");
        for (uint16_t key : c.keys) PushKey(key);
        PushKeys("\r\n");
        LeaveFirstRunWindows();
        Run({"TEST"});
        std::vector<std::string> lines = FileLines("TEST.PAR");
        ASSERT_EQ(lines.size(), 21u);
        EXPECT_EQ(lines[6], c.category);
        TearDown();
    }
}

TEST_F(StartupTest, ThePortMenuListsTheMachinesPortsAndStoresTheChosenRegister) {
    struct Case {
        int serial, parallel;
        std::vector<uint16_t> keys;
        std::vector<std::string> items;
        int highlightedRow;  // interior row of the bar when the menu is shown
        const char* storedRegister;
        const char* keyerFile;  // TEST.KEY as the accept wrote it
    };
    // The numbering follows the machine: serial ports, then parallel ports, then the three keyers,
    // so a keyer's number shifts with the ports. With two serial ports and one parallel port
    // WINKEYER is 4, with four and three it is 8.
    const std::vector<std::string> com2Lpt = {"1. COM1",     "2. COM2",     "3. LPT1",
                                              "4. WINKEYER", "5. CWDAEMON", "6. RADIO"};
    const uint16_t down = keyDown, bs = keyBackspace;
    // The bar starts on COM2, or on the first entry when there is no second serial port. From
    // COM2, Up gives COM1 and register 1020, three Downs reach CWDAEMON and four reach RADIO. In
    // the keyer prompts Enter takes the offered value, Backspace edits its end, and any other
    // first character in these rows replaces it whole: four Backspaces and ACM1 turn /dev/ttyUSB0
    // into /dev/ttyACM1, while typing /dev/wk leaves nothing of the default.
    const Case cases[] = {
        {2, 1, {keyEnter}, com2Lpt, 2, "764", "LINE\r\n"},
        {2, 1, {'3', keyEnter}, com2Lpt, 2, "890", "LINE\r\n"},
        {2, 1, {keyEsc}, com2Lpt, 2, "764", "LINE\r\n"},
        {2, 1, {keyUp, keyEnter}, com2Lpt, 2, "1020", "LINE\r\n"},
        // The keyers below the ports: the register stays as it was, the keyer goes to TEST.KEY.
        {2, 1, {'4', keyEnter, keyEnter}, com2Lpt, 2, "744", "WINKEYER /dev/ttyUSB0\r\n"},
        {2, 1, {'4', keyEnter, bs, bs, bs, bs, 'A', 'C', 'M', '1', keyEnter}, com2Lpt, 2, "744",
         "WINKEYER /dev/ttyACM1\r\n"},  // typed as it is, not upper-cased
        {2, 1, {'4', keyEnter, keyEsc, keyEnter}, com2Lpt, 2, "764", "LINE\r\n"},  // Esc: the menu again
        {2, 1, {'4', keyEnter, '/', 'd', 'e', 'v', '/', 'w', 'k', keyEnter}, com2Lpt, 2, "744", "WINKEYER /dev/wk\r\n"},
        {2, 1, {down, down, down, keyEnter, keyEnter}, com2Lpt, 2, "744", "CWDAEMON localhost:6789\r\n"},
        {2, 1, {down, down, down, keyEnter, bs, bs, bs, bs, 'x', keyEnter, bs, '7', '0', '0', '0', keyEnter},
         com2Lpt, 2, "744", "CWDAEMON localhost:7000\r\n"},  // no port number: asked again
        {2, 1, {down, down, down, down, keyEnter}, com2Lpt, 2, "744", "RIG\r\n"},
        {1, 0, {keyEnter}, {"1. COM1", "2. WINKEYER", "3. CWDAEMON", "4. RADIO"}, 1, "1020", "LINE\r\n"},
        {0, 1, {keyEnter}, {"1. LPT1", "2. WINKEYER", "3. CWDAEMON", "4. RADIO"}, 1, "890", "LINE\r\n"},
        {4,
         3,
         {'7', keyEnter},
         {"1. COM1", "2. COM2", "3. COM3", "4. COM4", "5. LPT1", "6. LPT2", "7. LPT3", "8. WINKEYER", "9. CWDAEMON",
          "10. RADIO"},
         2,
         "764",
         "LINE\r\n"},
        {4,
         3,
         {'4', keyEnter},
         {"1. COM1", "2. COM2", "3. COM3", "4. COM4", "5. LPT1", "6. LPT2", "7. LPT3", "8. WINKEYER", "9. CWDAEMON",
          "10. RADIO"},
         2,
         "748",
         "LINE\r\n"},
        // No port on the machine: the keyers alone; Esc leaves the register as it is.
        {0, 0, {keyEsc}, {"1. WINKEYER", "2. CWDAEMON", "3. RADIO"}, 1, "744", "LINE\r\n"},
        {0, 0, {keyEnter, keyEnter}, {"1. WINKEYER", "2. CWDAEMON", "3. RADIO"}, 1, "744",
         "WINKEYER /dev/ttyUSB0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.serial) + " serial, " + std::to_string(c.parallel) + " parallel, " +
                     c.keyerFile);
        SetUp();
        SetPortTables(c.serial, c.parallel);
        // One Enter more than in the category test passes that menu too, so the action finds the
        // port menu open and untouched.
        PushKeys("OK1ABC\rPRA\r\r\r\r\r");
        std::vector<std::string> items;
        std::string bottomEdge;
        int highlighted = 0;
        PushAction([&] {
            // Entry n stands on row 10 + n and the bottom edge follows directly on row 11 + count,
            // which is row 17 for the six entries of com2Lpt.
            int count = static_cast<int>(c.items.size());
            for (int item = 1; item <= count; ++item) items.push_back(Trimmed(ScreenText(61, 10 + item, 12)));
            bottomEdge = ScreenText(57, 11 + count, 17);
            // The bar is found by its colour: 0x07 ^ 0x20 is 0x27, grey on black with one
            // background bit flipped. Without a bar highlighted stays 0, which matches no case.
            for (int item = 1; item <= count; ++item)
                if (ScreenAttr(61, 10 + item) == (0x07 ^ 0x20)) highlighted = item;
        });
        for (uint16_t key : c.keys) PushKey(key);
        PushKey(keyCtrlEnter);
        LeaveFirstRunWindows();
        Run({"TEST"});
        // A case that picks WINKEYER or CWDAEMON can leave an external keyer in place after Run,
        // so it is stopped before the next case starts.
        StopExternalKeyer();
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(bottomEdge, "\xC8" + std::string(15, '\xCD') + "\xBC")
            << "the window ends on row 11 + ports + keyers";
        EXPECT_EQ(highlighted, c.highlightedRow);
        std::vector<std::string> lines = FileLines("TEST.PAR");
        ASSERT_EQ(lines.size(), 21u);
        EXPECT_EQ(lines[7], c.storedRegister);
        EXPECT_EQ(ReadBytes("TEST.KEY"), c.keyerFile);
        TearDown();
    }
}

// Without a file, or with LINE, the panel shows the contest's own port. A file that names a keyer
// replaces it, and an option beats the file, as the WINKEYER file with the cwdaemon option shows.
// A line that cannot be used does not stop the run: it falls back to the port and says so in the
// message bar.
TEST_F(StartupTest, TheKeyerFileOrTheOptionChoosesTheKeyerThePanelNames) {
    struct Case {
        const char* name;
        const char* file;       // TEST.KEY, nullptr for none
        KeyerChoice::Kind option;  // as --winkeyer, --cwdaemon, --rig-keyer gave it
        const char* port;       // the status panel's port line
        const char* bar;        // the message bar's start
    };
    // /dev/null is no directory, so /dev/null/wk cannot be opened. The panel still shows WK,
    // because it names the keyer that was chosen, not a device that answered.
    const Case cases[] = {
        {"no file: the key line", nullptr, KeyerChoice::Kind::line, "LPT1", ""},
        {"the key line", "LINE\r\n", KeyerChoice::Kind::line, "LPT1", ""},
        {"a WinKeyer", "WINKEYER /dev/null/wk\r\n", KeyerChoice::Kind::line, "WK", ""},
        {"cwdaemon", "CWDAEMON 127.0.0.1:9\r\n", KeyerChoice::Kind::line, "CWD", ""},
        {"the radio's keyer", "RIG\r\n", KeyerChoice::Kind::line, "RIG", ""},
        {"the option goes first", "WINKEYER /dev/null/wk\r\n", KeyerChoice::Kind::cwdaemon, "CWD", ""},
        {"a line naming no keyer", "WINKEY\r\n", KeyerChoice::Kind::line, "LPT1", "BAD KEYER FILE TEST.KEY - KEY LINE"},
        {"a WinKeyer without its device", "WINKEYER\r\n", KeyerChoice::Kind::line, "LPT1", "BAD KEYER FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        MakeContest("");
        if (c.file) WriteBytes("TEST.KEY", c.file);
        // keyerChoice is global and outlives a case, so it is put back to its default here and
        // again after the run. Run gets just the contest name; the option is parsed straight into
        // the global.
        keyerChoice = KeyerChoice{};
        if (c.option == KeyerChoice::Kind::cwdaemon) {
            std::string error;
            ASSERT_TRUE(ParseCwdaemonValue("127.0.0.1:9", keyerChoice, error));
        }
        std::string port, bar;
        PushAction([&] {
            port = Trimmed(ScreenText(19, 7, 4));
            bar = ScreenText(15, 19, 35);
        });
        EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
        StopExternalKeyer();
        keyerChoice = KeyerChoice{};
        EXPECT_EQ(port, c.port);
        // An empty expected text is a prefix of any bar, so those rows do not check the message;
        // the two rows with an unusable keyer line do.
        EXPECT_TRUE(std::string_view(bar).starts_with(c.bar)) << bar;
        TearDown();
    }
}

TEST_F(StartupTest, EscInTheFormEndsTheRunWithoutWritingAnything) {
    struct Case {
        const char* where;
        const char* keys;
    };
    // The category and port menus have no row here because Esc there picks an entry instead of
    // ending the form, as the menu tests above show. The accept prompt needs six Enters from PRA
    // on: district, operator, two addresses, category and port.
    for (Case c : {Case{"call field", "\x1b"}, Case{"district", "OK1ABC\r\x1b"},
                   Case{"portable address", "OK1ABC\rPRA\r\r\r\x1b"},
                   Case{"accept prompt", "OK1ABC\rPRA\r\r\r\r\r\r\x1b"}}) {
        SCOPED_TRACE(c.where);
        SetUp();
        PushKeys(c.keys);
        EXPECT_EQ(Run({"TEST"}), 0);
        EXPECT_EQ(ScreenText(1, 1, 26), "Program aborted by user...");
        // Row 2 carried the form's title, so finding it empty shows that the form was cleared
        // away.
        EXPECT_EQ(Trimmed(ScreenRow(2)), "");
        // The contest's lock file is all there is besides the prefix table.
        std::vector<std::string> files = ListFiles("*");
        // Directory order is not fixed, so the names are sorted before they are compared.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"TEST.LCK", "VARNOC.DAT"}));
        TearDown();
    }
}

TEST_F(StartupTest, WithoutThePrefixFileTheRunEndsAtOnce) {
    std::remove(PathOf("VARNOC.DAT").c_str());
    // A setup file is in place, so the missing prefix table is what stops the start and not an
    // unknown contest.
    WriteBytes("TEST.PAR", SetupText());
    PushKeys("OK1ABC\r");
    EXPECT_EQ(Run({"TEST"}), prefixTableMissingStatus) << "a start that failed is no success";
    EXPECT_EQ(Trimmed(ScreenRow(1)), "File VARNOC.DAT missing - proram aborted...");
    // Six characters and Enter make 7 queued items, all still waiting. The file list below has no
    // TEST.LCK either, so the stop comes before the contest is locked.
    EXPECT_EQ(PendingScriptItems(), 7u) << "no key was read";
    EXPECT_EQ(ListFiles("*"), std::vector<std::string>{"TEST.PAR"});
}

TEST(ContestName, TheParameterIsUpperCased) {
    struct Case {
        const char* parameter;
        const char* name;
    };
    // Letters become capitals, while digits, the hyphen and the underscore pass as they are.
    for (Case c : {Case{"contest1", "CONTEST1"}, Case{"Ok1Abc", "OK1ABC"}, Case{"a-b_c", "A-B_C"}}) {
        std::string name, error;
        EXPECT_TRUE(ContestNameFromParameter(c.parameter, name, error)) << c.parameter;
        EXPECT_EQ(name, c.name);
    }
}

TEST(ContestName, ANameThatCouldLeaveTheDirectoryOrIsNoFileNameIsRefused) {
    // The check covers the whole parameter, not its first eight characters: abcdefgh/x begins with
    // a valid name and is still refused. A followed by four two-byte characters makes 9 bytes, so
    // a cut at 8 would split the last one. The literal "a\x82" "b" is in two parts because b is a
    // hex digit and would otherwise join the escape.
    for (const char* parameter : {"", "../etc", "..", "a/b", "/tmp/x", "abcdefgh/x", "a\\b", "ab cd", "a.b",
                                  // longer than eight: two long names must not share a file set
                                  "abcdefghi", "abcdefghijkl", "CONTEST2024",
                                  "x*", "a?b", "a:b", "a\x01z",
                                  // what a name cannot keep whole: never cut inside a character
                                  "A\xC5\xBD\xC5\xBD\xC5\xBD\xC5\xBD", "\xC5\xBDLU\xC5\xA4", "abcdefgh\xC5\xBD", "ab|cd",
                                  "a&b", "a\x82" "b", "a$b"}) {
        // KEPT shows that a refusal leaves the output name as it was, so a caller has to go by the
        // returned value and not by the name.
        std::string name = "KEPT", error;
        EXPECT_FALSE(ContestNameFromParameter(parameter, name, error)) << parameter;
        EXPECT_EQ(name, "KEPT");
        EXPECT_NE(error.find("refused"), std::string::npos);
    }
}

TEST_F(StartupTest, ARefusedNameEndsWithStatusTwoBeforeAnythingIsTouched) {
    for (const char* parameter : {"../x", "a b", "a.b", "a/b", "CONTEST2024"}) {
        SCOPED_TRACE(parameter);
        SetUp();
        PushKeys("OK1ABC\r");
        EXPECT_EQ(Run({parameter}), 2);
        // Not even a lock file appears, so the name is refused before the contest is opened.
        EXPECT_EQ(ListFiles("*"), std::vector<std::string>{"VARNOC.DAT"});
        EXPECT_NE(ScreenRow(1).find("refused"), std::string::npos);
        TearDown();
    }
}

TEST_F(StartupTest, UpdAsSecondParameterRescoresTheLog) {
    struct Case {
        const char* second;
        bool recheck;
        uint8_t points;
        const char* multiplier;
    };
    for (Case c : {Case{nullptr, false, 3, ""}, Case{"upd", true, 1, "DL1"}, Case{"UPD", true, 1, "DL1"},
                   Case{"other", false, 3, ""}}) {
        SCOPED_TRACE(c.second ? c.second : "none");
        SetUp();
        // The files are written in capitals because the parameter contest1 becomes CONTEST1 before
        // the file names are built from it.
        WriteBytes("CONTEST1.PAR", SetupText());
        // The record is stored with 3 points and no multiplier, which is not what scoring gives,
        // so the two paths can be told apart: 1 point and DL1 after a rescore, the stored values
        // otherwise. Both upd and UPD start it; another word is ignored.
        WriteBytes("CONTEST1.LOG", RecordBytes(MakeRecord(1, "DL1ABC", "20 ", "1000", 3, "")));
        int status = c.second ? Run({"contest1", c.second}) : Run({"contest1"});
        EXPECT_EQ(status, scriptEndedStatus);
        EXPECT_EQ(contestName, "CONTEST1");
        EXPECT_EQ(recheckLog, c.recheck);
        EXPECT_EQ(RecordAt(1).points, c.points);
        EXPECT_EQ(RecordAt(1).multiplier, c.multiplier);
        TearDown();
    }
}

// The names shown on an interior row of the contest file list, sorted.
std::vector<std::string> ListedNames(int screenRow) {
    std::vector<std::string> names;
    // The five columns start at 8, 22, 36, 50 and 64. The width is 13, one less than the step, but
    // at 64 it shrinks to 73 - 64 = 9, so the read ends at column 72.
    for (int column = 8; column <= 64; column += 14) {
        std::string name = Trimmed(ScreenText(column, screenRow, std::min(13, 73 - column)));
        if (!name.empty()) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(StartupTest, WithoutParametersTheContestFilesAreListedAndANameIsAskedFor) {
    // NOTES.TXT has to stay out of the list. Seven names at five to a line fill row 12 and put two
    // on row 13, which brings the free-space line to row 14 and the bottom edge to row 15.
    for (const char* name : {"ALPHA.PAR", "BRAVO.PAR", "CHARLIE.PAR", "DELTA.PAR", "ECHO.PAR", "FOXTROT.PAR",
                             "GOLF.PAR", "NOTES.TXT"})
        WriteBytes(name, SetupText());
    std::vector<std::string> firstLine, secondLine;
    std::string freeLine, bottomEdge, prompt;
    uint8_t freeAttr = 0;
    PushAction([&] {
        firstLine = ListedNames(12);
        secondLine = ListedNames(13);
        freeLine = ScreenText(6, 14, 20);
        freeAttr = ScreenAttr(7, 14);
        bottomEdge = ScreenText(5, 15, 3);
        prompt = ScreenText(5, 24, 39);
    });
    // There is no setup file for abcd, so the setup form opens after the name, and Esc ends the
    // run there with status 0.
    PushKeys(" ab cd \r\x1b");
    EXPECT_EQ(Run({}), 0);
    // Which names share a line depends on the directory's order, so the lines are checked by their
    // count and the names as one sorted set.
    std::vector<std::string> all = firstLine;
    all.insert(all.end(), secondLine.begin(), secondLine.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(firstLine.size(), 5u);
    EXPECT_EQ(secondLine.size(), 2u);
    EXPECT_EQ(all,
              (std::vector<std::string>{"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT", "GOLF"}));
    EXPECT_NE(freeLine.find(" kB free"), std::string::npos) << freeLine;
    EXPECT_EQ(freeAttr, 0x0C);
    EXPECT_EQ(bottomEdge, "\xC8\xCD\xCD");
    EXPECT_EQ(prompt, "Enter name of the file (max. 8 char) : ");
    EXPECT_EQ(contestName, "abcd") << "spaces taken out, case kept";
    EXPECT_EQ(setupFileName, "abcd.PAR");
}

// The names shown on the screen rows 12..lastRow of a full-height contest file list.
int CountListedNames(int lastRow) {
    // Rows 12 to 23 with five names each make the 60 of a full page. Rows with other text must
    // stay outside the range, because ListedNames would take it for names.
    int count = 0;
    for (int row = 12; row <= lastRow; ++row) count += static_cast<int>(ListedNames(row).size());
    return count;
}

TEST_F(StartupTest, ALongContestFileListPausesAfterSixtyNames) {
    // Empty files will do, since the list needs just their names. 62 is two more than a page
    // holds; if the dot file were listed too, the second page would show three.
    for (int n = 1; n <= 62; ++n) WriteBytes("C" + std::to_string(n) + ".PAR", "");
    WriteBytes(".HIDDEN.PAR", "");
    int firstPage = 0, secondPage = 0;
    std::string note, freeLine;
    PushAction([&] {
        firstPage = CountListedNames(23);
        note = ScreenText(7, 24, 30);
    });
    PushKeys(" ");
    PushAction([&] {
        // The space queued before this action ends the pause. Counting stops at row 22 because row
        // 23 now holds the free-space line.
        secondPage = CountListedNames(22);
        freeLine = ScreenText(7, 23, 20);
    });
    PushKeys("zz\r\x1b");
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(firstPage, 60);
    EXPECT_NE(note.find(" kB wojnych na dysku"), std::string::npos) << note;
    EXPECT_EQ(secondPage, 2) << "the page after the pause holds the rest, the dot file is not shown";
    EXPECT_NE(freeLine.find(" kB free"), std::string::npos) << freeLine;
}

TEST_F(StartupTest, TheNamePromptRepeatsUntilTheNameIsValid) {
    struct Case {
        const char* typed;
        const char* name;
    };
    // Typing too much is cut where a parameter would be refused: abcdefghij leaves abcdefgh. After
    // a refused or blank entry the prompt comes back and takes the next name in the same script.
    // alpha keeps its small letters although ALPHA.PAR is there.
    for (Case c : {Case{"a.b\rxy\r", "xy"}, Case{"\r   \rq\r", "q"}, Case{"abcdefghij\r", "abcdefgh"},
                   Case{"alpha\r", "alpha"}, Case{"a|b\ra&b\r\x82tude\retude\r", "etude"}}) {
        SCOPED_TRACE(c.typed);
        SetUp();
        WriteBytes("ALPHA.PAR", SetupText());
        PushKeys(c.typed);
        PushKey(keyEsc);
        Run({});
        EXPECT_EQ(contestName, c.name);
        TearDown();
    }
}

TEST_F(StartupTest, LogsOfEverySizeLoadIntoTheWindow) {
    struct Case {
        size_t bytes;
        int nextQso;
        std::vector<int> rows;  // the numbers shown on rows 1-8
    };
    // A record takes 61 bytes, and an incomplete one at the end is left out: 100 bytes hold one
    // record and 39 bytes over, so the next number is 2; 200 hold three and 17 over, so it is 4.
    // With 100 records the window shows 95 to 101 on rows 1 to 7 and leaves row 8 empty. A 0
    // stands for a row without a number.
    const Case cases[] = {
        {0, 1, {1, 0, 0, 0, 0, 0, 0, 0}},
        {3, 1, {1, 0, 0, 0, 0, 0, 0, 0}},
        {100, 2, {1, 2, 0, 0, 0, 0, 0, 0}},
        {200, 4, {1, 2, 3, 4, 0, 0, 0, 0}},
        {61 * 100, 101, {95, 96, 97, 98, 99, 100, 101, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        SetUp();
        std::string log = LogOf(101);
        MakeContest(log.substr(0, c.bytes));
        std::vector<int> rows;
        PushAction([&] {
            for (int row = 1; row <= 8; ++row) rows.push_back(ShownNumber(row));
        });
        EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
        EXPECT_EQ(qsoLog.nextQso, c.nextQso);
        EXPECT_EQ(qsoLog.currentQso, c.nextQso);
        EXPECT_EQ(rows, c.rows);
        // The entry line is the row showing the next number: 101 is found at index 6, so the entry
        // row is 7.
        int entryRow =
            static_cast<int>(std::find(c.rows.begin(), c.rows.end(), c.nextQso) - c.rows.begin()) + 1;
        EXPECT_EQ(qsoLog.entryRow, entryRow);
        TearDown();
    }
}

TEST_F(StartupTest, ThreeLoadedContactsStandOnRowsOneToThree) {
    MakeContest(LogOf(3));
    std::vector<std::string> rows;
    PushAction([&] {
        for (int row = 1; row <= 4; ++row) rows.push_back(Trimmed(LogRow(row)));
    });
    Run({"TEST"});
    ASSERT_EQ(rows.size(), 4u);
    // Trimmed keeps leading blanks, so the expected texts start with them. Row 4 is the entry
    // line, which already carries the next number and both reports before anything is typed.
    EXPECT_EQ(rows[0], "    001 1000 DL1X           20  599 579 101   1");
    EXPECT_EQ(rows[2], "    003 1000 DL3X           20  599 579 103   1");
    EXPECT_EQ(rows[3], "    004                     20  599 599       0");
}

TEST_F(StartupTest, ALogLongerThanTheLogLoadsItsFirstRecordsSaysSoAndKeepsTheRest) {
    // Five records more than the 3000 that are loaded.
    const std::string original = LogOf(3005);
    MakeContest(original);
    std::string bar;
    PushAction([&] { bar = ScreenText(15, 19, 33); });
    // Alt-X and Y leave by the regular quit, with status 0, so the file is compared after the
    // program's own closing steps. Records 3001 to 3005 must survive them byte for byte.
    PushKey(keyAltX);
    PushKeys("Y");
    EXPECT_EQ(Run({"TEST"}), 0);
    EXPECT_EQ(bar, "FIRST 3000 QSOS LOADED - LOG FULL");
    EXPECT_EQ(ReadBytes("TEST.LOG"), original) << "the records that did not fit are still in the file";
}

TEST_F(StartupTest, ASetupFileWithFewerLinesStartsWithEmptyTextsAndZeroNumbers) {
    WriteBytes("TEST.PAR", "OK1ABC\r\n\r\nPRA\r\n");
    // These keys log one contact, which moves nextQso from 1 to 2 and shows that the program works
    // with just three of the 21 setup lines.
    PushKeys("OK1AAA\r\r\r1\r");
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    EXPECT_EQ(station.stationCall, "OK1ABC");
    EXPECT_EQ(station.district, "PRA");
    EXPECT_EQ(station.category, "");
    EXPECT_EQ(station.cwMessage[3], "");
    EXPECT_EQ(workedTimeTicks.load(), 0);
    EXPECT_EQ(keyer.portRegister, 0) << "register 0 matches no port and is kept";
    EXPECT_EQ(qsoLog.nextQso, 2) << "the program runs";
}

TEST_F(StartupTest, ANumberLineThatIsNoNumberEndsTheRunNamingFileAndLine) {
    struct Case {
        int line;
        const char* text;
    };
    for (Case c : {Case{8, "LPT1"}, Case{8, "12x"}, Case{21, "1.5"}, Case{21, ""}}) {
        SCOPED_TRACE(std::to_string(c.line) + ": " + c.text);
        SetUp();
        std::vector<std::string> lines = SplitLines(SetupText());
        lines[static_cast<size_t>(c.line - 1)] = c.text;
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        WriteBytes("TEST.PAR", text);
        WriteBytes("TEST.LOG", LogOf(2));
        PushKeys("OK1ABC\r");
        EXPECT_EQ(Run({"TEST"}), 1);
        EXPECT_NE(LastEndReport().find("TEST.PAR"), std::string::npos) << LastEndReport();
        EXPECT_NE(LastEndReport().find("line " + std::to_string(c.line)), std::string::npos)
            << LastEndReport();
        // The log was there before the start that failed, and it must come out unchanged.
        EXPECT_EQ(ReadBytes("TEST.LOG"), LogOf(2));
        TearDown();
    }
}

// A setup made on another machine: its port is not here. The run starts without a key
// line (only the sidetone keys), the bar says so, and the quit writes the stored port back
// rather than a port of this machine.
TEST_F(StartupTest, ASetupPortTheMachineLacksStartsWithoutAKeyLineSaysSoAndIsKept) {
    struct Case {
        int stored;
        const char* bar;
    };
    // A register that belongs to a known port is reported by name, 634 as LPT2 and 1004 as COM3;
    // 1000 matches none, so the number itself is shown.
    for (Case c : {Case{634, "CW PORT LPT2 ABSENT - NO KEY LINE"}, Case{1004, "CW PORT COM3 ABSENT - NO KEY LINE"},
                   Case{1000, "CW PORT 1000 ABSENT - NO KEY LINE"}}) {
        SCOPED_TRACE(c.stored);
        SetUp();
        WriteBytes("TEST.PAR", SetupText("OK1XYZ", "PRA", c.stored));
        std::string port, bar;
        // Starts as true, so the check after the run fails if the action was not reached.
        bool keyLine = true;
        PushAction([&] {
            port = Trimmed(ScreenText(5, 7, 20));
            bar = Trimmed(ScreenText(15, 19, 35));
            keyLine = keyer.lineOps.keyDown != nullptr;
        });
        PushKeys("QUIT\rY");
        EXPECT_EQ(Run({"TEST"}), 0);
        EXPECT_EQ(port, "PORT CW   :");
        EXPECT_EQ(bar, c.bar);
        EXPECT_FALSE(keyLine);
        EXPECT_EQ(FileLines("TEST.PAR").at(7), std::to_string(c.stored)) << "the stored choice stays";
        TearDown();
    }
}

TEST_F(StartupTest, TheStoredPortChoosesTheKeyLineThatThePanelNames) {
    struct Case {
        int stored;
        const char* name;
        bool serial;  // the key line's operations: DTR of a serial port, else Select-In
    };
    // 1020 is 3FC hex, four above COM1's usual base 3F8, where a serial port has its modem control
    // register with DTR in bit 0. 890 is 37A hex, two above LPT1's 378, the control register with
    // Select-In in bit 3.
    for (Case c : {Case{1020, "COM1", true}, Case{764, "COM2", true}, Case{890, "LPT1", false}}) {
        SCOPED_TRACE(c.stored);
        SetUp();
        WriteBytes("TEST.PAR", SetupText("OK1XYZ", "PRA", c.stored));
        std::string port, config;
        PushAction([&] {
            port = Trimmed(ScreenText(5, 7, 20));
            config = ScreenText(5, 8, 25);
        });
        EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
        EXPECT_EQ(port, std::string("PORT CW   :   ") + c.name);
        EXPECT_EQ(config, "CONFIG.   :   DEFAULT.SET");
        EXPECT_EQ(keyer.portName, c.name);
        ASSERT_NE(keyer.lineOps.keyDown, nullptr) << "a driver is installed";
        // The installed operations stay in the global keyer after Run, so the test can press the
        // key itself. Key down has to set bit 0x01 on a serial port and clear bit 0x08 on the
        // parallel one, hence the expected 0x00 for LPT1.
        keyer.lineOps.keyDown();
        EXPECT_EQ(PortRegisterImage(keyer.portRegister) & (c.serial ? 0x01 : 0x08), c.serial ? 0x01 : 0x00)
            << "key down asserts the key line of the chosen kind";
        TearDown();
    }
}

TEST_F(StartupTest, DefaultSetGivesTheKeyerItsOperatorSettings) {
    MakeContest("");
    // The nine lines are checked below in their file order, from speed to cqLoopTicks. 300 does
    // not fit a byte, and 300 - 256 leaves 44. The ratio has a leading blank and an exponent, and
    // must still be read as 1.5.
    WriteBytes("DEFAULT.SET",
               "300\r\n5\r\nFALSE\r\ntrue\r\n650\r\n 1.5000000000E+00\r\n800\r\nTRUE\r\n90\r\n");
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    EXPECT_EQ(keyer.speed, 44) << "a byte keeps the low 8 bits of 300";
    EXPECT_EQ(keyer.qrq, 5);
    EXPECT_FALSE(keyer.abbreviations);
    EXPECT_FALSE(keyer.sidetone) << "only TRUE in capitals is true";
    EXPECT_EQ(keyer.toneHz, 650);
    EXPECT_DOUBLE_EQ(keyer.spaceRatio, 1.5);
    EXPECT_EQ(keyer.dashWeight, 800);
    EXPECT_TRUE(keyer.cqLoop);
    EXPECT_TRUE(keyer.cqPaused) << "a loop loaded on waits for F1";
    EXPECT_EQ(keyer.cqLoopTicks, 90);
    // 44 WPM: a dot of 27.3 ms, 5 ticks; a dash of 4 dots, 22; a gap of 1.5 dots, 8.
    EXPECT_EQ(keyer.dotTicks, 5);
    // The dash is taken from the unrounded dot: 4 x 27.3 ms is about 109 ms and gives 22 ticks,
    // where four dots already rounded to 5 would give 20.
    EXPECT_EQ(keyer.dashTicks, 22);
    EXPECT_EQ(keyer.gapTicks, 8);
    EXPECT_NE(ScreenRow(6).find("CW SPEED  :  44 WPM"), std::string::npos);
}

// The contest must go on: a damaged operator configuration is set aside, kept for the
// operator, and the keyer starts from its defaults.
TEST_F(StartupTest, AShortOrBadDefaultSetIsSetAsideAndTheRunGoesOnWithTheDefaults) {
    // The first text has eight of the nine lines, the second a speed that is no number, the third
    // such a ratio. The third begins with a valid speed of 44, so finding 22 after the run shows
    // that the lines before the bad one are not applied either.
    for (const char* text : {"22\r\n0\r\nTRUE\r\nTRUE\r\n500\r\n 1.0E+00\r\n600\r\nFALSE\r\n",
                             "fast\r\n0\r\nTRUE\r\nTRUE\r\n500\r\n 1.0E+00\r\n600\r\nFALSE\r\n0\r\n",
                             "44\r\n0\r\nTRUE\r\nTRUE\r\n500\r\none\r\n600\r\nFALSE\r\n0\r\n"}) {
        SCOPED_TRACE(text);
        SetUp();
        MakeContest("");
        WriteBytes("DEFAULT.SET", text);
        // With .BAD already taken, the new copy has to go to another name, .BAD2, and leave the
        // older one as it is.
        WriteBytes("DEFAULT.SET.BAD", "an earlier damaged copy");
        std::string bar;
        PushAction([&] { bar = ScreenText(15, 19, 35); });
        PushKeys("OK1ABC\r\r\r5\r");
        EXPECT_EQ(Run({"TEST"}), scriptEndedStatus) << LastEndReport();
        EXPECT_EQ(qsoLog.nextQso, 2) << "the contact was logged";
        EXPECT_EQ(keyer.speed, 22) << "nothing of a bad file reaches the keyer";
        EXPECT_FALSE(FileExists("DEFAULT.SET"));
        EXPECT_EQ(ReadBytes("DEFAULT.SET.BAD2"), text) << "kept beside the earlier copy";
        EXPECT_EQ(ReadBytes("DEFAULT.SET.BAD"), "an earlier damaged copy");
        EXPECT_NE(bar.find("DEFAULT.SET DAMAGED, KEPT AS .BAD2"), std::string::npos) << bar;
        TearDown();
    }
}

}  // namespace
