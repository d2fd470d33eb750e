// The rules of the OK-OM DX CW contest in force since 2024, for every entrant (an OK or OM
// station, and a station anywhere else), as plain functions over calls: the OK and OM district lists, what a contact is worth, its
// multipliers, the exchange it must carry, and the texts that tell the operator; the
// edition's record of the rules seam (editions.h) is built from them.
//
// A band's list holds two kinds of text: a country by the prefix text of the table entry
// its first contact on the band was found under ("DL", "OK", "4U1UN"), counted by the
// entry's country name (so DA1ABC does not count again after DL1ABC), and a district by
// its code ("BPZ"). No prefix text of the shipped table is a district code. A record's
// `multiplier` holds what the contact brought new on its band: the country text, the
// district, both ("OMBAA") or nothing.
//
//   points  an OK/OM entrant: own country 2, another country of Europe 3, another
//           continent 5; an entrant elsewhere: an OK or OM station 10, own country 1,
//           another country of its continent 3, another continent 5; for both a maritime
//           mobile (/MM) 5; Russia (European, Asiatic, Kaliningrad), Franz Josef Land and
//           Belarus 0; an unknown prefix 0. An aeronautical mobile (/AM) counts by the
//           country of its call.
//   mults   per band: each country (the prefix table's country name, so DA1ABC and
//           DL1ABC are one), and for an OK or OM contact its district; a maritime mobile,
//           Russia, Franz Josef Land and Belarus give none
//   NRR     an OK or OM station sends its three-letter district, every other a serial
//   dupes   a station is its call as logged: OK6KF/P after OK6KF on a band is another
//
// The continent comes from the country's continent (continents.h); where the list does
// not hold the country, from the points digit of the table: 0 (OK, OL, OM) and 1 are
// Europe.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "contest/prefix_table.h"
#include "contest/rules.h"

enum class DistrictList : uint8_t { none, ok, om };

// The districts of a list (86 OK, 79 OM), in the order the contest rules give them.
std::span<const std::string_view> DistrictsOf(DistrictList list);
// The list that holds a district code; none when neither does.
DistrictList ListOfDistrict(std::string_view code);
// "OK" or "OM" (empty for none): the country a list belongs to, as the banners write it.
std::string_view CountryPrefixOf(DistrictList list);
// The district list of a country of the prefix table, by its name.
DistrictList DistrictListOfCountry(std::string_view country);
// Both lists as the operator reads them: "OK districts (86):", the codes `perRow` to a line
// with a blank between, an empty line, then the OM list the same way.
std::vector<std::string> DistrictListLines(size_t perRow);

// What a contact with one call gives one station.
struct Call2024 {
    ContactKind kind = ContactKind::unknown;
    int entry = 0;                 // the prefix table entry; 0 for an unknown prefix or a mobile
    std::string country;           // the entry's country name
    std::string countryMultiplier; // the entry's country text ("DL", "OK", "4U1ITU"); empty: none
    int points = 0;
    DistrictList districts = DistrictList::none;  // an OK or OM contact: its district's list
    std::string continent;         // "EU", "AS" ...; empty where not known
};

// The call looked up as the classic lookup does (slashes reduced, longest prefix first;
// an /AM by the call before the slash), scored for a station whose own call is `ownCall`.
Call2024 LookupCall2024(const PrefixTable& table, std::string_view ownCall, std::string_view call);
// The country name of a call's table entry; empty for an unknown prefix or a mobile.
std::string CountryOfCall(const PrefixTable& table, std::string_view call);

// Empty when a station may be scored by these rules from the OK/OM side: its call is of OK
// or OM and its district on that country's list. Otherwise the reason, as told.
std::string StationProblem2024(const PrefixTable& table, std::string_view ownCall, std::string_view district);
// Whether the own call is of OK or OM (the entrant whose side sends districts).
bool IsOkOmCall(const PrefixTable& table, std::string_view ownCall);
// The serial number a station outside OK/OM sends to the station of record qso: the
// record's own number, at least three digits (001, 002 ... 1000). A record keeps its
// number for good (its slot in the log), so an edited or wiped contact keeps its serial and
// the next contact takes the next. The one place serials come from.
std::string SerialNumberOf(int qso);
// Empty when the number received fits the call: a district of its list for an OK or OM
// call, digits for every other (an empty number is refused like an empty district). Otherwise the refusal, as the operator is
// told it.
std::string ExchangeProblem2024(const Call2024& found, std::string_view call, std::string_view nrr);

// The multipliers a contact brings if they are new on its band.
struct Multipliers2024 {
    std::string country;   // the country multiplier text, or empty
    std::string district;  // the district received, or empty
};
Multipliers2024 MultipliersOf2024(const Call2024& found, std::string_view nrr);

// How many multipliers a record's text holds: a district at its end and a country
// before it count one each ("OMBAA" 2, "BAA" 1, "DL" 1, "" 0).
int MultipliersInText2024(std::string_view text);
