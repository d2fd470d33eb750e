// The running score's lists and counters, and the operations that count a contact on its
// band, take its fresh multipliers and total the bands.
#include "contest/tallies.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

// Keeps the running score in file-wide state, with bands at indexes 1 to bandCount and index 0
// left out of the sums. A contact adds its points and QSO to its band, and its multipliers go
// through StatusOnBand before they are appended to that band's list. The lists are the authority
// for multipliers: UpdateTotals counts their slots again and overwrites the tally's counts, so the
// totals in `score` are current only after it has run. Duplicate statuses and the load's station
// set are kept beside the tallies.
MultiplierList multiplierLists[bandCount + 1];
ScoreTally score;
bool restartNeeded = false;

namespace {
// Each band's list tells the operator once per run that it is full.
struct FullLists {
    bool refused[bandCount + 1] = {};
    bool told[bandCount + 1] = {};
};
// The station keys of the records a load has scored so far (IsDupeInLoadOrder).
struct LoadScan {
    int scored = 0;  // records 1..scored are in `stations`
    std::unordered_set<std::string> stations;
};
}  // namespace

static FullLists fullLists;
static LoadScan loadScan;
// Per logged contact (by number) whether its points were given as a duplicate's.
static std::vector<bool> scoredAsDupe;

void ClearScore() {
    for (MultiplierList& list : multiplierLists) {
        for (std::string& slot : list.slots) slot.clear();
        for (std::string& key : list.keys) key.clear();
    }
    score = ScoreTally{};
    fullLists = FullLists{};
    scoredAsDupe.clear();
    loadScan = LoadScan{};
}

// Unlike ClearScore this keeps the full-list notices, the noted duplicate statuses and the load
// scan, so a recount neither repeats a notice nor loses the statuses it compares with. The totals
// stay stale until UpdateTotals.
void ClearBandTallies() {
    for (int b = 0; b <= bandCount; ++b) {
        for (std::string& slot : multiplierLists[b].slots) slot.clear();
        for (std::string& key : multiplierLists[b].keys) key.clear();
        score.band[b].qsoCount = 0;
        score.band[b].points = 0;
        score.band[b].multiplierCount = 0;
    }
}

// Stops at the first empty text, so a gap would hide every slot behind it; the capacity test comes
// first to keep the index inside the array.
static int CountListSlots(const MultiplierList& list) {
    int count = 0;
    while (count < multiplierListCapacity && !list.slots[count].empty()) ++count;
    return count;
}

int CountMultipliers(int band) {
    if (band < 1 || band > bandCount) return 0;
    return CountListSlots(multiplierLists[band]);
}

// The view points into the list and holds only until that slot changes.
std::string_view SlotKey(const MultiplierList& list, int slot) {
    const std::string& key = list.keys[slot];
    return key.empty() ? std::string_view(list.slots[slot]) : std::string_view(key);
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

MultiplierStatus StatusOnBand(int band, std::string_view key) {
    if (band < 1 || band > bandCount || key.empty()) return MultiplierStatus::none;
    const MultiplierList& list = multiplierLists[band];
    int count = CountListSlots(list);
    for (int slot = 0; slot < count; ++slot)
        if (SlotKey(list, slot) == key) return MultiplierStatus::worked;
    // Reached only when the key is not in the list, so a worked multiplier still reports worked on
    // a full list.
    return count == multiplierListCapacity ? MultiplierStatus::listFull : MultiplierStatus::fresh;
}

bool TakeMultiplier(int band, const Multiplier& multiplier) {
    MultiplierStatus status = StatusOnBand(band, multiplier.key);
    if (status == MultiplierStatus::listFull) fullLists.refused[band] = true;
    if (status != MultiplierStatus::fresh) return false;
    MultiplierList& list = multiplierLists[band];
    int slot = CountListSlots(list);
    // A fresh key is never empty, so falling back to it keeps the slot's text filled; an empty
    // text would end the list here.
    list.slots[slot] = multiplier.text.empty() ? multiplier.key : multiplier.text;
    // The key is stored only where it differs from the text; SlotKey reads an empty one as the
    // text.
    list.keys[slot] = multiplier.key == list.slots[slot] ? std::string() : multiplier.key;
    ++score.band[band].multiplierCount;
    return true;
}

std::vector<int> ListsToTellFull() {
    std::vector<int> bands;
    for (int b = 1; b <= bandCount; ++b) {
        if (!fullLists.refused[b] || fullLists.told[b]) continue;
        fullLists.told[b] = true;
        bands.push_back(b);
    }
    return bands;
}

// An empty key matches nothing and marks every band as needed. The search length is the tally's
// count, not a fresh count of the slots.
void MarkNeededBandsByKey(std::string_view key) {
    for (int b = 1; b <= bandCount; ++b) {
        int count = std::min<int>(score.band[b].multiplierCount, multiplierListCapacity);
        bool found = false;
        for (int slot = 0; slot < count && !found; ++slot)
            found = !key.empty() && SlotKey(multiplierLists[b], slot) == key;
        score.band[b].needed = !found;
    }
}

void CountContactOnBand(int band, int points) {
    if (band < 1 || band > bandCount) return;
    score.band[band].points += points;
    score.band[band].qsoCount = static_cast<uint16_t>(score.band[band].qsoCount + 1);
}

std::string TakeFreshMultipliers(int band, const std::vector<Multiplier>& multipliers) {
    std::string taken;
    // Each taken key is in the list before the next is tested, so a key given twice counts once.
    // The texts are joined without a separator.
    for (const Multiplier& multiplier : multipliers)
        if (TakeMultiplier(band, multiplier)) taken += multiplier.text.empty() ? multiplier.key : multiplier.text;
    return taken;
}

void NoteDupeStatus(int qso, bool dupe) {
    if (qso < 1) return;
    // Indexed by contact number, so contact 5 needs six entries; skipped numbers read as false.
    if (scoredAsDupe.size() <= static_cast<size_t>(qso)) scoredAsDupe.resize(static_cast<size_t>(qso) + 1);
    scoredAsDupe[static_cast<size_t>(qso)] = dupe;
}

bool ScoredAsDupe(int qso) {
    return qso >= 1 && static_cast<size_t>(qso) < scoredAsDupe.size() && scoredAsDupe[static_cast<size_t>(qso)];
}

bool IsDupeInLoadOrder(int qso, std::string key, std::string (*keyOf)(int qso)) {
    // After records 1 to 7, record 8 costs one insert; any other number rebuilds the set from the
    // records before it. Record 1 of a new load thus starts with an empty set.
    if (qso != loadScan.scored + 1) {
        loadScan.stations.clear();
        for (int i = 1; i < qso; ++i) loadScan.stations.insert(keyOf(i));
    }
    loadScan.scored = qso;
    // The insert fails exactly when an earlier record left the same key.
    return !loadScan.stations.insert(std::move(key)).second;
}

void ResetQsoScore(int qso) {
    QsoRecord& record = RecordAt(qso);
    int band = BandOfText(record.band.View());
    // Must run before the record's points are cleared below, since they are the amount taken off
    // the band.
    if (band != 0 && qso < qsoLog.nextQso) {
        score.band[band].points -= record.points;
        if (score.band[band].multiplierCount > 0) --score.band[band].multiplierCount;
    }
    record.points = 0;
    record.multiplier.Clear();
}

std::string NormalizeCall(std::string_view call) {
    std::string text(call.substr(0, std::min<size_t>(call.size(), 14)));
    // Runs from the right, so a cut or removal never shifts the positions still to be tested.
    // "OK/DL1ABC/P" loses "/P" at position 10, then the "/" at position 3, giving "OKDL1ABC"; a
    // "/" in first place stays.
    for (size_t position = text.size(); position >= 1; --position) {
        if (text[position - 1] != '/') continue;
        if (position >= 5)
            text.resize(position - 1);
        else if (position >= 2)
            text.erase(position - 1, 1);
    }
    return text;
}
