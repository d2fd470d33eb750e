// Looking up earlier contacts: the live partial check's columns, the Alt-P history pages,
// the search match rule and the Alt-S backwards search over the log window.
#include <cstring>
#include <string>
#include <vector>

#include "app/field_editor.h"
#include "contest/contest_fixture.h"
#include "log/log_window.h"
#include "panels/call_search.h"
#include "platform/keys.h"
#include "platform/platform.h"

namespace {

// The call at panel column `column` (3, 17, 31, 45) of panel row `row`.
std::string PartialAt(int column, int row) { return Trimmed(ScreenText(column, 18 + row, 14)); }

TEST_F(ContestTest, PartialCheckListsEveryContactContainingTheText) {
    AddLogged("OK1ABC", "80 ");
    AddLogged("DL1ABC", "20 ");
    AddLogged("OK1ABC", "40 ");
    AddLogged("DL/OK1ABC", "80 ");
    AddLogged("OK2ABC", "80 ");
    MoveCursor(20, 3);
    ShowPartialMatches("OK1");
    EXPECT_EQ(PartialAt(3, 1), "OK1ABC");
    EXPECT_EQ(PartialAt(3, 2), "OK1ABC");
    EXPECT_EQ(PartialAt(3, 3), "DL/OK1ABC");
    EXPECT_EQ(PartialAt(3, 4), "");
    EXPECT_EQ(ScreenAttr(1, 19), 0x1F);
    EXPECT_EQ(ScreenAttr(61, 25), 0x1F);
    EXPECT_EQ(console.windowLeft, 1) << "back in the log window";
    EXPECT_EQ(console.textAttr, 0x2F);
    EXPECT_EQ(CursorColumn(), 20);
    EXPECT_EQ(CursorRow(), 3);

    ShowPartialMatches("ZZ");
    EXPECT_EQ(Trimmed(LowerPanelRow(1)), "") << "the panel is cleared";
}

// Before Enter: the earlier contacts that the typed call would repeat on its band are
// listed in light red, on the fresh entry line (the current band) and on an earlier one
// (its own band).
TEST_F(ContestTest, PartialCheckMarksTheContactsTheTypedCallWouldRepeat) {
    AddLogged("OK1ABC", "20 ");
    AddLogged("OK1ABC/P", "20 ");
    AddLogged("OK1ABC", "40 ");
    AddLogged("W1AW", "20 ");
    AddLogged("W1AW/KH6", "20 ");
    qsoLog.currentBand = 4;
    struct Case {
        const char* typed;
        int currentQso;
        std::vector<uint8_t> attrs;  // of the calls listed, in order
    };
    const Case cases[] = {
        {"OK1ABC", 6, {0x1C, 0x1C, 0x1F}},
        {"OK1AB", 6, {0x1F, 0x1F, 0x1F}},
        {"W1AW", 6, {0x1C, 0x1F}},
        {"W1AW/KH6", 6, {0x1C}},
        {"OK1ABC", 3, {0x1F, 0x1F}},  // contact 3 on 40 m: nothing before it there
        {"W1AW", 5, {0x1C}},          // contact 5 on 20 m: W1AW before it
    };
    for (const Case& c : cases) {
        qsoLog.currentQso = static_cast<uint16_t>(c.currentQso);
        ShowPartialMatches(c.typed);
        for (size_t k = 0; k < c.attrs.size(); ++k)
            EXPECT_EQ(ScreenAttr(3, 19 + static_cast<int>(k)), c.attrs[k]) << c.typed << " " << k;
        EXPECT_EQ(console.textAttr, 0x2F);
    }
}

// The typed call's country and points on the log window's bottom frame.
TEST_F(ContestTest, TheFrameShowsTheCountryOfTheTypedCall) {
    AddLogged("DL1ABC", "20 ");
    qsoLog.currentBand = 4;
    DrawDoubleBox(1, 9, 61, 18, 7);
    const std::string plain(59, '\xCD');
    struct Case {
        const char* typed;
        const char* frame;  // from column 3, trailing frame characters cut
        bool dupe;
    };
    const Case cases[] = {
        {"JA1ABC", " Japan  3 points ", false},
        {"DL1AB", " Germany  1 point ", false},
        {"DL1ABC", " Germany  1 point ", true},
        {"OK1ABC/P", " Czech Republic  0 points ", false},
        {"ZZ1ZZ", "", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        UseLogWindow();
        MoveCursor(20, 2);
        ShowTypedCallCountry(c.typed);
        std::string frame = ScreenText(3, 18, 58);
        while (!frame.empty() && frame.back() == '\xCD') frame.pop_back();
        std::string shown = c.frame + std::string(c.dupe ? " DUPE " : "");
        EXPECT_EQ(frame, shown) << c.typed;
        EXPECT_EQ(ScreenText(2, 18, 1), "\xCD") << c.typed;
        if (!shown.empty()) {
            EXPECT_EQ(ScreenAttr(3, 18), 0x0B) << c.typed;
        }
        if (c.dupe) {
            EXPECT_EQ(ScreenAttr(3 + static_cast<int>(std::strlen(c.frame)) + 1, 18), 0x0C);
        }
        EXPECT_EQ(ScreenAttr(60, 18), 0x07) << c.typed;
        EXPECT_EQ(console.windowLeft, 1) << "the log window stays the output area";
        EXPECT_EQ(CursorColumn(), 20);
        EXPECT_EQ(CursorRow(), 2);
    }
}

TEST_F(ContestTest, PartialCheckShowsTheFirst28InFourColumns) {
    for (int i = 1; i <= 30; ++i) AddLogged("OK1A" + std::to_string(10 + i), "20 ");
    ShowPartialMatches("OK1");
    for (int k = 0; k < 28; ++k)
        EXPECT_EQ(PartialAt(3 + 14 * (k / 7), k % 7 + 1), "OK1A" + std::to_string(11 + k)) << k;
    for (int row = 1; row <= 7; ++row) EXPECT_EQ(Trimmed(ScreenText(59, 18 + row, 3)), "") << row;
}

TEST_F(ContestTest, PartialCheckLeavesOutTheContactBeingEdited) {
    AddLogged("OK1ABC", "80 ");
    AddLogged("OK1XYZ", "80 ");
    AddLogged("OK1QQQ", "80 ");
    EntryRecord("OK1NEW", "80 ");  // the fresh record is no logged contact either
    qsoLog.currentQso = 2;
    ShowPartialMatches("OK1");
    EXPECT_EQ(PartialAt(3, 1), "OK1ABC");
    EXPECT_EQ(PartialAt(3, 2), "OK1QQQ");
    EXPECT_EQ(PartialAt(3, 3), "");
}

// The history line of an earlier contact as the panel shows it.
std::string HistoryLine(int n, const char* call, const char* band, bool mult) {
    std::string padded = call;
    padded.resize(14, ' ');
    std::string line = NumberText(n) + " 1200 " + padded + " " + band + " CW 579 " +
                       std::to_string(100 + n);
    return line + (mult ? "   MULT" : "");
}

TEST_F(ContestTest, CallHistoryPagesSixLinesAtATime) {
    for (int i = 1; i <= 14; ++i)
        AddLogged(i % 2 ? "OK1ABC" : "OK1ABC/P", "80 ", 0, i == 1 ? "OK1" : "");
    AddLogged("DL1ABC", "40 ");
    qsoLog.currentQso = 14;  // record 14 and later are not earlier contacts
    PushAction([] {
        EXPECT_EQ(Trimmed(LowerPanelRow(1)), HistoryLine(1, "OK1ABC", "80 ", true));
        EXPECT_EQ(Trimmed(LowerPanelRow(2)), HistoryLine(2, "OK1ABC/P", "80 ", false));
        EXPECT_EQ(Trimmed(LowerPanelRow(6)), HistoryLine(6, "OK1ABC/P", "80 ", false));
        EXPECT_EQ(Trimmed(LowerPanelRow(7)), "");
    });
    PushKeys("x");
    PushAction([] {
        EXPECT_EQ(Trimmed(LowerPanelRow(1)), HistoryLine(7, "OK1ABC", "80 ", false));
        EXPECT_EQ(Trimmed(LowerPanelRow(6)), HistoryLine(12, "OK1ABC/P", "80 ", false));
    });
    PushKey(keyF1);
    PushKeys("zz");  // pending at the end: discarded
    ShowCallHistory("OK1");
    EXPECT_EQ(Trimmed(LowerPanelRow(1)), HistoryLine(13, "OK1ABC", "80 ", false));
    EXPECT_EQ(Trimmed(LowerPanelRow(2)), "");
    EXPECT_EQ(PendingScriptItems(), 0u);
    EXPECT_EQ(console.textAttr, 0x2F);
}

TEST_F(ContestTest, CallHistoryEndsAtEscape) {
    for (int i = 1; i <= 13; ++i) AddLogged("OK1ABC", "80 ");
    PushKey(keyEsc);
    ShowCallHistory("OK1");
    for (int row = 1; row <= 7; ++row) EXPECT_EQ(Trimmed(LowerPanelRow(row)), "") << row;
}

TEST_F(ContestTest, SearchMatchesTheNumberOrAPieceOfTheCall) {
    for (int i = 1; i <= 12; ++i) AddLogged(i == 3 ? "OK12AB" : "DL1ABCDEFGHI", "20 ");
    struct Case {
        int qso;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {12, "12", true},  {3, "12", true},    {11, "12", false}, {4, "1A", true},
        {12, "  12", false}, {1, "1", true},   {2, "DL1ABCDEFGHIJ", true},  // cut to 12
        {3, "OK12ABX", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesSearch(c.qso, c.text), c.match) << c.qso << " " << c.text;
}

// Twenty contacts C1..C20 with two that hold 12 in their call or number.
class FindTest : public ContestTest {
protected:
    void SetUp() override {
        ContestTest::SetUp();
        for (int i = 1; i <= 20; ++i) AddLogged(i == 5 ? "AB12" : "C" + std::to_string(i), "20 ");
        RecordAt(12).call.Set("XX");
        qsoLog.entryRow = 8;
        insertMode = false;
    }
};

TEST_F(FindTest, SearchStopsOnTheNearestEarlierMatchAndWaits) {
    PushKeys("12\r");
    EXPECT_THROW(FindInLog(), KeyScriptEnded);  // waiting for the operator's key
    EXPECT_EQ(qsoLog.currentQso, 12);
    EXPECT_EQ(qsoLog.entryRow, 1);
    EXPECT_EQ(ScreenText(5, 10, 4), " 012") << "the window scrolled to show it on top";
    EXPECT_EQ(CursorColumn(), 14);
    EXPECT_EQ(CursorRow(), 1);
    EXPECT_EQ(headless.cursorStart, 0x03);
}

// At the contact found the bar names the one key that searches on (Alt-S); Esc stays, and
// any other key stays too and is the first key the next field editor reads: what the
// operator types goes into the contact the entry line shows.
TEST_F(FindTest, AtTheFoundContactOnlyAltSSearchesOnAndAnotherKeyIsTheContactsField) {
    std::string bar;
    PushKeys("12\r");
    PushPause();
    PushAction([&] { bar = Trimmed(ScreenText(15, 19, 35)); });
    PushKey(keyEsc);
    FindInLog();
    EXPECT_EQ(bar, "QSO 12 FOUND - ALT-S: SEARCH ON");
    EXPECT_EQ(qsoLog.currentQso, 12);
    EXPECT_EQ(headless.cursorStart, 0x1E) << "the edit cursor is back";
    EXPECT_EQ(Trimmed(ScreenText(15, 19, 35)), "KEYS EDIT QSO 12 - ALT-E: NEW QSO");

    SetUp();
    PushKeys("12\r");
    PushPause();
    PushKey(keyAltS);  // search on: contact 5 (AB12) is the next earlier match
    PushPause();
    PushKey(keyEsc);
    FindInLog();
    EXPECT_EQ(qsoLog.currentQso, 5);
    EXPECT_EQ(OpenWindowCount(), 0);

    SetUp();
    PushKeys("12\r");
    PushPause();
    PushKeys("x\r");  // not a search key: x is the contact's, Enter ends the field
    FindInLog();
    EXPECT_EQ(qsoLog.currentQso, 12) << "the search stayed on the contact found";
    std::string text;
    EXPECT_EQ(EditFormField(1, 1, 14, text), formEnter);
    EXPECT_EQ(text, "X") << "the key went to the next field edit, upper-cased";
}

TEST_F(FindTest, SearchWithoutMatchEndsOnTheFirstContact) {
    PushKeys("\rZZ\r");  // an empty text is asked for again
    FindInLog();
    EXPECT_EQ(Trimmed(ScreenText(15, 19, 35)), "NOT FOUND - KEYS EDIT QSO 1");
    EXPECT_EQ(qsoLog.currentQso, 1);
    EXPECT_EQ(qsoLog.entryRow, 1);
    EXPECT_EQ(ScreenText(5, 10, 4), " 001");
    EXPECT_EQ(CursorColumn(), 14);
    EXPECT_EQ(CursorRow(), 1);
    EXPECT_EQ(headless.cursorStart, 0x1E) << "the edit cursor is back";
    EXPECT_EQ(OpenWindowCount(), 0);
}

TEST_F(FindTest, EscapeInTheFindWindowChangesNothing) {
    PushAction([] { EXPECT_EQ(ScreenText(33, 22, 6), " FIND "); });
    PushKey(keyEsc);
    FindInLog();
    EXPECT_EQ(qsoLog.currentQso, 21);
    EXPECT_EQ(qsoLog.entryRow, 8);
    EXPECT_EQ(OpenWindowCount(), 0);
}

TEST_F(FindTest, KeyDuringTheSearchStopsItWhereItIs) {
    PushKeys("12\rx");
    EXPECT_THROW(FindInLog(), KeyScriptEnded);
    EXPECT_EQ(qsoLog.currentQso, 20) << "one step, then the waiting key stopped the scan";
    EXPECT_EQ(qsoLog.entryRow, 7);
}

}  // namespace
