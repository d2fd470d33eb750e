// Looking up earlier contacts by a piece of their call: the live partial check under the
// log window, the paged call history of Alt-P and the backwards log search of Alt-S.
#include "panels/call_search.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "contest/call_history.h"
#include "contest/rules.h"
#include "contest/super_check.h"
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

// One call of the partial-check panel and its colour.
struct PanelCall {
    std::string call;
    int colour = colourWhite;
};

constexpr size_t panelSlots = 28;  // four columns of seven rows

// The calls of `calls` not listed yet, now listed.
static std::vector<std::string> Unlisted(const std::vector<std::string>& calls, std::unordered_set<std::string>& listed) {
    std::vector<std::string> fresh;
    for (const std::string& call : calls)
        if (listed.insert(call).second) fresh.push_back(call);
    return fresh;
}

// What Super Check Partial adds to the own log's matches: the calls that hold the typed
// text, then its N+1 calls, each not listed yet; one worked on the typed call's band in the
// duplicate colour. The N+1 calls keep a column of their own however many calls hold a short
// text, and take what room the others leave. A typed call that nothing knows (log, SCP,
// call history) is "UNIQUE".
static void AddSuperCheckCalls(std::string_view call, std::vector<PanelCall>& panel) {
    if (!superCheck.present || call.size() < superCheckFromCharacters) return;
    std::unordered_set<std::string> listed;
    for (const PanelCall& shown : panel) listed.insert(shown.call);
    auto [nearFound, holdingFound] = MatchSuperCheck(superCheck, call, panelSlots);
    if (panel.empty() && holdingFound.empty() && HistoryExchange(callHistory, call).empty())
        panel.push_back({"UNIQUE", colourLightMagenta});
    std::vector<std::string> holding = Unlisted(holdingFound, listed);
    std::vector<std::string> near = Unlisted(nearFound, listed);
    const size_t room = panelSlots - std::min(panel.size(), panelSlots);
    const size_t nearKept = std::min({near.size(), static_cast<size_t>(panelRows), room});
    holding.resize(std::min(holding.size(), room - nearKept));
    near.resize(std::min(near.size(), room - holding.size()));
    // Of the calls to add, those worked on the band: one pass over the log.
    std::unordered_set<std::string> adding(near.begin(), near.end()), workedOnBand;
    adding.insert(holding.begin(), holding.end());
    const std::string band = TypedCallBand();
    for (int j = 1; j < qsoLog.nextQso; ++j) {
        const QsoRecord& record = RecordAt(j);
        if (j != qsoLog.currentQso && record.band == band && adding.count(record.call.Text()))
            workedOnBand.insert(record.call.Text());
    }
    auto add = [&](const std::vector<std::string>& calls, int colour) {
        for (const std::string& other : calls)
            panel.push_back({other, workedOnBand.count(other) ? colourLightRed : colour});
    };
    add(holding, scpPartialColour);
    add(near, scpNearColour);
}

void ShowPartialMatches(std::string_view call) {
    int cursorColumn = console.cursorColumn;
    int cursorRow = console.cursorRow;
    std::vector<int> duplicates = DuplicatesOfTyped(call);
    std::vector<PanelCall> panel;
    for (int j = 1; j < qsoLog.nextQso && panel.size() < panelSlots; ++j) {
        const QsoRecord& record = RecordAt(j);
        if (j == qsoLog.currentQso || !CallContains(record, call)) continue;
        bool dupe = std::find(duplicates.begin(), duplicates.end(), j) != duplicates.end();
        panel.push_back({record.call.Text(), dupe ? colourLightRed : colourWhite});
    }
    AddSuperCheckCalls(call, panel);
    OpenLowerPanel();
    for (size_t i = 0; i < std::min(panel.size(), panelSlots); ++i) {
        SetTextColor(panel[i].colour);
        MoveCursor(3 + 14 * static_cast<int>(i / panelRows), 1 + static_cast<int>(i % panelRows));
        WriteText(panel[i].call);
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

// The bar while the entry line stands on a found contact: the one key that searches on.
static void SayFound() {
    ShowMessageBar(messageBarRow, "QSO " + std::to_string(qsoLog.currentQso) + " found - Alt-S: search on");
    UseLogWindow();
}

// The search stops on each contact found. Only Alt-S searches on from there; Esc stays,
// and any other key is the first key of the found contact's call field, so that what the
// operator types next edits the contact the entry line shows.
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
        SayFound();
        MoveCursor(14, qsoLog.entryRow);
        uint16_t key = ReadKeyCode();
        if (key == keyAltS) continue;
        if (key != keyEsc) HandKeyToNextEdit(key);
        break;
    }
    // A search that found nothing ends on contact 1, which it does not test: the bar says
    // so, and that the keys now edit contact 1.
    if (qsoLog.currentQso == 1 && !MatchesSearch(1, text))
        ShowMessageBar(messageBarRow, "Not found - keys edit QSO 1");
    else if (qsoLog.currentQso < qsoLog.nextQso)
        SayEditedContact();
    SetBackground(colourGreen);
    SetEditCursor();
    UseLogWindow();
    MoveCursor(14, qsoLog.entryRow);
}
