// The classic rules of the OK-OM DX CW contest, from the OK/OM station's side: the points
// digit of the prefix table (0 for OK/OM, 1 in Europe, 3 elsewhere; 1 for a maritime or
// aeronautical mobile, which brings no multiplier), the WPX prefix of the call as the
// multiplier, one station per normalised call and prefix, and the texts that say so. An
// OK/OM station works stations outside OK/OM: a contact with another OK/OM station is no
// valid contact, with no points and no multiplier (it still counts as that station worked
// on its band).
#include <algorithm>
#include <numeric>

#include "contest/editions.h"
#include "contest/prefix_table.h"
#include "log/station_setup.h"
#include "screen/layout.h"

namespace {

// The MULT list shows the prefixes whose first two characters give a sort key in this
// range, 82 cells a page.
constexpr int16_t lowestShownKey = 101, highestShownKey = 4241;
constexpr int cellsPerPage = 82;
// A prefix is shown in at most four columns, whatever its length; it is counted whole.
constexpr size_t shownPrefixLength = 4;

std::string CountryPrefixOfEntry(int entry) {
    if (entry == 0) return {};
    const std::string& country = prefixTable.entries[static_cast<size_t>(entry - 1)].country;
    int first = FirstEntryOfCountry(prefixTable, country);
    return prefixTable.entries[static_cast<size_t>((first != 0 ? first : entry) - 1)].prefix;
}

CallValue LookUp(std::string_view /*ownCall*/, std::string_view call) {
    CallValue value;
    CallLookup found = LookupCall(prefixTable, call);
    value.points = found.points;
    value.station = found.multiplier;
    value.kind = found.mobile ? ContactKind::mobile : ContactKind::unknown;
    if (found.entry == 0) return value;
    const PrefixEntry& entry = prefixTable.entries[static_cast<size_t>(found.entry - 1)];
    value.known = true;
    value.entry = found.entry;
    value.country = entry.country;
    value.countryPrefix = CountryPrefixOfEntry(found.entry);
    value.continent = PointsDigitInEurope(entry.pointsDigit) ? "EU" : "";
    value.kind = entry.pointsDigit == '0'   ? ContactKind::ownCountry
                 : entry.pointsDigit == '1' ? ContactKind::sameContinent
                                            : ContactKind::otherContinent;
    if (value.kind != ContactKind::ownCountry)
        value.callMultiplier = {MultiplierKind::prefix, found.multiplier, found.multiplier};
    return value;
}

// The classic rules score from the OK/OM side: the own call must be of OK or OM (points
// digit 0 in the prefix table).
std::string OkOmStationProblem(std::string_view ownCall, std::string_view) {
    CallLookup own = LookupCall(prefixTable, ownCall);
    if (own.entry != 0 && prefixTable.entries[static_cast<size_t>(own.entry - 1)].pointsDigit == '0') return {};
    return "classic rules: " + std::string(ownCall) + " not OK/OM";
}

std::vector<Multiplier> NoExchangeMultipliers(const CallValue&, std::string_view) { return {}; }

std::string KeyOfRecordText(std::string_view text) { return std::string(text); }

// A completed contact counts the prefix its call check left on the record (none after the
// check found it worked, or after Alt-Del).
std::vector<Multiplier> RecordedMultipliers(std::string_view, const QsoRecord& record, const CallValue&) {
    if (record.multiplier.Empty()) return {};
    return {{MultiplierKind::prefix, record.multiplier.Text(), record.multiplier.Text()}};
}

// Every station sends a number: an empty one is refused.
std::string ExchangeProblem(const CallValue&, std::string_view call, std::string_view nrr) {
    if (nrr.empty()) return "Number expected from " + std::string(call);
    return {};
}

Banner CallBanner(const ContactQuery& found, std::string_view band) {
    const std::string onBand = std::string(band) + "m";
    if (found.IsNew(MultiplierKind::prefix))
        return {colourRed, " " + found.multipliers.front().multiplier.text + " new multiplier " + onBand};
    if (!found.value.known) return {};
    if (found.dupe) return {colourLightGrey, "         DUPLICAT"};
    if (found.value.kind == ContactKind::ownCountry) return {colourLightGrey, " No points, no multiplier"};
    if (found.ListFull()) return {colourLightGrey, "  Mult. list full on " + onBand};
    return {colourLightGrey, "  Multiplier WKD on " + onBand};
}

std::optional<Banner> NoExchangeBanner(const ContactQuery&, bool, std::string_view) { return std::nullopt; }

std::string CallFrameText(const CallValue& value) {
    if (!value.known) return {};
    return " " + value.country + "  " + std::to_string(value.points) + (value.points == 1 ? " point " : " points ");
}

// Sort keys (c1 - 48) * 100 + (c2 - 48). A space (or a missing character) in either place
// leaves that half as it was for the previous entry.
std::vector<int16_t> SortKeys(const MultiplierList& list, int count) {
    std::vector<int16_t> keys;
    int high = 0, low = 0;
    for (int i = 0; i < count; ++i) {
        const std::string& text = list.slots[i];
        if (text.size() >= 1 && text[0] != ' ') high = static_cast<uint8_t>(text[0]) - 48;
        if (text.size() >= 2 && text[1] != ' ') low = static_cast<uint8_t>(text[1]) - 48;
        keys.push_back(static_cast<int16_t>(high * 100 + low));
    }
    return keys;
}

// One cell in its 5 columns: the text, one space, and padding for 2 and 3 characters.
std::string CellText(const std::string& slot) {
    std::string text = slot.substr(0, std::min(slot.size(), shownPrefixLength));
    std::string shown = text + " ";
    if (text.size() == 2) shown += "  ";
    if (text.size() == 3) shown += " ";
    return shown;
}

// The prefixes ordered by their first two characters (in order of first working within
// one key), then the count.
MultListLayout MultList(const MultiplierList& list, int count) {
    MultListLayout layout;
    std::vector<int16_t> keys = SortKeys(list, count);
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::erase_if(order, [&](int i) { return keys[i] < lowestShownKey || keys[i] > highestShownKey; });
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    for (int i : order) layout.cells.push_back(CellText(list.slots[i]));
    layout.cellsPerPage = cellsPerPage;
    layout.countLine = "(" + std::to_string(count) + ")";
    return layout;
}

std::string NoStatisticsRow(const MultiplierList*) { return {}; }

int MultipliersInText(std::string_view text) { return text.empty() ? 0 : 1; }

std::string SentDistrict(int) { return station.district; }

std::vector<std::pair<std::string, std::string>> NoAdifExchange(int) { return {}; }

std::string DistrictSent(std::string_view district) { return std::string(district); }

// The kinds a score board is told of, and the kind of a band list's slot.
constexpr MultiplierKind classicKinds[] = {MultiplierKind::prefix};
MultiplierKind PrefixSlot(std::string_view) { return MultiplierKind::prefix; }

}  // namespace

const Rules classicRules = {
    .titleLabel = {},
    .numberTakesLetters = false,
    .cabrillo = CabrilloForm::version2,
    .loadKeepsStoredText = true,
    .stationProblem = OkOmStationProblem,
    .lookUp = LookUp,
    .exchangeMultipliers = NoExchangeMultipliers,
    .keyOfRecordText = KeyOfRecordText,
    .recordedMultipliers = RecordedMultipliers,
    .exchangeProblem = ExchangeProblem,
    .callBanner = CallBanner,
    .exchangeBanner = NoExchangeBanner,
    .callFrameText = CallFrameText,
    .multList = MultList,
    .statisticsRow = NoStatisticsRow,
    .multipliersInText = MultipliersInText,
    .sentNumber = SentDistrict,
    .sentExchangeText = DistrictSent,
    .adifExchange = NoAdifExchange,
    .multiplierKinds = classicKinds,
    .kindOfSlot = PrefixSlot,
};
