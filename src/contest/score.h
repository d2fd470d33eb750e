// Dupes, multipliers per band, QSO points and the claimed score.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "log/qso_log.h"

constexpr int multiplierListCapacity = 400;

struct MultiplierList {
    std::string slots[multiplierListCapacity];  // 0..4 characters; ends at the first empty
};

struct BandTally {
    uint16_t qsoCount = 0;
    int32_t points = 0;
    uint16_t multiplierCount = 0;
    bool needed = false;
};

struct ScoreTally {
    BandTally band[bandCount + 1];  // indexed by BandIndex
    int32_t totalMultipliers = 0;
    int32_t totalPoints = 0;
    int32_t ClaimedScore() const { return totalMultipliers * totalPoints; }
};

extern MultiplierList multiplierLists[bandCount + 1];  // indexed by BandIndex
extern ScoreTally score;
// Set by Alt-Del (a contact's score reset by hand): the tallies no longer match the log
// until the program is restarted, so the printed log is refused.
extern bool restartNeeded;

// The totals of a score as the panel, the commands and the exports show them: per band the
// QSO count, the points and the multipliers the band's list holds; the sums and the claimed
// score. Pure: reads only its arguments, draws nothing.
struct ScoreTotals {
    uint16_t qsoCount[bandCount + 1] = {};
    int32_t points[bandCount + 1] = {};
    uint16_t multipliers[bandCount + 1] = {};
    int32_t totalQsos = 0;
    int32_t totalMultipliers = 0;
    int32_t totalPoints = 0;
    int32_t claimedScore = 0;  // totalMultipliers * totalPoints
};
ScoreTotals ComputeTotals(const ScoreTally& tally, const MultiplierList lists[bandCount + 1]);
// ComputeTotals of the running score, and the tally's own multiplier counts and totals set
// from it (the figures the statistics panel shows).
ScoreTotals UpdateTotals();

// Start-up step 4: every list empty, every counter 0.
void ClearScore();
bool IsNewMultiplier(int qso, bool registerIt);
void MarkNeededBands(std::string_view multiplier);
std::string NormalizeCall(std::string_view call);
bool CheckDupe(std::string_view call, std::string_view band);
void RecountScore(int editedQso);
void ResetQsoScore(int qso);
void WipeEntry();
// Number of filled slots of a band's list (up to the first empty one).
int CountMultipliers(int band);
