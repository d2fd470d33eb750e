// The tallies of the 2024 rules: countries and districts in the band lists, the duplicate
// rule by country, the live count of a new contact, the recount after an edit and the
// scoring of a loaded record.
#include "contest/score2024.h"

#include <unordered_set>

#include "contest/prefix_table.h"
#include "log/station_setup.h"

// The mode of every contact the entry cycle logs.
constexpr std::string_view contactMode = "CW";

// A slot carries no mark of its kind; the kind is worked out from the text each time, which holds
// because no country text equals a district code.
bool IsDistrictSlot(std::string_view slot) { return ListOfDistrict(slot) != DistrictList::none; }

// The country name of a country multiplier text (a prefix text of the table).
static std::string CountryOfText(std::string_view text) {
    int entry = EntryOfText(prefixTable, text);
    // Entry numbers count from 1 and 0 means no entry, hence the shift by one for the vector index
    // below.
    if (entry == 0) return {};
    return prefixTable.entries[static_cast<size_t>(entry - 1)].country;
}

// Compares by country name, so with "DL" in the list a contact found under "DA" is already worked.
// Out of range bands and empty texts give false before the array is touched.
bool CountryOnBand(int band, std::string_view countryMultiplier) {
    if (band < 1 || band > bandCount || countryMultiplier.empty()) return false;
    const std::string country = CountryOfText(countryMultiplier);
    for (const std::string& slot : multiplierLists[band].slots) {
        if (slot.empty()) break;
        if (IsDistrictSlot(slot)) continue;
        // Equal texts match even when the table has no entry for them. The test for an empty name
        // keeps two texts without an entry from passing as the same country.
        if (slot == countryMultiplier || (!country.empty() && CountryOfText(slot) == country)) return true;
    }
    return false;
}

bool DistrictOnBand(int band, std::string_view district) {
    if (band < 1 || band > bandCount || district.empty()) return false;
    for (const std::string& slot : multiplierLists[band].slots) {
        if (slot.empty()) break;
        if (slot == district) return true;
    }
    return false;
}

MultiplierKinds CountKinds(const MultiplierList& list) {
    MultiplierKinds kinds;
    for (const std::string& slot : list.slots) {
        if (slot.empty()) break;
        // The conditional yields the counter itself, not a copy, so the increment lands in the
        // chosen field.
        ++(IsDistrictSlot(slot) ? kinds.districts : kinds.countries);
    }
    return kinds;
}

int MultipliersInText2024(std::string_view text) {
    // The length is tested first because substr would throw on a start past the end. "OMBAA" ends
    // in the district "BAA" with two characters left over and gives 2; "DL" is too short for a
    // district and falls through to 1.
    if (text.size() >= 3 && IsDistrictSlot(text.substr(text.size() - 3))) return text.size() > 3 ? 2 : 1;
    return text.empty() ? 0 : 1;
}

Call2024 LookupRecord2024(const QsoRecord& record) {
    return LookupCall2024(prefixTable, station.stationCall, record.call.View());
}

// Puts the full country text in the record, whether or not it is new on the band.
// MultiplierStatusOf2024 reads it as a key in this state; CountNewContact2024 later replaces it
// with what was new.
bool LookupPrefix2024(int qso, bool showMessage) {
    QsoRecord& record = RecordAt(qso);
    Call2024 found = LookupRecord2024(record);
    record.points = static_cast<uint8_t>(found.points);
    record.multiplier.Set(found.countryMultiplier);
    prefixFound = found.kind != ContactKind::unknown;
    if (!prefixFound && showMessage) ShowPrefixUnknown(record.call.View());
    return prefixFound;
}

static MultiplierStatus StatusOn(int band, bool listed) {
    // Tested before the capacity, so a listed text counts as worked even when the list is full.
    if (listed) return MultiplierStatus::worked;
    return CountMultipliers(band) == multiplierListCapacity ? MultiplierStatus::listFull : MultiplierStatus::fresh;
}

MultiplierStatus MultiplierStatusOf2024(int qso) {
    const QsoRecord& record = RecordAt(qso);
    int band = BandOfText(record.band.View());
    if (band == 0 || record.multiplier.Empty()) return MultiplierStatus::none;
    return StatusOn(band, CountryOnBand(band, record.multiplier.View()));
}

MultiplierStatus DistrictStatusOf2024(int band, std::string_view district) {
    if (band < 1 || band > bandCount || district.empty()) return MultiplierStatus::none;
    return StatusOn(band, DistrictOnBand(band, district));
}

void MarkNeededBands2024(std::string_view countryMultiplier) {
    for (int b = 1; b <= bandCount; ++b) score.band[b].needed = !CountryOnBand(b, countryMultiplier);
}

DupeCheck CheckDupe2024(std::string_view call, std::string_view band) {
    DupeCheck found;
    const std::string normalised = NormalizeCall(call);
    const std::string country = CountryOfCall(prefixTable, call);
    for (int i = 1; i < qsoLog.currentQso; ++i) {
        const QsoRecord& record = RecordAt(i);
        if (NormalizeCall(record.call.View()) != normalised) continue;
        // A contact whose band text is not recognised is left out of the list altogether; one on
        // another band is listed, but not as a duplicate.
        if (BandOfText(record.band.View()) == 0) continue;
        bool dupe = record.band == band && record.mode == contactMode &&
                    CountryOfCall(prefixTable, record.call.View()) == country;
        found.earlier.push_back({i, dupe});
        found.isDupe = found.isDupe || dupe;
    }
    return found;
}

// The text under which the duplicate rule files a contact.
static std::string DupeKey(const QsoRecord& record, const std::string& country) {
    // The line breaks keep neighbouring fields from running together into an equal key. The
    // country is passed in so that a recount can use the lookup it has already made.
    return record.band.Text() + '\n' + record.mode.Text() + '\n' + NormalizeCall(record.call.View()) + '\n' +
           country;
}

std::string StationKey2024(int qso) {
    const QsoRecord& record = RecordAt(qso);
    return DupeKey(record, CountryOfCall(prefixTable, record.call.View()));
}

bool IsExactDupe2024(int qso) {
    const QsoRecord& record = RecordAt(qso);
    const std::string normalised = NormalizeCall(record.call.View());
    for (int i = 1; i < qso; ++i) {
        const QsoRecord& earlier = RecordAt(i);
        if (!(earlier.band == record.band.View()) || !(earlier.mode == record.mode.View())) continue;
        if (NormalizeCall(earlier.call.View()) != normalised) continue;
        // The two table lookups come last, after the cheaper comparisons have ruled out most
        // records.
        if (CountryOfCall(prefixTable, earlier.call.View()) == CountryOfCall(prefixTable, record.call.View()))
            return true;
    }
    return false;
}

// The contact's multipliers that are new on its band go into the band's list; the
// record's text becomes those. Gives whether there was one.
static bool RegisterMultipliers(int band, QsoRecord& record, const Call2024& found) {
    Multipliers2024 multipliers = MultipliersOf2024(found, record.nrr.View());
    std::string text;
    // The append runs only for a country not yet listed, and a full list refuses it, so the text
    // names just what was really added. The country goes before the district, the order
    // MultipliersInText2024 relies on: with OM already worked, a new BAA leaves "BAA", not
    // "OMBAA".
    if (!multipliers.country.empty() && !CountryOnBand(band, multipliers.country) &&
        AppendMultiplier(band, multipliers.country))
        text += multipliers.country;
    if (!multipliers.district.empty() && !DistrictOnBand(band, multipliers.district) &&
        AppendMultiplier(band, multipliers.district))
        text += multipliers.district;
    record.multiplier.Set(text);
    return !text.empty();
}

// Adds the record's points as they stand, so they must be set before the call. A duplicate still
// raises the QSO count; an unrecognised band counts nothing, though the status is noted and the
// text cleared.
bool CountNewContact2024(int qso, bool dupe) {
    QsoRecord& record = RecordAt(qso);
    NoteDupeStatus(qso, dupe);
    record.multiplier.Clear();
    int band = BandOfText(record.band.View());
    if (band == 0) return false;
    bool isNew = !dupe && RegisterMultipliers(band, record, LookupRecord2024(record));
    score.band[band].points += record.points;
    score.band[band].qsoCount = static_cast<uint16_t>(score.band[band].qsoCount + 1);
    return isNew;
}

void RecountScore2024(int editedQso) {
    // Must come first: registration tests each multiplier against these lists, and old entries
    // would make it look worked.
    ClearBandTallies();
    std::unordered_set<std::string> worked;
    for (int i = 1; i < qsoLog.nextQso; ++i) {
        QsoRecord& record = RecordAt(i);
        int band = BandOfText(record.band.View());
        Call2024 found = LookupRecord2024(record);
        // The insert fails when an earlier contact left the same key, which makes this one the
        // duplicate. Contacts without a recognised band are never filed.
        bool dupe = band != 0 && !worked.insert(DupeKey(record, found.country)).second;
        // Points change only when the status flips, so points set by hand survive a recount. The
        // old status has to be read here, before the next line overwrites it. If the first of two
        // equal contacts gets another call, the second goes from 0 to the lookup's points.
        if (dupe != ScoredAsDupe(i)) record.points = static_cast<uint8_t>(dupe ? 0 : found.points);
        NoteDupeStatus(i, dupe);
        record.multiplier.Clear();
        if (!dupe && band != 0) RegisterMultipliers(band, record, found);
        // Comes after registration, to show what is new, and before the band test, so that an
        // edited contact with an unrecognised band still blanks the cell.
        if (i == editedQso) ShowMultiplierCell(record.multiplier.View());
        if (band == 0) continue;
        ++score.band[band].qsoCount;
        score.band[band].points += record.points;
    }
}

// Expects records in log order, as both the duplicate look-up and the band lists build on those
// before. It registers multipliers but leaves the band's QSO count and points alone.
void ScoreLoadedRecord2024(int qso, bool recheck, unsigned storedPoints) {
    QsoRecord& record = RecordAt(qso);
    bool dupe = IsDupeInLoadOrder(qso);
    NoteDupeStatus(qso, dupe);
    Call2024 found = LookupRecord2024(record);
    // Without a recheck the stored points stand, even for a duplicate.
    record.points = static_cast<uint8_t>(recheck ? (dupe ? 0 : found.points) : storedPoints);
    record.multiplier.Clear();
    int band = BandOfText(record.band.View());
    if (!dupe && band != 0) RegisterMultipliers(band, record, found);
}
