// The notebook kept beside the log: a table of 1000 entries of a call and a remark, created
// empty at start-up, filled from the contest's .NOT file of 35-byte records and saved to it
// with Ctrl-N. The notebook window and copying to the log come with their own work.
#include "config/notebook.h"

#include <cstring>
#include <string>

#include "log/contest_files.h"
#include "log/short_string.h"
#include "platform/console.h"
#include "platform/files.h"
#include "screen/windows.h"

#pragma pack(push, 1)
struct NotebookEntry {
    ShortString<14> call;
    ShortString<19> remark;
};
#pragma pack(pop)
static_assert(sizeof(NotebookEntry) == 35, "the .NOT file's record is 35 bytes");

constexpr int notebookSize = 1000;

struct Notebook {
    NotebookEntry entries[notebookSize + 1];  // 1..1000
    int current = 1;                          // the entry being edited
    int last = 1;                             // one more than the entries in use
    int row = 1;                              // row 1..5 of the notebook window
};

static Notebook notebook;

void CreateNotebook() {
    for (NotebookEntry& entry : notebook.entries) entry = NotebookEntry{};
    notebook.current = 1;
    notebook.last = 1;
    notebook.row = 1;
}

// Whole records only, at most 999 (the last entry stays free for editing); a stored length
// beyond its field is cut to the field.
void LoadNotebook() { LoadNotebookBytes(ReadWholeFile(contestName + ".NOT")); }

void LoadNotebookBytes(std::string_view contents) {
    size_t records = contents.size() / sizeof(NotebookEntry);
    notebook.current = 1;
    for (size_t k = 0; k < records && notebook.current < notebookSize; ++k) {
        NotebookEntry& entry = notebook.entries[notebook.current];
        std::memcpy(&entry, contents.data() + k * sizeof(NotebookEntry), sizeof(NotebookEntry));
        if (entry.call.length > entry.call.capacity)
            entry.call.length = static_cast<uint8_t>(entry.call.capacity);
        if (entry.remark.length > entry.remark.capacity)
            entry.remark.length = static_cast<uint8_t>(entry.remark.capacity);
        ++notebook.current;
    }
    notebook.last = notebook.current;
}

// Entries 1 .. last - 1 as 35-byte records, the file replaced whole.
void SaveNotebook() {
    ConsoleState before = console;
    std::string contents;
    for (int n = 1; n < notebook.last; ++n)
        contents.append(reinterpret_cast<const char*>(&notebook.entries[n]), sizeof(NotebookEntry));
    ReplaceFile(contestName + ".NOT", contents);
    ShowMessageBar(19, " Notatnik zapisany -> " + contestName + ".NOT ");
    console.cursorColumn = before.cursorColumn;
    console.cursorRow = before.cursorRow;
}

// The notebook window comes with its own work; until then Alt-N says so.
void ShowNotebook() { ShowMessageBar(19, "Notebook window not ready yet"); }
