// The running score: the per-band lists of worked multipliers and the band tallies, the
// duplicate rule and the worked-before panel that shows its result, and the rebuild, reset
// and wipe operations that the hot keys and the entry cycle call.
#include "contest/score.h"

#include <unordered_set>

#include "contest/prefix_table.h"
#include "contest/score2024.h"
#include "contest/statistics.h"
#include "keyer/keyer.h"
#include "log/log_window.h"
#include "log/rules_edition.h"
#include "platform/console.h"
#include "screen/layout.h"
#include "screen/windows.h"

MultiplierList multiplierLists[bandCount + 1];
ScoreTally score;
bool restartNeeded = false;

// Each band's list tells the operator once per run that it is full.
static bool listFullTold[bandCount + 1];

// Per logged contact (by number) whether its points were given as a duplicate's, so that
// a recount changes the points only of contacts whose status an edit has changed: points
// set by hand (Ctrl-P) stay where the status stays.
static std::vector<bool> scoredAsDupe;

constexpr size_t storedMultiplierLength = 4;
constexpr char neededMark = '\x0F';
// The mode of every contact the entry cycle logs: a loaded contact of another mode is
// never a duplicate of one typed now.
constexpr std::string_view contactMode = "CW";

// The stations of the records a load has scored so far (IsDupeInLoadOrder).
namespace {
struct LoadScan {
    int scored = 0;  // records 1..scored are in `stations`
    std::unordered_set<std::string> stations;
};
}  // namespace
static LoadScan loadScan;

void ClearScore() {
    for (int b = 0; b <= bandCount; ++b) {
        for (std::string& slot : multiplierLists[b].slots) slot.clear();
        listFullTold[b] = false;
    }
    score = ScoreTally{};
    scoredAsDupe.clear();
    loadScan = LoadScan{};
}

void NoteDupeStatus(int qso, bool dupe) {
    if (qso < 1) return;
    if (scoredAsDupe.size() <= static_cast<size_t>(qso)) scoredAsDupe.resize(static_cast<size_t>(qso) + 1);
    scoredAsDupe[static_cast<size_t>(qso)] = dupe;
}

bool ScoredAsDupe(int qso) {
    return qso >= 1 && static_cast<size_t>(qso) < scoredAsDupe.size() &&
           scoredAsDupe[static_cast<size_t>(qso)];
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

// The first empty slot of a list, or the capacity when it is full; `listed` tells whether
// the text was met before it.
static int FirstEmptySlot(const MultiplierList& list, std::string_view text, bool& listed) {
    listed = false;
    int slot = 0;
    for (; slot < multiplierListCapacity; ++slot) {
        if (list.slots[slot] == text) listed = true;  // the first empty slot is compared too
        if (listed || list.slots[slot].empty()) break;
    }
    return slot;
}

MultiplierStatus MultiplierStatusOf(int qso) {
    if (Edition2024()) return MultiplierStatusOf2024(qso);
    const QsoRecord& record = RecordAt(qso);
    int band = BandOfText(record.band.View());
    if (band == 0 || record.multiplier.Empty()) return MultiplierStatus::none;
    bool listed = false;
    int slot = FirstEmptySlot(multiplierLists[band], StoredForm(record.multiplier.View()), listed);
    if (listed) return MultiplierStatus::worked;
    return slot == multiplierListCapacity ? MultiplierStatus::listFull : MultiplierStatus::fresh;
}

bool IsNewMultiplier(int qso, bool registerIt) {
    MultiplierStatus status = MultiplierStatusOf(qso);
    const QsoRecord& record = RecordAt(qso);
    int band = BandOfText(record.band.View());
    if (registerIt && status == MultiplierStatus::listFull) TellListFull(band);
    if (!registerIt || status != MultiplierStatus::fresh) return status == MultiplierStatus::fresh;
    std::string_view text = StoredForm(record.multiplier.View());
    bool listed = false;
    multiplierLists[band].slots[FirstEmptySlot(multiplierLists[band], text, listed)] = std::string(text);
    ++score.band[band].multiplierCount;
    return true;
}

bool AppendMultiplier(int band, std::string_view text) {
    int slot = CountListSlots(multiplierLists[band]);
    if (slot == multiplierListCapacity) {
        TellListFull(band);
        return false;
    }
    multiplierLists[band].slots[slot] = std::string(text);
    ++score.band[band].multiplierCount;
    return true;
}

void MarkNeededBands(std::string_view multiplier) {
    if (Edition2024()) return MarkNeededBands2024(multiplier);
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

// What makes two contacts the same station besides band and mode: the normalised call
// and the multiplier that the lookup gives the call.
namespace {
struct Station {
    std::string call;
    std::string multiplier;
};
}  // namespace

static Station StationOf(std::string_view call) {
    return {NormalizeCall(call), LookupCall(prefixTable, call).multiplier};
}

// The earlier contact and a contact of `station` on `band` in `mode` are duplicates.
static bool IsDupeOf(const QsoRecord& earlier, const Station& station, std::string_view band,
                     std::string_view mode) {
    return earlier.band == band && earlier.mode == mode &&
           LookupCall(prefixTable, earlier.call.View()).multiplier == station.multiplier;
}

DupeCheck CheckDupe(std::string_view call, std::string_view band) {
    if (Edition2024()) return CheckDupe2024(call, band);
    DupeCheck found;
    Station station = StationOf(call);
    for (int i = 1; i < qsoLog.currentQso; ++i) {
        const QsoRecord& record = RecordAt(i);
        if (NormalizeCall(record.call.View()) != station.call) continue;
        if (BandOfText(record.band.View()) == 0) continue;
        bool dupe = IsDupeOf(record, station, band, contactMode);
        found.earlier.push_back({i, dupe});
        found.isDupe = found.isDupe || dupe;
    }
    return found;
}

bool IsExactDupe(int qso) {
    if (Edition2024()) return IsExactDupe2024(qso);
    const QsoRecord& record = RecordAt(qso);
    Station station = StationOf(record.call.View());
    for (int i = 1; i < qso; ++i) {
        const QsoRecord& earlier = RecordAt(i);
        if (NormalizeCall(earlier.call.View()) == station.call &&
            IsDupeOf(earlier, station, record.band.View(), record.mode.View()))
            return true;
    }
    return false;
}

// The text under which the duplicate rule files a contact: two contacts are duplicates
// when their keys are equal.
static std::string DupeKey(const QsoRecord& record, const std::string& multiplier) {
    return record.band.Text() + '\n' + record.mode.Text() + '\n' + NormalizeCall(record.call.View()) +
           '\n' + multiplier;
}

// The duplicate test of a load that scores the log in order (1, 2, 3 ...): the stations of
// the records before it kept in one set (loadScan), so that reading a log of n contacts
// costs n look-ups instead of n * n / 2 comparisons. A record out of that order starts the
// set afresh from the records before it.
static std::string StationKey(int qso) {
    if (Edition2024()) return StationKey2024(qso);
    const QsoRecord& record = RecordAt(qso);
    return DupeKey(record, LookupCall(prefixTable, record.call.View()).multiplier);
}

bool IsDupeInLoadOrder(int qso) {
    if (qso != loadScan.scored + 1) {
        loadScan.stations.clear();
        for (int i = 1; i < qso; ++i) loadScan.stations.insert(StationKey(i));
    }
    loadScan.scored = qso;
    return !loadScan.stations.insert(StationKey(qso)).second;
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

void ShowWorkedBefore(const DupeCheck& found) {
    SetWindow(1, 19, 61, 25);
    SetBackground(colourBlue);
    ClearWindow();
    SetTextColor(colourWhite);
    DrawPanelBands();
    // Per band the contact its row shows: the latest one, unless an earlier duplicate
    // would be hidden by a later contact that is none.
    const EarlierContact* shown[bandCount + 1] = {};
    for (const EarlierContact& contact : found.earlier) {
        int band = BandOfText(RecordAt(contact.qso).band.View());
        if (band != 0 && (shown[band] == nullptr || contact.dupe || !shown[band]->dupe))
            shown[band] = &contact;
    }
    for (int b = 1; b <= bandCount; ++b)
        if (shown[b]) DrawWorkedLine(RecordAt(shown[b]->qso), b, shown[b]->dupe);
    SetTextColor(colourWhite);
    SetBackground(colourGreen);
    UseLogWindow();
    if (found.isDupe) {
        SetTextColor(colourLightRed);
        MoveCursor(14, qsoLog.entryRow);
        WriteText(RecordAt(qsoLog.currentQso).call.View());
        SetTextColor(colourWhite);
    }
}

bool CountNewContact(int qso, bool dupe) {
    if (Edition2024()) return CountNewContact2024(qso, dupe);
    QsoRecord& record = RecordAt(qso);
    NoteDupeStatus(qso, dupe);
    if (dupe) record.multiplier.Clear();
    bool isNew = IsNewMultiplier(qso, true);
    int band = BandOfText(record.band.View());
    if (band != 0) {
        score.band[band].points += record.points;
        score.band[band].qsoCount = static_cast<uint16_t>(score.band[band].qsoCount + 1);
    }
    return isNew;
}

void ShowMultiplierCell(std::string_view text) {
    std::string cell(text);
    cell.resize(multiplierCellWidth, ' ');
    MoveCursor(52, qsoLog.entryRow);
    WriteText(cell);
}

void ClearBandTallies() {
    for (int b = 0; b <= bandCount; ++b) {
        for (std::string& slot : multiplierLists[b].slots) slot.clear();
        score.band[b].qsoCount = 0;
        score.band[b].points = 0;
        score.band[b].multiplierCount = 0;
    }
}

void RecountScore(int editedQso) {
    if (Edition2024()) return RecountScore2024(editedQso);
    ClearBandTallies();
    std::unordered_set<std::string> worked;
    for (int i = 1; i < qsoLog.nextQso; ++i) {
        QsoRecord& record = RecordAt(i);
        int band = BandOfText(record.band.View());
        CallLookup found = LookupCall(prefixTable, record.call.View());
        bool dupe = band != 0 && !worked.insert(DupeKey(record, found.multiplier)).second;
        if (dupe != ScoredAsDupe(i)) record.points = static_cast<uint8_t>(dupe ? 0 : found.points);
        NoteDupeStatus(i, dupe);
        record.multiplier.Set(dupe ? std::string() : found.multiplier);
        if (!IsNewMultiplier(i, true)) record.multiplier.Clear();
        if (i == editedQso) ShowMultiplierCell(record.multiplier.View());
        if (band == 0) continue;
        ++score.band[band].qsoCount;
        score.band[band].points += record.points;
    }
}

void ResetQsoScore(int qso) {
    QsoRecord& record = RecordAt(qso);
    int band = BandOfText(record.band.View());
    if (band != 0 && qso < qsoLog.nextQso) {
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
