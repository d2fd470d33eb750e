// The MULT command: the current band's worked multipliers under the log window, in the
// cells and order the rules in force give, page by page, with the count at the end.
#include "panels/multiplier_list.h"

#include <string>

#include "contest/rules.h"
#include "log/log_window.h"
#include "log/qso_log.h"
#include "platform/console.h"
#include "screen/layout.h"
#include "screen/text_helpers.h"

// A full page: " --> ", a key, then the area cleared for the next.
static void TurnPage() {
    WriteText(" --> ");
    ReadKeyCode();
    ClearWindow();
    FlushKeys();
}

void ShowMultiplierList() {
    SetWindow(lowerPanel.left, lowerPanel.top, lowerPanel.right, lowerPanel.bottom);
    SetBackground(colourMagenta);
    ClearWindow();
    SetTextColor(colourWhite);
    int count = CountMultipliers(qsoLog.currentBand);
    MultListLayout layout = CurrentRules().multList(multiplierLists[qsoLog.currentBand], count);
    int onPage = 0;
    for (const std::string& cell : layout.cells) {
        if (onPage == layout.cellsPerPage) {
            TurnPage();
            onPage = 0;
        }
        WriteText(cell);
        ++onPage;
    }
    // A full row has already moved the cursor on.
    if (layout.cellsPerRow > 0 && onPage % layout.cellsPerRow != 0) EndLine();
    WriteText(layout.countLine);
    FlushKeys();
    SetBackground(colourGreen);
    UseLogWindow();
}
