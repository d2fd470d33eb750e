// Every key of the editors' key tables typed into the real program in tmux (extended keys
// on, so that Ctrl-Enter is a key of its own) under three terminal types, each key
// checked by what it does on the screen: the setup form accepted with Ctrl-Enter, every
// call-field key, and every key of the report and number fields.
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/logging_fixture.h"
#include "e2e/tmux_server.h"

namespace {

// One step: keys as tmux names them ("L:text" types the text), and the effect they must
// have. The screen's cursor is 0-based: the log window's rows 1-8 are y 9-16, a field at
// window column c with its cursor on character k is at x c + k - 1.
struct Step {
    // Split at whitespace by Send, so one step can hold several keys and an "L:" word cannot
    // contain a space. An empty string presses nothing: such a step only waits for its effect, as
    // the first step of each test does.
    std::string keys;
    // Handed to WaitUntil by Run and possibly called many times, so it must only look at the
    // program and never change it. An effect that already holds before the keys are pressed says
    // nothing about them.
    std::function<bool()> effect;
    std::string what;
};

// The parameter is the TERM value the program runs under. Each test gets its own tmux server and
// contest directory, calls Start once, then gives Run a list of steps whose effects come from the
// small factory methods below.
class EveryKeyInTmux : public ::testing::TestWithParam<const char*> {
protected:
    // A skip or a failed assertion here keeps the test body from running, so the tests may use
    // `server` and `directory` without checking them.
    void SetUp() override {
        if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_EQ(access(VARNO_BINARY, X_OK), 0) << VARNO_BINARY " is not built";
        server = std::make_unique<TmuxServer>("keys", GetParam());
        // Lies under the server's own directory, so the server has to be created first.
        directory = server->directory + "/contest";
        ASSERT_EQ(system(("mkdir -p " + Quoted(directory)).c_str()), 0);
        // The temporary stream is closed at the end of the statement, so the table is complete on
        // the disk before Start launches the program. The same holds for the setup and the log
        // written in Start.
        std::ofstream(directory + "/VARNOC.DAT", std::ios::binary) << loggingPrefixFile;
    }

    // Contest TEST with its setup and twelve contacts DL1X..DL12X, or nothing (the form).
    void Start(bool existingContest) {
        if (existingContest) {
            std::ofstream(directory + "/TEST.PAR", std::ios::binary) << SetupText();
            std::ofstream(directory + "/TEST.LOG", std::ios::binary) << LogOf(12);
        }
        // The shell writes `status` only after the program has ended, so the file doubles as the
        // sign that it has quit. The name is relative to the contest directory the command has
        // changed to, which is where Exists and Status look.
        server->Start("run", "cd " + Quoted(directory) + " && env LC_ALL=C.UTF-8 TERM=" +
                                 GetParam() + " " + Quoted(VARNO_BINARY) +
                                 " --tone none TEST; echo $? > status");
    }

    // Presses the words one after another without waiting in between; only Run waits, after the
    // last key of a step.
    void Send(const std::string& keys) {
        std::istringstream words(keys);
        for (std::string word; words >> word;) {
            // The prefix is tested first, so text is typed literally even where it spells a key
            // name: "L:Escape" would type six letters. Escape has a call of its own because a
            // terminal sends Alt as an ESC byte before the key, and ESC closely followed by Q
            // could be read as Alt-Q.
            if (word.starts_with("L:"))
                server->Type("run", word.substr(2));
            else if (word == "Escape")
                server->KeyAlone("run", word);
            else
                server->Key("run", word);
        }
    }

    // Runs the steps in order; stops at the first key without its effect, since the later
    // keys count on the state it should have left.
    void Run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            Send(step.keys);
            if (!TmuxServer::WaitUntil(step.effect)) {
                // Screen and cursor are read again after the wait has failed, so the message shows
                // where the program came to rest.
                ADD_FAILURE() << "[" << step.keys << "] " << step.what << "\ncursor "
                              << server->Display("run", "#{cursor_x},#{cursor_y}") << "\n"
                              << server->Screen("run");
                // ADD_FAILURE does not leave the function by itself. The return ends only Run: the
                // caller's own checks after it still run and may report further failures that
                // follow from this one.
                return;
            }
        }
    }

    std::string Screen() { return server->Screen("run"); }
    // The screen line the cursor stands on.
    std::string CursorLine() {
        // Finds the row by reading lines from the top down to the cursor's y. With y 9 the loop
        // reads ten lines, rows 0 to 9, and the last one read is the answer.
        std::istringstream lines(Screen());
        int y = std::atoi(server->Display("run", "#{cursor_y}").c_str());
        std::string line;
        for (int row = 0; row <= y && std::getline(lines, line); ++row) {
        }
        return line;
    }

    // The wanted position is built now and captured by value, because the step lists are complete
    // before the first key is pressed and the check runs much later. The whole string is compared,
    // so "4,15" does not pass for "14,15".
    std::function<bool()> At(int x, int y) {
        std::string wanted = std::to_string(x) + "," + std::to_string(y);
        return [this, wanted] { return server->Display("run", "#{cursor_x},#{cursor_y}") == wanted; };
    }
    // Leaves the row open, for steps where the column is what matters or where OnLine already
    // names the record.
    std::function<bool()> AtX(int x) {
        std::string wanted = std::to_string(x);
        return [this, wanted] { return server->Display("run", "#{cursor_x}") == wanted; };
    }
    // Searches the whole screen, and the spaces in the text count: the blanks around " 013 " keep
    // it from matching inside a longer number.
    std::function<bool()> Shows(const std::string& text) {
        return [this, text] { return Screen().find(text) != std::string::npos; };
    }
    // Also true if the text was never there, so it means something only after an earlier step has
    // seen the text with Shows.
    std::function<bool()> Gone(const std::string& text) {
        return [this, text] { return Screen().find(text) == std::string::npos; };
    }
    // Ties the text to the record being edited, where Shows accepts it in any row. After "+" in
    // the last test, the finished OK1ABC is looked for with Shows, since the cursor has already
    // gone on to record 014.
    std::function<bool()> OnLine(const std::string& text) {
        return [this, text] { return CursorLine().find(text) != std::string::npos; };
    }
    std::function<bool()> NotOnLine(const std::string& text) {
        return [this, text] { return CursorLine().find(text) == std::string::npos; };
    }
    // Tells only that the file is there, not that its contents are complete; Status therefore
    // waits for text as well.
    std::function<bool()> Exists(const std::string& file) {
        return [this, file] { return access((directory + "/" + file).c_str(), F_OK) == 0; };
    }
    // True when each effect holds in the same pass, tried in order and stopped at the first that
    // fails; the next poll starts again from the first. Each effect queries tmux for itself, so
    // they do not share one picture of the screen.
    static std::function<bool()> All(std::vector<std::function<bool()>> effects) {
        return [effects] {
            for (const auto& effect : effects)
                if (!effect()) return false;
            return true;
        };
    }

    // The program's exit status as echo wrote it, with its newline: "0\n" for a clean end. The
    // shell creates the file before echo fills it, so an empty file means "not yet". If nothing
    // ever arrives the result is empty and the caller's comparison fails.
    std::string Status() {
        std::string status;
        TmuxServer::WaitUntil([&] {
            status = FileText(directory + "/status");
            return !status.empty();
        });
        return status;
    }

    std::unique_ptr<TmuxServer> server;
    std::string directory;
};

constexpr const char* helpTitle = " P O M O C ";

// The fields start at x 25, so the cursor shows how many characters stand before it: OK1XYZ ends
// at 25 + 6 = 31. JAXN with Left twice puts the cursor on the X at 27, Del leaves JAN, and Right
// moves to 28.
TEST_P(EveryKeyInTmux, TheSetupFormKeysAndCtrlEnterToAccept) {
    Start(false);
    Run({
        {"", Shows("DISTRICT ABBREV.:"), "the form"},
        {"L:ok1xyz", All({Shows("OK1XYZ"), At(31, 4)}), "typing in a form field"},
        {"Enter", At(25, 6), "Enter: the next field"},
        {"L:PRX BSpace L:A", All({Shows(":    PRA "), At(28, 6)}), "Backspace"},
        {"Down", At(25, 8), "Down: the next field"},
        {"Up", At(25, 6), "Up: the field before"},
        {"Down L:JAXN Left Left", At(27, 8), "Left"},
        {"Delete", Shows(":    JAN "), "Del"},
        {"Right", At(28, 8), "Right"},
        {"Tab", At(25, 8), "Tab: the same field again"},
        {"Enter L:HOME Enter L:CHATA Enter", Shows(" C L A S S "), "the category"},
        {"Enter", Shows(" CW PORT "), "the port"},
        {"Enter", Shows("to accept above"), "the accept line"},
        {"C-Enter", Shows(helpTitle), "Ctrl-Enter accepts the form"},
        {"Escape", Shows(" GMT OK? "), "the clock check"},
        {"Escape", Gone(" GMT OK? "), "the entry line"},
        {"M-x", Shows("Are you sure ?"), "Alt-X"},
        {"L:y", Exists("status"), "the end"},
    });
    EXPECT_EQ(Status(), "0\n");
    // The call was typed in lower case and must be stored in upper case as the first line of the
    // file: six letters and CR LF make the eight bytes.
    EXPECT_EQ(FileText(directory + "/TEST.PAR").substr(0, 8), "OK1XYZ\r\n");
}

// The call field of the fresh record 13 (window row 7, y 15; the call starts at x 14),
// and the earlier records for the keys that work on them.
TEST_P(EveryKeyInTmux, EveryCallFieldKeyHasItsEffect) {
    Start(true);
    // Each step edits what the one before left. From OK1ABC, Home and Del leave K1ABC; an inserted
    // O restores OK1ABC; back in overwrite mode, D replaces that O and gives DK1ABC. The message
    // keys below need the six-letter call in place, since they expect the cursor at 14 + 6 = 20.
    std::vector<Step> steps = {
        {"", At(14, 15), "the fresh record"},
        {"L:ok1abc", All({OnLine(" 013      OK1ABC "), At(20, 15)}), "typing, upper-cased"},
        {"Left", At(19, 15), "Left"},
        {"Right", At(20, 15), "Right"},
        {"Home", At(14, 15), "Home"},
        {"End", At(20, 15), "End"},
        {"BSpace", All({OnLine("OK1AB "), At(19, 15)}), "Backspace"},
        {"L:C Home Delete", All({OnLine(" K1ABC "), At(14, 15)}), "Del"},
        {"M-i L:O", All({OnLine(" OK1ABC "), At(15, 15)}), "Alt-I: insert"},
        {"M-i Home L:D", All({OnLine(" DK1ABC "), At(15, 15)}), "Alt-I again: overwrite"},
        {"Home L:O End Space", At(41, 15), "Space: to the number received"},
        {"Space", At(20, 15), "Space: back to the call"},
        {"Tab", At(38, 15), "Tab: back to RST received"},
        {"Tab Tab", At(20, 15), "Tab twice more: the call"},
        {"Escape L:Q", OnLine(" OK1ABCQ "), "Esc stops sending; the next key is a key of its own"},
        {"BSpace", OnLine(" OK1ABC "), "Backspace"},
    };
    // The message keys: sent, and the entry line shown again (the cursor after the call).
    for (const char* key : {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F12", "IC"})
        steps.push_back({std::string("Home ") + key, At(20, 15), key});
    // Keyboard CW, left with Esc (nothing is being sent), and the message editor keys, each
    // opening its message's editor, left with Esc (the message stays as it was).
    steps.push_back({"M-k", Shows("CW = KEYBOARD"), "Alt-K: keyboard CW"});
    steps.push_back({"Escape", All({Gone("CW = KEYBOARD"), At(20, 15)}), "Esc leaves keyboard CW"});
    for (const char* key : {"S-F1", "S-F2", "S-F3", "S-F4", "S-F5", "S-F6", "S-F7", "S-F8", "S-F9",
                            "S-F10", "S-F12"}) {
        // key + 3 skips "S-F", so "S-F12" gives the title " CW BUFFER F12 ". The closing space
        // keeps F1 from being satisfied by the title of F10 or F12. F11 is not in the list: in
        // this field it wipes the record, as a later step checks.
        std::string title = std::string(" CW BUFFER F") + (key + 3) + " ";
        steps.push_back({std::string("Home ") + key, All({Shows(title), Shows(" MACRO HELP ")}), key});
        steps.push_back({"Escape", All({Gone(title), Gone(" MACRO HELP "), At(20, 15)}),
                         std::string(key) + ": Esc keeps the message"});
    }
    // The keying steps come in pairs that undo each other: speed goes 22, 24, 22, 32, 22, and the
    // dash ratio returns to 3.00. PgUp moves by the window's eight rows, from 13 to 5. On contact
    // 5, Ctrl-P raises the points to 2 so that Alt-Del has something to reset to 0.
    const std::vector<Step> keying = {
        {"C-F1", Shows("1 : 3.12"), "Ctrl-F1: heavier dashes"},
        {"C-F2", Shows("1 : 3.00"), "Ctrl-F2: lighter dashes"},
        {"C-F3", Shows("1 : 1.10"), "Ctrl-F3: longer gaps"},
        {"C-F4", Shows("1 : 1.00"), "Ctrl-F4: shorter gaps"},
        {"C-Right", Shows("CW SPEED  :  24 WPM"), "Ctrl-Right: 2 WPM faster"},
        {"C-Left", Shows("CW SPEED  :  22 WPM"), "Ctrl-Left: 2 WPM slower"},
        {"C-PPage", Shows("CW SPEED  :  32 WPM"), "Ctrl-PgUp: 10 WPM faster"},
        {"C-NPage", Shows("CW SPEED  :  22 WPM"), "Ctrl-PgDn: 10 WPM slower"},
        {"Up", All({OnLine(" 012 1000 DL12X "), At(19, 14)}), "Up: the record before"},
        {"Down", All({OnLine(" 013 "), At(20, 15)}), "Down: back"},
        {"PPage", OnLine(" 005 1000 DL5X "), "PgUp: a page up"},
        {"NPage", OnLine(" 013 "), "PgDn: a page down"},
        {"C-Home", All({OnLine(" 001 1000 DL1X "), At(18, 9)}), "Ctrl-Home: scrolled to the first"},
        {"C-End", OnLine(" 013 "), "Ctrl-End: scrolled to the last"},
        {"M-b", OnLine(" 001 1000 DL1X "), "Alt-B: the first contact"},
        {"M-e", OnLine(" 013 "), "Alt-E: the fresh record"},
        {"M-1", Shows(" JUMP TO "), "Alt-1: asks for a number"},
        {"L:5 Enter", All({OnLine(" 005 1000 DL5X "), At(18, 9)}), "Alt-1: contact 5"},
        {"C-p", At(47, 9), "Ctrl-P: the points of contact 5"},
        {"Up", OnLine("579 105   2 "), "Ctrl-P: Up raises them"},
        {"Escape", At(18, 9), "Ctrl-P ended"},
        {"M-DC", OnLine("579 105   0 "), "Alt-Del: the contact's score reset"},
        {"M-F1", OnLine(" DL5X           15 "), "Alt-F1: a band up"},
        {"M-F2", OnLine(" DL5X           20 "), "Alt-F2: a band down"},
        {"M-f", Shows(" DL5X "), "Alt-F: the contact's time and date"},
        {"Escape", All({Gone("DATE :"), At(18, 9), Shows("KEYS EDIT QSO 5 - ALT-E: NEW QSO")}),
         "Alt-F ends in the contact's call field, the bar names the contact"},
        {"M-s", Shows(" FIND "), "Alt-S: the search window"},
        {"L:DL3X Enter", OnLine(" 003 1000 DL3X "), "Alt-S: found"},
        {"Escape", All({Gone(" FIND "), At(18, 9)}), "Alt-S: Esc stays there"},
        {"M-e", OnLine(" 013 "), "Alt-E"},
        {"M-t", Shows(" GMT OK? "), "Alt-T: the clock check"},
        {"Escape", Gone(" GMT OK? "), "Alt-T closed"},
        {"M-n", [this] {
             // One capture serves both searches, and either title is accepted.
             std::string screen = Screen();
             return screen.find("NOTEBOOK") != std::string::npos ||
                    screen.find("NOTATNIK") != std::string::npos;
         },
         "Alt-N: the notebook"},
        {"Escape", OnLine(" 013 "), "back from the notebook"},
        {"M-h", Shows(helpTitle), "Alt-H: the help"},
        {"Escape", Gone(helpTitle), "help closed"},
        {"M-m", Shows("VARNO(SP) ver 2.2"), "Alt-M: the screen saver"},
        {"Escape", All({Gone("VARNO(SP)"), OnLine(" 013 "), AtX(20)}), "any key ends it"},
        {"BSpace BSpace BSpace BSpace BSpace BSpace", AtX(14), "the call emptied"},
        {"L:dl M-p", All({Shows("   1 1000 DL1X "), At(0, 24)}), "Alt-P: the partial check"},
        {"Escape", All({OnLine(" 013      DL "), AtX(16)}), "partial check closed"},
        {"C-d", All({Shows("DEFAULT CONFIG.  -> DEFAULT.SET"), Exists("DEFAULT.SET")}),
         "Ctrl-D: the default configuration saved"},
        {"C-s", Shows(" SAVE SETUP "), "Ctrl-S: asks for the operator's name"},
        {"Enter", Gone(" SAVE SETUP "), "Ctrl-S left"},
        {"C-l", Shows(" CONFIGURATION "), "Ctrl-L: the configurations to load"},
        {"Escape", Gone(" CONFIGURATION "), "Ctrl-L left"},
        {"C-n", All({Shows("NOTATNIK ZAPISANY -> TEST.NOT"), Exists("TEST.NOT")}),
         "Ctrl-N: the notebook saved"},
        {"M-w", All({OnLine(" 013 "), NotOnLine("OK1ABC"), AtX(14)}), "Alt-W: the fresh record wiped"},
        {"L:OK1ABC F11", All({OnLine(" 013 "), NotOnLine("OK1ABC"), AtX(14)}), "F11: wiped"},
        {"L:OK1ABC M-F8", All({OnLine(" 013 "), NotOnLine("OK1ABC"), AtX(14)}), "Alt-F8: wiped"},
        {"M-x", Shows("Are you sure ?"), "Alt-X: the quit question"},
        {"L:n", Gone("Are you sure ?"), "not quitting"},
    };
    // Appended last because these steps empty and wipe the call that the message keys above rely
    // on.
    steps.insert(steps.end(), keying.begin(), keying.end());
    // The last step answers the quit question with n, so the program is still running here and
    // there is no exit status to check.
    Run(steps);
}

// The report and number fields of the fresh record: RST sent at x 33 (its cursor on the
// second digit, x 34), RST received x 38, the number received from x 41.
TEST_P(EveryKeyInTmux, EveryReportAndNumberKeyHasItsEffect) {
    Start(true);
    // The 7 typed at x 34 replaces the second digit, giving 579 with the cursor at 35. After the
    // deletions the report is brought back to 579, which the number-field steps further down
    // expect to find beside 599.
    std::vector<Step> steps = {
        {"", At(14, 15), "the fresh record"},
        {"L:ok1abc Enter", At(34, 15), "Enter: RST sent"},
        {"L:7", All({OnLine(" 579 599 "), At(35, 15)}), "a digit"},
        {"Left Left", At(33, 15), "Left"},
        {"Right", At(34, 15), "Right"},
        {"End", At(35, 15), "End: onto the last digit"},
        {"Left Left Home", At(34, 15), "Home: opened again on the second digit"},
        {"Delete", OnLine(" 59  599 "), "Del"},
        {"BSpace", OnLine(" 5   599 "), "Backspace"},
        {"L:99", OnLine(" 599 599 "), "digits again"},
        {"Escape Left Left L:7", OnLine(" 579 599 "), "Esc stops sending; digits go on"},
    };
    // Message keys and the keying keys open the same field again.
    for (const char* key : {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F12", "IC"})
        steps.push_back({std::string("Left Left ") + key, At(34, 15), key});
    // The leading Left keys move the cursor off the place where the field opens, so its return to
    // x 34 shows the field was opened again. In the number field that place is behind the last
    // digit: two digits from x 41 give 43.
    const std::vector<Step> keying = {
        {"Left Left C-F1", All({Shows("1 : 3.12"), At(34, 15)}), "Ctrl-F1"},
        {"Left Left C-F2", All({Shows("1 : 3.00"), At(34, 15)}), "Ctrl-F2"},
        {"Left Left C-F3", All({Shows("1 : 1.10"), At(34, 15)}), "Ctrl-F3"},
        {"Left Left C-F4", All({Shows("1 : 1.00"), At(34, 15)}), "Ctrl-F4"},
        {"Left Left C-Right", All({Shows("CW SPEED  :  24 WPM"), At(34, 15)}), "Ctrl-Right"},
        {"Left Left C-Left", All({Shows("CW SPEED  :  22 WPM"), At(34, 15)}), "Ctrl-Left"},
        {"Left Left C-PPage", All({Shows("CW SPEED  :  32 WPM"), At(34, 15)}), "Ctrl-PgUp"},
        {"Left Left C-NPage", All({Shows("CW SPEED  :  22 WPM"), At(34, 15)}), "Ctrl-PgDn"},
        {"Left Left M-k", Shows("CW = KEYBOARD"), "Alt-K"},
        {"Escape", All({Gone("CW = KEYBOARD"), At(34, 15)}), "Esc leaves keyboard CW"},
        {"M-h", Shows(helpTitle), "Alt-H: the help"},
        {"Escape", All({Gone(helpTitle), At(34, 15)}), "help closed"},
        {"Tab", At(20, 15), "Tab: back to the call"},
        {"Enter Enter", At(38, 15), "Enter twice: RST received"},
        {"Space", At(41, 15), "Space: to the number received"},
        {"Tab", At(38, 15), "Tab: back from the number"},
        {"Up", All({OnLine(" 012 1000 DL12X "), At(19, 14)}), "Up: the record before"},
        {"Down Tab", At(38, 15), "Down, Tab: RST received of the fresh record"},
        {"Down", OnLine(" 013 "), "Down: nothing after the fresh record"},
        {"Tab Tab Enter Enter PPage", OnLine(" 005 1000 DL5X "), "PgUp"},
        {"Tab NPage", OnLine(" 013 "), "PgDn"},
        {"Tab C-Home", OnLine(" 001 1000 DL1X "), "Ctrl-Home"},
        {"Tab C-End", OnLine(" 013 "), "Ctrl-End"},
        {"Space L:12", All({OnLine(" 579 599 12 "), AtX(43)}), "digits in the number"},
        {"Left", AtX(42), "Left"},
        {"Home", AtX(43), "Home: opened again at the end"},
        {"Left Right", AtX(43), "Right"},
        {"Left End", AtX(43), "End"},
        {"Left M-i L:3", OnLine(" 579 599 132 "), "Alt-I: insert"},
        {"M-i BSpace Left L:9", OnLine(" 579 599 19  "), "Alt-I again: overwrite"},
        {"Left Delete", OnLine(" 579 599 1   "), "Del"},
        {"L:5 Left F1", AtX(43), "F1 opens the number again"},
        {"Left C-F1", All({Shows("1 : 3.12"), AtX(43)}), "Ctrl-F1 in the number"},
        {"Left M-k", Shows("CW = KEYBOARD"), "Alt-K in the number"},
        {"Escape", All({Gone("CW = KEYBOARD"), AtX(43)}), "Esc leaves keyboard CW"},
        {"M-x", Shows("Are you sure ?"), "Alt-X: the quit question"},
        {"L:n", Gone("Are you sure ?"), "not quitting"},
        {"M-w", All({NotOnLine("OK1ABC"), AtX(14)}), "Alt-W: wiped from a report field"},
        {"L:dl1abc Enter F11", All({NotOnLine("DL1ABC"), AtX(14)}), "F11 in RST sent"},
        {"L:dl1abc Enter Enter M-F8", All({NotOnLine("DL1ABC"), AtX(14)}), "Alt-F8 in RST received"},
        {"L:ok1abc Enter Enter Enter L:5 L:+",
         All({Shows(" 013 "), Shows(" OK1ABC "), Shows(" 005 "), OnLine(" 014 ")}),
         "+ completes the contact"},
        {"M-x", Shows("Are you sure ?"), "Alt-X"},
        {"L:y", Exists("status"), "the end"},
    };
    // Must stay the last part of the list, since it ends by quitting the program and no key after
    // that would be answered.
    steps.insert(steps.end(), keying.begin(), keying.end());
    Run(steps);
    EXPECT_EQ(Status(), "0\n");
    // Twelve contacts from the start and the one completed with "+" make 13 records of 61 bytes,
    // 793 in all. The entries wiped with Alt-W, F11 and Alt-F8 must have added none. The log is
    // read after Status, when the program has ended.
    EXPECT_EQ(FileText(directory + "/TEST.LOG").size(), 13u * 61u);
}

// Runs each test above once per terminal type, three tests by three types. The last argument names
// the runs, as gtest accepts no hyphen in a parameter's name.
INSTANTIATE_TEST_SUITE_P(Terminals, EveryKeyInTmux,
                         ::testing::Values("tmux-256color", "xterm-256color", "screen-256color"),
                         TerminalTestName);

}  // namespace
