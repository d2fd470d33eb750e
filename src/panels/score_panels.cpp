// The worked-before panel, the prefix-unknown and list-full bars, the multiplier cell, the
// entry wipe and the prefix table's load: drawing from what the rules and the tallies
// return.
#include "panels/score_panels.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "contest/prefix_table.h"
#include "keyer/keyer.h"
#include "log/log_window.h"
#include "panels/statistics.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "screen/layout.h"
#include "screen/windows.h"

constexpr char neededMark = '\x0F';
constexpr size_t messageBarLimit = 35;

static void DrawPanelBands() {
    for (int b = 1; b <= bandCount; ++b) {
        MoveCursor(2, b + 1);
        WriteText(BandText(b));
        if (score.band[b].needed) WriteText(std::string(1, neededMark));
    }
}

// One earlier contact with the station on its band's row of the panel. The rest of the row
// is cleared so that a shorter line never shows the tail of a longer one.
static void DrawWorkedLine(const QsoRecord& record, int band, bool dupe) {
    SetTextColor(dupe ? colourLightRed : colourWhite);
    MoveCursor(6, band + 1);
    ClearToLineEnd();
    WriteText(record.number.Text() + " " + record.time.Text() + " " + record.call.Text() + " " +
              record.rstRcvd.Text() + " " + record.nrr.Text());
}

void ShowWorkedBefore(const DupeCheck& found) {
    SetWindow(workedBeforePanel.left, workedBeforePanel.top, workedBeforePanel.right, workedBeforePanel.bottom);
    SetBackground(colourBlue);
    ClearWindow();
    SetTextColor(colourWhite);
    DrawPanelBands();
    // Per band the contact its row shows: the latest one, unless an earlier duplicate
    // would be hidden by a later contact that is none.
    const EarlierContact* shown[bandCount + 1] = {};
    for (const EarlierContact& contact : found.earlier) {
        int band = BandOfText(RecordAt(contact.qso).band.View());
        if (band != 0 && (shown[band] == nullptr || contact.dupe || !shown[band]->dupe)) shown[band] = &contact;
    }
    for (int b = 1; b <= bandCount; ++b)
        if (shown[b]) DrawWorkedLine(RecordAt(shown[b]->qso), b, shown[b]->dupe);
    SetTextColor(colourWhite);
    SetBackground(colourGreen);
    UseLogWindow();
    if (found.isDupe) {
        SetTextColor(colourLightRed);
        MoveCursor(callColumn, qsoLog.entryRow);
        WriteText(RecordAt(qsoLog.currentQso).call.View());
        SetTextColor(colourWhite);
    }
}

// White on magenta, as wide as its text and two more columns; the call is shown as typed.
void ShowPrefixUnknown(std::string_view call) {
    int column = CursorColumn();
    int row = CursorRow();
    std::string text = std::string(call) + " - prefix unknown  !";
    text.resize(std::min(text.size(), messageBarLimit));
    SetWindow(callColumn, messageBarRow, static_cast<int>(text.size()) + callColumn + 1, messageBarRow);
    SetBackground(colourMagenta);
    SetTextColor(colourWhite);
    ClearWindow();
    WriteText(" " + text);
    SetBackground(colourGreen);
    UseLogWindow();
    MoveCursor(column, row);
}

void ShowMultiplierCell(std::string_view text) {
    std::string cell(text);
    cell.resize(multiplierCellWidth, ' ');
    MoveCursor(multiplierColumn, qsoLog.entryRow);
    WriteText(cell);
}

void TellFullLists() {
    for (int band : ListsToTellFull()) {
        ShowMessageBar(messageBarRow, "Multiplier list " + BandText(band) + "m full (400)");
        UseLogWindow();
    }
}

void RecountAfterEdit(int editedQso) {
    RecountScore();
    ShowMultiplierCell(RecordAt(editedQso).multiplier.View());
    TellFullLists();
}

void WipeEntry() {
    // Only the fresh entry record is ever wiped: a logged contact is never lost this way.
    if (qsoLog.currentQso != qsoLog.nextQso) return;
    QsoRecord& record = RecordAt(qsoLog.currentQso);
    record.date.Clear();
    record.time.Clear();
    record.call.Clear();
    record.nrr.Clear();
    record.multiplier.Clear();
    record.points = 0;
    record.rstSent.Set("599");
    record.rstRcvd.Set("599");
    ClearCorrectionText();
    int row = qsoLog.entryRow;
    MoveCursor(timeColumn, row);
    WriteText("    ");
    MoveCursor(nrrColumn, row);
    WriteText("    ");
    MoveCursor(pointsColumn, row);
    WriteText("0 ");
    ShowMultiplierCell({});
    RecountScore();
    TellFullLists();
    ShowStatistics(qsoLog.nextQso - 1);
}

void LoadPrefixTable(std::string today) { LoadPrefixTableFrom(ReadWholeFile("VARNOC.DAT"), std::move(today)); }

void LoadPrefixTableFrom(std::string_view contents, std::string today) {
    for (const std::string& line : ParsePrefixFile(contents)) {
        WriteText(line);
        EndLine();
    }
    WriteText(PrefixCountLine(prefixTable));
    EndLine();
    if (today.empty()) {
        ClockTime now = ReadClock();
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year % 10000, now.month % 100, now.day % 100);
        today = text;
    }
    std::string hint = StaleTableHint(prefixTable.version, today);
    if (!hint.empty()) {
        WriteText(hint);
        EndLine();
    }
}
