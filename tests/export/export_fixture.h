// Shared set-up of the export tests: a headless screen over a scratch contest directory,
// a station, an equipment form, and small logs put straight into the record slots with
// their score rebuilt as a loaded log has it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contest/rules.h"
#include "contest/rules.h"
#include "export/equipment.h"
#include "log/qso_log.h"
#include "log/station_setup.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "screen/windows.h"

// One logged contact of a fixture log.
struct Contact {
    std::string band;
    std::string call;
    std::string date = "080526";
    std::string time = "1000";
    std::string rstSent = "599";
    std::string rstRcvd = "599";
    std::string nrr = "001";
    std::string multiplier;
    uint8_t points = 1;
};

// A contact on `band` with `call` and the usual values for the rest.
inline Contact Worked(std::string band, std::string call) {
    Contact contact;
    contact.band = std::move(band);
    contact.call = std::move(call);
    return contact;
}

// The small log most export tests read: contacts on 160, 80, 20 and 10 m with the entry
// line on 15 m (no contact there); years 90, 91 and 99; a 14-character call; NRR "7" and
// "0123"; two-character reports; 17 multipliers on 20 m; contacts without a multiplier.
inline std::vector<Contact> MixedLog() {
    std::vector<Contact> log = {
        {"160", "DL1ABC", "310199", "2359", "599", "599", "123", "DL1", 1},
        {"80 ", "OK1ABC", "010190", "0000", "599", "59", "7", "OK1", 0},
        {"80 ", "DL/OK1ABCD/QRP", "150691", "0815", "59", "599", "0123", "", 1},
        {"10 ", "W1AW", "080526", "1201", "599", "579", "042", "W1", 3},
    };
    const char* const prefixes[] = {"DL1", "DL2", "DL3", "DL4", "DL5", "DL6", "DL7", "DL8", "DL9",
                                    "DK1", "DK2", "DK3", "DK4", "DK5", "DK6", "DK7", "DK8"};
    int n = 0;
    for (const char* prefix : prefixes) {
        ++n;
        log.push_back({"20 ", std::string(prefix) + "AA", "090526", std::to_string(1300 + n), "599", "599",
                       std::to_string(100 + n), prefix, 1});
    }
    log.push_back({"20 ", "DL1BB", "090526", "1400", "599", "589", "200", "", 1});
    return log;
}

// count contacts on 20 m, each a new multiplier worth 1 point.
inline std::vector<Contact> LongLog(int count) {
    std::vector<Contact> log;
    for (int n = 1; n <= count; ++n)
        log.push_back({"20 ", "W" + std::to_string(n) + "XX", "080526", "1000", "599", "599", "001",
                       "W" + std::to_string(n), 1});
    return log;
}

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory = MakeScratchDirectory("export");
        StartHeadless(directory);
        InitWindows();
        AllocateLog();
        ClearScore();
        station = StationSetup{};
        station.stationCall = "OK1XYZ";
        station.categoryNote = "CW";
        station.district = "PRA";
        station.operatorName = "JAN NOVAK";
        station.homeAddress = "NADRAZNI 1, PRAHA";
        station.portableAddress = "CHATA 2";
        station.category = "SINGLE-OP";
        equipment = EquipmentForm{"FT-1000", 100, "DIPOLE", "OK1XYZ OK1ZZZ", "OK1KHL", 30};
        SetWindow(2, 10, 60, 17);
        SetBackground(2);
        SetTextColor(15);
    }
    void TearDown() override {
        ClearScore();
        FreeLog();
        ClearKeyScript();
        station = StationSetup{};
    }

    // Puts the contacts into slots 1.., the entry record after them on `currentBand` as the
    // entry cycle shows it, and rebuilds the score from them.
    void LoadLog(const std::vector<Contact>& contacts, int currentBand) {
        int n = 1;
        for (const Contact& c : contacts) {
            QsoRecord& record = RecordAt(n++);
            record.band.Set(c.band);
            record.call.Set(c.call);
            record.date.Set(c.date);
            record.time.Set(c.time);
            record.rstSent.Set(c.rstSent);
            record.rstRcvd.Set(c.rstRcvd);
            record.nrr.Set(c.nrr);
            record.mode.Set("CW");
            record.multiplier.Set(c.multiplier);
            record.points = c.points;
        }
        qsoLog.nextQso = qsoLog.currentQso = static_cast<uint16_t>(n);
        qsoLog.currentBand = static_cast<uint8_t>(currentBand);
        QsoRecord& entry = RecordAt(n);
        entry.band.Set(BandText(currentBand));
        entry.mode.Set("CW");
        entry.rstSent.Set("599");
        entry.rstRcvd.Set("599");
        // As the log loader scores a log read from its file: the stored points and
        // multipliers kept, each contact counted on its band.
        for (int i = 1; i < n; ++i) {
            const QsoRecord& record = RecordAt(i);
            ScoreLoadedRecord(i, false, record.points);
            int band = BandOfText(record.band.View());
            if (band == 0) continue;
            ++score.band[band].qsoCount;
            score.band[band].points += record.points;
        }
    }

    static std::string FileBytes(std::string_view name) {
        return FileExists(name) ? ReadWholeFile(name) : std::string("(missing)");
    }

    std::string directory;
};

// The lines of a text with CR LF ends (the ends not kept; a missing last end is kept as
// a line of its own).
inline std::vector<std::string> CrLfLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}
