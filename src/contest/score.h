// Dupes, multipliers per band, QSO points and the claimed score.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Every list empty, every counter 0 (the start of a run).
void ClearScore();

// Where a contact's multiplier stands on its band: no multiplier (empty text, or a band
// text that is none of the six), already in the band's list, new, or new but the list is
// full so that it cannot be counted.
enum class MultiplierStatus { none, worked, fresh, listFull };
MultiplierStatus MultiplierStatusOf(int qso);
// True when the contact's multiplier is fresh on its band. With `registerIt` the text
// (cut to 4) goes into the list and the band's count grows; a full list says so once on
// the message bar instead.
bool IsNewMultiplier(int qso, bool registerIt);
// Per band, whether the multiplier (its stored 4 characters) is still needed there: the
// worked-before panel's marks.
void MarkNeededBands(std::string_view multiplier);
// The call as the duplicate rule compares it: cut to 14, each "/" taken out with what
// follows it when it stands at position 5 or later, alone before that.
std::string NormalizeCall(std::string_view call);

// One earlier contact with the station of a call, and whether it makes the call a
// duplicate.
struct EarlierContact {
    int qso = 0;
    bool dupe = false;
};
struct DupeCheck {
    std::vector<EarlierContact> earlier;  // in log order
    bool isDupe = false;
};
// The duplicate rule, drawing nothing: every contact before record currentQso whose call
// normalises to the same text as `call`. One of them is a duplicate when it is also on
// `band`, in the mode CW (the one the entry cycle logs), and the lookup gives its call the same
// multiplier (so OK1ABC/P repeats OK1ABC, while W1AW/KH6 and DL1ABC/2 do not repeat
// W1AW and DL1ABC). Reads the log and the prefix table only.
DupeCheck CheckDupe(std::string_view call, std::string_view band);
// The worked-before panel of a check (screen columns 1-61, rows 19-25): the bands with
// their needed marks, on each band's row the latest earlier contact there (a duplicate
// before any other), duplicates in light red; for a duplicate the entry line's call again
// in light red. Leaves the log window as the output area.
void ShowWorkedBefore(const DupeCheck& found);
// True when one of records 1 to qso - 1 and record qso are duplicates by the rule of
// CheckDupe (band, mode, normalised call and multiplier alike).
bool IsExactDupe(int qso);
// IsExactDupe for records scored in log order, as a log is loaded or re-scored: one look-up
// each (the records before were taken as they stood when they were scored).
bool IsDupeInLoadOrder(int qso);
// The duplicate status that a logged contact's points were given by, noted as the log is
// loaded and kept by CountNewContact and RecountScore.
void NoteDupeStatus(int qso, bool dupe);
// A new contact completed: its points and the QSO counted on its band, its multiplier
// registered unless it is a duplicate (a duplicate never counts as a new multiplier, and
// keeps no text). Gives whether the multiplier was new.
bool CountNewContact(int qso, bool dupe);
// Every list and tally rebuilt from the calls of the logged contacts in log order: each
// contact's multiplier text comes from the lookup of its call and stays only on the first
// contact of that multiplier on its band; a contact whose duplicate status has changed
// gets its points anew (0 as a duplicate, else the lookup's). The entry line's multiplier
// cell shows the edited contact's text.
void RecountScore(int editedQso);
// Alt-Del: the contact's points and multiplier text cleared; a logged contact's points
// also leave its band's tally (the fresh entry record is counted nowhere yet).
void ResetQsoScore(int qso);
// The fresh entry record emptied (the keyer's correction text too) and the score recounted.
void WipeEntry();
// Number of filled slots of a band's list (up to the first empty one).
int CountMultipliers(int band);

// Shared with the tallies of the 2024 rules (score2024.h), which keep the same lists and
// band tallies by their own rules.
// Every band's list emptied and its QSO count, points and multiplier count set to 0 (the
// first step of a recount).
void ClearBandTallies();
// Whether a logged contact's points were last given as a duplicate's.
bool ScoredAsDupe(int qso);
// The entry line's multiplier cell (column 52): the text, or blanks.
void ShowMultiplierCell(std::string_view text);
// Appends a text, whole, to a band's list and raises the band's count; a full list takes
// nothing and says so once on the message bar. Gives whether the text was taken.
bool AppendMultiplier(int band, std::string_view text);
