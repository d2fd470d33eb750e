// The panels under the 2024 rules: the MULT list's countries and districts, the statistics
// panel's row of both, and the typed call's frame.
#include <string>
#include <vector>

#include "contest/rules2024.h"
#include "contest/rules2024_fixture.h"
#include "panels/call_search.h"
#include "panels/multiplier_list.h"
#include "panels/statistics.h"
#include "platform/headless.h"

namespace {

// Runs the panels with the station and rules of the 2024 edition switched on around each test.
// Start2024Station comes after the base set-up because it builds on the fixture's fresh state, and
// the tear-down undoes the two in reverse order. The tests feed contacts through EnterLive or fill
// a multiplier list directly, draw a panel and compare the screen cells.
class Rules2024PanelTest : public ContestTest {
protected:
    void SetUp() override {
        ContestTest::SetUp();
        Start2024Station();
    }
    void TearDown() override {
        End2024Station();
        ContestTest::TearDown();
    }
};

TEST_F(Rules2024PanelTest, TheMultListShowsCountriesThenDistrictsWithTheirCountry) {
    qsoLog.currentBand = 2;
    for (const Contact2024& c : table2024) EnterLive(c);
    ShowMultiplierList();
    // Countries come first in alphabetical order, then each district behind its country, so APA of
    // OK reads OKAPA. The count has a row of its own: 6 countries and 3 districts make 9.
    EXPECT_EQ(Trimmed(LowerPanelRow(1)), "DL    JA    KH6   OK    OM    W     OKAPA OKBPZ OMBAA");
    EXPECT_EQ(Trimmed(LowerPanelRow(2)), "(9 = 6 CTRY + 3 DIST)");
    EXPECT_EQ(ScreenAttr(1, 19), 0x5F);
}

TEST_F(Rules2024PanelTest, AFullPageOfTheMultListWaitsForAKey) {
    // 65 districts on 20 m: six rows of ten, the arrow, then the other five and the count.
    for (size_t i = 0; i < 65; ++i) multiplierLists[4].slots[i] = DistrictsOf(DistrictList::ok)[i];
    std::vector<std::string> firstPage;
    // The action runs while the list waits for its key, the only moment the first page is on the
    // screen. It is kept in firstPage and compared after the call returns.
    PushAction([&] {
        for (int row = 1; row <= 7; ++row) firstPage.push_back(Trimmed(LowerPanelRow(row)));
    });
    PushKey('x');
    ShowMultiplierList();
    // Must hold before the indexing below, which reads elements 0 and 6.
    ASSERT_EQ(firstPage.size(), 7u);
    EXPECT_EQ(firstPage[0].substr(0, 12), "OKAPA OKAPB ");
    EXPECT_EQ(firstPage[6], " -->");
    EXPECT_EQ(Trimmed(LowerPanelRow(1)), "OKFUO OKGBL OKGBM OKGBR OKGBV");
    EXPECT_EQ(Trimmed(LowerPanelRow(2)), "(65 = 0 CTRY + 65 DIST)");
}

TEST_F(Rules2024PanelTest, TheStatisticsPanelCountsCountriesAndDistricts) {
    for (const Contact2024& c : table2024) EnterLive(c);
    ShowStatistics(qsoLog.nextQso - 1);
    // These exceed the 6 countries and 3 districts the list shows for band 2, as the panel is not
    // limited to one band.
    EXPECT_EQ(ScreenText(63, 16, 17), "CTRY   8 DIST   5");
    EXPECT_EQ(ScreenText(63, 19, 16), "SCORE        624");
    UseRulesEdition(RulesEdition::classic);
    ShowStatistics(qsoLog.nextQso - 1);
    EXPECT_EQ(Trimmed(ScreenText(62, 16, 19)), "") << "the classic panel keeps its row empty";
}

TEST_F(Rules2024PanelTest, TheTypedCallsFrameTellsWhatTheContactIsWorth) {
    struct Case {
        const char* own;
        const char* call;
        const char* frame;
    };
    // The worth depends on both calls: OK2ABC gives 2 points to OK1XYZ but 10 to JA1ABC. A call
    // ending in /MM loses its country name, while F5ABC/AM keeps it.
    const Case cases[] = {
        {"OK1XYZ", "OK2ABC", " Czech Republic  2 points + district "},
        {"OK1XYZ", "OM3ABC", " Slovak Republic  3 points + district "},
        {"OK1XYZ", "JA1ABC", " Japan  5 points "},
        {"OK1XYZ", "UA9ABC", " Asiatic Russia  no points, no multiplier "},
        {"OK1XYZ", "DL1ABC/MM", " maritime mobile  5 points "},
        {"JA1ABC", "OK2ABC", " Czech Republic  10 points + district "},
        {"JA1ABC", "JA2XYZ", " Japan  1 point "},
        {"JA1ABC", "DL1ABC", " Germany  5 points "},
        {"DL1ABC", "F5ABC/AM", " France  3 points "},
        {"DL1ABC", "RI1FJL", " Franz Josef Land  no points, no multiplier "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.own) + " " + c.call);
        station.stationCall = c.own;
        UseRulesEdition(RulesEdition::edition2024);
        ShowTypedCallCountry(c.call);
        std::string frame = ScreenText(3, 18, static_cast<int>(std::string_view(c.frame).size()));
        EXPECT_EQ(frame, c.frame);
    }
    // The frame still holds the text of the last case, so this also proves that an unknown call
    // draws the old text away.
    ShowTypedCallCountry("ZZ1ZZ");
    EXPECT_EQ(ScreenText(3, 18, 4), "\xCD\xCD\xCD\xCD") << "an unknown prefix leaves the plain frame";
}

}  // namespace
