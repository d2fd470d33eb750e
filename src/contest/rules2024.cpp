// The 2024 rules over calls: the district lists, the countries the rules name, the points
// and multipliers of a contact, the exchange check and the operator's texts.
#include "contest/rules2024.h"

#include <algorithm>
#include <iterator>

#include "screen/layout.h"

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
                                                        "Belarus"};

constexpr int ownCountryPoints = 2, europePoints = 3, otherContinentPoints = 5, mobilePoints = 5;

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

DistrictList DistrictListOfCountry(std::string_view name) {
    for (const DistrictCountry& country : districtCountries)
        if (country.country == name) return country.list;
    return DistrictList::none;
}

static const PrefixEntry* EntryOf(const PrefixTable& table, int entry) {
    return entry == 0 ? nullptr : &table.entries[static_cast<size_t>(entry - 1)];
}

static bool InEurope(char pointsDigit) { return pointsDigit <= '1'; }

std::string CountryOfCall(const PrefixTable& table, std::string_view call) {
    const PrefixEntry* entry = EntryOf(table, LookupCall(table, call).entry);
    return entry ? entry->country : std::string();
}

Call2024 LookupCall2024(const PrefixTable& table, std::string_view ownCall, std::string_view call) {
    Call2024 found;
    CallLookup lookup = LookupCall(table, call);
    if (lookup.mobile) {
        found.kind = ContactKind::mobile;
        found.points = mobilePoints;
        return found;
    }
    const PrefixEntry* entry = EntryOf(table, lookup.entry);
    if (!entry) return found;
    found.entry = lookup.entry;
    found.country = entry->country;
    if (std::find(std::begin(noScoreCountries), std::end(noScoreCountries), found.country) !=
        std::end(noScoreCountries)) {
        found.kind = ContactKind::noScore;
        return found;
    }
    const PrefixEntry* own = EntryOf(table, LookupCall(table, ownCall).entry);
    if (own && own->country == found.country) {
        found.kind = ContactKind::ownCountry;
        found.points = ownCountryPoints;
    } else if (InEurope(entry->pointsDigit) && (!own || InEurope(own->pointsDigit))) {
        found.kind = ContactKind::sameContinent;
        found.points = europePoints;
    } else {
        found.kind = ContactKind::otherContinent;
        found.points = otherContinentPoints;
    }
    found.countryMultiplier = CountryTextOf(table, lookup.entry);
    found.districts = DistrictListOfCountry(found.country);
    return found;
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

Banner CallBanner2024(const Call2024& found, bool dupe, bool countryNew, bool listFull, std::string_view band) {
    const std::string onBand = std::string(band) + "m";
    if (found.kind == ContactKind::unknown) return {};
    if (dupe) return {colourLightGrey, "         DUPLICAT"};
    if (found.kind == ContactKind::mobile) return {colourLightGrey, " Maritime mobile  5 points"};
    if (found.kind == ContactKind::noScore) return {colourLightGrey, " No points, no multiplier"};
    if (countryNew) return {colourRed, " " + found.countryMultiplier + " new multiplier " + onBand};
    if (listFull) return {colourLightGrey, "  Mult. list full on " + onBand};
    return {colourLightGrey, "  Multiplier WKD on " + onBand};
}

Banner DistrictBanner2024(DistrictList list, std::string_view district, bool districtNew, std::string_view band) {
    const std::string onBand = std::string(band) + "m";
    if (districtNew)
        return {colourRed, " " + std::string(CountryPrefixOf(list)) + std::string(district) + " new multiplier " +
                               onBand};
    return {colourLightGrey, "  District WKD on " + onBand};
}

std::string CallValueText2024(const Call2024& found) {
    auto points = [](int value) { return "  " + std::to_string(value) + (value == 1 ? " point" : " points"); };
    switch (found.kind) {
        case ContactKind::unknown: return {};
        case ContactKind::mobile: return " maritime mobile" + points(found.points);
        case ContactKind::noScore: return " " + found.country + "  no points, no multiplier";
        default: break;
    }
    return " " + found.country + points(found.points) + (found.districts != DistrictList::none ? " + district" : "");
}
