// Shared by the tests of the 2024 rules and of the panels that show them: a prefix table
// with every kind of country the rules tell apart, the station OK1XYZ in APA, and a table
// of contacts entered as the entry cycle enters them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "contest/contest_fixture.h"
#include "contest/rules.h"

// Countries of every kind the rules know, by the names of the shipped table.
inline constexpr std::string_view prefixFile2024 =
    "1 Germany,DA,DB,DC,DD,DF,DG,DH,DJ,DK,DL,\r\n"
    "0 Czech Republic,OK,OL,\r\n"
    "0 Slovak Republic,OM,\r\n"
    "3 United States of America,K,N,W,AA,\r\n"
    "3 Hawaii,KH6,\r\n"
    "3 Japan,JA,\r\n"
    "1 Croatia,9A,\r\n"
    "1 European Russia,R,UA,\r\n"
    "1 Kaliningrad,UA2,RA2,\r\n"
    "3 Asiatic Russia,UA9,UA0,R9,\r\n"
    "1 Belarus,EU,EV,EW,\r\n"
    "1 Franz Josef Land,RI1F,\r\n"
    "1 France,F,\r\n"
    "3 Canada,VE,VA,\r\n"
    "3 Brazil,PY,\r\n";

// The station and the table of the 2024 tests, and back to the classic rules after.
inline void Start2024Station() {
    ParsePrefixFile(prefixFile2024);
    station.stationCall = "OK1XYZ";
    station.district = "APA";
    UseRulesEdition(RulesEdition::edition2024);
}

inline void End2024Station() {
    UseRulesEdition(RulesEdition::classic);
    station = StationSetup{};
}

// A contact put into the log (AddLogged) dated in the contest period of 2026.
inline int InContestPeriod(int qso) {
    RecordAt(qso).date.Set("141126");
    RecordAt(qso).time.Set("1300");
    return qso;
}

// The 2024 station's rules alone, with no screen.
class Rules2024Test : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        Start2024Station();
    }
    void TearDown() override {
        End2024Station();
        RulesTest::TearDown();
    }
};

// One contact of the table: what it is entered with and what it must score.
struct Contact2024 {
    const char* call;
    const char* band;
    const char* nrr;
    int points;
    const char* multiplier;  // what it brings new on its band
    bool dupe;
};

// The contact entered on the fresh entry record as the entry cycle enters it: the call
// checked (lookup, needed bands, duplicate check, the banner step that keeps the country
// text only when it is new), then the contact completed and counted.
inline void EnterLive(const Contact2024& c) {
    int n = qsoLog.currentQso;
    QsoRecord& record = EntryRecord(c.call, c.band);
    record.nrr.Set(c.nrr);
    LookupPrefix(n);
    MarkNeededBands(record.multiplier.View());
    bool dupe = CheckDupe(c.call, c.band).isDupe;
    EXPECT_EQ(dupe, c.dupe) << "live";
    if (dupe) record.points = 0;
    if (MultiplierStatusOf(n) != MultiplierStatus::fresh) record.multiplier.Clear();
    CountNewContact(n, dupe);
    qsoLog.nextQso = qsoLog.currentQso = static_cast<uint16_t>(n + 1);
}

// OK1XYZ works every kind of contact the rules tell apart, on 80 m and 40 m.
inline const Contact2024 table2024[] = {
    {"OK2ABC", "80 ", "BPZ", 2, "OKBPZ", false},     // own country and a district
    {"OM3ABC", "80 ", "BAA", 3, "OMBAA", false},     // the other country, its district
    {"DL1ABC", "80 ", "001", 3, "DL", false},        // Europe
    {"JA1ABC", "80 ", "002", 5, "JA", false},        // another continent
    {"UA3ABC", "80 ", "003", 0, "", false},          // European Russia
    {"UA9ABC", "80 ", "004", 0, "", false},          // Asiatic Russia
    {"UA2ABC", "80 ", "005", 0, "", false},          // Kaliningrad
    {"EW1ABC", "80 ", "006", 0, "", false},          // Belarus
    {"ZZ1ZZ", "80 ", "007", 0, "", false},           // unknown prefix
    {"DL1ABC/MM", "80 ", "008", 5, "", false},       // maritime mobile
    {"DL1ABC", "80 ", "009", 0, "", true},           // a dupe
    {"DL1ABC/P", "80 ", "010", 3, "", false},        // another station: the call as logged
    {"DK1ABC", "80 ", "011", 3, "", false},          // Germany worked before
    {"OK1AAA", "80 ", "BPZ", 2, "", false},          // the district twice on one band
    {"OK1BBB", "80 ", "APA", 2, "APA", false},       // a new district of a worked country
    {"OK1CCC/P", "40 ", "BPZ", 2, "OKBPZ", false},   // the district on a second band
    {"OM5XYZ", "80 ", "BPZ", 3, "", false},          // an OK district from an OM station
    {"W1AW", "80 ", "012", 5, "W", false},
    {"W1AW/KH6", "80 ", "013", 5, "KH6", false},     // not W1AW again: another country
    {"9A1A", "40 ", "014", 3, "9A", false},
    {"OL5A", "40 ", "HPR", 2, "HPR", false},         // OL is the Czech Republic
};

