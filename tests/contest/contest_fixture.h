// Shared set-up of the contest tests: an empty log and score, a small prefix table (and for
// the tests that draw, a headless screen), and a way to put logged contacts straight into
// the record slots.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "contest/prefix_table.h"
#include "contest/rules.h"
#include "contest/tallies.h"
#include "keyer/keyer_state.h"
#include "log/qso_log.h"
#include "log/station_setup.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "screen/windows.h"

// A table of a few countries: Germany and the USA worth 1 and 3, OK/OM worth 0.
inline constexpr std::string_view smallPrefixFile =
    "##  test table\r\n"
    "1 Germany,DA,DB,DC,DD,DF,DG,DH,DJ,DK,DL,\r\n"
    "0 Czech Republic,OK,OL,\r\n"
    "0 Slovak Republic,OM,\r\n"
    "3 United States,K,N,W,AA,\r\n"
    "3 Canada,VE,VA,\r\n"
    "3 Japan,JA,\r\n"
    "1 Croatia,9A,\r\n"
    "1 England,G,2E,\r\n";

// The rules and the tallies alone: an empty log and score, the small prefix table and the
// classic rules, with no screen and no keyer (the rules draw nothing).
class RulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        station = StationSetup{};
        AllocateLog();
        qsoLog.currentQso = qsoLog.nextQso = 1;
        qsoLog.entryRow = 1;
        qsoLog.currentBand = 4;
        ClearScore();
        ParsePrefixFile(smallPrefixFile);
        UseRulesEdition(RulesEdition::classic);
    }
    void TearDown() override {
        UseRulesEdition(RulesEdition::classic);
        prefixTable = PrefixTable{};
        ClearScore();
        FreeLog();
        station = StationSetup{};
    }
};

// A headless screen and the keyer as well, for what the panels and the entry cycle draw.
class ContestTest : public RulesTest {
protected:
    void SetUp() override {
        StartHeadless(MakeScratchDirectory("contest"));
        ResetRunState();
        InitWindows();
        RulesTest::SetUp();
        keyer.sendBuffer.clear();
        keyer.correctionText.clear();
        station.cwMessage[9] = "SRI QSO B4 ";
        workedTimeTicks = 0;
        // The entry screen's state: the log window's interior, white on green.
        SetWindow(2, 10, 60, 17);
        SetBackground(2);
        SetTextColor(15);
    }
    void TearDown() override {
        RulesTest::TearDown();
        ClearKeyScript();
    }
};

// The texts of a band's multiplier list, in list order.
inline std::vector<std::string> ListOf(int band) {
    std::vector<std::string> list;
    for (int i = 0; i < CountMultipliers(band); ++i) list.push_back(multiplierLists[band].slots[i]);
    return list;
}

// Puts a logged contact into the next slot as the log file would hold it, and moves the
// entry line onto the fresh record after it. Gives the contact's number.
inline int AddLogged(std::string_view call, std::string_view band, uint8_t points = 1,
                     std::string_view multiplier = "", std::string_view time = "1200") {
    int n = qsoLog.nextQso;
    QsoRecord& record = RecordAt(n);
    record.call.Set(call);
    record.band.Set(band);
    record.time.Set(time);
    record.date.Set("090526");
    record.rstSent.Set("599");
    record.rstRcvd.Set("579");
    record.nrr.Set(std::to_string(100 + n));
    record.mode.Set("CW");
    record.multiplier.Set(multiplier);
    record.points = points;
    qsoLog.nextQso = static_cast<uint16_t>(n + 1);
    qsoLog.currentQso = qsoLog.nextQso;
    return n;
}

// The entry record, as the entry cycle has it before the call is checked.
inline QsoRecord& EntryRecord(std::string_view call, std::string_view band) {
    QsoRecord& record = RecordAt(qsoLog.currentQso);
    record.call.Set(call);
    record.band.Set(band);
    record.mode.Set("CW");
    return record;
}

// Text of a row inside the lower panel (screen columns 1-61, rows 19-25), row 1-7.
inline std::string LowerPanelRow(int row) { return ScreenText(1, 18 + row, 61); }

// Trailing blanks cut, for comparing screen rows with their texts.
inline std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}
