// The log window: its frame and column header, the eight log lines around the entry line,
// and the navigation that moves the entry line by line, page, to either end or to a number.
#include "log/log_window.h"

#include <algorithm>
#include <string>

#include "log/contest_period.h"
#include "log/log_file.h"
#include "log/qso_log.h"
#include "platform/console.h"
#include "screen/field_edit.h"
#include "screen/layout.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"

constexpr int logColumns = 59;

// The header over the top edge of the frame, from screen column 7 of row 9.
static constexpr std::string_view logHeader =
    "#\xCD\xCDUTC\xCD\xCD\xCD\xCD"
    "CALL\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "BAND\xCD\xCDRS\xCD\xCDRR\xCDNRR\xCD\xCDPOI\xCD\xCDMULT";

// A warning standing on the frame's bottom edge (ShowLogWarning).
static bool logWarningShown = false;

void DrawLogWindow() {
    logWarningShown = false;
    SetWindow(1, 1, screenColumns, screenRows);
    NormalVideo();
    DrawDoubleBox(1, 9, 61, 18, 7);
    for (size_t i = 0; i < logHeader.size(); ++i) {
        uint8_t attr = logHeader[i] == '\xCD' ? 7 : 11;
        PutText(7 + static_cast<int>(i), 9, logHeader.substr(i, 1), attr);
    }
    SetBackground(2);
    SetWindow(2, 10, 60, 17);
    ClearWindow();
    SetTextColor(15);
}

// The frame's bottom edge (screen row 18, columns 2-60) carries the warning that the log
// is not being written; it stays there, under every dialog, until the edge is drawn again.
constexpr int warningRow = 18, warningFirst = 2, warningWidth = 59;
constexpr uint8_t warningAttr = 0x4F;  // white on red
constexpr uint8_t frameAttr = 0x07;    // the frame as DrawLogWindow draws it

bool LogWarningShown() { return logWarningShown; }

void ShowLogWarning(std::string_view text) {
    logWarningShown = !text.empty();
    ConsoleState before = console;
    SetWindow(1, 1, screenColumns, screenRows);
    PutChars(warningFirst, warningRow, warningWidth, '\xCD', frameAttr);
    if (!text.empty()) {
        std::string shown = " " + std::string(text.substr(0, warningWidth - 2)) + " ";
        PutText(warningFirst, warningRow, shown, warningAttr);
    }
    console = before;
}

void ShowLogWriteState() {
    if (unwrittenRecords.empty() && frequencyProblemToSay) {
        frequencyProblemToSay = false;
        ShowLogWarning("FREQUENCIES NOT WRITTEN: " + frequencyWriteProblem);
        return;
    }
    if (unwrittenRecords.empty()) {
        ShowLogWarning({});
        return;
    }
    const std::string_view head = "LOG NOT WRITTEN: ";
    std::string count = " - " + std::to_string(unwrittenRecords.size()) + " QSO unsaved";
    size_t room = warningWidth - 2 - head.size() - count.size();
    ShowLogWarning(std::string(head) + logWriteProblem.substr(0, room) + count);
}

void UseLogWindow() {
    SetWindow(2, 10, 60, 17);
    SetBackground(2);
    SetTextColor(15);
}

// Blanks width + 1 cells and writes the text from the first (not cut); the cursor ends
// behind the text, where cursor output would have left it.
void ShowCell(int column, int row, int width, std::string_view text) {
    PutChars(column, row, width + 1, ' ', console.textAttr);
    PutTextCurrent(column, row, text);
    MoveCursor(column, row);
    MoveCursor(column + static_cast<int>(text.size()), row);
}

std::string PointsCellText(const QsoRecord& record) {
    return std::to_string(record.points) + std::string(OutsideContestPeriod(record) ? periodMark : "");
}

void ShowLogLine(int n, int row) {
    if (n < 1 || n > static_cast<int>(qsoLog.slots.size())) {
        // No such slot: the row stays empty rather than showing another record.
        PutChars(1, row, logColumns, ' ', console.textAttr);
        return;
    }
    const QsoRecord& record = RecordAt(n);
    ShowCell(4, row, 4, DisplayNumber(record));
    ShowCell(9, row, 4, record.time.View());
    ShowCell(14, row, 14, record.call.View());
    ShowCell(29, row, 3, record.band.View());
    ShowCell(33, row, 3, record.rstSent.View());
    ShowCell(37, row, 3, record.rstRcvd.View());
    ShowCell(41, row, 3, record.nrr.View());
    ShowCell(47, row, 3, PointsCellText(record));
    ShowCell(52, row, 6, record.multiplier.View());
}

void FillLogWindow() {
    int loaded = qsoLog.currentQso;
    qsoLog.entryRow = 1;
    int first = loaded > 7 ? loaded - 7 : 1;
    int line = 1;
    for (int n = first; n <= loaded + 1; ++n) {
        ShowLogLine(n, line);
        if (line > 7) {
            MoveCursor(1, logRows);
            EndLine();  // the window scrolls up by one line
        } else {
            ++line;
            ++qsoLog.entryRow;
        }
    }
    --qsoLog.entryRow;
    qsoLog.currentQso = qsoLog.nextQso;
}

void RedrawLogWindow(Anchor anchor) {
    int current = qsoLog.currentQso;
    if (anchor == Anchor::top) {
        for (int row = 1; row <= logRows; ++row) ShowLogLine(current + row - 1, row);
        return;
    }
    if (current < 7) return;
    for (int row = 1; row <= logRows; ++row) {
        int n = current - logRows + row;
        if (n >= 1) ShowLogLine(n, row);
    }
}

static void StepUp() {
    if (qsoLog.currentQso <= 1) return;
    --qsoLog.currentQso;
    if (qsoLog.entryRow == 1) {
        RedrawLogWindow(Anchor::top);
    } else {
        --qsoLog.entryRow;
    }
}

static void StepDown() {
    if (qsoLog.currentQso >= qsoLog.nextQso) return;
    ++qsoLog.currentQso;
    if (qsoLog.entryRow == logRows) {
        RedrawLogWindow(Anchor::bottom);
    } else {
        ++qsoLog.entryRow;
    }
}

void LineUp() { StepUp(); }
void LineDown() { StepDown(); }

// Moves the entry line `steps` lines down (up when negative) as that many single steps
// would, up to the ends of the log, but draws the window at most once: the entry row moves
// inside the window, or the window is drawn anew with the entry row at the edge it
// reached. The cost is the eight lines, whatever the distance.
static void StepBy(long steps) {
    const long current = qsoLog.currentQso;
    if (steps > 0) {
        const long target = std::min<long>(current + steps, qsoLog.nextQso);
        const long moved = target - current;
        qsoLog.currentQso = static_cast<uint16_t>(target);
        if (moved <= logRows - qsoLog.entryRow) {
            qsoLog.entryRow = static_cast<uint8_t>(qsoLog.entryRow + moved);
        } else {
            qsoLog.entryRow = logRows;
            RedrawLogWindow(Anchor::bottom);
        }
    } else if (steps < 0) {
        const long target = std::max<long>(current + steps, 1);
        const long moved = current - target;
        qsoLog.currentQso = static_cast<uint16_t>(target);
        if (moved <= qsoLog.entryRow - 1) {
            qsoLog.entryRow = static_cast<uint8_t>(qsoLog.entryRow - moved);
        } else {
            qsoLog.entryRow = 1;
            RedrawLogWindow(Anchor::top);
        }
    }
}

// With the cursor hidden: a page, or all the way to an end in one move. A key already
// waiting when the move to an end begins makes it a single step, and it is dropped.
static void StepRepeatedly(bool down, long maxSteps, bool stopOnKey) {
    CursorHidden();
    long steps = stopOnKey && KeyPending() ? 1 : maxSteps;
    StepBy(down ? steps : -steps);
    if (stopOnKey) FlushKeys();
    SetEditCursor();
}

void PageUp() { StepRepeatedly(false, logRows, false); }
void PageDown() { StepRepeatedly(true, logRows, false); }
void ScrollToFirst() { StepRepeatedly(false, maxLogCapacity + 1L, true); }
void ScrollToLast() { StepRepeatedly(true, maxLogCapacity + 1L, true); }

void SayEditedContact() {
    ShowMessageBar(messageBarRow, "Keys edit QSO " + std::to_string(qsoLog.currentQso) + " - Alt-E: new QSO");
    UseLogWindow();
}

// A log of fewer than seven contacts from record 1, as start-up shows it: the rows below
// the fresh record blank.
static void ShowShortLog() {
    for (int row = 1; row <= logRows; ++row) ShowLogLine(row <= qsoLog.nextQso ? row : 0, row);
}

// Both ends are reached whatever the number of contacts.
void JumpToFirst() {
    qsoLog.currentQso = 1;
    qsoLog.entryRow = 1;
    if (qsoLog.nextQso >= 8) {
        RedrawLogWindow(Anchor::top);
    } else {
        ShowShortLog();
    }
    MoveCursor(14, 1);
}

void JumpToLast() {
    qsoLog.currentQso = qsoLog.nextQso;
    if (qsoLog.nextQso >= 8) {
        qsoLog.entryRow = logRows;
        RedrawLogWindow(Anchor::bottom);
    } else {
        qsoLog.entryRow = static_cast<uint8_t>(qsoLog.nextQso);
        ShowShortLog();
    }
    MoveCursor(14, qsoLog.entryRow);
}

// A 16-bit unsigned number, or -1 when the text is not one.
static long ParseQsoNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty() || text.size() > 5) return -1;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value <= 65535 ? value : -1;
}

void JumpToQso() {
    OpenWindow(23, 22, 41, 24, " JUMP TO ", 11, 12);
    ClearWindow();
    SetTextColor(15);
    MoveCursor(3, 1);
    WriteText("QSO Nr : ");
    // The rest of the one-row window, so that the echo never wraps.
    std::string answer = ReadEchoLine(console.windowRight - console.cursorColumn);
    CloseWindow();
    long number = ParseQsoNumber(answer);
    if (number < 1 || number > qsoLog.nextQso - 1) return;
    qsoLog.currentQso = static_cast<uint16_t>(number);
    qsoLog.entryRow = 1;
    RedrawLogWindow(Anchor::top);
    MoveCursor(14, 1);
}
