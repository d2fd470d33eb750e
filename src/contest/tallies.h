// The running score beneath every rules edition: per band the list of worked multipliers,
// the QSO count, the points and the multiplier count, the totals and the claimed score, the
// duplicate statuses the points were given by, and the station index of a load in log
// order. An edition hands a contact's points and multiplier keys; the tallies count them
// and know no rules. Nothing here draws.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "log/qso_log.h"

constexpr int multiplierListCapacity = 400;

// A band's worked multipliers in the order first worked. A slot holds the text shown (the
// MULT list, the record's multiplier cell) and the key it is counted by; an empty key
// means the text is its own key. The list ends at the first empty text.
struct MultiplierList {
    std::string slots[multiplierListCapacity];
    std::string keys[multiplierListCapacity];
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

// What kind of multiplier a key is: a WPX prefix, a country, an OK/OM district. The
// tallies only carry it; the rules and the panels read it.
enum class MultiplierKind : uint8_t { prefix, country, district };

// One multiplier a contact brings: the key it is counted by (the whole text: two keys that
// share their first characters are two multipliers) and the text shown for it.
struct Multiplier {
    MultiplierKind kind = MultiplierKind::prefix;
    std::string key;
    std::string text;
};

// The totals of a score as the panel, the commands and the exports show them: per band the
// QSO count, the points and the multipliers the band's list holds; the sums and the claimed
// score. Pure: reads only its arguments.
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

// Every list empty, every counter 0, no list told full (the start of a run).
void ClearScore();
// Every band's list emptied and its QSO count, points and multiplier count set to 0 (the
// first step of a recount).
void ClearBandTallies();

// Where a multiplier stands on its band: no multiplier (empty key, or a band that is none
// of the six), already in the band's list, new, or new but the list is full so that it
// cannot be counted.
enum class MultiplierStatus { none, worked, fresh, listFull };
MultiplierStatus StatusOnBand(int band, std::string_view key);
// Takes a fresh multiplier into its band's list and raises the band's count. A full list
// takes nothing and notes the band as one to be told full (ListsToTellFull). Gives whether
// the multiplier is in the list now as a new one (false for a worked one too).
bool TakeMultiplier(int band, const Multiplier& multiplier);
// The bands whose list refused a multiplier and that the operator has not been told of yet;
// each band is given once per run.
std::vector<int> ListsToTellFull();

// Number of filled slots of a band's list (up to the first empty one).
int CountMultipliers(int band);
// The key of a slot of a list.
std::string_view SlotKey(const MultiplierList& list, int slot);
// Per band, whether the multiplier key is still needed there (not among the counted slots
// of its list): the worked-before panel's marks.
void MarkNeededBandsByKey(std::string_view key);

// A contact's points and its QSO counted on its band (nothing for a band that is none of
// the six).
void CountContactOnBand(int band, int points);
// The contact's multipliers that are fresh on the band taken into its list; gives the texts
// of those taken, in order (the record's multiplier text).
std::string TakeFreshMultipliers(int band, const std::vector<Multiplier>& multipliers);

// The duplicate status that a logged contact's points were given by, noted as the log is
// loaded, a contact is counted and the score recounted; a recount changes the points only
// of contacts whose status an edit has changed (points set by hand stay).
void NoteDupeStatus(int qso, bool dupe);
bool ScoredAsDupe(int qso);

// The duplicate test of a load that scores the log in order (1, 2, 3 ...): `key` is record
// qso's station key (band, mode and what else makes two contacts one station) and `keyOf`
// gives an earlier record's; the keys of the records before are kept in one set, so a log
// of n contacts costs n look-ups. A record out of that order starts the set afresh from
// the records before it.
bool IsDupeInLoadOrder(int qso, std::string key, std::string (*keyOf)(int qso));

// Alt-Del: the contact's points and multiplier text cleared; a logged contact's points
// also leave its band's tally (the fresh entry record is counted nowhere yet).
void ResetQsoScore(int qso);

// The call as the duplicate rule compares it: cut to 14, each "/" taken out with what
// follows it when it stands at position 5 or later, alone before that.
std::string NormalizeCall(std::string_view call);
