// The running score: the per-band lists of worked multipliers and the band tallies, the
// duplicate test with its worked-before panel and its reaction on the keyer, and the
// rebuild, reset and wipe operations that the hot keys and the entry cycle call.
#include "contest/score.h"


#include "contest/statistics.h"
#include "keyer/keyer.h"
#include "log/log_window.h"
#include "log/station_setup.h"
#include "platform/console.h"
#include "screen/windows.h"

MultiplierList multiplierLists[bandCount + 1];
ScoreTally score;
bool restartNeeded = false;

// Each band's list tells the operator once per run that it is full.
static bool listFullTold[bandCount + 1];

constexpr size_t storedMultiplierLength = 4;
constexpr int messageBarRow = 19;
constexpr uint8_t colourBlue = 1, colourGreen = 2, colourLightRed = 12, colourWhite = 15;
constexpr char neededMark = '\x0F';
constexpr int multiplierCellWidth = 6;

void ClearScore() {
    for (int b = 0; b <= bandCount; ++b) {
        for (std::string& slot : multiplierLists[b].slots) slot.clear();
        listFullTold[b] = false;
    }
    score = ScoreTally{};
}

// The text as a list slot holds it. Comparing in that form keeps a longer multiplier from
// counting as new again on every later contact.
static std::string_view StoredForm(std::string_view multiplier) {
    return multiplier.substr(0, std::min(multiplier.size(), storedMultiplierLength));
}

static int CountListSlots(const MultiplierList& list) {
    int count = 0;
    while (count < multiplierListCapacity && !list.slots[count].empty()) ++count;
    return count;
}

int CountMultipliers(int band) {
    if (band < 1 || band > bandCount) return 0;
    return CountListSlots(multiplierLists[band]);
}

ScoreTotals ComputeTotals(const ScoreTally& tally, const MultiplierList lists[bandCount + 1]) {
    ScoreTotals totals;
    for (int b = 1; b <= bandCount; ++b) {
        totals.qsoCount[b] = tally.band[b].qsoCount;
        totals.points[b] = tally.band[b].points;
        totals.multipliers[b] = static_cast<uint16_t>(CountListSlots(lists[b]));
        totals.totalQsos += totals.qsoCount[b];
        totals.totalMultipliers += totals.multipliers[b];
        totals.totalPoints += totals.points[b];
    }
    totals.claimedScore = totals.totalMultipliers * totals.totalPoints;
    return totals;
}

ScoreTotals UpdateTotals() {
    ScoreTotals totals = ComputeTotals(score, multiplierLists);
    score.band[0].multiplierCount = 0;
    for (int b = 1; b <= bandCount; ++b) score.band[b].multiplierCount = totals.multipliers[b];
    score.totalMultipliers = totals.totalMultipliers;
    score.totalPoints = totals.totalPoints;
    return totals;
}

static void TellListFull(int band) {
    if (listFullTold[band]) return;
    listFullTold[band] = true;
    ShowMessageBar(messageBarRow, "Multiplier list " + BandText(band) + "m full (400)");
    UseLogWindow();
}

bool IsNewMultiplier(int qso, bool registerIt) {
    const QsoRecord& record = RecordAt(qso);
    int band = BandOfText(record.band.View());
    if (band == 0) return false;
    std::string_view text = StoredForm(record.multiplier.View());
    MultiplierList& list = multiplierLists[band];
    int slot = 0;
    for (; slot < multiplierListCapacity; ++slot) {
        if (list.slots[slot] == text) return false;  // the first empty slot is compared too
        if (list.slots[slot].empty()) break;
    }
    if (!registerIt) return true;
    if (slot == multiplierListCapacity) {
        // Full: the contact keeps its points but cannot count as a multiplier.
        TellListFull(band);
        return false;
    }
    list.slots[slot] = std::string(text);
    ++score.band[band].multiplierCount;
    return true;
}

void MarkNeededBands(std::string_view multiplier) {
    std::string_view text = StoredForm(multiplier);
    for (int b = 1; b <= bandCount; ++b) {
        int count = std::min<int>(score.band[b].multiplierCount, multiplierListCapacity);
        bool found = false;
        for (int slot = 0; slot < count && !found; ++slot)
            found = !text.empty() && multiplierLists[b].slots[slot] == text;
        score.band[b].needed = !found;
    }
}

std::string NormalizeCall(std::string_view call) {
    std::string text(call.substr(0, std::min<size_t>(call.size(), 14)));
    for (size_t position = text.size(); position >= 1; --position) {
        if (text[position - 1] != '/') continue;
        if (position >= 5)
            text.resize(position - 1);
        else if (position >= 2)
            text.erase(position - 1, 1);
    }
    return text;
}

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

bool CheckDupe(std::string_view call, std::string_view band) {
    SetWindow(1, 19, 61, 25);
    SetBackground(colourBlue);
    ClearWindow();
    SetTextColor(colourWhite);
    DrawPanelBands();
    std::string wanted = NormalizeCall(call);
    bool dupe = false;
    for (int i = 1; i < qsoLog.currentQso; ++i) {
        const QsoRecord& record = RecordAt(i);
        if (NormalizeCall(record.call.View()) != wanted) continue;
        int recordBand = BandOfText(record.band.View());
        if (recordBand == 0) continue;
        bool sameBand = record.band == band;
        if (sameBand && !dupe) SendDupeMessage(station.cwMessage[9]);
        dupe = dupe || sameBand;
        DrawWorkedLine(record, recordBand, sameBand);
    }
    SetTextColor(colourWhite);
    SetBackground(colourGreen);
    UseLogWindow();
    if (dupe) {
        SetTextColor(colourLightRed);
        MoveCursor(14, qsoLog.entryRow);
        WriteText(RecordAt(qsoLog.currentQso).call.View());
        SetTextColor(colourWhite);
    }
    return dupe;
}

// The entry line's multiplier cell: the text, or blanks.
static void ShowMultiplierCell(std::string_view text) {
    std::string cell(text);
    cell.resize(multiplierCellWidth, ' ');
    MoveCursor(52, qsoLog.entryRow);
    WriteText(cell);
}

void RecountScore(int editedQso) {
    for (int b = 0; b <= bandCount; ++b) {
        for (std::string& slot : multiplierLists[b].slots) slot.clear();
        score.band[b].qsoCount = 0;
        score.band[b].points = 0;
        score.band[b].multiplierCount = 0;
    }
    for (int i = 1; i < qsoLog.nextQso; ++i) {
        bool isNew = IsNewMultiplier(i, true);
        QsoRecord& record = RecordAt(i);
        if (i == editedQso) {
            if (!isNew) record.multiplier.Clear();
            ShowMultiplierCell(record.multiplier.View());
        }
        int band = BandOfText(record.band.View());
        if (band == 0) continue;
        ++score.band[band].qsoCount;
        score.band[band].points += record.points;
    }
}

void ResetQsoScore(int qso) {
    QsoRecord& record = RecordAt(qso);
    int band = BandOfText(record.band.View());
    if (band != 0) {
        score.band[band].points -= record.points;
        if (score.band[band].multiplierCount > 0) --score.band[band].multiplierCount;
    }
    record.points = 0;
    record.multiplier.Clear();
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
    MoveCursor(9, row);
    WriteText("    ");
    MoveCursor(41, row);
    WriteText("    ");
    MoveCursor(47, row);
    WriteText("0 ");
    ShowMultiplierCell({});
    RecountScore(qsoLog.currentQso);
    ShowStatistics(qsoLog.nextQso - 1);
}
