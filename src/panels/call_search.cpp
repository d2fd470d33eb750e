// Looking up earlier contacts by a piece of their call: the live partial check under the
// log window, the paged call history of Alt-P and the backwards log search of Alt-S.
#include "panels/call_search.h"

#include <algorithm>
#include <string>
#include <vector>

#include "contest/rules.h"
#include "log/log_window.h"
#include "log/qso_log.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "screen/field_edit.h"
#include "screen/layout.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"

constexpr int panelRows = 7;
constexpr int historyPageLines = 6;
constexpr size_t searchTextLimit = 12;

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

// The band a call typed now goes with: the current band on the fresh entry line, the
// record's own band on an earlier contact.
static std::string TypedCallBand() {
    if (qsoLog.currentQso >= qsoLog.nextQso) return BandText(qsoLog.currentBand);
    return RecordAt(qsoLog.currentQso).band.Text();
}

// The numbers of the earlier contacts that a typed call would repeat on its band.
static std::vector<int> DuplicatesOfTyped(std::string_view call) {
    std::vector<int> numbers;
    for (const EarlierContact& contact : CheckDupe(call, TypedCallBand()).earlier)
        if (contact.dupe) numbers.push_back(contact.qso);
    return numbers;
}

void ShowPartialMatches(std::string_view call) {
    int cursorColumn = console.cursorColumn;
    int cursorRow = console.cursorRow;
    std::vector<int> duplicates = DuplicatesOfTyped(call);
    OpenLowerPanel();
    int column = 3;
    int row = 1;
    for (int j = 1; j < qsoLog.nextQso && column <= 46; ++j) {
        const QsoRecord& record = RecordAt(j);
        if (j == qsoLog.currentQso || !CallContains(record, call)) continue;
        bool dupe = std::find(duplicates.begin(), duplicates.end(), j) != duplicates.end();
        SetTextColor(dupe ? colourLightRed : colourWhite);
        MoveCursor(column, row);
        WriteText(record.call.View());
        if (++row > panelRows) {
            row = 1;
            column += 14;
        }
    }
    LeaveLowerPanel();
    MoveCursor(cursorColumn - console.windowLeft + 1, cursorRow - console.windowTop + 1);
}

// The log window's bottom frame: row 18, columns 2-60, drawn with 7 (light grey on black).
constexpr int frameRow = 18, frameFirst = 2, frameLast = 60;
constexpr uint8_t frameAttr = 0x07, countryAttr = 0x0B, dupeAttr = 0x0C;
constexpr char frameChar = '\xCD';

// The country of a call and what it is worth, as the rules in force say it.
static std::string TypedCallValue(std::string_view call) { return CurrentRules().callFrameText(LookUpCall(call)); }

void ShowTypedCallCountry(std::string_view call) {
    if (LogWarningShown()) return;  // the warning that the log is not written comes first
    int cursorColumn = console.cursorColumn;
    int cursorRow = console.cursorRow;
    int windowLeft = console.windowLeft, windowTop = console.windowTop;
    int windowRight = console.windowRight, windowBottom = console.windowBottom;
    SetWindow(1, 1, screenColumns, screenRows);
    PutChars(frameFirst, frameRow, frameLast - frameFirst + 1, frameChar, frameAttr);
    std::string text = call.empty() ? std::string() : TypedCallValue(call);
    if (!text.empty()) {
        bool dupe = !DuplicatesOfTyped(call).empty();
        int room = frameLast - frameFirst;  // from column 3 to the last
        text.resize(std::min<size_t>(text.size(), static_cast<size_t>(room - (dupe ? 6 : 0))));
        PutText(frameFirst + 1, frameRow, text, countryAttr);
        if (dupe) PutText(frameFirst + 1 + static_cast<int>(text.size()), frameRow, " DUPE ", dupeAttr);
    }
    SetWindow(windowLeft + 1, windowTop + 1, windowRight + 1, windowBottom + 1);
    MoveCursor(cursorColumn - windowLeft + 1, cursorRow - windowTop + 1);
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
