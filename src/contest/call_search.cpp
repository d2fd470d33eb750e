// Looking up earlier contacts by a piece of their call: the live partial check under the
// log window, the paged call history of Alt-P and the backwards log search of Alt-S.
#include "contest/call_search.h"

#include <algorithm>
#include <string>

#include "log/log_window.h"
#include "log/qso_log.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "screen/field_edit.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"

// Searches here are plain substring tests over the records through RecordAt. The two listings
// borrow the lower panel and must go back through LeaveLowerPanel, because window and colours are
// shared console state. The log search instead moves qsoLog.currentQso itself and leaves it where
// the search stopped.
constexpr uint8_t colourBlue = 1, colourGreen = 2, colourWhite = 15;
constexpr int panelRows = 7;
constexpr int historyPageLines = 6;
constexpr size_t searchTextLimit = 12;

// Empty text is found at position 0, so it matches every record.
static bool CallContains(const QsoRecord& record, std::string_view text) {
    return record.call.View().find(text) != std::string_view::npos;
}

// The lower panel under the log window, blue and cleared.
static void OpenLowerPanel() {
    SetWindow(1, 19, 61, 25);
    SetBackground(colourBlue);
    ClearWindow();
    SetTextColor(colourWhite);
}

static void LeaveLowerPanel() {
    SetTextColor(colourWhite);
    SetBackground(colourGreen);
    UseLogWindow();
}

void ShowPartialMatches(std::string_view call) {
    int cursorColumn = console.cursorColumn;
    int cursorRow = console.cursorRow;
    OpenLowerPanel();
    int column = 3;
    int row = 1;
    // Seven rows a column at columns 3, 17, 31 and 45; the next would be 59, past 46, so the list
    // ends after 28 calls.
    for (int j = 1; j < qsoLog.nextQso && column <= 46; ++j) {
        const QsoRecord& record = RecordAt(j);
        if (j == qsoLog.currentQso || !CallContains(record, call)) continue;
        MoveCursor(column, row);
        WriteText(record.call.View());
        if (++row > panelRows) {
            row = 1;
            column += 14;
        }
    }
    LeaveLowerPanel();
    // The saved position is in screen terms but MoveCursor takes window terms, so the log window
    // must be back first: column 20 with a left edge of 5 becomes 16.
    MoveCursor(cursorColumn - console.windowLeft + 1, cursorRow - console.windowTop + 1);
}

static std::string HistoryLine(const QsoRecord& record) {
    std::string call = record.call.Text();
    call.resize(std::max<size_t>(call.size(), 14), ' ');
    std::string line = record.number.Text() + " " + record.time.Text() + " " + call + " " +
                       record.band.Text() + " " + record.mode.Text() + " " +
                       record.rstRcvd.Text() + " " + record.nrr.Text();
    if (!record.multiplier.Empty()) line += "   MULT";
    return line;
}

void ShowCallHistory(std::string_view call) {
    OpenLowerPanel();
    int lines = 0;
    for (int i = 1; i < qsoLog.currentQso; ++i) {
        const QsoRecord& record = RecordAt(i);
        if (!CallContains(record, call)) continue;
        WriteText(HistoryLine(record));
        EndLine();
        // Six lines and the cursor's row fill the seven-row panel without scrolling. A shorter
        // last page does not wait for a key.
        if (++lines % historyPageLines != 0) continue;
        uint16_t key = ReadKeyCode();
        ClearWindow();
        if (key == keyEsc) break;
    }
    FlushKeys();
    LeaveLowerPanel();
}

bool MatchesSearch(int qso, std::string_view searchText) {
    searchText = searchText.substr(0, std::min(searchText.size(), searchTextLimit));
    const QsoRecord& record = RecordAt(qso);
    // The number must match whole, the call only in part: "12" finds number 12, not 112, but also
    // a call containing 12.
    return StripChar(record.number.View(), ' ') == searchText || CallContains(record, searchText);
}

// The search text from the FIND window; false when the operator leaves it with Esc.
static bool AskSearchText(std::string& text) {
    OpenWindow(22, 22, 50, 24, " FIND ", 11, 12);
    ClearWindow();
    SetTextColor(colourWhite);
    do {
        if (EditFormField(3, 1, 14, text) == formEsc) {
            CloseWindow();
            return false;
        }
    } while (text.empty());
    CloseWindow();
    return true;
}

// One step back through the log, scrolling the window when the entry line is on top.
static void StepBack() {
    // Callers check that currentQso is above 1 before stepping.
    --qsoLog.currentQso;
    if (qsoLog.entryRow > 1)
        --qsoLog.entryRow;
    else
        RedrawLogWindow(Anchor::top);
}

void FindInLog() {
    std::string text;
    if (!AskSearchText(text)) return;
    CursorHalfBlock();
    UseLogWindow();
    while (true) {
        if (qsoLog.currentQso > 1) {
            // Stepping before testing lets the next key move on from the present hit. A pending
            // key stops the run early and is flushed, so the read below waits for a fresh one.
            do {
                StepBack();
            } while (qsoLog.currentQso > 1 && !MatchesSearch(qsoLog.currentQso, text) &&
                     !KeyPending());
            FlushKeys();
        }
        if (qsoLog.currentQso <= 1) break;
        MoveCursor(14, qsoLog.entryRow);
        if (ReadKeyCode() == keyEsc) break;
    }
    SetBackground(colourGreen);
    SetEditCursor();
    UseLogWindow();
    MoveCursor(14, qsoLog.entryRow);
}
