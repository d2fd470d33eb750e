// The notebook through the real program: the window as it opens, scrolling, the one-field
// editor, Enter in the last remark, Ctrl-Enter into the call field, and the .NOT file as
// loaded and saved (empty, two entries, a full table, a file with a part record).
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/logging_fixture.h"
#include "config/notebook.h"

namespace {

// One .NOT record built by hand: length, 14 characters, length, 19 characters.
std::string NoteRecord(std::string_view call, std::string_view remark) {
    // A record is 1 + 14 + 1 + 19 = 35 bytes, with the remark's length at offset 15. The unused
    // part of each field stays zero, which matters because the save tests compare whole files byte
    // for byte. The lengths are not checked here: a call over 14 or a remark over 19 characters
    // would spoil the layout.
    std::string record(35, '\0');
    record[0] = static_cast<char>(call.size());
    record.replace(1, call.size(), call);
    record[15] = static_cast<char>(remark.size());
    record.replace(16, remark.size(), remark);
    return record;
}

// count notes C<n> / R<n>, numbered from 1.
std::string NotesOf(int count) {
    std::string bytes;
    for (int n = 1; n <= count; ++n) bytes += NoteRecord("C" + std::to_string(n), "R" + std::to_string(n));
    return bytes;
}

// The notebook window's interior is columns 41-77 of screen rows 3-7.
std::string NoteRow(int row) { return ScreenText(41, 2 + row, 37); }

// A window row as an entry is shown on it: the call from column 2, the remark from 17.
std::string Shown(std::string_view call, std::string_view remark) {
    // Positions in the string count from 0 and window columns from 1, so position 1 is column 2
    // and position 16 is column 17.
    std::string row(37, ' ');
    row.replace(1, call.size(), call);
    row.replace(16, remark.size(), remark);
    return row;
}

// The row showing note n of NotesOf, or an empty row for 0.
std::string ShownNote(int n) {
    return n == 0 ? Shown("", "") : Shown("C" + std::to_string(n), "R" + std::to_string(n));
}

// The cursor as a window position (column, row) of the notebook window.
std::pair<int, int> WindowCursor() { return {ScreenCursorColumn() - 40, ScreenCursorRow() - 2}; }

// Most tests here write the contest's files, queue keys and actions, and then run the whole
// program, which ends when the script runs out. What is on the screen during the run has to be
// copied out by a queued action; the notebook and the log records can be read after Run returns,
// until EndRun releases them.
class NotebookTest : public LoggingTest {
protected:
    // A contest TEST with `logged` contacts and the .NOT file `notes` (none without).
    void MakeContestWithNotes(std::optional<std::string> notes, int logged = 0) {
        MakeContest(LogOf(logged));
        if (notes) {
            WriteBytes("TEST.NOT", *notes);
        } else {
            // EndRun leaves the files of an earlier case on the disk, so a case without notes has
            // to remove the old one itself.
            std::remove(PathOf("TEST.NOT").c_str());
        }
    }

    // The window as the notebook shows it when the next key is read.
    void CaptureWindow() {
        // Only queues the copy. It runs when the script reaches it, so it must be pushed after the
        // keys whose effect is wanted and before the Esc that closes the window.
        PushAction([this] {
            rows.clear();
            for (int row = 1; row <= 5; ++row) rows.push_back(NoteRow(row));
            cursor = WindowCursor();
            // Row 19 carries the program's messages; only the tests that expect one look at this
            // copy.
            message = ScreenText(14, 19, 36);
        });
    }

    int RunContest() { return Run({"TEST"}); }

    // The program run with the files on the disk: Alt-N, the window captured, Esc.
    void OpenNotebookOnce() {
        PushKey(keyAltN);
        CaptureWindow();
        PushKeys("\x1b");
        EXPECT_EQ(RunContest(), scriptEndedStatus);
    }

    // What the last run left in memory goes; its files stay for the next run.
    void EndRun() {
        // Needed between the cases of one test, and only after their checks, since the notebook
        // and the log are read from memory that goes here.
        ClearKeyScript();
        ReleaseRunMemory();
    }

    // Filled by CaptureWindow: rows[0] is window row 1, and cursor is column then row within the
    // window.
    std::vector<std::string> rows;
    std::pair<int, int> cursor;
    std::string message;
};

// The notebook opens on entry notes + 1, on row 4 where there are enough entries above it. With
// ten entries that is entry 11, so the window starts at 11 - 3 = 8; with three it is entry 4 and
// starts at 1; with none the cursor is on row 1.
TEST_F(NotebookTest, OpeningShowsBothWindowsAndTheEntryAfterTheLastInUse) {
    struct Case {
        const char* name;
        int notes;
        std::vector<int> shown;  // note per row, 0 for an empty row
        int cursorRow;
    };
    const Case cases[] = {
        {"no entries", 0, {0, 0, 0, 0, 0}, 1},
        {"three entries", 3, {1, 2, 3, 0, 0}, 4},
        {"ten entries", 10, {8, 9, 10, 0, 0}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeContestWithNotes(NotesOf(c.notes));
        OpenNotebookOnce();
        // Stops the test if the script never reached the capture, because the loop below indexes
        // all five rows.
        ASSERT_EQ(rows.size(), 5u);
        for (int row = 1; row <= 5; ++row) EXPECT_EQ(rows[row - 1], ShownNote(c.shown[row - 1])) << "row " << row;
        EXPECT_EQ(cursor, std::make_pair(2, c.cursorRow));
        EXPECT_EQ(notebook.current, c.notes + 1);
        EndRun();
    }
}

TEST_F(NotebookTest, TheTwoWindowsAreFramedTitledAndGoAwayWithEsc) {
    MakeContestWithNotes(NotesOf(2));
    std::vector<std::string> before, inside, after;
    // Copies all 25 screen rows; row r lands at index r - 1, so inside[1] below is screen row 2.
    auto screen = [](std::vector<std::string>& into) {
        into.clear();
        for (int row = 1; row <= 25; ++row) into.push_back(ScreenRow(row));
    };
    // Taken inside the run but before Alt-N, as the picture that closing both windows has to bring
    // back.
    PushAction([&] { screen(before); });
    PushKey(keyAltN);
    uint8_t noteAttr = 0;
    PushAction([&] {
        screen(inside);
        // The colour has to be read while the window is open; this cell is window column 2, row 1,
        // the start of the first call.
        noteAttr = ScreenAttr(42, 3);
    });
    PushKeys("\x1b");
    PushAction([&] { screen(after); });
    EXPECT_EQ(RunContest(), scriptEndedStatus);
    ASSERT_EQ(inside.size(), 25u);
    // The frames are code page 437 bytes: CD is the double horizontal line and C4 the single one.
    // The title sits in the top line, so its own gaps are frame characters too.
    const std::string title = "CALL" + std::string(11, '\xCD') + "REMARK\xCD";
    EXPECT_EQ(inside[1].substr(39, 39), "\xC9" + std::string(7, '\xCD') + title + std::string(8, '\xCD') + "\xBB")
        << "the notebook on top: double frame";
    EXPECT_EQ(inside[17].substr(44, 34),
              "\xDA" + std::string(8, '\xC4') + " NOTATNIK-POMOC " + std::string(8, '\xC4') + "\xBF")
        << "the help window below it: single frame";
    const char* help[] = {" \x18       -  JEDEN W GORE", " \x19       -  JEDEN W DOL",
                          " TAB     -  SKOK W NASTEP.POLE", " CTR-ENT/CTR-J - KOPIUJ DO LOGU",
                          " ESC     -  ZAKONCZ"};
    // The help text is on screen rows 19 to 23, from column 46. Each expected line keeps its
    // leading blank, so only the blanks behind the text are trimmed.
    for (int row = 0; row < 5; ++row) EXPECT_EQ(Trimmed(inside[18 + row].substr(45, 32)), help[row]);
    EXPECT_EQ(noteAttr, 0x1F) << "white on blue";
    EXPECT_EQ(after, before) << "closing both windows puts the screen back";
}

// With 20 notes the window opens on entry 21 at row 4, showing from 18. Three Ups reach entry 18
// on row 1; two more stay on row 1 and move the window up to start at 17, then 16. From there four
// Downs reach entry 20 on row 5, and the fifth moves the window to 17 to 21.
TEST_F(NotebookTest, UpAndDownScrollAtTheFirstAndLastRows) {
    struct Case {
        const char* name;
        int notes;
        std::vector<uint16_t> keys;
        std::vector<int> shown;
        int cursorRow;
        int current;
    };
    // Both are built on by the cases below: up3 stops on the first row, up5 goes two entries
    // beyond it.
    const std::vector<uint16_t> up3(3, keyUp), up5(5, keyUp);
    auto plus = [](std::vector<uint16_t> a, std::vector<uint16_t> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // In the last case Enter first moves from the call to the remark of entry 21. Four Ups lead to
    // entry 17 on row 1, with the window moved by one, and Down then gives entry 18 on row 2.
    const Case cases[] = {
        {"Up to the first row", 20, up3, {18, 19, 20, 21, 0}, 1, 18},
        {"Up on the first row draws the window from the new entry", 20, up5, {16, 17, 18, 19, 20}, 1, 16},
        {"Down to the last row", 20, plus(up5, {keyDown, keyDown, keyDown, keyDown}), {16, 17, 18, 19, 20}, 5, 20},
        {"Down on the last row draws the window ending with the new entry", 20,
         plus(up5, std::vector<uint16_t>(5, keyDown)), {17, 18, 19, 20, 21}, 5, 21},
        {"Down at the last entry stays", 3, {keyDown, keyDown}, {1, 2, 3, 0, 0}, 4, 4},
        {"Up at entry 1 stays", 2, {keyUp, keyUp, keyUp, keyUp}, {1, 2, 0, 0, 0}, 1, 1},
        {"Up and Down in the remark", 20, {keyEnter, keyUp, keyUp, keyUp, keyUp, keyDown},
         {17, 18, 19, 20, 21}, 2, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeContestWithNotes(NotesOf(c.notes));
        PushKey(keyAltN);
        for (uint16_t key : c.keys) PushKey(key);
        CaptureWindow();
        PushKeys("\x1b");
        EXPECT_EQ(RunContest(), scriptEndedStatus);
        ASSERT_EQ(rows.size(), 5u);
        for (int row = 1; row <= 5; ++row) {
            // A number above c.notes, such as 21 with 20 notes, is the new entry and has to look
            // like an empty row.
            int n = c.shown[row - 1];
            // Entry notes + 1 is the empty one being written.
            EXPECT_EQ(rows[row - 1], n > c.notes ? ShownNote(0) : ShownNote(n)) << "row " << row;
        }
        EXPECT_EQ(cursor.second, c.cursorRow);
        // The current entry and its row outlive the closed window, so they can still be compared
        // after the run.
        EXPECT_EQ(notebook.current, c.current);
        EXPECT_EQ(notebook.row, c.cursorRow);
        EndRun();
    }
}

// The first Enter ends the call and the second ends the remark, which opens entry 5. Typing is in
// lower case and comes out in upper case both on the screen and in the file.
TEST_F(NotebookTest, EnterInTheLastRemarkAddsAnEntryThatReachesTheDiskOnlyWithCtrlN) {
    MakeContestWithNotes(NotesOf(3));
    size_t sizeAfterEsc = 0;
    PushKey(keyAltN);
    PushKeys("ok1abc\rnice sig\r");
    CaptureWindow();
    PushKeys("\x1b");
    // The size is read within the run, between Esc and Ctrl-N; after Run returns the file would
    // already hold the saved notes.
    PushAction([&] { sizeAfterEsc = ReadBytes("TEST.NOT").size(); });
    PushKey(keyCtrlN);
    EXPECT_EQ(RunContest(), scriptEndedStatus);
    EXPECT_EQ(rows[3], Shown("OK1ABC", "NICE SIG"));
    EXPECT_EQ(rows[4], Shown("", "")) << "the new entry 5, being edited";
    EXPECT_EQ(cursor, std::make_pair(2, 5));
    EXPECT_EQ(notebook.last, 5);
    EXPECT_EQ(sizeAfterEsc, 3u * 35) << "Esc saves nothing";
    // notebook.last is 5 but four records are written: the empty entry at the end is not saved.
    EXPECT_EQ(ReadBytes("TEST.NOT"), NotesOf(3) + NoteRecord("OK1ABC", "NICE SIG"));
}

// The window opens at entry 8 with entry 11 on row 4. Entry 12 still fits on row 5; entry 13
// pushes the window down by one, so it then starts at 9.
TEST_F(NotebookTest, EnterOnTheBottomRowScrollsTheWindow) {
    MakeContestWithNotes(NotesOf(10));
    PushKey(keyAltN);
    PushKeys("A\rB\rC\rD\r");  // entry 11 on row 4, entry 12 on row 5, then the window scrolls
    CaptureWindow();
    PushKeys("\x1b");
    EXPECT_EQ(RunContest(), scriptEndedStatus);
    EXPECT_EQ(rows[0], ShownNote(9));
    EXPECT_EQ(rows[1], ShownNote(10));
    EXPECT_EQ(rows[2], Shown("A", "B"));
    EXPECT_EQ(rows[3], Shown("C", "D"));
    EXPECT_EQ(rows[4], Shown("", ""));  // entry 13 on the row scrolled in
    EXPECT_EQ(notebook.current, 13);
    EXPECT_EQ(notebook.row, 5);
    EXPECT_EQ(cursor, std::make_pair(2, 5));
}

// Calls the editor directly, without running the program, so each case controls the width and the
// text the field starts with.
TEST_F(NotebookTest, TheEditorTypesDeletesAndMovesWithinItsField) {
    struct Case {
        const char* name;
        int width;
        const char* initial;
        std::vector<uint16_t> keys;
        const char* text;
        // Position p of the field is window column p + 1. After the nine characters of DL/OK1ABC
        // the position is 10, so the cursor is in column 11.
        int cursorColumn;  // of the window, the field starting at column 2
    };
    std::vector<uint16_t> left3 = {keyLeft, keyLeft, keyLeft};
    auto typed = [](std::string_view keys) { return std::vector<uint16_t>(keys.begin(), keys.end()); };
    auto plus = [](std::vector<uint16_t> a, std::vector<uint16_t> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Backspace ignores where the cursor is: with OK1ABC and three Lefts it still drops the C and
    // goes to position 6, column 7. Typing past the text appends without a gap: after 20 Rights
    // the X is the whole text, yet the cursor is in column 16. In a full remark X replaces the
    // last character, while Y and Z are lost but still move the cursor, from position 19 to 22,
    // column 23.
    const Case cases[] = {
        {"lower case becomes upper case", 14, "", typed("dl/ok1abc"), "DL/OK1ABC", 11},
        {"the field opens with the position on its first character", 14, "OK1ABC", typed("D"), "DK1ABC", 3},
        {"Backspace in the middle removes the last character", 14, "", plus(typed("OK1ABC"), plus(left3, {keyBackspace})),
         "OK1AB", 7},
        {"after Backspace typing goes on at the end", 14, "OK1ABC",
         plus({keyRight, keyBackspace}, typed("X")), "OK1ABX", 8},
        {"Del removes the character at the position", 14, "OK1ABC", {keyRight, keyDel}, "O1ABC", 3},
        {"Left stops at the first position", 14, "AB", {keyLeft, keyLeft, 'X'}, "XB", 3},
        {"Right stops at the width", 14, "", plus(std::vector<uint16_t>(20, keyRight), typed("X")), "X", 16},
        {"a full call refuses every character", 14, "OK1ABC/DL2XYZP", {keyRight, 'Q', 'R'}, "OK1ABC/DL2XYZP", 3},
        {"a full remark types over and past its end", 19, "ABCDEFGHIJKLMNOPQRS",
         plus(std::vector<uint16_t>(18, keyRight), typed("XYZ")), "ABCDEFGHIJKLMNOPQRX", 23},
        {"characters outside space and & .. z are ignored", 19, "", typed("A!{B%~C"), "ABC", 5},
        {"other extended keys are ignored", 14, "", {'A', keyF1, keyHome, 'B'}, "AB", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new notebook and its own window, placed where NoteRow and WindowCursor
        // expect the interior to begin.
        CreateNotebook();
        OpenWindow(40, 2, 78, 8, "NOTES", 11, 11);
        for (uint16_t key : c.keys) PushKey(key);
        int cursorColumn = 0;
        // Read before the Enter below, so it is the cursor position the editing keys left.
        PushAction([&] { cursorColumn = WindowCursor().first; });
        PushKeys("\r");
        std::string text = c.initial;
        EXPECT_EQ(EditNoteField(2, 1, c.width, text), NoteExit::enter);
        // The editor works on the string it is given, so the result is checked twice: here in the
        // string and further down on the screen.
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(cursorColumn, c.cursorColumn);
        // Column 1 of the window stays blank, hence the one blank before the text.
        EXPECT_EQ(Trimmed(NoteRow(1)), " " + std::string(c.text));
        CloseWindow();
        ClearKeyScript();
    }
}

// Up and Down share one exit value, so a caller cannot tell the two apart by the result alone.
TEST_F(NotebookTest, TheEditorIsLeftByItsFiveKeys) {
    const std::pair<uint16_t, NoteExit> cases[] = {
        {keyEnter, NoteExit::enter}, {keyEsc, NoteExit::esc},  {keyCtrlEnter, NoteExit::ctrlEnter},
        {keyTab, NoteExit::tab},     {keyUp, NoteExit::upDown}, {keyDown, NoteExit::upDown},
    };
    for (auto [key, exit] : cases) {
        SCOPED_TRACE(key);
        CreateNotebook();
        OpenWindow(40, 2, 78, 8, "NOTES", 11, 11);
        PushKey(key);
        std::string text;
        EXPECT_EQ(EditNoteField(2, 1, 14, text), exit);
        EXPECT_EQ(notebook.current, 1) << "Up and Down cannot move in an empty notebook";
        CloseWindow();
        ClearKeyScript();
    }
}

// Ctrl-Enter puts the call into the record after the last contact, logged + 1, whichever record
// the entry line was on. It replaces the W1A typed there before, and an earlier contact under edit
// is not overwritten.
TEST_F(NotebookTest, CtrlEnterPutsTheWholeCallIntoTheCallField) {
    struct Case {
        const char* name;
        int logged;
        int qsoAtEntryLine;  // the record edited when Alt-N is pressed
        std::vector<uint16_t> keys;  // in the notebook
    };
    const std::vector<uint16_t> fourteen = {'o', 'k', '1', 'a', 'b', 'c', '/', 'd', 'l', '2', 'x', 'y', 'z', 'p'};
    // One note is on file, so the notebook opens on the empty entry 2. The first case types its
    // call there; the others go Up to the note from the file, and the second takes the call while
    // standing in the remark.
    const Case cases[] = {
        {"typed and taken with Ctrl-Enter", 0, 1, fourteen},
        {"from the remark of an earlier entry", 2, 3, {keyUp, keyTab, keyCtrlEnter}},
        {"while an earlier contact is edited", 2, 1, {keyUp, keyCtrlEnter}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeContestWithNotes(NoteRecord("OK1ABC/DL2XYZP", "FROM FILE"), c.logged);
        std::string shownCall;
        int cursorColumn = 0;
        PushKeys("W1A");  // typed into the call field before the notebook opens
        // One Up for each record back from the new one: with two logged and record 1 wanted, n
        // runs 3, 2 and gives two Ups.
        for (int n = c.logged + 1; n > c.qsoAtEntryLine; --n) PushKey(keyUp);
        PushKey(keyAltN);
        for (uint16_t key : c.keys) PushKey(key);
        // The typed case ends in plain characters and gets its Ctrl-Enter here; the others already
        // end with it.
        if (c.keys.back() != keyCtrlEnter) PushKey(keyCtrlEnter);
        PushAction([&] {
            // Copied during the run, as the entry line is on the screen only then. The call field
            // begins at column 15.
            shownCall = ScreenText(15, 9 + qsoLog.entryRow, 14);
            cursorColumn = ScreenCursorColumn();
        });
        EXPECT_EQ(RunContest(), scriptEndedStatus);
        const int fresh = c.logged + 1;
        EXPECT_EQ(RecordAt(fresh).call, "OK1ABC/DL2XYZP");
        if (c.qsoAtEntryLine == fresh) {
            EXPECT_EQ(shownCall, "OK1ABC/DL2XYZP") << "all 14 on the entry line";
            // The cursor stands just behind the fourteenth character, in column 29.
            EXPECT_EQ(cursorColumn, 15 + 14);
        } else {
            EXPECT_EQ(RecordAt(c.qsoAtEntryLine).call, "DL" + std::to_string(c.qsoAtEntryLine) + "X")
                << "the contact being edited keeps its call";
        }
        // Ctrl-Enter also closes the notebook and its help window, with no Esc in the script.
        EXPECT_EQ(OpenWindowCount(), 0);
        EndRun();
    }
}

// With 3000 contacts the entry line is record 3001. The call is written there, and nextQso stays
// 3001 because taking a call logs nothing.
TEST_F(NotebookTest, AFullLogTakesTheCallOnItsEntryLineAndKeepsItsContacts) {
    MakeContestWithNotes(NoteRecord("OK1ABC", ""), 3000);
    PushKey(keyAltN);
    PushKey(keyUp);
    PushKey(keyCtrlEnter);
    EXPECT_EQ(RunContest(), scriptEndedStatus);
    EXPECT_EQ(RecordAt(3001).call, "OK1ABC") << "the full log's entry line";
    EXPECT_EQ(RecordAt(3000).call, "DL3000X");
    EXPECT_EQ(qsoLog.nextQso, 3001);
}

TEST_F(NotebookTest, EscLeavesTheCallFieldAsTyped) {
    MakeContestWithNotes(NoteRecord("OK1ABC", ""));
    PushKeys("W1A");
    PushKey(keyAltN);
    // Esc goes to the notebook and the Enter behind it to the call field, which must still hold
    // what was typed before Alt-N.
    PushKeys("\x1b\r");
    EXPECT_EQ(RunContest(), scriptEndedStatus);
    EXPECT_EQ(RecordAt(1).call, "W1A");
}

// In the two-entry case the Enter after DL2XYZ goes to its remark and the next one opens entry 3.
// That entry is empty and is left out, so the file is 70 bytes long.
TEST_F(NotebookTest, SavedFileHoldsTheEntriesInUseAsWholeRecords) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;  // in the notebook, before Esc and Ctrl-N
        std::string file;
    };
    auto typed = [](std::string_view keys) { return std::vector<uint16_t>(keys.begin(), keys.end()); };
    const Case cases[] = {
        {"no entries: an empty file", {}, ""},
        {"two entries", typed("OK1ABC\rQRV 80M\rdl2xyz\r\r"),
         NoteRecord("OK1ABC", "QRV 80M") + NoteRecord("DL2XYZ", "")},
        // The note left open when the window closed is on the screen: it is kept too.
        {"a note not ended with Enter", typed("OK1ABC\rQRV 80M"), NoteRecord("OK1ABC", "QRV 80M")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No file exists at the start, so one found afterwards must come from Ctrl-N, even when it
        // is empty.
        MakeContestWithNotes(std::nullopt);
        PushKey(keyAltN);
        for (uint16_t key : c.keys) PushKey(key);
        PushKeys("\x1b");
        PushKey(keyCtrlN);
        EXPECT_EQ(RunContest(), scriptEndedStatus);
        ASSERT_TRUE(FileExists("TEST.NOT"));
        EXPECT_EQ(ReadBytes("TEST.NOT"), c.file);
        // Only the first 26 cells are compared, so the file name in the message is cut after TES.
        EXPECT_EQ(ScreenText(14, 19, 26), "  NOTATNIK ZAPISANY -> TES");
        EndRun();
    }
}

TEST_F(NotebookTest, SavedEntriesComeBackAfterARestart) {
    MakeContestWithNotes(std::nullopt);
    PushKey(keyAltN);
    PushKeys("ok1abc\rqrv 80m\x1b");
    PushKey(keyCtrlN);
    EXPECT_EQ(RunContest(), scriptEndedStatus);
    // Drops the notebook from memory, so what the second run shows can only have come from the
    // file.
    EndRun();
    OpenNotebookOnce();
    EXPECT_EQ(rows[0], Shown("OK1ABC", "QRV 80M"));
    // One note was loaded, so the window opens on entry 2 in row 2.
    EXPECT_EQ(cursor, std::make_pair(2, 2));
}

// With 999 notes the notebook opens on entry 1000, in row 4. The Enter after its remark would open
// entry 1001; instead the message appears and the cursor goes back to the call of entry 1000.
TEST_F(NotebookTest, AFullNotebookStaysOnEntry1000AndSaysSo) {
    MakeContestWithNotes(NotesOf(999));
    PushKey(keyAltN);
    PushKeys("LAST\rONE\r");
    CaptureWindow();
    PushKeys("\x1b");
    PushKey(keyCtrlN);
    EXPECT_EQ(RunContest(), scriptEndedStatus);
    EXPECT_EQ(message.substr(0, 30), " NOTEBOOK FULL - 1000 ENTRIES ");
    EXPECT_EQ(notebook.current, 1000);
    EXPECT_EQ(notebook.last, 1000);
    EXPECT_EQ(rows[3], Shown("LAST", "ONE")) << "entry 1000 stays on its row";
    EXPECT_EQ(cursor, std::make_pair(2, 4)) << "back on the call of entry 1000";
    const std::string file = ReadBytes("TEST.NOT");
    ASSERT_EQ(file.size(), 1000u * 35);
    // The last record starts at 999 * 35 = 34965 and has nothing behind it.
    EXPECT_EQ(file.substr(999 * 35), NoteRecord("LAST", "ONE"));

    // Read back whole: the full table, the window on entry 1000.
    EndRun();
    // With the table full there is no new entry to open on, so the window is placed on entry 1000,
    // with 999 on the row above.
    OpenNotebookOnce();
    EXPECT_EQ(notebook.last, 1000);
    EXPECT_EQ(rows[3], Shown("LAST", "ONE"));
    EXPECT_EQ(rows[2], ShownNote(999));
}

TEST_F(NotebookTest, AFileLongerThanTheTableLoadsItsFirst1000) {
    // Three records more than the table holds: entries 1001 to 1003 are dropped and the load still
    // succeeds.
    MakeContestWithNotes(NotesOf(1003));
    OpenNotebookOnce();
    EXPECT_EQ(notebook.last, 1000);
    EXPECT_EQ(rows[3], ShownNote(1000));
}

TEST_F(NotebookTest, APartRecordAtTheEndIsIgnoredAndSaid) {
    // Two whole records and the first 12 bytes of a third, which is the count the message gives.
    MakeContestWithNotes(NotesOf(2) + NoteRecord("OK1ABC", "HALF").substr(0, 12));
    std::string shownAtStart;
    // Queued ahead of Alt-N, as the message comes from loading the file and not from opening the
    // notebook.
    PushAction([&] { shownAtStart = ScreenText(14, 19, 34); });
    PushKey(keyAltN);
    CaptureWindow();
    PushKeys("\x1b");
    PushKey(keyCtrlN);
    EXPECT_EQ(RunContest(), scriptEndedStatus);
    EXPECT_EQ(shownAtStart, " NOTEBOOK TAIL IGNORED (12 BYTES) ");
    // Two loaded entries and the new empty one; the part record takes no entry.
    EXPECT_EQ(notebook.last, 3);
    EXPECT_EQ(rows[0], ShownNote(1));
    EXPECT_EQ(rows[1], ShownNote(2));
    EXPECT_EQ(rows[2], Shown("", ""));
    EXPECT_EQ(ReadBytes("TEST.NOT"), NotesOf(2)) << "the save writes whole records only";
}

TEST_F(NotebookTest, StoredLengthsBeyondTheirFieldsAreCut) {
    std::string record = NoteRecord("OK1ABC", "REMARK");
    // Both lengths are larger than their fields. 200 is also negative as a signed char, so the
    // length has to be read as an unsigned byte for the cut to give 19.
    record[0] = 40;
    record[15] = static_cast<char>(200);
    MakeContestWithNotes(record);
    PushKey(keyAltN);
    PushKeys("\x1b");
    EXPECT_EQ(RunContest(), scriptEndedStatus);
    // Entries are numbered from 1, so the file's first record is entries[1].
    EXPECT_EQ(notebook.entries[1].call.View().size(), 14u);
    EXPECT_EQ(notebook.entries[1].remark.View().size(), 19u);
}

}  // namespace
