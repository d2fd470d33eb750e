// The field editors on the headless screen: typing rules, cursor keys, opening positions,
// every hot key's result code in each editor, the guards, and the operations reached.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/field_editor.h"
#include "app/startup.h"
#include "contest/rules.h"
#include "keyer/keyer.h"
#include "keyer/keyer_state.h"
#include "log/log_window.h"
#include "log/qso_log.h"
#include "log/station_setup.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "screen/windows.h"

namespace {

// Field positions inside the log window's interior (columns 2-60, rows 10-17).
constexpr int callColumn = 14, rstColumn = 33, nrrColumn = 41;
// The screen cell of a window position is interiorLeft + column - 1 and interiorTop + row - 1. The
// call field's column 14 is therefore screen column 15, and row 1 is screen row 10.
constexpr int interiorLeft = 2, interiorTop = 10;

enum class Editor { call, rst, nrr, form };

const char* EditorName(Editor editor) {
    switch (editor) {
        case Editor::call: return "call";
        case Editor::rst: return "RST";
        case Editor::nrr: return "NRR";
        case Editor::form: return "form";
    }
    return "?";
}

// Calls the edit functions directly, with no main loop around them. They work on globals such as
// qsoLog, keyer and insertMode, so SetUp has to put these into a known state, and tests that loop
// over cases reset what a case may have changed.
class FieldEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless(MakeScratchDirectory("editor"));
        ResetRunState();
        InitWindows();
        ResetKeyer();
        AllocateLog();
        // currentQso equal to nextQso means the entry line stands on the new record; with both at
        // 1 the log is empty.
        qsoLog.currentQso = qsoLog.nextQso = 1;
        qsoLog.entryRow = 1;
        qsoLog.currentBand = 4;
        insertMode = false;
        fieldEdited = false;
        restartNeeded = false;
        station = StationSetup{};
        station.stationCall = "OK1KZ";
        // Messages count from 1. Each text carries its own number, so the send buffer shows which
        // message a key sent.
        for (int n = 1; n <= cwMessageCount; ++n) station.cwMessage[n] = "MSG" + std::to_string(n);
        workedTimeCounting.store(true);
        DrawLogWindow();
        UseInterior();
    }
    void TearDown() override {
        FreeLog();
        ResetKeyer();
        // After the swap the local holds the test's setup and frees it on leaving, while the
        // global is back at its defaults.
        StationSetup empty;
        std::swap(station, empty);
    }

    // From here window column 1, row 1 is screen column 2, row 10. Background 2 and text colour 15
    // make the attribute 0x2F (2 * 16 + 15) that the tests look for. Called again wherever the
    // window or the colours may have changed.
    static void UseInterior() {
        SetWindow(2, 10, 60, 17);
        SetBackground(2);
        SetTextColor(15);
    }

    // count logged contacts with calls from `calls` (cycled), all on 20 m.
    static void MakeLog(int count, std::vector<std::string> calls = {"DL1AA"}) {
        for (int n = 1; n <= count; ++n) {
            QsoRecord& record = RecordAt(n);
            // Cycles through the list: with 4 calls the fifth contact gets index (5 - 1) % 4 = 0,
            // the first call again. The list must not be empty.
            record.call.Set(calls[static_cast<size_t>(n - 1) % calls.size()]);
            record.band.Set("20 ");
            record.rstSent.Set("599");
            record.rstRcvd.Set("599");
            record.nrr.Set("001");
            record.mode.Set("CW");
            record.points = 2;
        }
        // The new record follows the last contact: 4 contacts give nextQso 5, and the entry line
        // is put on it. entryRow is not touched; a test that depends on the row sets it itself.
        qsoLog.nextQso = static_cast<uint16_t>(count + 1);
        qsoLog.currentQso = qsoLog.nextQso;
        RecordAt(qsoLog.nextQso).band.Set("20 ");
        UseInterior();
    }

    // Edits text in place and returns the editor's result code. A width of 0 stands for the usual
    // one: 14, 3, 4 or 35. The row is read from qsoLog.entryRow at the call, so set that first;
    // the form field has its own fixed place, column 5, row 3.
    static uint8_t Run(Editor editor, std::string& text, int width = 0) {
        switch (editor) {
            case Editor::call: return EditCallField(callColumn, qsoLog.entryRow, width ? width : 14, text);
            case Editor::rst: return EditRstField(rstColumn, qsoLog.entryRow, width ? width : 3, text);
            case Editor::nrr: return EditNrrField(nrrColumn, qsoLog.entryRow, width ? width : 4, text);
            case Editor::form: return EditFormField(5, 3, width ? width : 35, text);
        }
        return 0;
    }
};

void PushAll(const std::vector<uint16_t>& keys) {
    for (uint16_t key : keys) PushKey(key);
}

// ---- typing and cursor keys -------------------------------------------------------------

struct TypingCase {
    const char* name;
    Editor editor;
    const char* initial;
    bool insert;
    std::vector<uint16_t> keys;  // Enter is added
    const char* text;
    // fieldCursor after the run, counted from 1: behind the three characters of OK1 it is 4.
    int cursor;
};

TEST_F(FieldEditorTest, TypingAndCursorKeysGiveTextAndCursor) {
    // The NRR editor opens behind the text, at 4 for 123. Three Lefts reach cell 1 and the fourth
    // must leave the cursor there.
    const std::vector<uint16_t> left3 = {keyLeft, keyLeft, keyLeft, keyLeft};
    // The RST editor opens on the second character, so 7 turns 599 into 579. Three digits typed
    // without a break replace the whole report: 5, 7, 9 first give 559 and 557, then 579. A cursor
    // key ends that run: 7, Left, Right, 7 gives 577, and a further 7 is refused at the width
    // instead of making 777. Backspace takes the last character wherever the cursor is and puts
    // the cursor behind the text: OK1ABC with the cursor on A becomes OK1AB with cursor 6.
    const TypingCase cases[] = {
        {"call: dash stored as slash, lower case raised", Editor::call, "", false,
         {'d', 'l', '-', 'o', 'k', '1', 'a', 'b', 'c'}, "DL/OK1ABC", 10},
        {"call: ? accepted, other signs refused", Editor::call, "", false,
         {'o', '.', 'k', '+', '*', '?', '#'}, "OK?", 4},
        {"call: full field refuses in insert mode", Editor::call, "ABCDEFGHIJKLMN", true,
         {keyLeft, keyLeft, 'X'}, "ABCDEFGHIJKLMN", 13},
        {"call: full field refuses in overwrite mode", Editor::call, "ABCDEFGHIJKLMN", false,
         {keyLeft, keyLeft, 'X'}, "ABCDEFGHIJKLMN", 13},
        {"call: Backspace in the middle removes the last character", Editor::call, "OK1ABC", false,
         {keyLeft, keyLeft, keyLeft, keyBackspace}, "OK1AB", 6},
        {"call: Backspace on an empty field", Editor::call, "", false, {keyBackspace}, "", 1},
        {"call: Del removes the character under the cursor", Editor::call, "OK1ABC", false,
         {keyHome, keyDel}, "K1ABC", 1},
        {"call: Del after the text changes nothing", Editor::call, "OK1", false, {keyDel}, "OK1", 4},
        {"call: insert mode inserts at the cursor", Editor::call, "OK1BC", true,
         {keyLeft, keyLeft, 'a'}, "OK1ABC", 5},
        {"call: overwrite mode replaces under the cursor", Editor::call, "OK1XBC", false,
         {keyLeft, keyLeft, keyLeft, 'a'}, "OK1ABC", 5},
        {"call: Right stops after the text", Editor::call, "OK", false,
         {keyHome, keyRight, keyRight, keyRight, keyRight}, "OK", 3},
        {"call: Left stops at the first cell", Editor::call, "OK", false,
         {keyLeft, keyLeft, keyLeft, keyLeft}, "OK", 1},
        {"call: Home then End", Editor::call, "OK1ABC", false, {keyHome, keyEnd}, "OK1ABC", 7},
        {"RST: overwrite 7 on the S digit", Editor::rst, "599", false, {'7'}, "579", 3},
        {"RST: insert is cut to three", Editor::rst, "599", true, {'7'}, "579", 3},
        {"RST: empty field takes 5", Editor::rst, "", false, {'5'}, "5", 3},
        {"RST: S and T typed alone", Editor::rst, "599", false, {'4', '7'}, "547", 4},
        {"RST: a whole report typed as it opens is the report", Editor::rst, "599", false, {'5', '7', '9'},
         "579", 4},
        {"RST: a whole report in insert mode", Editor::rst, "599", true, {'5', '7', '9'}, "579", 4},
        {"RST: a whole report in an empty field", Editor::rst, "", false, {'5', '7', '9'}, "579", 4},
        {"RST: nothing beyond a whole report", Editor::rst, "599", false, {'3', '3', '9', '8'}, "339", 4},
        {"RST: nothing beyond the width after a move", Editor::rst, "599", false,
         {keyLeft, '5', '7', '9', '8'}, "579", 4},
        {"RST: a move breaks the run", Editor::rst, "599", false, {'7', keyLeft, keyRight, '7', '7'}, "577", 4},
        {"RST: letters refused", Editor::rst, "599", false, {'a', '/'}, "599", 2},
        {"RST: End onto the last character", Editor::rst, "599", false, {keyEnd}, "599", 3},
        {"RST: Right stops at the width", Editor::rst, "5", false,
         {keyRight, keyRight, keyRight}, "5", 3},
        {"RST: Backspace", Editor::rst, "599", false, {keyBackspace}, "59", 3},
        {"NRR: digits up to four", Editor::nrr, "", false, {'1', '2', '3', '4', '5'}, "1234", 5},
        {"NRR: End after the text, Left", Editor::nrr, "12", false, {keyLeft, keyLeft, keyEnd}, "12", 3},
        {"NRR: overwrite in the middle", Editor::nrr, "123", false, {keyLeft, keyLeft, '9'}, "193", 3},
        {"NRR: Left stops at the first cell", Editor::nrr, "123", false, left3, "123", 1},
        {"form: codes 20h-7Bh, upper-cased", Editor::form, "", false,
         {'a', ' ', '{', '`', '|', '}', 0x1F, '~'}, "A {`", 5},
        {"form: always overwrites, even in insert mode", Editor::form, "ABC", true, {'x'}, "XBC", 2},
        {"form: full field refuses", Editor::form, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678", false,
         {'x'}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678", 1},
        {"form: Home and End do nothing", Editor::form, "ABC", false, {keyEnd, 'x'}, "XBC", 2},
        {"form: Right stops at the width", Editor::form, "", false,
         std::vector<uint16_t>(40, keyRight), "", 35},
        {"form: Backspace and Del", Editor::form, "ABCD", false, {keyRight, keyDel, keyBackspace}, "AC", 3},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops keys that a case left unread, which would otherwise be typed into the next one.
        ClearKeyScript();
        insertMode = c.insert;
        std::string text = c.initial;
        PushAll(c.keys);
        // Ends all four editors. The form editor's Enter code has to equal editAccept, since one
        // check serves them all.
        PushKey(keyEnter);
        EXPECT_EQ(Run(c.editor, text), editAccept);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(fieldCursor, c.cursor);
    }
}

// The whole script is queued first and starts only with Run at the end. An action runs when the
// editor asks for its next key, so it sees the screen as the key before it left it.
TEST_F(FieldEditorTest, TheScreenFollowsTheText) {
    std::string call = "OK1AB";
    PutTextCurrent(callColumn, 1, std::string(14, '#'));  // the editor opens over 12 of them
    PushKeys("c");
    PushAction([] {
        // Text and trailing blanks as typed, the cursor after the text.
        EXPECT_EQ(ScreenText(interiorLeft + callColumn - 1, interiorTop, 8), "OK1ABC  ");
        EXPECT_EQ(ScreenCursorColumn(), interiorLeft + callColumn - 1 + 6);
        EXPECT_EQ(ScreenCursorRow(), interiorTop);
        EXPECT_EQ(ScreenAttr(interiorLeft + callColumn - 1, interiorTop), 0x2F);
    });
    PushKey(keyBackspace);
    PushKey(keyBackspace);
    // OK1ABC less two characters is OK1A. The editor had opened over only 12 of the 14 cells, so
    // ten blanks up to the field's end show that Backspace also cleared the last two marks.
    PushAction([] {
        // Backspace blanks the whole width.
        EXPECT_EQ(ScreenText(interiorLeft + callColumn - 1, interiorTop, 14),
                  "OK1A" + std::string(10, ' '));
    });
    PushKey(keyHome);
    PushKey(keyDel);
    PushAction([] { EXPECT_EQ(ScreenText(interiorLeft + callColumn - 1, interiorTop, 6), "K1A   "); });
    PushKey(keyEnter);
    EXPECT_EQ(Run(Editor::call, call), editAccept);
}

// A field as it stands before the first key. shown may be longer than the width, to catch an
// editor that writes past its field.
struct OpeningCase {
    Editor editor;
    const char* text;
    int width;
    const char* shown;  // the field's cells as the editor opens
    int cursor;         // fieldCursor
    // Usually the cursor less 1. The empty RST field is the exception: fieldCursor is 2 while the
    // screen cursor stands on the first cell.
    int screenOffset;   // screen cursor from the field's first cell
};

TEST_F(FieldEditorTest, EditorsOpenAtTheirStartingPositions) {
    // For OK1ABC the editor writes 12 cells and leaves cells 13 and 14 alone; with 13 characters
    // it writes all 14, and the # after them is the first cell outside the field.
    const OpeningCase cases[] = {
        // The cells behind the written part keep what was there (#).
        {Editor::call, "OK1ABC", 14, "OK1ABC      ##", 7, 6},
        {Editor::call, "OK1ABCDEFGHIJ", 14, "OK1ABCDEFGHIJ #", 14, 13},
        {Editor::call, "", 14, "              #", 1, 0},
        {Editor::rst, "599", 3, "599#", 2, 1},
        {Editor::rst, "59", 3, "59##", 2, 1},
        {Editor::rst, "", 3, "   #", 2, 0},
        {Editor::nrr, "12", 4, "12 #", 3, 2},
        {Editor::nrr, "", 4, "    #", 1, 0},
        {Editor::form, "AB", 10, "AB########", 1, 0},
        {Editor::form, "", 10, "          #", 1, 0},
    };
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE(std::string(EditorName(c.editor)) + " '" + c.text + "'");
        ClearKeyScript();
        UseInterior();
        ClearWindow();
        // 59 marks fill the interior's first row, which runs from column 2 to 60; the 40 below
        // cover the form field and the cells to its right.
        PutTextCurrent(1, 1, std::string(59, '#'));
        PutTextCurrent(5, 3, std::string(40, '#'));
        // Must name the same places as Run, which puts the call, RST and NRR fields on entryRow,
        // here 1 from SetUp.
        int column = c.editor == Editor::call ? callColumn
                     : c.editor == Editor::rst ? rstColumn
                     : c.editor == Editor::nrr ? nrrColumn
                                               : 5;
        int row = c.editor == Editor::form ? 3 : 1;
        std::string expected = c.shown;
        PushAction([&] {
            EXPECT_EQ(fieldCursor, c.cursor);
            EXPECT_EQ(ScreenText(interiorLeft + column - 1, interiorTop + row - 1,
                                 static_cast<int>(expected.size())),
                      expected);
            EXPECT_EQ(ScreenCursorColumn(), interiorLeft + column - 1 + c.screenOffset);
        });
        PushKey(keyEnter);
        std::string text = c.text;
        Run(c.editor, text, c.width);
    }
}

// In the RST and NRR fields Home itself ends the editor with editRedraw and the cursor at 1, so
// the Enter stays unread until the next ClearKeyScript. In the call field Home only moves the
// cursor, and the code comes from the Enter.
TEST_F(FieldEditorTest, HomeEndsTheReportFieldsButNotTheCall) {
    struct Case {
        Editor editor;
        const char* text;
        uint8_t code;
        int cursor;
    } cases[] = {
        {Editor::call, "OK1ABC", editAccept, 1},  // Home moves, Enter ends
        {Editor::rst, "579", editRedraw, 1},
        {Editor::nrr, "12", editRedraw, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EditorName(c.editor));
        ClearKeyScript();
        PushKey(keyHome);
        PushKey(keyEnter);
        std::string text = c.text;
        EXPECT_EQ(Run(c.editor, text), c.code);
        EXPECT_EQ(fieldCursor, c.cursor);
        EXPECT_EQ(text, c.text);
    }
}

// fieldEdited reports typed characters, not cursor movement or leaving the field. Neither F1 nor
// Alt-X may end the editor or put anything into the send buffer, although Alt-X ends the other
// three editors with 254.
TEST_F(FieldEditorTest, FormFieldCodesAndFieldEdited) {
    struct Case {
        uint16_t key;
        uint8_t code;
    } cases[] = {
        {keyEnter, formEnter}, {keyTab, formTab},   {keyUp, formUp},
        {keyDown, formDown},   {keyEsc, formEsc},   {Extended(0x0A), formEsc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ClearKeyScript();
        fieldEdited = false;
        std::string text = "AB";
        PushKey(keyLeft);
        PushKey(keyRight);
        PushKey(keyF1);     // ignored here
        PushKey(keyAltX);   // ignored here
        PushKey(c.key);
        EXPECT_EQ(Run(Editor::form, text), c.code);
        EXPECT_FALSE(fieldEdited) << "no character was typed";
        EXPECT_TRUE(keyer.sendBuffer.empty());
    }
    std::string text;
    PushKeys("a\r");
    Run(Editor::form, text);
    EXPECT_TRUE(fieldEdited);
}

// ---- the "+" of the NRR field --------------------------------------------------------------

TEST_F(FieldEditorTest, PlusEndsTheNrrOnlyWhenItHoldsANumber) {
    // The first + meets an empty field and is ignored. After the 5 the second one ends the editor
    // with the same code as Enter, sets tuArmed and is not stored in the text.
    std::string nrr;
    PushKeys("+");
    PushAction([] { EXPECT_FALSE(keyer.tuArmed); });
    PushKeys("5+");
    EXPECT_EQ(Run(Editor::nrr, nrr), editAccept);
    EXPECT_EQ(nrr, "5");
    EXPECT_TRUE(keyer.tuArmed);
    EXPECT_EQ(PendingScriptItems(), 0u);

    // Left set by the run above; without the reset the check below could not tell an ignored +
    // from one that counted.
    keyer.tuArmed = false;
    nrr.clear();
    PushKeys("+\r");
    EXPECT_EQ(Run(Editor::nrr, nrr), editAccept);
    EXPECT_FALSE(keyer.tuArmed);
    EXPECT_EQ(nrr, "");

    // "+" is no key of the RST field.
    std::string rst = "599";
    PushKeys("+\r");
    EXPECT_EQ(Run(Editor::rst, rst), editAccept);
    EXPECT_FALSE(keyer.tuArmed);
}

// ---- every hot key's result code -------------------------------------------------------------

constexpr int goesOn = -1;

// One hot key and its result in three editors. A result code is a uint8_t, so goesOn, which is -1,
// cannot be mistaken for one. The code can differ by field: F1 ends the call field with 3 and the
// other two with 4, Ctrl-F1 goes on in the call field but gives 5 in the others, and PgUp gives 8
// against 3.
struct CodeRow {
    uint16_t key;
    const char* name;
    int call, rst, nrr;  // result code, or goesOn
};

// On an earlier record that is not the first (currentQso 3 of 5 logged): every guard of the
// navigation keys holds, the wipe keys' guard does not.
const CodeRow codeRows[] = {
    {keyEnter, "Enter", 0, 0, 0},
    {keyTab, "Tab", 1, 1, 1},
    {' ', "Space", 2, 2, 2},
    {keyEsc, "Esc", goesOn, goesOn, goesOn},
    {keyCtrlD, "Ctrl-D", goesOn, goesOn, goesOn},
    {keyCtrlS, "Ctrl-S", goesOn, goesOn, goesOn},
    {keyCtrlL, "Ctrl-L", goesOn, goesOn, goesOn},
    {keyCtrlN, "Ctrl-N", goesOn, goesOn, goesOn},
    {keyCtrlP, "Ctrl-P", goesOn, goesOn, goesOn},
    {keyF1, "F1", 3, 4, 4},
    {keyF5, "F5", 3, 4, 4},
    {keyF10, "F10", 3, 4, 4},
    {keyF12, "F12", 3, 4, 4},
    {keyIns, "Ins", 3, 4, 4},
    {keyShiftF1, "Shift-F1", 3, goesOn, goesOn},
    {keyShiftF10, "Shift-F10", 3, goesOn, goesOn},
    {keyShiftF12, "Shift-F12", 3, goesOn, goesOn},
    {keyShiftF11, "Shift-F11", goesOn, goesOn, goesOn},
    {keyCtrlF1, "Ctrl-F1", goesOn, 5, 5},
    {keyCtrlF4, "Ctrl-F4", goesOn, 5, 5},
    {keyCtrlLeft, "Ctrl-Left", goesOn, 5, 5},
    {keyCtrlRight, "Ctrl-Right", goesOn, 5, 5},
    {keyCtrlPgUp, "Ctrl-PgUp", goesOn, 5, 5},
    {keyCtrlPgDn, "Ctrl-PgDn", goesOn, 5, 5},
    {Extended(0x62), "Ctrl-F5", goesOn, goesOn, goesOn},
    {keyAltK, "Alt-K", 5, 5, 5},
    {keyUp, "Up", 3, 3, 3},
    {keyDown, "Down", 3, 3, 3},
    {keyPgUp, "PgUp", 8, 3, 3},
    {keyPgDn, "PgDn", 8, 3, 3},
    {keyCtrlHome, "Ctrl-Home", 3, 3, 3},
    {keyCtrlEnd, "Ctrl-End", 3, 3, 3},
    {keyAltB, "Alt-B", 3, 3, 3},
    {keyAltE, "Alt-E", 3, 3, 3},
    {keyAlt1, "Alt-1", 3, goesOn, goesOn},
    {keyAltF1, "Alt-F1", 8, goesOn, goesOn},
    {keyAltF2, "Alt-F2", 8, goesOn, goesOn},
    {keyAltS, "Alt-S", 3, goesOn, goesOn},
    {keyAltP, "Alt-P", 6, goesOn, goesOn},
    {keyAltT, "Alt-T", 3, goesOn, goesOn},
    {keyAltF, "Alt-F", 3, goesOn, goesOn},
    {keyAltN, "Alt-N", 3, goesOn, goesOn},
    {keyAltH, "Alt-H", 3, 3, 3},
    {keyAltI, "Alt-I", goesOn, goesOn, goesOn},
    {keyAltM, "Alt-M", goesOn, goesOn, goesOn},
    {keyAltDel, "Alt-Del", 3, goesOn, goesOn},
    {keyAltF8, "Alt-F8", goesOn, goesOn, goesOn},
    {keyAltW, "Alt-W", goesOn, goesOn, goesOn},
    {keyF11, "F11", goesOn, goesOn, goesOn},
    {keyAltX, "Alt-X", 254, 254, 254},
    {keyAltQ, "Alt-Q", goesOn, goesOn, goesOn},
    {keyCtrlEnter, "Ctrl-Enter", goesOn, goesOn, goesOn},
};

TEST_F(FieldEditorTest, EveryHotKeyGivesItsCodeInEachEditor) {
    for (const CodeRow& row : codeRows) {
        for (Editor editor : {Editor::call, Editor::rst, Editor::nrr}) {
            int expected = editor == Editor::call ? row.call : editor == Editor::rst ? row.rst : row.nrr;
            SCOPED_TRACE(std::string(row.name) + " in the " + EditorName(editor) + " field");
            ClearKeyScript();
            ResetKeyer();
            // Built anew for each key and field, because some keys change records or the position.
            // Five contacts make nextQso 6, so record 3 has neighbours on both sides and is not
            // the new one.
            MakeLog(5);
            qsoLog.currentQso = 3;
            qsoLog.entryRow = 3;
            insertMode = false;
            std::string text = editor == Editor::call ? "DL1AA" : editor == Editor::rst ? "599" : "12";
            // A key that goes on reaches the marker and then Enter; an operation with a dialog
            // of its own gets the Escapes and the Enter. The speed keys drop every key typed
            // ahead, so an editor that goes on after them reads past the end of the script.
            bool reachedMarker = false;
            bool readPastEnd = false;
            PushKey(row.key);
            PushAction([&] { reachedMarker = true; });
            PushKeys("\r\x1b\x1b\x1b\r");
            // Keeps this value if the script runs dry, since the exception skips the assignment.
            uint8_t code = editRunning;
            try {
                code = Run(editor, text);
            } catch (const KeyScriptEnded&) {
                readPastEnd = true;
            }
            // The operation may have left another window or other colours behind, above all when
            // the exception cut it short.
            UseInterior();
            if (expected == goesOn) {
                // A key that goes on has no code of its own: the editor has to reach the marker
                // and then end by the Enter, or run out of keys where they were dropped. The
                // marker must be reached in both cases.
                EXPECT_TRUE(reachedMarker);
                EXPECT_TRUE(code == editAccept || readPastEnd) << "code " << int{code};
            } else {
                EXPECT_FALSE(readPastEnd);
                EXPECT_EQ(code, expected);
            }
        }
    }
}

// ---- guards ------------------------------------------------------------------------------

struct GuardCase {
    const char* name;
    Editor editor;
    uint16_t key;
    int currentQso;  // of a log with 4 contacts (nextQso 5)
    int code;        // goesOn when the key is ignored
};

TEST_F(FieldEditorTest, KeysActOnlyWhereTheirConditionHolds) {
    // The log has 4 contacts, so record 5 is the new one and 1 the first. Some keys stand on both
    // sides of their condition: Up does nothing on record 1 but gives 3 on record 5, and Alt-W
    // gives 9 on record 5 but does nothing on 4 and 1.
    const GuardCase cases[] = {
        {"Ctrl-P on the new record", Editor::call, keyCtrlP, 5, goesOn},
        {"Alt-F on the new record", Editor::call, keyAltF, 5, goesOn},
        {"Down on the new record", Editor::call, keyDown, 5, goesOn},
        {"Down on the new record, RST", Editor::rst, keyDown, 5, goesOn},
        {"PgDn on the new record", Editor::call, keyPgDn, 5, goesOn},
        {"Ctrl-End on the new record", Editor::nrr, keyCtrlEnd, 5, goesOn},
        {"Up on the first record", Editor::call, keyUp, 1, goesOn},
        {"PgUp on the first record", Editor::call, keyPgUp, 1, goesOn},
        {"Ctrl-Home on the first record", Editor::rst, keyCtrlHome, 1, goesOn},
        {"Up on the new record", Editor::call, keyUp, 5, 3},
        {"Alt-W on an earlier record", Editor::call, keyAltW, 4, goesOn},
        {"Alt-W on the first record", Editor::nrr, keyAltW, 1, goesOn},
        {"Alt-F8 on an earlier record", Editor::rst, keyAltF8, 2, goesOn},
        {"F11 on an earlier record", Editor::call, keyF11, 2, goesOn},
        {"Alt-W on the new record", Editor::call, keyAltW, 5, 9},
        {"Alt-F8 on the new record", Editor::rst, keyAltF8, 5, 9},
        {"F11 on the new record", Editor::nrr, keyF11, 5, 9},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearKeyScript();
        MakeLog(4);
        qsoLog.currentQso = static_cast<uint16_t>(c.currentQso);
        // The log window has eight rows, 10 to 17 on the screen, so the entry row cannot exceed 8.
        qsoLog.entryRow = static_cast<uint8_t>(std::min(c.currentQso, 8));
        std::string text = c.editor == Editor::call ? "OK1ABC" : "5";
        // An ignored key starts nothing: no window and no point editor wait for the next key.
        bool quiet = false;
        PushKey(c.key);
        // Sampled at the first key read after the hot key, by the editor or by whatever the hot
        // key started; a window waiting for input would be open at this moment.
        PushAction([&] { quiet = OpenWindowCount() == 0 && headless.cursorStart != 0x03; });
        // The first Enter ends an editor that goes on. The Escapes and the second Enter are there
        // for an operation that waits for input.
        PushKeys("\r\x1b\x1b\r");
        uint8_t code = Run(c.editor, text);
        if (c.code == goesOn) {
            EXPECT_TRUE(quiet);
            EXPECT_EQ(code, editAccept);
            // The code alone would not show an ignored key that still moved the entry line, as the
            // Enter gives editAccept either way.
            EXPECT_EQ(qsoLog.currentQso, c.currentQso) << "no navigation";
            EXPECT_EQ(text, c.editor == Editor::call ? "OK1ABC" : "5") << "nothing wiped";
        } else {
            EXPECT_EQ(code, c.code);
        }
    }
}

// ---- operations reached ------------------------------------------------------------------------

struct ReachCase {
    const char* name;
    Editor editor;
    uint16_t key;
    // Runs after the common reset, so it can override the log, the position or the keyer.
    std::function<void()> prepare;
    std::function<void()> check;
    std::vector<uint16_t> keysAfter = {};  // none: Enter, two Escapes, Enter
    std::function<void()> during = {};     // runs when the operation reads its first key
};

// Column and row are the screen cell where the title text starts, blanks included, so a window
// that opens elsewhere fails too. So does a second open window.
static bool TopTitleIs(int column, int row, const std::string& title) {
    return OpenWindowCount() == 1 && ScreenText(column, row, static_cast<int>(title.size())) == title;
}

TEST_F(FieldEditorTest, HotKeysReachTheirOperations) {
    // The rows rely on what the loop sets up for each case: band 4, four contacts, and OK1ABC, 599
    // or 12 in the field. In the RST and NRR fields a function key adds a space after the message,
    // in the call field it does not: F3 gives MSG3 and a space, F1 just MSG1. PgDn from record 2
    // stops at 5, the new record.
    const ReachCase cases[] = {
        {"Up moves the entry line up", Editor::call, keyUp, [] { qsoLog.currentQso = 3; },
         [] { EXPECT_EQ(qsoLog.currentQso, 2); }},
        {"Down moves it down", Editor::rst, keyDown, [] { qsoLog.currentQso = 3; },
         [] { EXPECT_EQ(qsoLog.currentQso, 4); }},
        // The scrolls stop early at a waiting key, and the script's keys are waiting.
        {"Ctrl-Home scrolls towards the first record", Editor::nrr, keyCtrlHome,
         [] { qsoLog.currentQso = 3; }, [] { EXPECT_LT(qsoLog.currentQso, 3); }},
        {"Ctrl-End scrolls towards the new record", Editor::call, keyCtrlEnd,
         [] { qsoLog.currentQso = 2; }, [] { EXPECT_GT(qsoLog.currentQso, 2); }},
        {"Alt-F1 steps the band up", Editor::call, keyAltF1, [] {},
         [] { EXPECT_EQ(qsoLog.currentBand, 5); }},
        {"Alt-F2 steps the band down", Editor::call, keyAltF2, [] {},
         [] { EXPECT_EQ(qsoLog.currentBand, 3); }},
        {"F1 sends message 1", Editor::call, keyF1, [] {},
         [] { EXPECT_EQ(keyer.sendBuffer, "MSG1"); }},
        {"F3 in the RST field sends message 3", Editor::rst, keyF3, [] {},
         [] { EXPECT_EQ(keyer.sendBuffer, "MSG3 "); }},
        {"F12 in the NRR field sends message 12", Editor::nrr, keyF12, [] {},
         [] { EXPECT_EQ(keyer.sendBuffer, "MSG12 "); }},
        {"Ins in the call field tests the call for a duplicate", Editor::call, keyIns,
         [] { RecordAt(1).call.Set("OK1ABC"); },
         [] {
             // OK1ABC is both the text in the field and the call now in record 1, so the test for
             // a duplicate hits and message 9 goes out; without a match it is message 10, as in
             // the next row.
             EXPECT_TRUE(keyer.isDupe);
             EXPECT_EQ(keyer.sendBuffer, "MSG9");
             EXPECT_TRUE(keyer.exchangeSent);
         }},
        {"Ins in the call field, no duplicate", Editor::call, keyIns, [] {},
         [] {
             EXPECT_FALSE(keyer.isDupe);
             EXPECT_EQ(keyer.sendBuffer, "MSG10");
         }},
        {"Ins in the NRR field keeps the last duplicate result", Editor::nrr, keyIns,
         [] { keyer.isDupe = true; }, [] { EXPECT_EQ(keyer.sendBuffer, "MSG9"); }},
        {"Esc in the call field stops sending and drops corrections", Editor::call, keyEsc,
         [] {
             AppendToSendBuffer("CQ TEST");
             keyer.collectCorrections = true;
             keyer.correctionText = "AB";
         },
         [] {
             // In the call field Esc also ends the collecting and empties the correction text; in
             // the RST field, the next row, both stay as they were.
             EXPECT_TRUE(keyer.sendBuffer.empty());
             EXPECT_TRUE(keyer.cqPaused);
             EXPECT_FALSE(keyer.collectCorrections);
             EXPECT_EQ(keyer.correctionText, "");
         }},
        {"Esc in the RST field stops sending, corrections stay", Editor::rst, keyEsc,
         [] {
             AppendToSendBuffer("CQ TEST");
             keyer.collectCorrections = true;
             keyer.correctionText = "AB";
         },
         [] {
             EXPECT_TRUE(keyer.sendBuffer.empty());
             EXPECT_TRUE(keyer.collectCorrections);
             EXPECT_EQ(keyer.correctionText, "AB");
         }},
        {"Alt-I switches to insert mode with the block cursor", Editor::nrr, keyAltI, [] {},
         [] {
             EXPECT_TRUE(insertMode);
             // The block runs over the whole range from 0x00 to 0x1F; the underline of overwrite
             // mode takes only 0x1E to 0x1F.
             EXPECT_EQ(headless.cursorStart, 0x00);
             EXPECT_EQ(headless.cursorEnd, 0x1F);
         }},
        {"Alt-I back to overwrite with the underline", Editor::call, keyAltI,
         [] { insertMode = true; },
         [] {
             EXPECT_FALSE(insertMode);
             EXPECT_EQ(headless.cursorStart, 0x1E);
             EXPECT_EQ(headless.cursorEnd, 0x1F);
         }},
        {"Alt-Del resets the record's score and asks for a restart", Editor::call, keyAltDel,
         [] { qsoLog.currentQso = 2; },
         [] {
             EXPECT_TRUE(restartNeeded);
             EXPECT_EQ(RecordAt(2).points, 0);
         }},
        {"Alt-W wipes the new record", Editor::call, keyAltW, [] { RecordAt(5).call.Set("OK1ABC"); },
         [] { EXPECT_EQ(RecordAt(5).call.Text(), ""); }},
        {"Ctrl-P changes the points of the earlier record", Editor::call, keyCtrlP,
         [] { qsoLog.currentQso = 2; }, [] { EXPECT_EQ(RecordAt(2).points, 3); },
         {keyUp, keyEnter, keyEnter}},
        {"Alt-H: help, then the insert cursor and the green background", Editor::call, keyAltH,
         [] { insertMode = true; },
         [] {
             EXPECT_EQ(headless.cursorStart, 0x00);
             EXPECT_EQ(headless.cursorEnd, 0x1F);
             // The mask 0x70 keeps just the background bits: background 2 is 0x20, whatever the
             // text colour.
             EXPECT_EQ(console.textAttr & 0x70, 0x20);
         },
         {keyEsc}, [] { EXPECT_TRUE(TopTitleIs(35, 1, " P O M O C ")); }},
        {"Alt-H in the RST field gives back the overwrite cursor", Editor::rst, keyAltH, [] {},
         [] {
             EXPECT_EQ(headless.cursorStart, 0x1E);
             EXPECT_EQ(console.textAttr & 0x70, 0x20);
         },
         {keyEsc}},
        {"Alt-F edits the time of the earlier record, then green", Editor::call, keyAltF,
         [] { qsoLog.currentQso = 2; }, [] { EXPECT_EQ(console.textAttr & 0x70, 0x20); },
         {keyEsc, keyEsc, keyEsc}, [] { EXPECT_TRUE(TopTitleIs(46, 10, " SP9X ")); }},
        {"Alt-Del beeps once", Editor::call, keyAltDel, [] { headless.tones.clear(); },
         [] {
             // One beep is recorded as two entries, the tone and a 0 that ends it. ASSERT leaves
             // the lambda on a wrong count, so the two lines below cannot read past the end.
             ASSERT_EQ(headless.tones.size(), 2u);
             EXPECT_EQ(headless.tones[0].hz, keyer.toneHz);
             EXPECT_EQ(headless.tones[1].hz, 0);
         }},
        {"Alt-B jumps to the first contact", Editor::call, keyAltB,
         [] { MakeLog(10); qsoLog.currentQso = 6; qsoLog.entryRow = 6; },
         [] {
             EXPECT_EQ(qsoLog.currentQso, 1);
             EXPECT_EQ(qsoLog.entryRow, 1);
         }},
        {"Alt-E jumps to the new record", Editor::call, keyAltE,
         [] { MakeLog(10); qsoLog.currentQso = 6; qsoLog.entryRow = 6; },
         [] {
             // Ten contacts make 11 the new record. It stands on row 8, the last row of the
             // window.
             EXPECT_EQ(qsoLog.currentQso, 11);
             EXPECT_EQ(qsoLog.entryRow, 8);
         }},
        {"Alt-1 jumps to the number asked for", Editor::call, keyAlt1, [] {},
         [] { EXPECT_EQ(qsoLog.currentQso, 2); }, {'2', keyEnter},
         [] { EXPECT_TRUE(TopTitleIs(28, 22, " JUMP TO ")); }},
        {"PgUp pages up", Editor::call, keyPgUp, [] { qsoLog.currentQso = 3; },
         [] { EXPECT_EQ(qsoLog.currentQso, 1); }},
        {"PgDn pages down in the NRR field", Editor::nrr, keyPgDn, [] { qsoLog.currentQso = 2; },
         [] { EXPECT_EQ(qsoLog.currentQso, 5); }},
        {"Ctrl-D saves the default configuration", Editor::call, keyCtrlD, [] {},
         [] { EXPECT_TRUE(FileExists("DEFAULT.SET")); }},
        {"Ctrl-N saves the notebook", Editor::call, keyCtrlN, [] { contestName = "REACH"; },
         [] { EXPECT_TRUE(FileExists("REACH.NOT")); }},
        {"Ctrl-S asks for the operator's name", Editor::call, keyCtrlS, [] {}, [] {},
         {keyEnter, keyEnter}, [] { EXPECT_TRUE(TopTitleIs(53, 3, " SAVE SETUP ")); }},
        {"Ctrl-L offers the saved configurations", Editor::call, keyCtrlL,
         [] { ReplaceFile("OP1.SET", "22\r\n"); }, [] {}, {keyEsc, keyEnter},
         [] { EXPECT_TRUE(TopTitleIs(60, 2, " CONFIGURATION ")); }},
        {"Alt-S opens the search window", Editor::call, keyAltS, [] {}, [] {},
         {keyEsc, keyEsc, keyEsc, keyEnter}, [] { EXPECT_TRUE(TopTitleIs(33, 22, " FIND ")); }},
        {"Alt-T asks whether the clock is right", Editor::call, keyAltT, [] {}, [] {},
         {keyEsc, keyEsc, keyEsc, keyEnter}, [] { EXPECT_TRUE(TopTitleIs(54, 10, " GMT OK? ")); }},
    };
    for (const ReachCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearKeyScript();
        ResetKeyer();
        insertMode = false;
        restartNeeded = false;
        // Record 2 belongs to SP9X, the title the Alt-F row expects. prepare has to come after
        // this call, which would overwrite its changes to the log and the position.
        MakeLog(4, {"DL1AA", "SP9X", "DL2BB", "DL1AA"});
        qsoLog.currentBand = 4;
        c.prepare();
        std::string text = c.editor == Editor::call ? "OK1ABC" : c.editor == Editor::rst ? "599" : "12";
        PushKey(c.key);
        bool looked = false;
        // Queued right behind the hot key, so it runs when the operation first asks for a key,
        // while its window is still open.
        if (c.during) PushAction([&] { c.during(); looked = true; });
        const std::vector<uint16_t> usualKeys = {keyEnter, keyEsc, keyEsc, keyEnter};
        PushAll(c.keysAfter.empty() ? usualKeys : c.keysAfter);
        Run(c.editor, text);
        c.check();
        // Without this, checks in during that never ran would pass unnoticed.
        EXPECT_EQ(looked, bool(c.during));
    }
}

TEST_F(FieldEditorTest, ScreenSaverStopsTheWorkedTimeWhileItRuns) {
    std::string call;
    bool sawText = false;
    PushKey(keyAltM);
    PushAction([&] {
        EXPECT_FALSE(workedTimeCounting.load());
        // The text moves, so all 25 rows are joined and searched rather than one fixed place. The
        // call in it comes from station.stationCall as SetUp set it.
        std::string screen;
        for (int row = 1; row <= 25; ++row) screen += ScreenRow(row);
        sawText = screen.find("VARNO(SP) ver 2.2\xE1  op.OK1KZ") != std::string::npos;
    });
    PushKeys("\r");  // ends the falling text and then, still pending, the call field
    EXPECT_EQ(Run(Editor::call, call), editAccept);
    EXPECT_TRUE(sawText);
    EXPECT_TRUE(workedTimeCounting.load());
    EXPECT_EQ(console.textAttr, 0x2F);
}

// ---- the exchange flow in the call field ---------------------------------------------------------

TEST_F(FieldEditorTest, CallKeysFeedTheCorrections) {
    // Two results are tracked. The correction text takes typed characters, at most four, while
    // collectCorrections is set. Backspace takes the last one back and Del empties the text, and
    // both stop the collecting; a second Backspace still takes one back, so AB becomes A and then
    // nothing. callEdited is set by a typed character or Backspace, but only once the exchange has
    // been sent, and not by Del.
    struct Case {
        const char* name;
        bool collect, exchangeSent;
        std::vector<uint16_t> keys;
        const char* corrections;
        bool collecting, callEdited;
    } cases[] = {
        {"typed characters collect", true, true, {'a', 'b'}, "AB", true, true},
        {"a fifth character is not kept", true, true, {'a', 'b', 'c', 'd', 'e'}, "ABCD", true, true},
        {"dash collects as slash", true, false, {'-'}, "/", true, false},
        {"nothing collects when not asked", false, true, {'a'}, "", false, true},
        {"Backspace takes one back and stops collecting", true, true, {'a', 'b', keyBackspace}, "A", false, true},
        {"Del empties and stops", true, false, {'a', keyDel}, "", false, false},
        {"cursor keys change nothing", true, true, {keyLeft, keyRight}, "", true, false},
        {"Backspace alone marks the call edited", false, true, {keyBackspace}, "", false, true},
        {"Backspace takes back after collecting stopped", true, false,
         {'a', 'b', keyBackspace, keyBackspace}, "", false, false},
        {"Del does not mark the call edited", true, true, {keyLeft, keyDel}, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearKeyScript();
        ResetKeyer();
        keyer.collectCorrections = c.collect;
        keyer.exchangeSent = c.exchangeSent;
        // The cursor opens behind OK1, so in the row with a and Del no character of the call is
        // removed, yet the corrections are emptied.
        std::string call = "OK1";
        PushAll(c.keys);
        PushKey(keyEnter);
        Run(Editor::call, call);
        EXPECT_EQ(keyer.correctionText, c.corrections);
        EXPECT_EQ(keyer.collectCorrections, c.collecting);
        EXPECT_EQ(keyer.callEdited, c.callEdited);
    }
}

// The call editor clears isDupe as it opens, the RST editor leaves it alone. Ins in the NRR field
// depends on the flag surviving, as it chooses between messages 9 and 10 by the last result.
TEST_F(FieldEditorTest, CallFieldClearsTheDuplicateFlagOnEntry) {
    keyer.isDupe = true;
    std::string call;
    PushKey(keyEnter);
    Run(Editor::call, call);
    EXPECT_FALSE(keyer.isDupe);
    keyer.isDupe = true;
    std::string rst = "599";
    PushKey(keyEnter);
    Run(Editor::rst, rst);
    EXPECT_TRUE(keyer.isDupe);
}

// ---- the partial check ---------------------------------------------------------------------------

// The panel under the log window where the partial check lists matching calls.
static std::string PartialPanel() {
    // Joins the 61 columns of rows 19 to 25 into one string, so a call can be found wherever it
    // stands in the list.
    std::string text;
    for (int row = 19; row <= 25; ++row) text += ScreenText(1, row, 61);
    return text;
}

TEST_F(FieldEditorTest, PartialCheckRunsAfterChangesOfTwoCharactersOrMore) {
    MakeLog(2, {"OK1XYZ", "DL1ABC"});
    std::string call;
    PushKeys("o");
    PushAction([] { EXPECT_EQ(PartialPanel().find("OK1XYZ"), std::string::npos) << "after O"; });
    PushKeys("k");
    PushAction([] {
        EXPECT_NE(PartialPanel().find("OK1XYZ"), std::string::npos) << "after K";
        // FillCells counts from 0: columns 0 to 60 and rows 18 to 24 are the cells PartialPanel
        // reads as 1 to 61 and 19 to 25. With the panel blanked, a call found later must come from
        // a new check.
        FillCells(0, 18, 60, 24, Cell{' ', 7});
    });
    PushKey(keyLeft);  // no change: no check
    PushAction([] { EXPECT_EQ(PartialPanel().find("OK1XYZ"), std::string::npos) << "after Left"; });
    PushKey(keyBackspace);  // one character left: no check
    PushAction([] { EXPECT_EQ(PartialPanel().find("OK1XYZ"), std::string::npos) << "after Backspace"; });
    PushKeys("k");
    PushAction([] { EXPECT_NE(PartialPanel().find("OK1XYZ"), std::string::npos) << "after K again"; });
    PushKeys("1");
    PushKey(keyLeft);
    // The 1 was a change too and has drawn the list again; the panel is blanked once more so that
    // only the Del can bring the call back.
    PushAction([] { FillCells(0, 18, 60, 24, Cell{' ', 7}); });
    PushKey(keyDel);  // OK1 becomes OK: a change
    PushAction([] { EXPECT_NE(PartialPanel().find("OK1XYZ"), std::string::npos) << "after Del"; });
    PushKey(keyEnter);
    EXPECT_EQ(Run(Editor::call, call), editAccept);
    EXPECT_EQ(call, "OK");
}

TEST_F(FieldEditorTest, NoPartialCheckInAnEmptyLog) {
    // SetUp leaves the log empty. The attribute is compared as well as the text, because a panel
    // drawn without any call could still read as blanks.
    const std::string before = PartialPanel();
    const uint8_t attrBefore = ScreenAttr(1, 19);
    std::string call;
    PushKeys("ok1\r");
    Run(Editor::call, call);
    EXPECT_EQ(call, "OK1");
    EXPECT_EQ(PartialPanel(), before);
    EXPECT_EQ(ScreenAttr(1, 19), attrBefore) << "the panel was not drawn";
}

}  // namespace
