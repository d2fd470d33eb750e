// The running score by the 2024 rules (rules2024.h), kept in the band lists and tallies of
// score.h. The operations of score.h, prefix_table.h and recheck.h hand over to these when
// the contest's edition is 2024, so that their callers (the entry cycle, the hot keys, the
// log loader) are the same for both editions.
//
// A band's list then holds two kinds of text: a country by the prefix text of the table
// entry its first contact on the band was found under ("DL", "OK"; for an exact call its
// country's text, CountryTextOf: "4U1UN"), compared by
// the entry's country name (so DA1ABC does not count again after DL1ABC), and a district
// by its code ("BPZ"). No prefix text of the shipped table is a district code.
//
// A record's `multiplier` holds what the contact brought new on its band: the country
// text, the district, both ("OMBAA") or nothing. It is shown, never read back as a key:
// loading a log and every recount take the multipliers from the calls and the districts
// received, in log order.
#pragma once
#include <string_view>

#include "contest/rules2024.h"
#include "contest/score.h"
#include "log/qso_log.h"

// A slot of a band's list that holds a district.
bool IsDistrictSlot(std::string_view slot);
// Whether the band's list holds the country of that country multiplier text.
bool CountryOnBand(int band, std::string_view countryMultiplier);
bool DistrictOnBand(int band, std::string_view district);
struct MultiplierKinds {
    int countries = 0;
    int districts = 0;
};
MultiplierKinds CountKinds(const MultiplierList& list);

// How many multipliers a record's text holds: a district at its end and a country
// before it count one each ("OMBAA" 2, "BAA" 1, "DL" 1, "" 0).
int MultipliersInText2024(std::string_view text);

// The record's call scored for the station's own call.
Call2024 LookupRecord2024(const QsoRecord& record);

// LookupPrefix: points and the country multiplier text from the call. A mobile is found
// (it has its points); an unknown prefix is not, and shows its bar with `showMessage`.
bool LookupPrefix2024(int qso, bool showMessage);
// Where the record's country multiplier text stands on its band.
MultiplierStatus MultiplierStatusOf2024(int qso);
// Where a district stands on a band: none for an empty text.
MultiplierStatus DistrictStatusOf2024(int band, std::string_view district);
void MarkNeededBands2024(std::string_view countryMultiplier);
// The duplicate rule: an earlier contact on the band, in CW, whose call normalises to the
// same text and is of the same country (so W1AW/KH6 does not repeat W1AW).
DupeCheck CheckDupe2024(std::string_view call, std::string_view band);
bool IsExactDupe2024(int qso);
// The text under which the rule files record qso: two contacts are duplicates when their
// keys are equal (band, mode, normalised call, country).
std::string StationKey2024(int qso);
bool CountNewContact2024(int qso, bool dupe);
void RecountScore2024(int editedQso);
void ScoreLoadedRecord2024(int qso, bool recheck, unsigned storedPoints);
