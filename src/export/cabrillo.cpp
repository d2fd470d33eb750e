// The .CBR file. Header values are written as they stand; the contact lines are fixed
// columns: frequency, mode, date, time, own call, RST sent, district, the worked call,
// RST received and the number received, in time order. Rules whose committee takes
// Cabrillo 3.0 get that file: tagged category lines without empty tags, and the number sent
// and received in the contact lines.
#include "export/cabrillo.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "contest/rules.h"
#include "export/equipment.h"
#include "export/export_file.h"
#include "log/entry_category.h"
#include "log/qso_frequency.h"
#include "log/station_setup.h"
#include "platform/version.h"
#include "screen/text_helpers.h"
#include "screen/windows.h"

constexpr int cabrilloBarRow = 20;

// The frequency in kHz, right-aligned in 5, of each BandIndex.
static const char* const bandFrequency[bandCount + 1] = {"     ", " 1800", " 3500", " 7000",
                                                          "14000", "21000", "28000"};

// Letters of code page 437 80h-FFh as the ASCII letter they are written with (æ, Æ and ß
// take two); every other character above 7Fh becomes "?".
static const char asciiLetters[129] =
    "CueaaaaceeeiiiAAE??ooouuyOUc?Y?f"   // 80h-9Fh
    "aiounNao????????"                   // A0h-AFh
    "????????????????????????????????"   // B0h-CFh
    "????????????????"                   // D0h-DFh
    "????????????????????????????????";  // E0h-FFh

static std::string AsciiText(std::string_view text) {
    std::string ascii;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) ascii += c;
        else if (byte == 0x91) ascii += "ae";
        else if (byte == 0x92) ascii += "AE";
        else if (byte == 0xE1) ascii += "ss";
        else ascii += asciiLetters[byte - 0x80];
    }
    return ascii;
}

// The second word of the CATEGORY line: the one used band as "160M" or "80M " (its text
// with "M" for the first space), or "ALL " for more than one.
static std::string BandCategory() {
    std::string category;
    int used = 0;
    for (int band = 1; band <= bandCount; ++band) {
        if (!bandUsed[band]) continue;
        ++used;
        category = BandText(band) + " ";
        category[category.find(' ')] = 'M';
    }
    return used > 1 ? "ALL " : category;
}

std::string CabrilloPowerCategory(unsigned watts) {
    if (watts <= 5) return "QRP";
    if (watts <= 100) return "LOW";
    return "HIGH";
}

// The band word of the category ("ALL", "20M"): the operator's choice where one was made,
// else worked out from the bands used.
static std::string ChosenBand() {
    if (entryCategory.chosen) return BandWord(entryCategory.band);
    std::string band = StripChar(BandCategory(), ' ');
    return band.empty() ? std::string("ALL") : band;
}

// The 2.0 line's band word in its four columns ("ALL ", "80M ", "160M").
static std::string ChosenBandColumns() {
    if (!entryCategory.chosen) return BandCategory();
    return Copy(BandWord(entryCategory.band) + " ", 1, 4);
}

std::string EntryPowerCategory() {
    if (entryCategory.chosen && !entryCategory.power.empty()) return entryCategory.power;
    return CabrilloPowerCategory(equipment.power);
}

// The score claimed: a single-band entry's is that of its band (its other contacts go
// to the committee as a check log), every other entry's the whole log's.
static int32_t ClaimedScore(const ScoreTotals& totals) {
    int band = entryCategory.chosen ? entryCategory.band : 0;
    if (band < 1 || band > bandCount) return totals.claimedScore;
    return totals.points[band] * totals.multipliers[band];
}

// A call in 13 columns: its first 13 characters, spaces removed, padded on the right.
static std::string CallColumns(std::string_view call) { return PadRight(CutAndStrip(call, 13), 13); }

// The frequency column: the contact's own frequency in whole kHz where the radio gave it
// (log/qso_frequency.h), else the band's lower edge.
static std::string FrequencyColumns(int q) {
    uint32_t hz = QsoFrequencyInItsBand(q);
    if (hz == 0) return bandFrequency[BandOfText(RecordAt(q).band.View())];
    return PadLeft(std::to_string(hz / 1000), 5);
}

static std::string QsoLine(int q) {
    const QsoRecord& r = ExportRecord(q);
    std::string_view date = r.date.View();
    return "QSO: " + FrequencyColumns(q) + " CW 20" + Copy(date, 5, 2) +
           "-" + Copy(date, 3, 2) + "-" + Copy(date, 1, 2) + " " + r.time.Text() + " " +
           CallColumns(station.stationCall) + " " + r.rstSent.Text() + " " +
           PadLeft(CutAndStrip(CurrentRules().sentNumber(q), 4), 4) + "   " + CallColumns(r.call.View()) + " " +
           r.rstRcvd.Text() + " " + PadLeft(CutAndStrip(r.nrr.View(), 4), 4);
}

// The logged contacts by date and time (the log checkers take the lines in time order); a
// time corrected with Alt-F moves its line, contacts of the same minute keep log order.
static std::vector<int> ContactsInTimeOrder() {
    auto key = [](int q) {
        std::string_view date = RecordAt(q).date.View();
        return Copy(date, 5, 2) + Copy(date, 3, 2) + Copy(date, 1, 2) + RecordAt(q).time.Text();
    };
    std::vector<int> order;
    for (int q = 1; q < qsoLog.nextQso; ++q) order.push_back(q);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    return order;
}

// ---------------------------------------------------------------------------------------
// Cabrillo 3.0

// The date of a record as Cabrillo writes it, from DDMMYY.
static std::string CabrilloDate(std::string_view date) {
    return "20" + Copy(date, 5, 2) + "-" + Copy(date, 3, 2) + "-" + Copy(date, 1, 2);
}

// A 3.0 contact line: the fields in the columns of the 2.0 line, the exchanges (the number
// sent; the district or serial received) six columns wide, no blanks at the end; the frequency
// as in the 2.0 line.
static std::string QsoLine3(int q) {
    const QsoRecord& r = ExportRecord(q);
    std::string line = "QSO: " + FrequencyColumns(q) + " CW " +
                       CabrilloDate(r.date.View()) + " " + r.time.Text() + " " + CallColumns(station.stationCall) +
                       " " + r.rstSent.Text() + " " + PadRight(CutAndStrip(CurrentRules().sentNumber(q), 4), 6) + " " +
                       CallColumns(r.call.View()) + " " + r.rstRcvd.Text() + " " + CutAndStrip(r.nrr.View(), 4);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string Cabrillo3OperatorCategory(const std::string& setupCategory) {
    if (setupCategory == "MULTI-ONE" || setupCategory == "MULTI-TWO") return "MULTI-OP";
    if (setupCategory == "SWL") return "SINGLE-OP";
    return setupCategory;
}

std::string Cabrillo3Transmitter(const std::string& setupCategory) {
    if (setupCategory == "MULTI-ONE") return "ONE";
    if (setupCategory == "MULTI-TWO") return "TWO";
    if (setupCategory == "SWL") return "SWL";
    return {};
}

// The operator class of the setup as the 3.0 operator and transmitter categories.
static std::vector<std::string> OperatorCategoryLines() {
    std::vector<std::string> lines = {"CATEGORY-OPERATOR: " + Cabrillo3OperatorCategory(station.category)};
    std::string transmitter = Cabrillo3Transmitter(station.category);
    if (!transmitter.empty()) lines.push_back("CATEGORY-TRANSMITTER: " + transmitter);
    return lines;
}

static std::string Cabrillo3Header(const ScoreTotals& totals) {
    std::vector<std::string> lines = {"START-OF-LOG: 3.0", "CALLSIGN: " + station.stationCall,
                                      "CONTEST: OK-OM-DX"};
    for (std::string& line : OperatorCategoryLines()) lines.push_back(std::move(line));
    std::vector<std::string> rest = {
        "CATEGORY-BAND: " + ChosenBand(),
        "CATEGORY-POWER: " + EntryPowerCategory(),
        "CATEGORY-MODE: CW",
        "CLAIMED-SCORE: " + std::to_string(ClaimedScore(totals)),
    };
    lines.insert(lines.end(), rest.begin(), rest.end());
    // A tag without a value is left out (an empty tag is an error to the log checkers).
    // The portable address is where the station was; the home address is the mail one.
    const std::pair<const char*, std::string> optional[] = {
        {"CLUB: ", equipment.club},
        {"CREATED-BY: VARNO(OK) ver ", versionPlain},
        {"NAME: ", station.operatorName},
        {"ADDRESS: ", station.homeAddress},
        {"OPERATORS: ", equipment.operators},
        {"SOAPBOX: RIG:", equipment.rig},
        {"SOAPBOX: PWR:", std::to_string(equipment.power)},
        {"SOAPBOX: ANT:", equipment.antenna},
        {"SOAPBOX: PORTABLE:", station.portableAddress},
    };
    for (const auto& [tag, value] : optional)
        if (value.find_first_not_of(' ') != std::string::npos) lines.push_back(tag + value);
    std::string out;
    for (const std::string& line : lines) out += line + lineEnd;
    return out;
}

static bool WriteCabrillo3Log(const std::string& baseName) {
    std::string out = Cabrillo3Header(ComputeTotals(score, multiplierLists));
    for (int q : ContactsInTimeOrder()) out += QsoLine3(q) + lineEnd;
    out += std::string("END-OF-LOG:") + lineEnd;
    return SaveFileOrSay(baseName + ".CBR", AsciiText(out), cabrilloBarRow);
}

// ---------------------------------------------------------------------------------------

bool WriteCabrilloLog(const std::string& baseName) {
    if (CurrentRules().cabrillo == CabrilloForm::version3) return WriteCabrillo3Log(baseName);
    const ScoreTotals totals = ComputeTotals(score, multiplierLists);
    const std::string header[] = {
        "START-OF-LOG: 2.0",
        "CALLSIGN: " + station.stationCall,
        "CATEGORY: " + station.category + " " + ChosenBandColumns() + " " + EntryPowerCategory(),
        "CLAIMED-SCORE: " + std::to_string(ClaimedScore(totals)),
        "CLUB: " + equipment.club,
        "CONTEST: OK-OM-DX",
        "NAME: " + station.operatorName,
        "ADDRESS: " + station.homeAddress,
        "ADDRESS: ",
        "OPERATORS: " + equipment.operators,
        "SOAPBOX: RIG:" + equipment.rig,
        "SOAPBOX: PWR:" + std::to_string(equipment.power),
        "SOAPBOX: ANT:" + equipment.antenna,
        std::string("SOAPBOX: SW:VARNO(OK) by QQ0QQ ver ") + versionPlain,
    };
    std::string out;
    for (const std::string& line : header) out += line + lineEnd;
    for (int q : ContactsInTimeOrder()) out += QsoLine(q) + lineEnd;
    out += std::string("END-OF-LOG:") + lineEnd;
    return SaveFileOrSay(baseName + ".CBR", AsciiText(out), cabrilloBarRow);
}
