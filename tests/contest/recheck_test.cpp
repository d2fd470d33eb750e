// Scoring of records as the log is loaded: the stored score trusted, or worked out anew
// with UPD, and the duplicate test of the re-check.
#include <string>
#include <vector>

#include "contest/rules.h"
#include "contest_fixture.h"

namespace {

struct LoadedRecord {
    const char* call;
    const char* band;
    const char* mode;
    const char* storedMultiplier;
    unsigned storedPoints;
    int points;              // after scoring
    const char* multiplier;  // after scoring
};

// Loads the records one by one as the log loader does and checks each result.
void LoadAndCheck(const std::vector<LoadedRecord>& records, bool recheck) {
    for (const LoadedRecord& r : records) {
        int n = AddLogged(r.call, r.band, 77, r.storedMultiplier);
        RecordAt(n).mode.Set(r.mode);
        ScoreLoadedRecord(n, recheck, r.storedPoints);
        EXPECT_EQ(RecordAt(n).points, r.points) << n << " " << r.call;
        EXPECT_EQ(RecordAt(n).multiplier.Text(), r.multiplier) << n << " " << r.call;
    }
}

TEST_F(ContestTest, LoadingWithoutRecheckTrustsTheFile) {
    LoadAndCheck({
                     {"DL1ABC", "80 ", "CW", "DL1", 3, 3, "DL1"},
                     {"DL1XYZ", "80 ", "CW", "DL1", 1, 1, "DL1"},  // not new, text stays
                     {"ZZ1ZZ", "80 ", "CW", "ZZ1", 200, 200, "ZZ1"},
                     {"DL1ABC", "80 ", "CW", "", 0, 0, ""},
                     {"OK1ABC", "40 ", "CW", "OK1", 0, 0, "OK1"},
                 },
                 false);
    EXPECT_EQ(ListOf(2), (std::vector<std::string>{"DL1", "ZZ1"}));
    EXPECT_EQ(ListOf(3), (std::vector<std::string>{"OK1"}));
}

TEST_F(ContestTest, RecheckScoresEveryRecordAnew) {
    LoadAndCheck({
                     {"DL1ABC", "80 ", "CW", "", 5, 1, "DL1"},       // its text comes back
                     {"DL1ABC", "80 ", "CW", "DL1", 5, 0, ""},       // exact duplicate
                     {"OK1ABC", "80 ", "CW", "", 5, 0, ""},          // OK/OM: no multiplier
                     {"JA1ABC", "40 ", "CW", "", 5, 3, "JA1"},
                     {"JA1ABC/P", "40 ", "CW", "", 5, 0, ""},        // JA1 again: a duplicate
                     {"JA1ABC", "40 ", "CW", "", 5, 0, ""},
                     {"JA1ABC", "20 ", "CW", "", 5, 3, "JA1"},
                     {"ZZ1ZZ", "20 ", "CW", "ZZ1", 5, 0, ""},        // prefix not in the table
                     {"OK1ABC/MM", "20 ", "CW", "OK1", 5, 1, ""},
                     {"DL1ABC", "80 ", "", "", 5, 1, ""},            // another mode
                 },
                 true);
    EXPECT_EQ(ListOf(2), (std::vector<std::string>{"DL1"}));
    EXPECT_EQ(ListOf(3), (std::vector<std::string>{"JA1"}));
    EXPECT_EQ(ListOf(4), (std::vector<std::string>{"JA1"}));
    EXPECT_EQ(Trimmed(ScreenRow(19)), "") << "the re-check shows no message";
}

TEST_F(ContestTest, RecheckFollowsAChangedTable) {
    ParsePrefixFile("3 Germany,DL,\r\n");
    LoadAndCheck({
                     {"DL1ABC", "80 ", "CW", "DL1", 1, 3, "DL1"},
                     {"DL2ABC", "80 ", "CW", "DL2", 1, 3, "DL2"},
                     {"DL1ABC", "80 ", "CW", "", 1, 0, ""},
                 },
                 true);
}

// The re-check's duplicate: band and mode alike, and the rule of the live check for the
// station (normalised call and multiplier).
TEST_F(ContestTest, RecheckDuplicateNeedsBandModeAndStationAlike) {
    struct Case {
        const char* call;
        const char* band;
        const char* mode;
        bool dupe;
    };
    AddLogged("OK1ABC", "80 ", 0);
    AddLogged("DL1ABC", "40 ", 1);
    const Case cases[] = {
        {"OK1ABC", "80 ", "CW", true},    {"OK1ABC/P", "80 ", "CW", true},
        {"OK1ABC", "40 ", "CW", false},   {"DL1ABC", "40 ", "CW", true},
        {"OK1ABC", "80 ", "", false},     {"DL1AB", "40 ", "CW", false},
    };
    for (const Case& c : cases) {
        QsoRecord& record = RecordAt(3);
        record.call.Set(c.call);
        record.band.Set(c.band);
        record.mode.Set(c.mode);
        EXPECT_EQ(IsExactDupe(3), c.dupe) << c.call << " " << c.band << " " << c.mode;
    }
    EXPECT_FALSE(IsExactDupe(1)) << "the first record has nothing before it";
}

}  // namespace
