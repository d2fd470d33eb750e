// The notebook kept beside the log: a table of 1000 entries of a call and a remark, created
// empty at start-up, filled from the contest's .NOT file of 35-byte records, edited in a
// window of five rows over the log (Alt-N) and saved with Ctrl-N. The window hands the
// call of an entry left with Ctrl-Enter back to its caller, which puts it into the call
// field; the notebook itself never reaches into the log.
#include "config/notebook.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "log/contest_files.h"
#include "log/short_string.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "screen/layout.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"

Notebook notebook;

// The two columns of the notebook window and its height.
constexpr int noteCallColumn = 2, callWidth = 14, remarkColumn = 17, remarkWidth = 19;
constexpr int windowRows = 5;

static std::string NotebookFileName() { return contestName + ".NOT"; }

static std::string Blanks(int count) { return std::string(static_cast<size_t>(count), ' '); }

void CreateNotebook() {
    for (NotebookEntry& entry : notebook.entries) entry = NotebookEntry{};
    notebook.current = 1;
    notebook.last = 1;
    notebook.row = 1;
    notebook.tailBytesIgnored = 0;
}

// Whole records only, at most the whole table; a stored length beyond its field is cut
// to the field. A part record at the end (a file this program did not write) is left
// out and counted for SayNotebookTail. A full table of 1000 leaves `last` on entry 1000,
// which the save keeps because it holds a note.
void LoadNotebook() { LoadNotebookBytes(ReadWholeFile(NotebookFileName())); }

void LoadNotebookBytes(std::string_view contents) {
    const size_t records = contents.size() / sizeof(NotebookEntry);
    notebook.current = 1;
    for (size_t k = 0; k < records && notebook.current <= notebookSize; ++k) {
        NotebookEntry& entry = notebook.entries[notebook.current];
        std::memcpy(&entry, contents.data() + k * sizeof(NotebookEntry), sizeof(NotebookEntry));
        if (entry.call.length > entry.call.capacity)
            entry.call.length = static_cast<uint8_t>(entry.call.capacity);
        if (entry.remark.length > entry.remark.capacity)
            entry.remark.length = static_cast<uint8_t>(entry.remark.capacity);
        ++notebook.current;
    }
    notebook.last = std::min(notebook.current, notebookSize);
    notebook.current = notebook.last;
    notebook.tailBytesIgnored = static_cast<int>(contents.size() % sizeof(NotebookEntry));
}

void SayNotebookTail() {
    if (notebook.tailBytesIgnored == 0) return;
    ShowMessageBar(messageBarRow, "Notebook tail ignored (" + std::to_string(notebook.tailBytesIgnored) + " bytes)");
}

static bool HoldsNote(const NotebookEntry& entry) { return !entry.call.Empty() || !entry.remark.Empty(); }

// Entries 1 .. last - 1, and entry `last` too when it holds a note: the one left open
// when the window closed is on the screen and must not vanish at the next start.
static int EntriesToSave() { return notebook.last - 1 + (HoldsNote(notebook.entries[notebook.last]) ? 1 : 0); }

// The entries in use as whole 35-byte records, the file replaced whole.
void SaveNotebook() {
    ConsoleState before = console;
    std::string contents;
    const int count = EntriesToSave();
    contents.reserve(static_cast<size_t>(count) * sizeof(NotebookEntry));
    for (int n = 1; n <= count; ++n)
        contents.append(reinterpret_cast<const char*>(&notebook.entries[n]), sizeof(NotebookEntry));
    // A file the disk refuses is said on the bar; the notes stay in memory for another try.
    if (SaveFileOrSay(NotebookFileName(), contents, messageBarRow))
        ShowMessageBar(messageBarRow, " Notatnik zapisany -> " + NotebookFileName() + " ");
    console.cursorColumn = before.cursorColumn;
    console.cursorRow = before.cursorRow;
}

// Window contents ---------------------------------------------------------------------

// Entry n on a row of the notebook window; a number outside the table shows as empty.
static void ShowEntry(int n, int row) {
    PutChars(noteCallColumn, row, callWidth + 1, ' ', console.textAttr);
    PutChars(remarkColumn, row, remarkWidth + 1, ' ', console.textAttr);
    if (n < 1 || n > notebookSize) return;
    PutTextCurrent(noteCallColumn, row, notebook.entries[n].call.View());
    PutTextCurrent(remarkColumn, row, notebook.entries[n].remark.View());
}

// Entries first .. first + 4 on rows 1-5.
static void ShowEntriesFrom(int first) {
    for (int row = 1; row <= windowRows; ++row) ShowEntry(first + row - 1, row);
}

// Scrolls the window up one row: the cursor ends the line on row 5.
static void ScrollUp() {
    MoveCursor(1, windowRows);
    EndLine();
}

// The window as it opens on entry `current`: the entries before it above it, and, once
// they fill the window, one empty row below it.
static void ShowOpeningRows() {
    if (notebook.current <= windowRows - 1) {
        for (int n = 1; n <= notebook.current; ++n) ShowEntry(n, n);
        notebook.row = notebook.current;
        return;
    }
    ShowEntriesFrom(notebook.current - (windowRows - 1));
    ScrollUp();
    notebook.row = windowRows - 1;
}

// Up: one entry back; on the top row the window is drawn again from the new entry.
static void StepUp() {
    if (notebook.current <= 1) return;
    --notebook.current;
    if (notebook.row > 1) {
        --notebook.row;
    } else {
        ShowEntriesFrom(notebook.current);
    }
}

// Down: one entry on, at most to `last`; on the bottom row the window is drawn again
// ending with the new entry.
static void StepDown() {
    if (notebook.current >= notebook.last) return;
    ++notebook.current;
    if (notebook.row < windowRows) {
        ++notebook.row;
    } else {
        ShowEntriesFrom(notebook.current - (windowRows - 1));
    }
}

// A message on the bar below the log while the notebook window stays the current one.
static void SayFromWindow(std::string_view message) { SayOnMessageBar(message); }

// Enter in a remark ends the line: the next entry on the next row (the window scrolls on
// the bottom row), counted in use. Entry 1000 has none after it: the edit stays on it,
// and the bar says that the notebook is full.
static void EndNoteLine() {
    if (notebook.current >= notebookSize) {
        SayFromWindow("Notebook full - " + std::to_string(notebookSize) + " entries");
        return;
    }
    MoveCursor(1, notebook.row);
    EndLine();
    ++notebook.current;
    notebook.last = std::max(notebook.last, notebook.current);
    notebook.row = notebook.row < windowRows - 1 ? notebook.row + 1 : windowRows;
}

// The one-field editor -----------------------------------------------------------------

struct NoteField {
    int x;
    int row;
    int width;
    std::string& text;
    int position = 1;  // edit position inside the field, from 1
};

// A space and & .. z after upper-casing.
static bool IsNoteChar(uint16_t key) { return key == ' ' || (key >= '&' && key <= 'z'); }

// The character replaces the one at the position (or is added at the end). The call
// refuses every character once it holds 14; the remark types on, and a character past
// its 19th position is dropped while the position still moves on.
static void TypeNoteChar(NoteField& field, char ch) {
    std::string& text = field.text;
    const size_t width = static_cast<size_t>(field.width);
    if (field.width == callWidth && text.size() >= width) return;
    const size_t at = static_cast<size_t>(field.position - 1);
    if (at < text.size()) text.erase(at, 1);
    text.insert(std::min(at, text.size()), 1, ch);
    if (text.size() > width) text.resize(width);
    PutTextCurrent(field.x, field.row, text);
    if (field.position < 255) ++field.position;
}

// Backspace removes the last character, wherever the position stands.
static void NoteBackspace(NoteField& field) {
    if (!field.text.empty()) field.text.pop_back();
    PutTextCurrent(field.x, field.row, Blanks(field.width));
    PutTextCurrent(field.x, field.row, field.text);
    field.position = static_cast<int>(field.text.size()) + 1;
}

static void NoteDelete(NoteField& field) {
    const size_t at = static_cast<size_t>(field.position - 1);
    if (at < field.text.size()) field.text.erase(at, 1);
    PutTextCurrent(field.x, field.row, field.text + " ");
}

static uint16_t ReadUpperKey() {
    uint16_t key = ReadKeyCode();
    if (key >= 'a' && key <= 'z') key = static_cast<uint16_t>(key - 'a' + 'A');
    return key;
}

NoteExit EditNoteField(int x, int row, int width, std::string& text) {
    NoteField field{x, row, width, text};
    PutTextCurrent(x, row, text.empty() ? Blanks(width) : text);
    MoveCursor(x, row);
    for (;;) {
        const uint16_t key = ReadUpperKey();
        switch (key) {
            case keyEnter: return NoteExit::enter;
            case keyEsc: return NoteExit::esc;
            case keyCtrlEnter: return NoteExit::ctrlEnter;
            case keyTab: return NoteExit::tab;
            case keyUp: StepUp(); return NoteExit::upDown;
            case keyDown: StepDown(); return NoteExit::upDown;
            case keyBackspace: NoteBackspace(field); break;
            case keyDel: NoteDelete(field); break;
            case keyLeft:
                if (field.position > 1) --field.position;
                break;
            case keyRight:
                if (field.position < width) ++field.position;
                break;
            default:
                if (IsNoteChar(key)) TypeNoteChar(field, static_cast<char>(key));
                break;
        }
        MoveCursor(x + field.position - 1, row);
    }
}

// The window ---------------------------------------------------------------------------

static void ShowNotebookHelp() {
    OpenWindow(45, 18, 78, 24, " NOTATNIK-POMOC ", 11, 11);
    ClearWindow();
    // Ctrl-J is named beside Ctrl-Enter: it is the same key code, and every terminal
    // sends it, while many send plain Enter for Ctrl-Enter.
    const std::string lines[] = {
        std::string(" \x18       -  JEDEN W GORE"), std::string(" \x19       -  JEDEN W DOL"),
        " TAB     -  SKOK W NASTEP.POLE",       " CTR-ENT/CTR-J - KOPIUJ DO LOGU",
        " ESC     -  ZAKONCZ",
    };
    for (int row = 1; row <= windowRows; ++row) PutTextCurrent(1, row, lines[row - 1]);
}

// One field of entry `current` edited and stored back.
template <size_t maxLength>
static NoteExit EditStored(ShortString<maxLength>& field, int x) {
    std::string text = field.Text();
    NoteExit exit = EditNoteField(x, notebook.row, static_cast<int>(maxLength), text);
    field.Set(text);
    return exit;
}

// Steps 5 and 6: the call and the remark of entry after entry until Esc or Ctrl-Enter.
static std::optional<std::string> EditNotes() {
    bool onCall = true;
    for (;;) {
        NotebookEntry& entry = notebook.entries[notebook.current];
        NoteExit exit = onCall ? EditStored(entry.call, noteCallColumn) : EditStored(entry.remark, remarkColumn);
        switch (exit) {
            case NoteExit::esc: return std::nullopt;
            case NoteExit::ctrlEnter: return entry.call.Text();
            case NoteExit::upDown: break;
            case NoteExit::tab: onCall = !onCall; break;
            case NoteExit::enter:
                if (!onCall) EndNoteLine();
                onCall = !onCall;
                break;
        }
    }
}

std::optional<std::string> ShowNotebook() {
    ShowNotebookHelp();
    notebook.current = notebook.last;
    SetBackground(1);
    OpenWindow(40, 2, 78, 8, "CALL\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCDREMARK\xCD", 11, 11);
    ClearWindow();
    ShowOpeningRows();
    std::optional<std::string> copied = EditNotes();
    CloseWindow();
    CloseWindow();
    SetBackground(2);
    return copied;
}
