// The rules seam: the one choice of the rules in force, and the procedures every edition
// shares (the call check, the duplicate rule, the live count, the recount and the scoring
// of a loaded log), which take an edition's values and count them in the tallies.
#include "contest/rules.h"

#include <unordered_set>

#include "contest/call_index.h"
#include "contest/editions.h"
#include "contest/prefix_table.h"
#include "log/contest_period.h"
#include "log/station_setup.h"

bool prefixFound = false;

// The mode of every contact the entry cycle logs: a loaded contact of another mode is
// never a duplicate of one typed now.
constexpr std::string_view contactMode = "CW";

static const Rules* rulesInForce = &classicRules;

const Rules& CurrentRules() { return *rulesInForce; }

// The rules of an edition for a station: the classic ones score the OK/OM station's side
// only; the 2024 ones have a side for an OK/OM call and one for every other call.
static const Rules& RulesFor(RulesEdition edition, std::string_view ownCall) {
    return edition == RulesEdition::edition2024 ? Rules2024For(ownCall) : classicRules;
}

void UseRulesEdition(RulesEdition edition) {
    rulesEdition = edition;
    rulesInForce = &RulesFor(edition, station.stationCall);
}

std::string EditionProblem(RulesEdition edition, std::string_view ownCall, std::string_view district) {
    return RulesFor(edition, ownCall).stationProblem(ownCall, district);
}

bool ContactQuery::IsNew(MultiplierKind kind) const {
    if (dupe) return false;
    for (const MultiplierNews& news : multipliers)
        if (news.multiplier.kind == kind && news.status == MultiplierStatus::fresh) return true;
    return false;
}

bool ContactQuery::IsNew() const {
    if (dupe) return false;
    for (const MultiplierNews& news : multipliers)
        if (news.status == MultiplierStatus::fresh) return true;
    return false;
}

bool ContactQuery::ListFull() const {
    for (const MultiplierNews& news : multipliers)
        if (news.status == MultiplierStatus::listFull) return true;
    return false;
}

int CountMultipliersOfKind(int band, MultiplierKind kind) {
    int count = 0, slots = CountMultipliers(band);
    for (int slot = 0; slot < slots; ++slot)
        if (CurrentRules().kindOfSlot(multiplierLists[band].slots[slot]) == kind) ++count;
    return count;
}

CallValue LookUpCall(std::string_view call) { return CurrentRules().lookUp(station.stationCall, call); }

std::vector<Multiplier> MultipliersOfContact(const CallValue& value, std::string_view nrr) {
    std::vector<Multiplier> multipliers;
    if (!value.callMultiplier.key.empty()) multipliers.push_back(value.callMultiplier);
    for (Multiplier& multiplier : CurrentRules().exchangeMultipliers(value, nrr))
        multipliers.push_back(std::move(multiplier));
    return multipliers;
}

ContactQuery QueryContact(std::string_view call, std::string_view band, std::string_view nrr) {
    ContactQuery found;
    found.value = LookUpCall(call);
    found.dupe = CheckDupe(call, band).isDupe;
    found.points = found.dupe ? 0 : found.value.points;
    int bandIndex = BandOfText(band);
    for (Multiplier& multiplier : MultipliersOfContact(found.value, nrr)) {
        MultiplierStatus status = StatusOnBand(bandIndex, multiplier.key);
        found.multipliers.push_back({std::move(multiplier), status});
    }
    return found;
}

bool LookupPrefix(int qso) {
    QsoRecord& record = RecordAt(qso);
    CallValue value = LookUpCall(record.call.View());
    record.points = static_cast<uint8_t>(value.points);
    record.multiplier.Set(value.callMultiplier.text);
    prefixFound = value.known;
    return prefixFound;
}

MultiplierStatus MultiplierStatusOf(int qso) {
    const QsoRecord& record = RecordAt(qso);
    if (record.multiplier.Empty()) return MultiplierStatus::none;
    return StatusOnBand(BandOfText(record.band.View()), CurrentRules().keyOfRecordText(record.multiplier.View()));
}

bool IsNewMultiplier(int qso, bool registerIt) {
    MultiplierStatus status = MultiplierStatusOf(qso);
    if (registerIt && status != MultiplierStatus::none) {
        const QsoRecord& record = RecordAt(qso);
        Multiplier multiplier{MultiplierKind::prefix, CurrentRules().keyOfRecordText(record.multiplier.View()),
                              record.multiplier.Text()};
        TakeMultiplier(BandOfText(record.band.View()), multiplier);
    }
    return status == MultiplierStatus::fresh;
}

void MarkNeededBands(std::string_view recordText) {
    MarkNeededBandsByKey(recordText.empty() ? std::string() : CurrentRules().keyOfRecordText(recordText));
}

// The text under which the duplicate rule files a contact: two contacts are duplicates
// when their keys are equal.
static std::string DupeKey(const QsoRecord& record, const std::string& stationKey) {
    return record.band.Text() + '\n' + record.mode.Text() + '\n' + NormalizeCall(record.call.View()) + '\n' + stationKey;
}

DupeCheck CheckDupe(std::string_view call, std::string_view band) {
    DupeCheck found;
    const std::string normalised = NormalizeCall(call);
    const std::string stationKey = LookUpCall(call).station;
    for (int i : RecordsWithCall(normalised, qsoLog.currentQso)) {
        const QsoRecord& record = RecordAt(i);
        if (BandOfText(record.band.View()) == 0 || OutsideContestPeriod(record)) continue;
        bool dupe = record.band == band && record.mode == contactMode && LookUpCall(record.call.View()).station == stationKey;
        found.earlier.push_back({i, dupe});
        found.isDupe = found.isDupe || dupe;
    }
    return found;
}

bool IsExactDupe(int qso) {
    const QsoRecord& record = RecordAt(qso);
    const std::string normalised = NormalizeCall(record.call.View());
    const std::string stationKey = LookUpCall(record.call.View()).station;
    for (int i : RecordsWithCall(normalised, qso)) {
        const QsoRecord& earlier = RecordAt(i);
        if (!(earlier.band == record.band.View()) || !(earlier.mode == record.mode.View())) continue;
        if (OutsideContestPeriod(earlier)) continue;
        if (LookUpCall(earlier.call.View()).station == stationKey) return true;
    }
    return false;
}

// A contact outside the contest period takes a key no other contact has.
// A contact outside the contest period repeats no station: its key is its own.
static std::string OutsideKey(int qso) { return "\x01" + std::to_string(qso); }

static std::string StationKeyOf(int qso) {
    const QsoRecord& record = RecordAt(qso);
    if (OutsideContestPeriod(record)) return OutsideKey(qso);
    return DupeKey(record, LookUpCall(record.call.View()).station);
}

bool CountNewContact(int qso, bool dupe) {
    QsoRecord& record = RecordAt(qso);
    const bool outside = OutsideContestPeriod(record);
    if (outside) record.points = 0;
    NoteDupeStatus(qso, dupe || outside);
    int band = BandOfText(record.band.View());
    std::vector<Multiplier> multipliers;
    if (!dupe && !outside)
        multipliers = CurrentRules().recordedMultipliers(station.stationCall, record, LookUpCall(record.call.View()));
    record.multiplier.Set(TakeFreshMultipliers(band, multipliers));
    CountContactOnBand(band, record.points);
    return !record.multiplier.Empty();
}

void RecountScore() {
    ClearBandTallies();
    std::unordered_set<std::string> worked;
    for (int i = 1; i < qsoLog.nextQso; ++i) {
        QsoRecord& record = RecordAt(i);
        int band = BandOfText(record.band.View());
        CallValue value = LookUpCall(record.call.View());
        // A contact outside the period scores nothing, as a duplicate does, and takes no
        // place among the stations worked.
        const bool outside = OutsideContestPeriod(record);
        bool dupe = !outside && band != 0 && !worked.insert(DupeKey(record, value.station)).second;
        bool nothing = dupe || outside;
        if (nothing != ScoredAsDupe(i)) record.points = static_cast<uint8_t>(nothing ? 0 : value.points);
        NoteDupeStatus(i, nothing);
        std::vector<Multiplier> multipliers;
        if (!nothing) multipliers = MultipliersOfContact(value, record.nrr.View());
        record.multiplier.Set(TakeFreshMultipliers(band, multipliers));
        CountContactOnBand(band, record.points);
    }
}

// The record's call is looked up once: its value gives the duplicate key and what the
// record counts.
void ScoreLoadedRecord(int qso, bool recheck, unsigned storedPoints) {
    QsoRecord& record = RecordAt(qso);
    if (OutsideContestPeriod(record)) {
        IsDupeInLoadOrder(qso, OutsideKey(qso), StationKeyOf);  // the scan goes on in order
        record.points = 0;
        record.multiplier.Clear();
        NoteDupeStatus(qso, true);
        return;
    }
    const CallValue value = LookUpCall(record.call.View());
    bool dupe = IsDupeInLoadOrder(qso, DupeKey(record, value.station), StationKeyOf);
    NoteDupeStatus(qso, dupe);
    std::vector<Multiplier> multipliers;
    if (!recheck && CurrentRules().loadKeepsStoredText) {
        record.points = static_cast<uint8_t>(storedPoints);
        TakeFreshMultipliers(BandOfText(record.band.View()),
                             CurrentRules().recordedMultipliers(station.stationCall, record, value));
        return;
    }
    if (!recheck) {
        record.points = static_cast<uint8_t>(storedPoints);
        if (!dupe) multipliers = CurrentRules().recordedMultipliers(station.stationCall, record, value);
    } else {
        record.points = static_cast<uint8_t>(dupe ? 0 : value.points);
        if (!dupe) multipliers = MultipliersOfContact(value, record.nrr.View());
    }
    record.multiplier.Set(TakeFreshMultipliers(BandOfText(record.band.View()), multipliers));
}

void RescoreLog() {
    ClearScore();
    for (int i = 1; i < qsoLog.nextQso; ++i) {
        QsoRecord& record = RecordAt(i);
        ScoreLoadedRecord(i, true, record.points);
        CountContactOnBand(BandOfText(record.band.View()), record.points);
    }
}
