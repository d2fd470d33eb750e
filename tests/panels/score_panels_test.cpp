// The panels that show what the rules found: the worked-before panel with the keyer's
// reaction to a duplicate, the bar of a full multiplier list, the recount after an edit
// with the edited contact's multiplier cell, the reset and the wipe of the entry record.
#include <string>
#include <vector>

#include "app/entry_cycle.h"
#include "contest/contest_fixture.h"
#include "contest/rules.h"
#include "panels/score_panels.h"
#include "platform/tick.h"

namespace {

// Builds small logs with AddLogged, runs the scoring rules over them and checks what reaches the
// records, the band tallies, the multiplier lists and the screen. Rule calls such as CheckDupe and
// IsNewMultiplier draw nothing themselves; ShowWorkedBefore and TellFullLists show their outcome
// afterwards. RecountAfterEdit and WipeEntry also change tallies and screen cells together. All of
// them share qsoLog, score, multiplierLists and keyer, so the fixtures call ContestTest::SetUp
// before adding their own contacts. Bands are numbered 1 to 6 for 160, 80, 40, 20, 15 and 10 m.
TEST_F(ContestTest, FullBandListTakesNoMoreAndSaysSoOnce) {
    for (int i = 0; i < multiplierListCapacity; ++i)
        multiplierLists[2].slots[i] = "M" + std::to_string(i);
    // The tally is held apart from the slots, so filling the 400 slots by hand requires setting it
    // as well.
    score.band[2].multiplierCount = multiplierListCapacity;
    // M399 sits in the last slot, so this contact tests that a full list is still searched to its
    // end and that a known multiplier raises no message.
    int known = AddLogged("DL1ABC", "80 ", 1, "M399");
    int fresh = AddLogged("DL1ABC", "80 ", 1, "DL1");
    int other = AddLogged("JA1ABC", "80 ", 3, "JA1");

    EXPECT_FALSE(IsNewMultiplier(known, true));
    TellFullLists();
    EXPECT_EQ(Trimmed(ScreenRow(19)), "");
    EXPECT_EQ(MultiplierStatusOf(fresh), MultiplierStatus::listFull);
    EXPECT_FALSE(IsNewMultiplier(fresh, false)) << "not in the list, but it cannot be counted";
    EXPECT_FALSE(IsNewMultiplier(fresh, true)) << "cannot be counted";
    TellFullLists();
    EXPECT_EQ(ScreenText(14, 19, 33), " MULTIPLIER LIST 80 M FULL (400) ");
    EXPECT_EQ(CountMultipliers(2), multiplierListCapacity);
    EXPECT_EQ(score.band[2].multiplierCount, multiplierListCapacity);
    // The last slot must keep its old text: a multiplier that does not fit may not overwrite an
    // entry.
    EXPECT_EQ(multiplierLists[2].slots[399], "M399");
    EXPECT_EQ(RecordAt(fresh).points, 1) << "the contact keeps its points";

    // With the first bar cleared, a blank row 19 shows that a second refused multiplier on the
    // same band draws nothing.
    ResetCells();
    EXPECT_FALSE(IsNewMultiplier(other, true));
    TellFullLists();
    EXPECT_EQ(Trimmed(ScreenRow(19)), "") << "told once";
    int otherBand = AddLogged("JA1ABC", "40 ", 3, "JA1");
    EXPECT_TRUE(IsNewMultiplier(otherBand, true)) << "other bands go on";
}

// The log of the worked-before tests: OK1ABC in several forms over three bands.
class WorkedBeforeTest : public ContestTest {
protected:
    // The contacts get numbers 1 to 5 in this order, and the tests below refer to them by those
    // numbers. Entry row 6 lies on screen row 15.
    void SetUp() override {
        ContestTest::SetUp();
        AddLogged("OK1ABC", "80 ", 0, "OK1", "1200");
        AddLogged("DL1ABC", "40 ", 1, "DL1", "1201");
        AddLogged("OK1ABC/P", "40 ", 0, "OK1", "1202");
        AddLogged("DL/OK1ABC", "80 ", 1, "DL0", "1203");
        AddLogged("OK1ABC", "20 ", 0, "OK1", "1204");
        qsoLog.entryRow = 6;
    }
};

TEST_F(WorkedBeforeTest, PanelShowsTheStationOnEachBand) {
    // A needed band is marked with \x0F behind its name, here 160 m and 20 m, whether or not the
    // station was worked there.
    score.band[1].needed = true;
    score.band[4].needed = true;
    EntryRecord("OK1ABC", "40 ");
    DupeCheck found = CheckDupe("OK1ABC", "40 ");
    EXPECT_TRUE(found.isDupe);
    std::vector<std::pair<int, bool>> earlier;
    for (const EarlierContact& contact : found.earlier) earlier.push_back({contact.qso, contact.dupe});
    // OK1ABC/P counts as the same station, so contact 3 is the duplicate on 40 m. DL/OK1ABC,
    // contact 4, is taken for a different one and is missing.
    EXPECT_EQ(earlier, (std::vector<std::pair<int, bool>>{{1, false}, {3, true}, {5, false}}));
    EXPECT_EQ(Trimmed(LowerPanelRow(2)), "") << "the rule draws nothing";
    ShowWorkedBefore(found);
    // Panel row 1 stays empty, so band n stands on row n + 1 and on screen row 19 + n: 40 m is
    // band 3, on screen row 22.
    const char* rows[] = {
        "",
        " 160\x0F",
        " 80     1 1200 OK1ABC 579 101",
        " 40     3 1202 OK1ABC/P 579 103",
        " 20 \x0F   5 1204 OK1ABC 579 105",
        " 15",
        " 10",
    };
    for (int row = 1; row <= 7; ++row) EXPECT_EQ(Trimmed(LowerPanelRow(row)), rows[row - 1]) << row;
    EXPECT_EQ(ScreenAttr(1, 19), 0x1F);
    EXPECT_EQ(ScreenAttr(6, 21), 0x1F) << "another band: white";
    EXPECT_EQ(ScreenAttr(6, 22), 0x1C) << "the duplicate: light red";
    EXPECT_EQ(ScreenAttr(61, 25), 0x1F);
    EXPECT_EQ(ScreenText(15, 15, 6), "OK1ABC") << "the entry call again, in light red";
    EXPECT_EQ(ScreenAttr(15, 15), 0x2C);
    EXPECT_EQ(console.textAttr, 0x2F);
    EXPECT_EQ(console.windowLeft, 1);
    EXPECT_EQ(console.windowTop, 9);
}

TEST_F(WorkedBeforeTest, LaterContactReplacesAnEarlierOneOnItsBandRow) {
    AddLogged("OK1ABC", "40 ", 0, "", "1300");
    EntryRecord("OK1ABC", "15 ");
    DupeCheck found = CheckDupe("OK1ABC", "15 ");
    EXPECT_FALSE(found.isDupe);
    ShowWorkedBefore(found);
    // Each band has one row and the latest contact keeps it: contact 6 replaces contact 3 on 40 m.
    EXPECT_EQ(Trimmed(LowerPanelRow(4)), " 40     6 1300 OK1ABC 579 106");
}

TEST_F(WorkedBeforeTest, EmptyCallDrawsOnlyTheBands) {
    qsoLog.currentQso = qsoLog.nextQso;
    DupeCheck found = CheckDupe("", "");
    EXPECT_FALSE(found.isDupe);
    EXPECT_TRUE(found.earlier.empty());
    ShowWorkedBefore(found);
    EXPECT_EQ(Trimmed(LowerPanelRow(1)), "");
    EXPECT_EQ(Trimmed(LowerPanelRow(3)), " 80");
    // Even without any contact the whole panel gets its background, not just the band names.
    EXPECT_EQ(ScreenAttr(30, 20), 0x1F);
}

// One run of the duplicate check: the text being sent before it, the call entered, and the text
// expected in the send buffer afterwards. The duplicate message replaces the old text rather than
// being added to it.
struct KeyerCase {
    const char* sending;
    const char* call;
    const char* after;
};

TEST_F(WorkedBeforeTest, DuplicateWhileSendingSendsMessageNine) {
    const KeyerCase cases[] = {
        {"CQ TEST OK1XYZ", "OK1ABC", "  SRI QSO B4 "},  // a dupe on 80 m
        {"", "OK1ABC", ""},                             // idle: nothing is sent
        {"5NN TU", "OK2ZZZ", "5NN TU"},                  // no dupe: sending goes on
    };
    for (const KeyerCase& c : cases) {
        {
            // The inner block ends the lock here, so ShowDupeCheck, which changes the same buffer,
            // runs without the test holding it.
            std::lock_guard lock(keyerLock);
            keyer.sendBuffer = c.sending;
        }
        EntryRecord(c.call, "80 ");
        ShowDupeCheck(c.call, "80 ", false);
        std::lock_guard lock(keyerLock);
        EXPECT_EQ(keyer.sendBuffer, c.after) << c.sending << " / " << c.call;
    }
}

// A log with its tallies and lists gone wrong, for the recount to put right.
class RecountTest : public ContestTest {
protected:
    // Contacts get numbers 1 to 7. The wrong slots and tallies are chosen to be recognisable: band
    // 6 has no logged contact at all, so its 9 contacts, 99 points and K1 can only vanish through
    // a recount, and they stay if none took place.
    void SetUp() override {
        ContestTest::SetUp();
        AddLogged("DL1ABC", "80 ", 1, "DL1");
        AddLogged("DL1XYZ", "80 ", 1, "");
        AddLogged("OK1ABC", "40 ", 0, "OK1");
        AddLogged("DL1AAA", "40 ", 1, "DL1");
        AddLogged("DL1QQQ", "80 ", 1, "DL1");   // an edited contact that now repeats DL1
        AddLogged("DL1RRR", "80 ", 1, "DL1");   // not first either, but not the edited one
        AddLogged("JA1ABC", "20 ", 3, "JA1");
        multiplierLists[2].slots[0] = "ZZ9";
        multiplierLists[6].slots[0] = "K1";
        score.band[6].qsoCount = 9;
        score.band[6].points = 99;
        score.band[2].multiplierCount = 7;
        qsoLog.entryRow = 5;
        SetWindow(2, 10, 60, 17);
        // Window column 52, row 5 is screen column 53, row 14, the multiplier cell of the entry
        // row. The X marks show later whether that cell was redrawn.
        MoveCursor(52, 5);
        WriteText("XXXXXX");
    }
};

TEST_F(RecountTest, RecountRebuildsEveryBandFromTheLog) {
    QsoRecord& entry = EntryRecord("K1ABC", "10 ");  // typed, not logged: counts nowhere
    entry.points = 3;
    entry.multiplier.Set("K1");
    RecountAfterEdit(5);
    struct Band {
        int band, qsos, points;
        std::vector<std::string> list;
    };
    // Band 2 holds contacts 1, 2, 5 and 6 with 1 point each, which makes 4. Band 3 holds contacts
    // 3 and 4 with 0 and 1, which makes 1. DL1 counts once on each of the two bands.
    const Band bands[] = {
        {1, 0, 0, {}},
        {2, 4, 4, {"DL1"}},
        {3, 2, 1, {"DL1"}},  // OK1ABC: no multiplier under the classic rules
        {4, 1, 3, {"JA1"}},
        {5, 0, 0, {}},
        {6, 0, 0, {}},
    };
    for (const Band& b : bands) {
        EXPECT_EQ(score.band[b.band].qsoCount, b.qsos) << b.band;
        EXPECT_EQ(score.band[b.band].points, b.points) << b.band;
        EXPECT_EQ(ListOf(b.band), b.list) << b.band;
        EXPECT_EQ(score.band[b.band].multiplierCount, b.list.size()) << b.band;
    }
    // Contact 1 already has DL1 on 80 m, so contact 5 loses it and the cell on the entry row is
    // blanked.
    EXPECT_TRUE(RecordAt(5).multiplier.Empty()) << "the edited contact is no longer first";
    EXPECT_EQ(RecordAt(6).multiplier.Text(), "") << "no other record keeps a text it is not first with";
    EXPECT_EQ(RecordAt(2).multiplier.Text(), "");
    EXPECT_EQ(ScreenText(53, 14, 6), "      ");
}

TEST_F(RecountTest, RecountShowsTheMultiplierOfTheEditedFirstContact) {
    // Contact 4 is the first DL1 on 40 m; the one on 80 m does not matter, as multipliers count
    // per band. The cell is drawn on entry row 5, not on a row taken from the contact's number.
    RecountAfterEdit(4);
    EXPECT_EQ(RecordAt(4).multiplier.Text(), "DL1");
    EXPECT_EQ(ScreenText(53, 14, 6), "DL1   ");
    EXPECT_EQ(RecordAt(5).multiplier.Text(), "") << "not first on 80 m: emptied like every such";
}

TEST_F(RecountTest, ResetTakesTheContactsScoreOffItsBand) {
    // The reset subtracts from the tallies, so the wrong ones from the set-up have to be put right
    // first.
    RecountScore();
    ResetQsoScore(7);
    EXPECT_EQ(score.band[4].points, 0);
    EXPECT_EQ(score.band[4].multiplierCount, 0);
    // Only points and multiplier are taken off; the contact itself is still logged and counted.
    EXPECT_EQ(score.band[4].qsoCount, 1);
    EXPECT_EQ(RecordAt(7).points, 0);
    EXPECT_TRUE(RecordAt(7).multiplier.Empty());
    EXPECT_EQ(ListOf(4), (std::vector<std::string>{"JA1"})) << "the list stays until a recount";
    // The record is already empty from the first reset, so repeating it must take nothing more
    // off.
    ResetQsoScore(7);
    EXPECT_EQ(score.band[4].multiplierCount, 0) << "never below 0";
    ResetQsoScore(1);
    // Contact 1 takes 1 point from the 4 on 80 m and removes the one multiplier counted there.
    EXPECT_EQ(score.band[2].points, 3);
    EXPECT_EQ(score.band[2].multiplierCount, 0);
}

TEST_F(RecountTest, ResetOnTheFreshEntryRecordChangesNoTally) {
    RecountScore();
    QsoRecord& entry = EntryRecord("JA1XYZ", "20 ");
    entry.points = 3;
    entry.multiplier.Set("JA1");
    // The record numbered nextQso is not logged yet, so its 3 points are in no tally. Subtracting
    // them would wipe out what contact 7 earned on 20 m.
    ResetQsoScore(qsoLog.nextQso);
    EXPECT_EQ(entry.points, 0);
    EXPECT_TRUE(entry.multiplier.Empty());
    EXPECT_EQ(score.band[4].points, 3) << "points never counted are not taken off";
    EXPECT_EQ(score.band[4].multiplierCount, 1);
}

TEST_F(RecountTest, WipeEmptiesTheEntryRecordAndRecounts) {
    QsoRecord& entry = RecordAt(qsoLog.nextQso);
    entry.call.Set("OK1XYZ");
    entry.date.Set("090526");
    entry.time.Set("1234");
    entry.nrr.Set("055");
    entry.rstSent.Set("579");
    entry.rstRcvd.Set("339");
    entry.multiplier.Set("OK1");
    entry.points = 3;
    keyer.correctionText = "XY";
    // These writes fill the entry row's cells at screen columns 10, 42 and 48, so the checks below
    // can tell a cleared cell from one that was blank all along.
    MoveCursor(9, 5);
    WriteText("1234");
    MoveCursor(41, 5);
    WriteText("0555");
    MoveCursor(47, 5);
    WriteText("3");
    WipeEntry();
    EXPECT_TRUE(entry.call.Empty() && entry.date.Empty() && entry.time.Empty());
    EXPECT_TRUE(entry.nrr.Empty() && entry.multiplier.Empty());
    EXPECT_EQ(entry.points, 0);
    // Reports go back to 599 instead of being emptied, unlike the other fields of the record.
    EXPECT_EQ(entry.rstSent.Text(), "599");
    EXPECT_EQ(entry.rstRcvd.Text(), "599");
    EXPECT_EQ(keyer.correctionText, "");
    EXPECT_EQ(ScreenText(10, 14, 4), "    ");
    EXPECT_EQ(ScreenText(42, 14, 4), "    ");
    // The points cell shows a 0 after the wipe, not a blank.
    EXPECT_EQ(ScreenText(48, 14, 2), "0 ");
    EXPECT_EQ(ScreenText(53, 14, 6), "      ");
    // The set-up left 9 here with nothing logged on 10 m, so 0 proves the recount ran.
    EXPECT_EQ(score.band[6].qsoCount, 0) << "recounted";
    EXPECT_EQ(score.band[2].qsoCount, 4);
    EXPECT_EQ(ScreenText(67, 3, 10), "STATISTICS") << "statistics refreshed";
    EXPECT_EQ(ScreenText(66, 14, 4), "   7");
}

TEST_F(RecountTest, WipeLeavesALoggedContactAlone) {
    // Contact 3 lies below nextQso and is therefore logged. The wipe must return before its
    // recount too, which the wrong 9 left on band 6 shows.
    qsoLog.currentQso = 3;
    WipeEntry();
    EXPECT_EQ(RecordAt(3).call.Text(), "OK1ABC");
    EXPECT_EQ(score.band[6].qsoCount, 9);
}

}  // namespace
