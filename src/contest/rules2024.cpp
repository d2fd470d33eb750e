// The 2024 rules over calls: the district lists, the countries the rules name, the points
// and multipliers of a contact, the exchange check and the operator's texts.
#include "contest/rules2024.h"

#include <algorithm>
#include <iterator>

#include "contest/continents.h"
#include "contest/editions.h"
#include "log/serial_ledger.h"
#include "log/station_setup.h"
#include "screen/layout.h"
#include "screen/text_helpers.h"

// The districts as the contest rules list them: 86 of the Czech Republic (OK) and 79 of
// the Slovak Republic (OM). No code is on both lists.
static constexpr std::string_view okDistricts[] = {
    "APA", "APB", "APC", "APD", "APE", "APF", "APG", "APH", "API", "APJ", "BBE", "BBN", "BKD", "BKH", "BKO",
    "BMB", "BME", "BNY", "BPB", "BPV", "BPZ", "BRA", "CBU", "CCK", "CJH", "CPE", "CPI", "CPR", "CST", "CTA",
    "DCH", "DDO", "DKL", "DKV", "DPJ", "DPM", "DPS", "DRO", "DSO", "DTA", "ECH", "ECL", "EDE", "EJA", "ELI",
    "ELO", "ELT", "EMO", "ETE", "EUL", "FCR", "FHB", "FHK", "FJI", "FNA", "FPA", "FRK", "FSE", "FSV", "FTR",
    "FUO", "GBL", "GBM", "GBR", "GBV", "GHO", "GJI", "GKR", "GPR", "GTR", "GUH", "GVY", "GZL", "GZN", "GZS",
    "HBR", "HFM", "HJE", "HKA", "HNJ", "HOL", "HOP", "HOS", "HPR", "HSU", "HVS",
};
static constexpr std::string_view omDistricts[] = {
    "BAA", "BAB", "BAC", "BAD", "BAE", "BAN", "BAR", "BBY", "BRE", "BST", "BYT", "CAD", "DET", "DKU", "DST",
    "GAL", "GEL", "HLO", "HUM", "ILA", "KEA", "KEB", "KEC", "KED", "KEO", "KEZ", "KNM", "KOM", "KRU", "LEV",
    "LMI", "LUC", "LVC", "MAL", "MAR", "MED", "MIC", "MYJ", "NAM", "NIT", "NMV", "NZA", "PAR", "PBY", "PEZ",
    "PIE", "POL", "POP", "PRE", "PRI", "PUC", "REV", "ROZ", "RSO", "RUZ", "SAB", "SAL", "SEA", "SEN", "SKA",
    "SLU", "SNI", "SNV", "SOB", "STR", "SVI", "TNC", "TOP", "TRE", "TRN", "TTE", "TVR", "VKR", "VRT", "ZAR",
    "ZIH", "ZIL", "ZMO", "ZVO",
};
static_assert(std::size(okDistricts) == 86 && std::size(omDistricts) == 79);

// The countries the rules name, by the prefix table's country names (those of the
// country file it is built from): the two whose stations send districts, and the ones
// that stay in the log without points or multiplier.
struct DistrictCountry {
    std::string_view country;
    std::string_view prefix;
    DistrictList list;
};
static constexpr DistrictCountry districtCountries[] = {
    {"Czech Republic", "OK", DistrictList::ok},
    {"Slovak Republic", "OM", DistrictList::om},
};
static constexpr std::string_view noScoreCountries[] = {"European Russia", "Asiatic Russia", "Kaliningrad",
                                                        "Franz Josef Land", "Belarus"};

// An OK/OM entrant's points, and an entrant's elsewhere where they differ.
constexpr int ownCountryPoints = 2, europePoints = 3, otherContinentPoints = 5, mobilePoints = 5;
constexpr int okOmFromAbroadPoints = 10, abroadOwnCountryPoints = 1, sameContinentPoints = 3;

std::span<const std::string_view> DistrictsOf(DistrictList list) {
    if (list == DistrictList::ok) return okDistricts;
    if (list == DistrictList::om) return omDistricts;
    return {};
}

static bool Holds(std::span<const std::string_view> codes, std::string_view code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

DistrictList ListOfDistrict(std::string_view code) {
    for (DistrictList list : {DistrictList::ok, DistrictList::om})
        if (Holds(DistrictsOf(list), code)) return list;
    return DistrictList::none;
}

std::string_view CountryPrefixOf(DistrictList list) {
    for (const DistrictCountry& country : districtCountries)
        if (country.list == list) return country.prefix;
    return {};
}

std::vector<std::string> DistrictListLines(size_t perRow) {
    std::vector<std::string> lines;
    for (DistrictList list : {DistrictList::ok, DistrictList::om}) {
        if (!lines.empty()) lines.emplace_back();
        std::span<const std::string_view> codes = DistrictsOf(list);
        lines.push_back(std::string(CountryPrefixOf(list)) + " districts (" + std::to_string(codes.size()) + "):");
        for (size_t first = 0; first < codes.size(); first += perRow) {
            std::string line;
            for (size_t k = first; k < std::min(codes.size(), first + perRow); ++k)
                line += (k == first ? "" : " ") + std::string(codes[k]);
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

DistrictList DistrictListOfCountry(std::string_view name) {
    for (const DistrictCountry& country : districtCountries)
        if (country.country == name) return country.list;
    return DistrictList::none;
}

static const PrefixEntry* EntryOf(const PrefixTable& table, int entry) {
    return entry == 0 ? nullptr : &table.entries[static_cast<size_t>(entry - 1)];
}

static bool InEurope(char pointsDigit) { return PointsDigitInEurope(pointsDigit); }

std::string CountryOfCall(const PrefixTable& table, std::string_view call) {
    const PrefixEntry* entry = EntryOf(table, LookupCall(table, call).entry);
    return entry ? entry->country : std::string();
}

// The station's own entry, looked up once for a call and a table's content: every call
// the log holds is scored against it.
static int OwnEntry(const PrefixTable& table, std::string_view ownCall) {
    static struct {
        uint64_t stamp = 0;
        std::string call;
        int entry = 0;
    } known;
    if (table.contentStamp == 0) return 0;
    if (known.stamp != table.contentStamp || known.call != ownCall) {
        known.stamp = table.contentStamp;
        known.call = std::string(ownCall);
        known.entry = LookupCall(table, ownCall).entry;
    }
    return known.entry;
}

// The continent of a table entry: the country's, unless the entry's points digit puts it
// on the other side of Europe's border (an exact call with a continent of its own).
static std::string ContinentOfEntry(const PrefixEntry& entry) {
    std::string_view continent = ContinentOfCountry(entry.country);
    bool europe = InEurope(entry.pointsDigit);
    if (continent.empty() || (continent == "EU") != europe) return europe ? "EU" : "";
    return std::string(continent);
}

static bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The two sides of the points. An OK or OM station: own country 2, another country of
// Europe 3, another continent 5.
static void ScoreFromOkOm(Call2024& found, const PrefixEntry* own) {
    if (own && own->country == found.country) {
        found.kind = ContactKind::ownCountry;
        found.points = ownCountryPoints;
    } else if (found.continent == "EU") {
        found.kind = ContactKind::sameContinent;
        found.points = europePoints;
    } else {
        found.kind = ContactKind::otherContinent;
        found.points = otherContinentPoints;
    }
}

// Any other station: an OK or OM station 10 wherever it is, own country 1, another country
// of the own continent 3, another continent 5.
static void ScoreFromAbroad(Call2024& found, const PrefixEntry& own) {
    const std::string ownContinent = ContinentOfEntry(own);
    if (own.country == found.country) {
        found.kind = ContactKind::ownCountry;
        found.points = abroadOwnCountryPoints;
    } else if (found.districts != DistrictList::none) {
        found.kind = ownContinent == "EU" ? ContactKind::sameContinent : ContactKind::otherContinent;
        found.points = okOmFromAbroadPoints;
    } else if (!found.continent.empty() && found.continent == ownContinent) {
        found.kind = ContactKind::sameContinent;
        found.points = sameContinentPoints;
    } else {
        found.kind = ContactKind::otherContinent;
        found.points = otherContinentPoints;
    }
}

Call2024 LookupCall2024(const PrefixTable& table, std::string_view ownCall, std::string_view call) {
    Call2024 found;
    CallLookup lookup = LookupCall(table, call);
    if (lookup.mobile && EndsWith(call, "/AM")) lookup = LookupCall(table, call.substr(0, call.size() - 3));
    if (lookup.mobile) {
        found.kind = ContactKind::mobile;
        found.points = mobilePoints;
        return found;
    }
    const PrefixEntry* entry = EntryOf(table, lookup.entry);
    if (!entry) return found;
    found.entry = lookup.entry;
    found.country = entry->country;
    found.continent = ContinentOfEntry(*entry);
    if (std::find(std::begin(noScoreCountries), std::end(noScoreCountries), found.country) !=
        std::end(noScoreCountries)) {
        found.kind = ContactKind::noScore;
        return found;
    }
    found.countryMultiplier = CountryTextOf(table, lookup.entry);
    found.districts = DistrictListOfCountry(found.country);
    const PrefixEntry* own = EntryOf(table, OwnEntry(table, ownCall));
    // An own call of no known country is scored from the OK/OM side, as it always was.
    if (!own || DistrictListOfCountry(own->country) != DistrictList::none)
        ScoreFromOkOm(found, own);
    else
        ScoreFromAbroad(found, *own);
    return found;
}

bool IsOkOmCall(const PrefixTable& table, std::string_view ownCall) {
    return DistrictListOfCountry(CountryOfCall(table, ownCall)) != DistrictList::none;
}

std::string SerialNumberOf(int qso) {
    std::string serial = std::to_string(qso);
    if (serial.size() < 3) serial.insert(0, 3 - serial.size(), '0');
    return serial;
}

std::string StationProblem2024(const PrefixTable& table, std::string_view ownCall, std::string_view district) {
    DistrictList list = DistrictListOfCountry(CountryOfCall(table, ownCall));
    if (list == DistrictList::none) return "2024 rules: " + std::string(ownCall) + " is no OK/OM call";
    if (district.empty()) return "2024 rules: no district given";
    if (!Holds(DistrictsOf(list), district))
        return "2024 rules: " + std::string(district) + " is no " + std::string(CountryPrefixOf(list)) +
               " district";
    return {};
}

static bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string ExchangeProblem2024(const Call2024& found, std::string_view call, std::string_view nrr) {
    if (found.districts == DistrictList::none) {
        if (nrr.empty()) return "Number expected from " + std::string(call);
        if (AllDigits(nrr)) return {};
        return "Serial number expected from " + std::string(call);
    }
    if (nrr.empty() || AllDigits(nrr)) return "District expected from " + std::string(call);
    if (Holds(DistrictsOf(found.districts), nrr)) return {};
    const std::string country(CountryPrefixOf(found.districts));
    DistrictList other = ListOfDistrict(nrr);
    if (other != DistrictList::none)
        return std::string(nrr) + " is an " + std::string(CountryPrefixOf(other)) + " district, not " + country;
    return std::string(nrr) + " is no " + country + " district";
}

Multipliers2024 MultipliersOf2024(const Call2024& found, std::string_view nrr) {
    Multipliers2024 multipliers;
    multipliers.country = found.countryMultiplier;
    if (found.districts != DistrictList::none && Holds(DistrictsOf(found.districts), nrr))
        multipliers.district = std::string(nrr);
    return multipliers;
}

static Banner CallBanner2024(const Call2024& found, bool dupe, bool countryNew, bool listFull, std::string_view band) {
    const std::string onBand = std::string(band) + "m";
    if (found.kind == ContactKind::unknown) return {};
    if (dupe) return {colourLightGrey, "         DUPLICAT"};
    if (found.kind == ContactKind::mobile) return {colourLightGrey, " Maritime mobile  5 points"};
    if (found.kind == ContactKind::noScore) return {colourLightGrey, " No points, no multiplier"};
    if (countryNew) return {colourRed, " " + found.countryMultiplier + " new multiplier " + onBand};
    if (listFull) return {colourLightGrey, "  Mult. list full on " + onBand};
    return {colourLightGrey, "  Multiplier WKD on " + onBand};
}

static Banner DistrictBanner2024(DistrictList list, std::string_view district, bool districtNew, std::string_view band) {
    const std::string onBand = std::string(band) + "m";
    if (districtNew)
        return {colourRed, " " + std::string(CountryPrefixOf(list)) + std::string(district) + " new multiplier " +
                               onBand};
    return {colourLightGrey, "  District WKD on " + onBand};
}

static std::string CallValueText2024(const Call2024& found) {
    auto points = [](int value) { return "  " + std::to_string(value) + (value == 1 ? " point" : " points"); };
    switch (found.kind) {
        case ContactKind::unknown: return {};
        case ContactKind::mobile: return " maritime mobile" + points(found.points);
        case ContactKind::noScore: return " " + found.country + "  no points, no multiplier";
        default: break;
    }
    return " " + found.country + points(found.points) + (found.districts != DistrictList::none ? " + district" : "");
}

static bool IsDistrictSlot(std::string_view slot) { return ListOfDistrict(slot) != DistrictList::none; }

int MultipliersInText2024(std::string_view text) {
    if (text.size() >= 3 && IsDistrictSlot(text.substr(text.size() - 3))) return text.size() > 3 ? 2 : 1;
    return text.empty() ? 0 : 1;
}

// ---------------------------------------------------------------------------------------
// The edition's record of the rules seam

namespace {

// The country name of a country multiplier text (a prefix text of the table, or the exact
// call that names a country of exact calls only); the text itself when the table does not
// hold it.
std::string CountryKeyOfText(std::string_view text) {
    int entry = EntryOfText(prefixTable, text);
    if (entry == 0) return std::string(text);
    return prefixTable.entries[static_cast<size_t>(entry - 1)].country;
}

Multiplier CountryMultiplier(const Call2024& found) {
    if (found.countryMultiplier.empty()) return {};
    return {MultiplierKind::country, found.country, found.countryMultiplier};
}

CallValue ValueOf(const Call2024& found) {
    CallValue value;
    value.kind = found.kind;
    value.known = found.kind != ContactKind::unknown;
    value.entry = found.entry;
    value.points = found.points;
    value.country = found.country;
    value.continent = found.continent;
    if (found.entry != 0) {
        int first = FirstEntryOfCountry(prefixTable, found.country);
        value.countryPrefix = prefixTable.entries[static_cast<size_t>((first != 0 ? first : found.entry) - 1)].prefix;
    }
    value.callMultiplier = CountryMultiplier(found);
    value.sendsDistrict = found.districts != DistrictList::none;
    return value;
}

// The call as the 2024 functions above see it, from what the seam carries.
Call2024 CallOf(const CallValue& value) {
    Call2024 found;
    found.kind = value.kind;
    found.entry = value.entry;
    found.country = value.country;
    found.countryMultiplier = value.callMultiplier.text;
    found.points = value.points;
    found.districts = value.sendsDistrict ? DistrictListOfCountry(value.country) : DistrictList::none;
    return found;
}

std::string StationProblem(std::string_view ownCall, std::string_view district) {
    return StationProblem2024(prefixTable, ownCall, district);
}

// A station is its call as logged.
CallValue LookUp(std::string_view ownCall, std::string_view call) {
    CallValue value = ValueOf(LookupCall2024(prefixTable, ownCall, call));
    value.station = std::string(call);
    return value;
}

// Any station whose country the prefix table knows may enter from outside OK/OM.
std::string AbroadStationProblem(std::string_view ownCall, std::string_view) {
    if (CountryOfCall(prefixTable, ownCall).empty())
        return "2024 rules: " + std::string(ownCall) + " is in no country known";
    return {};
}

std::vector<Multiplier> DistrictMultipliers(const CallValue& value, std::string_view nrr) {
    std::string district = MultipliersOf2024(CallOf(value), nrr).district;
    if (district.empty()) return {};
    return {{MultiplierKind::district, district, district}};
}

// A completed or loaded contact counts what its call and its number bring, whatever text
// the record holds.
std::vector<Multiplier> RecordedMultipliers(std::string_view, const QsoRecord& record, const CallValue& value) {
    std::vector<Multiplier> multipliers;
    if (!value.callMultiplier.text.empty()) multipliers.push_back(value.callMultiplier);
    for (Multiplier& district : DistrictMultipliers(value, record.nrr.View())) multipliers.push_back(std::move(district));
    return multipliers;
}

std::string ExchangeProblem(const CallValue& value, std::string_view call, std::string_view nrr) {
    return ExchangeProblem2024(CallOf(value), call, nrr);
}

Banner CallBanner(const ContactQuery& found, std::string_view band) {
    bool listFull = false;
    for (const MultiplierNews& news : found.multipliers)
        listFull = listFull || (news.multiplier.kind == MultiplierKind::country && news.status == MultiplierStatus::listFull);
    return CallBanner2024(CallOf(found.value), found.dupe, found.IsNew(MultiplierKind::country), listFull, band);
}

// A fresh contact's accepted district gets its banner; any other contact the banner of its
// call again (over a refusal shown before).
std::optional<Banner> ExchangeBanner(const ContactQuery& found, bool fresh, std::string_view band) {
    if (!fresh || !found.value.sendsDistrict || found.dupe) return CallBanner(found, band);
    for (const MultiplierNews& news : found.multipliers) {
        if (news.multiplier.kind != MultiplierKind::district) continue;
        return DistrictBanner2024(DistrictListOfCountry(found.value.country), news.multiplier.key,
                                  news.status == MultiplierStatus::fresh, band);
    }
    return CallBanner(found, band);
}

std::string CallFrameText(const CallValue& value) {
    std::string text = CallValueText2024(CallOf(value));
    return text.empty() ? text : text + " ";
}

struct MultiplierKinds {
    int countries = 0;
    int districts = 0;
};

MultiplierKinds CountKinds(const MultiplierList& list) {
    MultiplierKinds kinds;
    for (const std::string& slot : list.slots) {
        if (slot.empty()) break;
        ++(IsDistrictSlot(slot) ? kinds.districts : kinds.countries);
    }
    return kinds;
}

// Six rows of ten cells of six columns; the seventh row for " --> " or the count.
constexpr int cellsPerRow = 10, cellsPerPage = 60, cellWidth = 6;

// The countries by their first two characters (in list order within one pair), then the
// districts with their country ("OKBPZ"), in the order of those texts.
MultListLayout MultList(const MultiplierList& list, int count) {
    std::vector<std::string> countries, districts;
    for (int i = 0; i < count; ++i) {
        const std::string& text = list.slots[i];
        if (IsDistrictSlot(text))
            districts.push_back(std::string(CountryPrefixOf(ListOfDistrict(text))) + text);
        else
            countries.push_back(text.substr(0, 5));
    }
    std::stable_sort(countries.begin(), countries.end(),
                     [](const std::string& a, const std::string& b) { return a.substr(0, 2) < b.substr(0, 2); });
    std::sort(districts.begin(), districts.end());
    countries.insert(countries.end(), districts.begin(), districts.end());
    MultListLayout layout;
    for (std::string& cell : countries) {
        cell.resize(cellWidth, ' ');
        layout.cells.push_back(std::move(cell));
    }
    layout.cellsPerPage = cellsPerPage;
    layout.cellsPerRow = cellsPerRow;
    MultiplierKinds kinds = CountKinds(list);
    layout.countLine = "(" + std::to_string(count) + " = " + std::to_string(kinds.countries) + " CTRY + " +
                       std::to_string(kinds.districts) + " DIST)";
    return layout;
}

// The countries and districts over the bands ("CTRY  12 DIST   5").
std::string StatisticsRow(const MultiplierList lists[bandCount + 1]) {
    MultiplierKinds total;
    for (int b = 1; b <= bandCount; ++b) {
        MultiplierKinds kinds = CountKinds(lists[b]);
        total.countries += kinds.countries;
        total.districts += kinds.districts;
    }
    return "CTRY" + PadNumber(total.countries, 4) + " DIST" + PadNumber(total.districts, 4);
}

std::string SentDistrict(int) { return station.district; }

// The serial is the contact's place in the log; under the station network, the number the
// station gave it (none: a contact logged when there was no number to be had).
std::string SentSerial(int qso) {
    if (!serialsInRecords) return SerialNumberOf(qso);
    uint32_t serial = SerialOfText(RecordAt(qso).number.View());
    return serial ? SerialNumberOf(static_cast<int>(serial)) : std::string();
}

std::string DistrictSent(std::string_view district) { return std::string(district); }

std::string SerialSent(std::string_view) { return "%3"; }

// The contest, the number sent (a district as a string, a serial as a number) and the
// number received likewise.
std::vector<std::pair<std::string, std::string>> AdifExchange(int qso) {
    std::vector<std::pair<std::string, std::string>> fields = {{"contest_id", "OK-OM-DX"}};
    auto add = [&fields](std::string_view name, std::string_view text) {
        std::string value = StripChar(text, ' ');
        if (value.empty()) return;
        bool serial = AllDigits(value);
        fields.emplace_back(std::string(name) + (serial ? "" : "_string"), value);
    };
    add("stx", CurrentRules().sentNumber(qso).substr(0, 4));
    add("srx", RecordAt(qso).nrr.View());
    return fields;
}

// The kinds a score board is told of, and the kind of a band list's slot.
constexpr MultiplierKind kinds2024[] = {MultiplierKind::country, MultiplierKind::district};
MultiplierKind KindOfSlot(std::string_view text) {
    return IsDistrictSlot(text) ? MultiplierKind::district : MultiplierKind::country;
}

}  // namespace

const Rules rules2024 = {
    .titleLabel = " RULES 2024 ",
    .numberTakesLetters = true,
    .cabrillo = CabrilloForm::version3,
    .stationProblem = StationProblem,
    .lookUp = LookUp,
    .exchangeMultipliers = DistrictMultipliers,
    .keyOfRecordText = CountryKeyOfText,
    .recordedMultipliers = RecordedMultipliers,
    .exchangeProblem = ExchangeProblem,
    .callBanner = CallBanner,
    .exchangeBanner = ExchangeBanner,
    .callFrameText = CallFrameText,
    .multList = MultList,
    .statisticsRow = StatisticsRow,
    .multipliersInText = MultipliersInText2024,
    .sentNumber = SentDistrict,
    .sentExchangeText = DistrictSent,
    .adifExchange = AdifExchange,
    .multiplierKinds = kinds2024,
    .kindOfSlot = KindOfSlot,
};

// The entrant outside OK/OM: the same rules, any known country may enter, a serial sent.
static Rules AbroadSide() {
    Rules rules = rules2024;
    rules.stationProblem = AbroadStationProblem;
    rules.sentNumber = SentSerial;
    rules.sentExchangeText = SerialSent;
    return rules;
}

const Rules rules2024Abroad = AbroadSide();

const Rules& Rules2024For(std::string_view ownCall) {
    return IsOkOmCall(prefixTable, ownCall) ? rules2024 : rules2024Abroad;
}
