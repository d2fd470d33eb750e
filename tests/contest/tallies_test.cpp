// The tallies beneath the rules, under the classic rules: the call normalisation, the
// multiplier lists (a multiplier counted by its whole text) and the needed bands, the
// duplicate rule live and in the re-check, and the recount. No screen: the rules and the
// tallies draw nothing.
#include <string>
#include <vector>

#include "contest/rules.h"
#include "contest_fixture.h"

namespace {

TEST(NormalizeCall, SlashesGoByTheirPosition) {
    const std::pair<const char*, const char*> cases[] = {
        {"OK1ABC/P", "OK1ABC"},       {"OK1ABC/QRP", "OK1ABC"},
        {"DL/OK1ABC", "DLOK1ABC"},    {"DL/OK1ABC/P", "DLOK1ABC"},
        {"OK1/ABC", "OK1ABC"},        {"OK1A/BC", "OK1A"},
        {"/P", "/P"},                 {"A/B/C", "ABC"},
        {"K/OK1ABC/MM", "KOK1ABC"},   {"OK1ABC", "OK1ABC"},
        {"", ""},                     {"ABCDEFGHIJKLM/", "ABCDEFGHIJKLM"},
        {"ABCDEFGHIJKLMN/P", "ABCDEFGHIJKLMN"},  // cut to 14 first
    };
    for (const auto& [call, normal] : cases) EXPECT_EQ(NormalizeCall(call), normal) << call;
}

struct MultiplierStep {
    const char* multiplier;
    const char* band;
    bool isNew;  // before registering; registering gives the same answer
};

TEST_F(RulesTest, MultipliersCountOncePerBandInOrderOfFirstWorking) {
    const MultiplierStep steps[] = {
        {"DL1", "80 ", true},    {"DL1", "80 ", false},  {"DL1", "40 ", true},
        {"OK1", "80 ", true},    {"", "80 ", false},     {"3DA0", "80 ", true},
        {"VEXYZA", "80 ", true}, {"VEXYZA", "80 ", false}, {"VEXY", "80 ", true},  // counted whole
        {"VEX1", "80 ", true},   {"DL1", "160", true},
    };
    for (const MultiplierStep& step : steps) {
        int n = AddLogged("X1X", step.band, 1, step.multiplier);
        EXPECT_EQ(IsNewMultiplier(n, false), step.isNew) << step.multiplier << " " << step.band;
        EXPECT_EQ(IsNewMultiplier(n, true), step.isNew) << step.multiplier << " " << step.band;
        EXPECT_FALSE(IsNewMultiplier(n, false)) << "registered: " << step.multiplier;
    }
    EXPECT_EQ(ListOf(2), (std::vector<std::string>{"DL1", "OK1", "3DA0", "VEXYZA", "VEXY", "VEX1"}));
    EXPECT_EQ(ListOf(3), (std::vector<std::string>{"DL1"}));
    EXPECT_EQ(ListOf(1), (std::vector<std::string>{"DL1"}));
    EXPECT_EQ(score.band[2].multiplierCount, 6);
    EXPECT_EQ(score.band[3].multiplierCount, 1);
    EXPECT_EQ(score.band[4].multiplierCount, 0);
}

TEST_F(RulesTest, NeededBandsAreThoseWithoutTheMultiplier) {
    multiplierLists[2].slots[0] = "DL1";
    multiplierLists[3].slots[0] = "OK1";
    multiplierLists[3].slots[1] = "DL1";
    multiplierLists[4].slots[0] = "VEXY";
    multiplierLists[5].slots[0] = "DL1";  // in the list but not counted yet
    score.band[2].multiplierCount = 1;
    score.band[3].multiplierCount = 2;
    score.band[4].multiplierCount = 1;
    struct Case {
        const char* multiplier;
        bool needed[7];
    };
    const Case cases[] = {
        {"DL1", {false, true, false, false, true, true, true}},
        {"OK1", {false, true, true, false, true, true, true}},
        {"VEXYZA", {false, true, true, true, true, true, true}},  // compared whole: VEXY is another
        {"VEXY", {false, true, true, true, false, true, true}},
        {"", {false, true, true, true, true, true, true}},
        {"JA1", {false, true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        MarkNeededBands(c.multiplier);
        for (int b = 1; b <= bandCount; ++b)
            EXPECT_EQ(score.band[b].needed, c.needed[b]) << c.multiplier << " band " << b;
    }
}

// The log of the duplicate tests: OK1ABC in several forms over three bands.
class DupeLogTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        AddLogged("OK1ABC", "80 ", 0, "OK1", "1200");
        AddLogged("DL1ABC", "40 ", 1, "DL1", "1201");
        AddLogged("OK1ABC/P", "40 ", 0, "OK1", "1202");
        AddLogged("DL/OK1ABC", "80 ", 1, "DL0", "1203");
        AddLogged("OK1ABC", "20 ", 0, "OK1", "1204");
    }
};

struct DupeCase {
    const char* call;
    const char* band;
    int currentQso;
    bool dupe;
};

TEST_F(DupeLogTest, DuplicatesAreTheSameStationOnTheSameBandBefore) {
    const DupeCase cases[] = {
        {"OK1ABC", "40 ", 6, true},      {"OK1ABC/P", "80 ", 6, true},
        {"OK1ABC", "15 ", 6, false},     {"DL/OK1ABC", "80 ", 6, true},
        {"DL/OK1ABC", "40 ", 6, false},  {"DLOK1ABC", "80 ", 6, false},  // DLOK1 is not DL0
        {"OK1ABC/QRP", "20 ", 6, true},  {"OK1ABC", "20 ", 5, false},  // record 5 itself
        {"OK1ABC", "40 ", 3, false},     {"OK1ABC", "80 ", 2, true},
        {"OK1AB", "80 ", 6, false},      {"", "", 6, false},
    };
    for (const DupeCase& c : cases) {
        qsoLog.currentQso = static_cast<uint16_t>(c.currentQso);
        EXPECT_EQ(CheckDupe(c.call, c.band).isDupe, c.dupe)
            << c.call << " " << c.band << " at " << c.currentQso;
    }
}

// The duplicate rule on pairs of contacts: the second call on the second band after the
// first call on 80 m, decided by the live check and by the re-check (UPD), which agree.
TEST_F(RulesTest, DuplicateRuleAgreesLiveAndInTheRecheck) {
    struct Case {
        const char* first;
        const char* second;
        const char* band;
        bool dupe;
    };
    const Case cases[] = {
        {"DL1ABC", "DL1ABC", "80 ", true},          {"DL1ABC", "DL1ABC", "40 ", false},
        {"DL1ABC", "DL1ABC/P", "80 ", true},        {"DL1ABC/P", "DL1ABC", "80 ", true},
        {"DL1ABC", "DL1ABC/QRP", "80 ", true},      {"DL1ABC", "DL1ABC/2", "80 ", false},
        {"DL1ABC/2", "DL1ABC/2", "80 ", true},      {"W1AW", "W1AW/KH6", "80 ", false},
        {"W1AW/KH6", "W1AW/KH6", "80 ", true},      {"K1ABC/VE3", "K1ABC", "80 ", false},
        {"DL1ABC", "DL1ABC/MM", "80 ", false},      {"DL1ABC/MM", "DL1ABC/MM", "80 ", true},
        {"DL1ABC/MM", "DL1ABC/AM", "80 ", true},    {"DL/OK1ABC", "DL/OK1ABC/P", "80 ", true},
        {"OK1ABC", "DL/OK1ABC", "80 ", false},      {"DL1ABC", "DL1ABC/JA", "80 ", false},
        {"DL1ABC/JA", "DL1ABC/JA", "80 ", true},    {"ZZ1ZZ", "ZZ1ZZ", "80 ", true},
        {"DL1ABC", "DL1ABD", "80 ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second + " on " + c.band);
        ClearScore();
        qsoLog.nextQso = qsoLog.currentQso = 1;
        AddLogged(c.first, "80 ");
        LookupPrefix(1);
        EntryRecord(c.second, c.band);
        EXPECT_EQ(CheckDupe(c.second, c.band).isDupe, c.dupe) << "live";
        ClearScore();
        AddLogged(c.second, c.band);
        ScoreLoadedRecord(1, true, 9);
        ScoreLoadedRecord(2, true, 9);
        CallLookup second = LookupCall(prefixTable, c.second);
        EXPECT_EQ(IsExactDupe(2), c.dupe) << "re-check";
        EXPECT_EQ(RecordAt(2).points, c.dupe ? 0 : second.points) << "re-check";
        if (c.dupe) {
            EXPECT_TRUE(RecordAt(2).multiplier.Empty()) << "re-check";
        }
    }
}

TEST_F(RulesTest, ADuplicateNeverCountsAsANewMultiplier) {
    int first = AddLogged("DL1ABC", "80 ", 1, "DL1");
    int dupe = AddLogged("DL1ABC/P", "80 ", 0, "DL1");
    EXPECT_TRUE(CountNewContact(first, false));
    multiplierLists[2].slots[0].clear();  // as if the first had not been counted
    score.band[2].multiplierCount = 0;
    EXPECT_FALSE(CountNewContact(dupe, true));
    EXPECT_TRUE(RecordAt(dupe).multiplier.Empty());
    EXPECT_EQ(CountMultipliers(2), 0);
    EXPECT_EQ(score.band[2].qsoCount, 2);
    EXPECT_EQ(score.band[2].points, 1);
}

// Edits change the duplicate status of later contacts: a recount scores those anew and
// leaves the points of every other contact as they are (a point set by hand stays).
TEST_F(RulesTest, RecountScoresAnewOnlyTheContactsWhoseDuplicateStatusChanged) {
    AddLogged("DL1ABC", "80 ", 1, "DL1");
    AddLogged("DL1XYZ", "80 ", 1, "");
    AddLogged("DL1ABC", "80 ", 0, "");  // a duplicate of contact 1
    AddLogged("JA1ABC", "80 ", 5, "JA1");  // points set by hand
    for (int n = 1; n <= 4; ++n) NoteDupeStatus(n, n == 3);
    RecordAt(1).call.Set("DL1XYZ");  // contact 1 edited: now contact 2 repeats it
    RecountScore();
    const int points[] = {0, 1, 0, 1, 5};  // 2 repeats 1 now, 3 repeats nothing
    const char* multipliers[] = {"", "DL1", "", "", "JA1"};
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(RecordAt(n).points, points[n]) << n;
        EXPECT_EQ(RecordAt(n).multiplier.Text(), multipliers[n]) << n;
    }
    EXPECT_EQ(score.band[2].points, 7);
    RecountScore();
    EXPECT_EQ(RecordAt(2).points, 0) << "a second recount changes nothing";
    EXPECT_EQ(RecordAt(3).points, 1);
}

}  // namespace
