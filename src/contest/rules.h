// The contest rules as one set of operations: what a call is worth to this station, the
// multipliers a contact brings, the duplicate rule, the exchange check, the texts that tell
// the operator what the rules found, and what the exports write that differs between
// rules. The rest of the program calls these without asking which rules are in force: the
// rules are chosen once, from the contest's edition and the station's own call, when the
// contest is loaded or its rules are changed (UseRulesEdition).
//
// Each edition is a module of its own (rules_classic.cpp, rules2024.cpp) that fills a
// Rules record; the procedures below the record are the same for every edition and count
// through the tallies (tallies.h). Nothing here draws: the panels above (panels/) show
// what these return.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contest/tallies.h"
#include "log/qso_log.h"
#include "log/rules_edition.h"

// What a contact with a call is to the station: not found in the prefix table, a maritime
// or aeronautical mobile, a country whose contacts score nothing, or a country by where it
// lies from the station.
enum class ContactKind : uint8_t { unknown, mobile, noScore, ownCountry, sameContinent, otherContinent };

// A call looked up for this station.
struct CallValue {
    ContactKind kind = ContactKind::unknown;
    bool known = false;          // the prefix table holds the call's prefix
    int entry = 0;               // the prefix table entry (1-based); 0 for none
    int points = 0;
    std::string country;         // the entry's country name; empty when not known
    std::string countryPrefix;   // the country's first prefix in the table ("DA", "OK")
    std::string continent;       // "EU", "AS", "AF", "NA", "SA", "OC"; "" where not known (the classic
                                 // rules tell Europe alone)
    std::string station;         // what besides band and mode makes two contacts one station
    Multiplier callMultiplier;   // the multiplier the call brings; an empty key for none
    bool sendsDistrict = false;  // the station sends an OK/OM district as its number
};

// A banner on screen row 19: its background colour and text; no banner when empty.
struct Banner {
    uint8_t background = 0;
    std::string text;
};

// The MULT list of a band as the rules lay it out: the cells in the order shown (each cell
// already padded to its columns), how many a page holds, the count line, and the width of
// a row in cells when the count line starts a row of its own (0: it follows the cells).
struct MultListLayout {
    std::vector<std::string> cells;
    int cellsPerPage = 0;
    int cellsPerRow = 0;
    std::string countLine;
};

// The Cabrillo form the committee takes for these rules.
enum class CabrilloForm : uint8_t { version2, version3 };

// What a call and band (and the number received, where known) would be, found without
// drawing and without changing the tallies: a band map, a broadcast, a call history ask
// this.
struct MultiplierNews {
    Multiplier multiplier;
    MultiplierStatus status = MultiplierStatus::none;
};
struct ContactQuery {
    CallValue value;
    bool dupe = false;
    int points = 0;                           // 0 for a duplicate
    std::vector<MultiplierNews> multipliers;  // the call's, then the exchange's
    // Whether a multiplier of that kind (or of any kind) is new on the band.
    bool IsNew(MultiplierKind kind) const;
    bool IsNew() const;
    // Whether one would be new but its band's list is full.
    bool ListFull() const;
};

// The operations an edition gives. The record's `multiplier` text is what the contact
// brought new on its band (shown, and read back only where an edition says so).
// The room on the title box's edge that a rules label may take, in columns.
constexpr size_t titleLabelRoom = 12;

struct Rules {
    // The title box's edge label under these rules (at most titleLabelRoom); empty: the
    // plain frame.
    std::string_view titleLabel;
    // The number field takes letters (districts) as well as digits.
    bool numberTakesLetters = false;
    CabrilloForm cabrillo = CabrilloForm::version2;
    // Without the re-check a loaded record keeps the multiplier text its file holds and that
    // text is counted as it stands; otherwise the record gets the text of what it brings.
    bool loadKeepsStoredText = false;
    // Empty when a station may be scored by these rules; otherwise the reason as told.
    std::string (*stationProblem)(std::string_view ownCall, std::string_view district) = nullptr;
    // The call looked up for the station whose own call is `ownCall`.
    CallValue (*lookUp)(std::string_view ownCall, std::string_view call) = nullptr;
    // The multipliers the number received brings beside the call's (a district).
    std::vector<Multiplier> (*exchangeMultipliers)(const CallValue& value, std::string_view nrr) = nullptr;
    // The key of the call multiplier text that the call check left on a record.
    std::string (*keyOfRecordText)(std::string_view text) = nullptr;
    // The multipliers counted for a contact completed now or loaded without the re-check;
    // `value` is its call looked up by these rules.
    std::vector<Multiplier> (*recordedMultipliers)(std::string_view ownCall, const QsoRecord& record,
                                                   const CallValue& value) = nullptr;
    // Empty when the number received fits the call; otherwise the refusal as told.
    std::string (*exchangeProblem)(const CallValue& value, std::string_view call, std::string_view nrr) = nullptr;
    // The banner after the call check.
    Banner (*callBanner)(const ContactQuery& found, std::string_view band) = nullptr;
    // The banner once the number is accepted; none: the row stays as the call check left it.
    std::optional<Banner> (*exchangeBanner)(const ContactQuery& found, bool fresh, std::string_view band) = nullptr;
    // The typed call's value on the log window's frame; empty: the plain frame.
    std::string (*callFrameText)(const CallValue& value) = nullptr;
    // The MULT list of a band's first `count` slots.
    MultListLayout (*multList)(const MultiplierList& list, int count) = nullptr;
    // The statistics panel's row 15 from the band lists; empty: the row stays empty.
    std::string (*statisticsRow)(const MultiplierList lists[bandCount + 1]) = nullptr;
    // How many multipliers a record's multiplier text holds (the printed log's page sums).
    int (*multipliersInText)(std::string_view text) = nullptr;
    // The number sent to the station of record qso (the Cabrillo sent-exchange column).
    std::string (*sentNumber)(int qso) = nullptr;
    // What the default exchange messages key after the report: the own district as typed,
    // or the serial number's macro.
    std::string (*sentExchangeText)(std::string_view district) = nullptr;
    // The ADIF fields of record qso's exchange beyond the reports, as name and value; a
    // value that is a number gets the type "n".
    std::vector<std::pair<std::string, std::string>> (*adifExchange)(int qso) = nullptr;
    // The kinds of multiplier these rules count, in the order the score boards list them.
    std::span<const MultiplierKind> multiplierKinds;
    // The kind of multiplier a band list's slot holds, by its text.
    MultiplierKind (*kindOfSlot)(std::string_view text) = nullptr;
};

// The rules in force (the classic ones until others are chosen).
const Rules& CurrentRules();
// The contest is scored by `edition` from now on: rulesEdition set and the rules chosen
// for it and the station's own call.
void UseRulesEdition(RulesEdition edition);
// Empty when the station may be scored by the edition; otherwise the reason as told.
std::string EditionProblem(RulesEdition edition, std::string_view ownCall, std::string_view district);

// How many of a band's multipliers are of `kind` (a score board's breakdown).
int CountMultipliersOfKind(int band, MultiplierKind kind);

// The call looked up for the station by the rules in force.
CallValue LookUpCall(std::string_view call);
// The multipliers a contact with `call` and number `nrr` brings, where they are new.
std::vector<Multiplier> MultipliersOfContact(const CallValue& value, std::string_view nrr);
ContactQuery QueryContact(std::string_view call, std::string_view band, std::string_view nrr = {});

// The call check of record qso: its points and its call multiplier text from the lookup
// (set whatever is found); gives whether the prefix is known (prefixFound too).
bool LookupPrefix(int qso);
extern bool prefixFound;
// Where the record's call multiplier text stands on its band.
MultiplierStatus MultiplierStatusOf(int qso);
// True when the record's call multiplier is fresh on its band; with `registerIt` it is
// taken into the band's list.
bool IsNewMultiplier(int qso, bool registerIt);
// The worked-before panel's marks for the call multiplier text the call check left.
void MarkNeededBands(std::string_view recordText);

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
// Every contact before record currentQso whose call normalises to the same text as `call`.
// One of them is a duplicate when it is also on `band`, in CW (the mode the entry cycle
// logs) and the same station by the rules (classic: the same multiplier, so OK1ABC/P
// repeats OK1ABC while W1AW/KH6 and DL1ABC/2 do not; 2024: the same country).
DupeCheck CheckDupe(std::string_view call, std::string_view band);
// True when one of records 1 to qso - 1 and record qso are duplicates by that rule.
bool IsExactDupe(int qso);

// A new contact completed: its points and the QSO counted on its band, its multipliers
// taken unless it is a duplicate (which keeps no text). Gives whether one was new.
bool CountNewContact(int qso, bool dupe);
// Every list and tally rebuilt from the logged contacts in log order: each contact's
// multipliers come from the lookup of its call (and its number) and stay only on the
// first contact of that multiplier on its band; a contact whose duplicate status has
// changed gets its points anew.
void RecountScore();
// Record qso just loaded (in log order): without the re-check its stored points are kept
// and its recorded multipliers counted; with it, points and multipliers come from the
// lookup, and a duplicate of an earlier record scores 0 and keeps no text.
void ScoreLoadedRecord(int qso, bool recheck, unsigned storedPoints);
// The whole log scored again from its calls, as with UPD at start-up.
void RescoreLog();
