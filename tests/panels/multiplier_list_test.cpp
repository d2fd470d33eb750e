// The MULT list: the current band's multipliers ordered by their first two characters,
// five columns each, paged after 82 entries, with their number at the end.
#include <string>
#include <vector>

#include "contest/contest_fixture.h"
#include "panels/multiplier_list.h"
#include "platform/keys.h"

namespace {

void SetList(int band, const std::vector<std::string>& texts) {
    for (size_t i = 0; i < texts.size(); ++i) multiplierLists[band].slots[i] = texts[i];
}

// Row r (1-7) of the MULT area, screen columns 1-60.
std::string AreaRow(int row) { return Trimmed(ScreenText(1, 18 + row, 60)); }

TEST_F(ContestTest, MultListOrdersByTheFirstTwoCharacters) {
    struct Case {
        const char* what;
        std::vector<std::string> list;
        const char* shown;
    };
    const Case cases[] = {
        {"no multiplier", {}, "(0)"},
        {"keys 2028, 3127, 2028, 917", {"DL1", "OK1", "DL0", "9A3"}, "9A3  DL1  DL0  OK1  (4)"},
        {"two and four characters", {"3DA0", "DL", "K1"}, "3DA0 DL   K1   (3)"},
        {"keys below 101 and 4242 are counted only", {"0A1", "10A", "ZZ9", "DL1"}, "DL1  (4)"},
        {"a space keeps the previous half", {"OK1", "DL1", " A1"}, " A1  DL1  OK1  (3)"},
    };
    qsoLog.currentBand = 2;
    for (const Case& c : cases) {
        ClearScore();
        SetList(2, c.list);
        SetList(3, {"JA1", "K1"});  // another band's list is not shown
        ShowMultiplierList();
        EXPECT_EQ(AreaRow(1), c.shown) << c.what;
        EXPECT_EQ(AreaRow(2), "") << c.what;
    }
    EXPECT_EQ(ScreenAttr(1, 19), 0x5F);
    EXPECT_EQ(ScreenAttr(60, 25), 0x5F);
    EXPECT_NE(ScreenAttr(61, 25), 0x5F);
    EXPECT_EQ(console.textAttr, 0x2F);
    EXPECT_EQ(console.windowLeft, 1) << "the log window again";
}

TEST_F(ContestTest, MultListPagesAfter82Entries) {
    std::vector<std::string> list;
    for (int i = 0; i < 100; ++i) list.push_back((i < 10 ? "DL0" : "DL") + std::to_string(i));
    SetList(2, list);
    qsoLog.currentBand = 2;
    auto entries = [&](int first, int count) {
        std::string text;
        for (int i = first; i < first + count; ++i) text += list[static_cast<size_t>(i)] + " ";
        return text;
    };
    PushAction([&] {
        for (int row = 1; row <= 6; ++row)
            EXPECT_EQ(AreaRow(row) + " ", entries(12 * (row - 1), 12)) << row;
        EXPECT_EQ(AreaRow(7), entries(72, 10) + " -->");
    });
    PushKeys("ab");  // the key that turns the page, and one more that is discarded
    ShowMultiplierList();
    EXPECT_EQ(AreaRow(1) + " ", entries(82, 12));
    EXPECT_EQ(AreaRow(2), entries(94, 6) + "(100)");
    EXPECT_EQ(AreaRow(3), "");
    EXPECT_EQ(PendingScriptItems(), 0u);
}

TEST_F(ContestTest, MultListOf82FitsOnePage) {
    std::vector<std::string> list;
    for (int i = 0; i < 82; ++i) list.push_back((i < 10 ? "DL0" : "DL") + std::to_string(i));
    SetList(2, list);
    qsoLog.currentBand = 2;
    ShowMultiplierList();  // reads no key
    EXPECT_EQ(AreaRow(7).substr(50), "(82)");
}

}  // namespace
