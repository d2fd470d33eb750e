// The notebook kept beside the log (.NOT): notes of calls and remarks, edited in a window
// over the log and copied into the call field on request.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "log/short_string.h"

// One note, the same 35 bytes in memory and in the .NOT file.
#pragma pack(push, 1)
struct NotebookEntry {
    ShortString<14> call;    // upper case as typed
    ShortString<19> remark;  // upper case as typed
};
#pragma pack(pop)
static_assert(sizeof(NotebookEntry) == 35, "the .NOT file's record is 35 bytes");

constexpr int notebookSize = 1000;

struct Notebook {
    NotebookEntry entries[notebookSize + 1];  // 1..1000; entry 0 unused
    int current = 1;                          // the entry being edited
    int last = 1;                             // one more than the entries in use
    int row = 1;                              // row 1..5 of the notebook window
    int tailBytesIgnored = 0;                 // bytes of a part record at the end of the file read
};

extern Notebook notebook;

// How EditNoteField was left.
enum class NoteExit : uint8_t { enter, esc, ctrlEnter, tab, upDown };

// All entries empty, current, last and row 1.
void CreateNotebook();
// Entries from the contest's .NOT file (which exists), from entry 1 on.
void LoadNotebook();
// The same from the file's contents (the loader that LoadNotebook and the fuzz target use).
void LoadNotebookBytes(std::string_view contents);
// The message bar says how many bytes of a part record at the end of the file were left
// out by LoadNotebook; nothing when the file held whole records. Called once the start-up
// screen stands, so that the message is not drawn over.
void SayNotebookTail();
// Ctrl-N: the entries in use to the .NOT file, replaced whole; the message bar says so.
void SaveNotebook();
// Alt-N: the notebook window over the log. Gives the call of the entry left with
// Ctrl-Enter (for the caller to put into the contact being entered), none after Esc.
std::optional<std::string> ShowNotebook();
// Edits one field of the notebook window at (x, row), width 14 (call) or 19 (remark);
// Up and Down move `current` and `row` before leaving.
NoteExit EditNoteField(int x, int row, int width, std::string& text);
