// The .ADI file: a header line, then two lines per contact of fields written as
// "<name:length>data ", the length counting the data's characters. Where the rules in force
// ask for it the second line also carries the contest and the exchanges (under the 2024
// rules the district sent, and the district, a text, or the serial, a number, received).
#include "export/adif.h"

#include <string_view>

#include "contest/rules.h"
#include "export/export_file.h"
#include "log/qso_frequency.h"
#include "log/qso_log.h"
#include "log/station_setup.h"
#include "platform/clock.h"
#include "platform/version.h"
#include "screen/windows.h"

constexpr int adifBarRow = 19;

static std::string Field(std::string_view name, std::string_view data, std::string_view type = {}) {
    std::string tag = "<" + std::string(name) + ":" + std::to_string(data.size());
    if (!type.empty()) tag += ":" + std::string(type);
    return tag + ">" + std::string(data) + " ";
}

// Today's date of the program clock as six digits, day first.
static std::string TodayText() {
    ClockTime now = ReadClock();
    auto two = [](int value) { return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
                                      static_cast<char>('0' + value % 10); };
    return two(now.day) + two(now.month) + two(now.year % 100);
}

// DDMMYY as YYYYMMDD: two-digit years above 90 are of the 1900s, the others of the 2000s.
static std::string AdifDate(std::string_view date) {
    std::string year = Copy(date, 5, 2);
    std::string century = year.size() == 2 && year > "90" ? "19" : "20";
    return century + year + Copy(date, 3, 2) + Copy(date, 1, 2);
}

// "160" as 160m; any other band text with its third character (the space) made "m".
static std::string AdifBand(std::string_view band) {
    if (band == "160") return "160m";
    std::string text(band);
    if (text.size() >= 3) text[2] = 'm';
    return text;
}

// The FREQ field in MHz with six decimals (to the Hz) where the radio gave the contact's
// frequency (log/qso_frequency.h); nothing where it is not known.
static std::string FrequencyField(int q) {
    uint32_t hz = QsoFrequencyInItsBand(q);
    if (hz == 0) return {};
    std::string fraction = std::to_string(hz % 1'000'000);
    return Field("freq", std::to_string(hz / 1'000'000) + "." + std::string(6 - fraction.size(), '0') + fraction);
}

// The exchange fields the rules in force give; a number as a number.
static std::string ExchangeFields(int q) {
    std::string fields;
    for (const auto& [name, value] : CurrentRules().adifExchange(q)) {
        bool number = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
        fields += Field(name, value, number ? "n" : "");
    }
    return fields;
}

static std::string RecordLines(int q) {
    const QsoRecord& r = ExportRecord(q);
    return Field("call", CutAndStrip(r.call.View(), 12)) + Field("qso_date", AdifDate(r.date.View()), "d") +
           Field("time_on", r.time.View()) + Field("band", AdifBand(r.band.View())) + FrequencyField(q) + lineEnd +
           Field("mode", CutAndStrip(r.mode.View(), 3)) + Field("rst_sent", CutAndStrip(r.rstSent.View(), 3)) +
           Field("rst_rcvd", CutAndStrip(r.rstRcvd.View(), 3)) + ExchangeFields(q) +
           "<eor>" + lineEnd;
}

bool WriteAdifLog(const std::string& baseName) {
    std::string out = std::string("Export from VARNO ver ") + versionPlain + " *** " + station.stationCall +
                      " *** " + TodayText() + " <eoh>" + lineEnd;
    for (int q = 1; q < qsoLog.nextQso; ++q) out += RecordLines(q);
    return SaveFileOrSay(baseName + ".ADI", out, adifBarRow);
}
