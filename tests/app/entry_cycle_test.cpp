// The entry cycle through the real program: completing a new contact, the moves between
// the fields by the editors' codes, commands, duplicates and banners, editing an earlier
// contact, the window scrolling on the last row, and the full log.
#include <cstring>
#include <string>
#include <vector>

#include "app/entry_cycle.h"
#include "app/logging_fixture.h"
#include "contest/rules.h"
#include "keyer/keyer.h"
#include "keyer/keyer_state.h"
#include "platform/clock.h"
#include "platform/platform.h"

namespace {

// The enumerators index the names table in FieldName, so a field added here needs its name at the
// same position there.
enum class Field { call, rstSent, rstRcvd, nrr, elsewhere };

const char* FieldName(Field field) {
    static const char* const names[] = {"call", "RST sent", "RST received", "NRR", "elsewhere"};
    return names[static_cast<int>(field)];
}

// The entry-line field that holds the cursor (window columns 14, 33, 37 and 41).
Field FieldAtCursor() {
    // The log window's interior begins on screen row 10, so entry row 1 is screen row 9 + 1. A
    // cursor in a dialog or on another row gives elsewhere.
    if (ScreenCursorRow() != 9 + qsoLog.entryRow) return Field::elsewhere;
    // The interior begins in screen column 2, so one is taken off: screen column 15 becomes window
    // column 14, the first cell of the call.
    int column = ScreenCursorColumn() - 1;
    // The ranges are the fields' widths of 14, 3, 3 and 4 cells. The gaps between them, such as
    // columns 28 and 36, belong to no field.
    if (column >= 14 && column <= 27) return Field::call;
    if (column >= 33 && column <= 35) return Field::rstSent;
    if (column >= 37 && column <= 39) return Field::rstRcvd;
    if (column >= 41 && column <= 44) return Field::nrr;
    return Field::elsewhere;
}

// Pushes keys given as codes (ordinary keys below 256, extended as scan code * 256).
void PushCodes(const std::vector<uint16_t>& codes) {
    for (uint16_t code : codes) PushKey(code);
}

// Each char is converted to a 16-bit code, so the text must be plain ASCII. Where char is signed,
// a character above 7Fh would become a code above 255, which is the range of the extended keys.
std::vector<uint16_t> Codes(std::string_view keys) { return {keys.begin(), keys.end()}; }

// Takes the left side by value so that it can append to its own copy. The shared prefixes in the
// tests, such as toNrr, stay unchanged and can be joined with many endings.
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Adds nothing to LoggingTest. It gives these tests their own group name.
class EntryCycleTest : public LoggingTest {};

TEST_F(EntryCycleTest, NewContactIsStampedWrittenAndTheEntryLineMovesDown) {
    MakeContest("");
    size_t sizeAfterCompletion = 0;
    PushKeys("OK1ABC\r\r\r5\r");
    PushAction([&] { sizeAfterCompletion = ReadBytes("TEST.LOG").size(); });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);

    const QsoRecord& record = RecordAt(1);
    EXPECT_EQ(record.number, "   1");
    EXPECT_EQ(record.call, "OK1ABC");
    EXPECT_EQ(record.rstSent, "599");
    EXPECT_EQ(record.rstRcvd, "599");
    EXPECT_EQ(record.nrr, "005");
    EXPECT_EQ(record.mode, "CW");
    EXPECT_EQ(record.band, "20 ");
    EXPECT_EQ(record.date, "090526");  // the fake clock: 9 May 2026, 12:00 UTC
    EXPECT_EQ(record.time, "1200");
    EXPECT_EQ(sizeAfterCompletion, 61u) << "the record is on the disk before the next field opens";
    EXPECT_EQ(ReadBytes("TEST.LOG"), RecordBytes(record));
    EXPECT_EQ(qsoLog.nextQso, 2);
    EXPECT_EQ(qsoLog.currentQso, 2);
    EXPECT_EQ(qsoLog.entryRow, 2);
    EXPECT_EQ(Trimmed(LogRow(1)), "    001 1200 OK1ABC         20  599 599 005   0");  // OK/OM: no multiplier
    EXPECT_EQ(ShownNumber(2), 2);
}

// Special-event prefixes with long digit runs that share their first four characters
// (R2013, R2014) are two multipliers on one band under the classic rules: live, by the
// re-score after an edit and by UPD at start-up.
TEST_F(EntryCycleTest, PrefixesSharingTheirFirstFourCharactersAreTwoMultipliers) {
    const std::string prefixes = std::string(loggingPrefixFile) + "1 European Russia,R,UA,\r\n";
    auto expectTwoMultipliers = [](const char* how) {
        const ScoreTotals totals = ComputeTotals(score, multiplierLists);
        EXPECT_EQ(RecordAt(1).multiplier, "R2013") << how;
        EXPECT_EQ(RecordAt(2).multiplier, "R2014") << how;
        EXPECT_EQ(totals.multipliers[4], 2) << how;
        EXPECT_EQ(totals.claimedScore, 2 * 2) << how;
    };
    WriteBytes("VARNOC.DAT", prefixes);
    MakeContest("");
    PushKeys("R2013CG\r\r\r1\rR2014Y\r\r\r2\r");
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    expectTwoMultipliers("live");
    RescoreLog();
    expectTwoMultipliers("re-score");
    RecountScore();
    expectTwoMultipliers("recount");

    const std::string log = ReadBytes("TEST.LOG");
    TearDown();
    SetUp();
    WriteBytes("VARNOC.DAT", prefixes);
    MakeContest(log);
    EXPECT_EQ(Run({"TEST", "UPD"}), scriptEndedStatus);
    expectTwoMultipliers("UPD");
}

// An empty number received is refused like an empty district, under either rules: the bar
// names the station, nothing is logged, and the number field waits for the number; typed,
// the contact is logged with it.
TEST_F(EntryCycleTest, AnEmptyNumberReceivedIsRefusedAndTheFieldStays) {
    struct Case {
        const char* rules;  // the .RUL word; none: classic
        const char* call;
        const char* bar;
        const char* number;
        const char* logged;
    };
    const Case cases[] = {
        {nullptr, "DL1ABC", " NUMBER EXPECTED FROM DL1ABC", "7", "007"},
        {nullptr, "OK2ABC", " NUMBER EXPECTED FROM OK2ABC", "12", "012"},
        {"2024", "DL1ABC", " NUMBER EXPECTED FROM DL1ABC", "7", "007"},
        {"2024", "OK2ABC", " DISTRICT EXPECTED FROM OK2ABC", "BPZ", "BPZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rules ? c.rules : "classic") + " " + c.call);
        SetUp();
        WriteBytes("TEST.PAR", SetupText("OK1XYZ", "APA"));
        WriteBytes("TEST.LOG", "");
        if (c.rules) WriteBytes("TEST.RUL", std::string(c.rules) + "\r\n");
        std::string bar;
        Field field = Field::elsewhere;
        size_t logBytes = 1;
        PushKeys(std::string(c.call) + "\r\r\r\r");
        PushAction([&] {
            bar = Trimmed(ScreenText(14, 19, 35));
            field = FieldAtCursor();
            logBytes = ReadBytes("TEST.LOG").size();
        });
        PushKeys(std::string(c.number) + "\r");
        Run({"TEST"});
        EXPECT_EQ(bar, c.bar);
        EXPECT_STREQ(FieldName(field), FieldName(Field::nrr));
        EXPECT_EQ(logBytes, 0u) << "nothing logged without the number";
        EXPECT_EQ(qsoLog.nextQso, 2);
        EXPECT_EQ(RecordAt(1).nrr, c.logged);
        TearDown();
    }
}

// Under the classic rules a contact with an OK or OM station is no valid contact: no points
// and no multiplier, live (the banner says so), by the re-score after an edit, and by UPD.
TEST_F(EntryCycleTest, UnderTheClassicRulesAnOkOmContactCountsNoMultiplier) {
    std::vector<std::string> banners;
    auto seeBanner = [&] { PushAction([&] { banners.push_back(Trimmed(ScreenText(19, 19, 27))); }); };
    auto expectOnlyDl = [](const char* how) {
        const ScoreTotals totals = ComputeTotals(score, multiplierLists);
        EXPECT_EQ(RecordAt(1).multiplier, "") << how;
        EXPECT_EQ(RecordAt(2).multiplier, "") << how;
        EXPECT_EQ(RecordAt(3).multiplier, "DL1") << how;
        EXPECT_EQ(totals.multipliers[4], 1) << how;
        EXPECT_EQ(totals.totalPoints, 1) << how;
        EXPECT_EQ(totals.claimedScore, 1) << how;
    };
    MakeContest("");
    PushKeys("OK2ABC\r");
    seeBanner();
    PushKeys("\r\r1\rOM3ABC\r");
    seeBanner();
    PushKeys("\r\r2\rDL1ABC\r");
    seeBanner();
    PushKeys("\r\r3\r");
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    EXPECT_EQ(banners, (std::vector<std::string>{" No points, no multiplier", " No points, no multiplier",
                                                  " DL1 new multiplier 20 m"}));
    expectOnlyDl("live");
    RescoreLog();
    expectOnlyDl("re-score");
    RecountScore();
    expectOnlyDl("recount");

    const std::string log = ReadBytes("TEST.LOG");
    TearDown();
    SetUp();
    MakeContest(log);
    EXPECT_EQ(Run({"TEST", "UPD"}), scriptEndedStatus);
    expectOnlyDl("UPD");
}

TEST_F(EntryCycleTest, NrrIsPaddedToThreeDigitsOnCompletion) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    for (Case c :
         {Case{"5", "005"}, Case{"42", "042"}, Case{"123", "123"}, Case{"1234", "1234"}}) {
        SCOPED_TRACE(c.typed);
        SetUp();
        MakeContest("");
        PushKeys(std::string("DL1ABC\r\r\r") + c.typed + "\r");
        Run({"TEST"});
        // (an empty number is refused: AnEmptyNumberReceivedIsRefusedAndTheFieldStays)
        EXPECT_EQ(qsoLog.nextQso, 2) << "a contact with a call and a number completes";
        EXPECT_EQ(RecordAt(1).nrr, c.stored);
        TearDown();
    }
}

TEST_F(EntryCycleTest, ResultCodesMoveBetweenTheFields) {
    const std::vector<uint16_t> call = Codes("DL1ABC");
    // The routes are built on the call field's own exits: Enter leads to RST sent, Tab to RST
    // received and Space to the NRR.
    const std::vector<uint16_t> toRstSent = call + Codes("\r");
    const std::vector<uint16_t> toRstRcvd = call + Codes("\t");
    const std::vector<uint16_t> toNrr = call + Codes(" ");
    // Alt-X asks before quitting and N declines. The cursor must then be back in the field where
    // Alt-X was pressed.
    const std::vector<uint16_t> declineQuit = {keyAltX, 'N'};
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        Field expected;
    };
    // Each key list starts in the empty call field of a new contest. The last case needs two
    // Enters: the first goes from the empty call to the NRR, and the second returns to the call
    // because there is no contact to complete.
    const Case cases[] = {
        {"Enter in the call field", toRstSent, Field::rstSent},
        {"Tab in the call field", toRstRcvd, Field::rstRcvd},
        {"Space in the call field", toNrr, Field::nrr},
        {"Enter in an empty call field", Codes("\r"), Field::nrr},
        {"Alt-H in the call field", call + std::vector<uint16_t>{keyAltH, keyEsc}, Field::call},
        {"Alt-X declined in the call field", call + declineQuit, Field::call},
        {"Enter in RST sent", toRstSent + Codes("\r"), Field::rstRcvd},
        {"Tab in RST sent", toRstSent + Codes("\t"), Field::call},
        {"Space in RST sent", toRstSent + Codes(" "), Field::nrr},
        {"Home in RST sent", toRstSent + std::vector<uint16_t>{keyHome}, Field::rstSent},
        {"Alt-W in RST sent", toRstSent + std::vector<uint16_t>{keyAltW}, Field::call},
        {"Alt-X declined in RST sent", toRstSent + declineQuit, Field::rstSent},
        {"Enter in RST received", toRstRcvd + Codes("\r"), Field::nrr},
        {"Tab in RST received", toRstRcvd + Codes("\t"), Field::rstSent},
        {"Space in RST received", toRstRcvd + Codes(" "), Field::nrr},
        {"Alt-W in RST received", toRstRcvd + std::vector<uint16_t>{keyAltW}, Field::call},
        {"Alt-X declined in RST received", toRstRcvd + declineQuit, Field::rstRcvd},
        {"Tab in the NRR", toNrr + Codes("\t"), Field::rstRcvd},
        {"Space in the NRR", toNrr + Codes(" "), Field::call},
        {"Alt-W in the NRR", toNrr + std::vector<uint16_t>{keyAltW}, Field::call},
        {"Alt-X declined in the NRR", toNrr + declineQuit, Field::nrr},
        {"Enter in the NRR without a call", Codes("\r\r"), Field::call},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        MakeContest("");
        // No case expects elsewhere, so if the action did not run, the comparison would fail
        // instead of passing by accident.
        Field reached = Field::elsewhere;
        PushCodes(c.keys);
        PushAction([&] { reached = FieldAtCursor(); });
        EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
        EXPECT_STREQ(FieldName(reached), FieldName(c.expected));
        EXPECT_EQ(qsoLog.nextQso, 1) << "no move between fields logs anything";
        TearDown();
    }
}

TEST_F(EntryCycleTest, WipeInAFieldEmptiesTheEntryRecord) {
    MakeContest("");
    // The Enter leaves the call field first, so Alt-W is pressed in RST sent and has to clear a
    // call that was already entered.
    PushCodes(Codes("DL1ABC\r") + std::vector<uint16_t>{keyAltW});
    Run({"TEST"});
    EXPECT_TRUE(RecordAt(1).call.Empty());
    // The wiped record is ready for a new contact: the report holds its default 599 again and is
    // not blank.
    EXPECT_EQ(RecordAt(1).rstSent, "599");
}

TEST_F(EntryCycleTest, ACommandInTheCallFieldIsNotLogged) {
    MakeContest("");
    bool helpShown = false;
    PushKeys("HELP\r");
    // Runs while the help window waits for a key, so its title can still be read in the top row.
    // The Esc pushed afterwards closes the window.
    PushAction([&] { helpShown = ScreenRow(1).find(" P O M O C ") != std::string::npos; });
    PushKey(keyEsc);
    Field reached = Field::elsewhere;
    // This second look comes after the Esc, when the program is waiting in the entry line again.
    PushAction([&] { reached = FieldAtCursor(); });
    Run({"TEST"});
    EXPECT_TRUE(helpShown);
    EXPECT_STREQ(FieldName(reached), FieldName(Field::call));
    EXPECT_TRUE(RecordAt(1).call.Empty());
    EXPECT_EQ(qsoLog.nextQso, 1);
    EXPECT_EQ(ReadBytes("TEST.LOG"), "") << "nothing reached the log file";
}

TEST_F(EntryCycleTest, SpaceInTheNrrReturnsToTheCallWithoutCompleting) {
    MakeContest("");
    // The first Space jumps from the call to the NRR, and the second leaves the NRR with 5 typed
    // in it.
    PushKeys("DL1ABC 5 ");
    Run({"TEST"});
    EXPECT_EQ(qsoLog.nextQso, 1);
    // The number stays a bare 5 because the padding to 005 belongs to completing the contact,
    // which did not happen.
    EXPECT_EQ(RecordAt(1).nrr, "5");
    EXPECT_EQ(ReadBytes("TEST.LOG"), "") << "nothing reached the log file";
}

TEST_F(EntryCycleTest, TheBannerReportsTheCallCheck) {
    struct Case {
        const char* what;
        // The contents of the log file before the program starts, so these contacts count as
        // worked already.
        std::string log;
        const char* call;
        const char* banner;
        uint8_t attr;
        // The multiplier left in the entry record after the check. It is empty unless the contact
        // brings a new one.
        const char* multiplierKept;
    };
    const std::string dl1 = RecordBytes(MakeRecord(1, "DL1XYZ", "20 ", "1000", 1, "DL1"));
    const std::string w1 = RecordBytes(MakeRecord(1, "W1AW", "20 ", "1000", 3, "W1"));
    std::string fullList;  // 400 multipliers on 20 m
    // Each of the 400 records has a different multiplier, M1 to M400, so the list for the band is
    // full and DL1 cannot be added although it is new.
    for (int n = 1; n <= 400; ++n)
        fullList += RecordBytes(MakeRecord(n, "K" + std::to_string(n) + "X", "20 ", "1000", 3,
                                           "M" + std::to_string(n)));
    // W1AW/KH6 is checked against a logged W1AW. It counts as another station because its
    // multiplier is KH6 and not W1, so the banner reports a new multiplier and no duplicate.
    const Case cases[] = {
        {"new multiplier", "", "DL1ABC", " DL1 new multiplier 20 m", 0x4F, "DL1"},
        {"multiplier worked", dl1, "DL1ABC", "  Multiplier WKD on 20 m", 0x7F, ""},
        {"duplicate", dl1, "DL1XYZ", "         DUPLICAT", 0x7F, ""},
        {"another station: the same call with another prefix", w1, "W1AW/KH6",
         " KH6 new multiplier 20 m", 0x4F, "KH6"},
        {"a full band list", fullList, "DL1ABC", "  Mult. list full on 20 m", 0x7F, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        MakeContest(c.log);
        std::string banner;
        uint8_t attr = 0;
        PushKeys(std::string(c.call) + "\r");
        // The banner appears on leaving the call field, so it is read when the program asks for
        // the key after that Enter.
        PushAction([&] {
            banner = Trimmed(ScreenText(19, 19, 27));
            attr = ScreenAttr(19, 19);
        });
        Run({"TEST"});
        EXPECT_EQ(banner, c.banner);
        EXPECT_EQ(attr, c.attr);
        // The fresh record's number depends on the loaded log: 1 for an empty file, 2 after one
        // contact and 401 after the full list.
        EXPECT_EQ(RecordAt(qsoLog.currentQso).multiplier, c.multiplierKept);
        TearDown();
    }
}

// While the call is typed: its country and points on the log window's bottom frame, DUPE
// there and the earlier contact in light red in the partial check when it would repeat one.
TEST_F(EntryCycleTest, TheTypedCallShowsItsCountryAndADuplicateBeforeEnter) {
    MakeContest(RecordBytes(MakeRecord(1, "DL1XYZ")));
    // Reads the frame row just below the interior's last row, 17, and strips the trailing line
    // characters. What remains is the text set into the frame, or an empty string for a plain
    // frame.
    auto frame = [] {
        std::string text = ScreenText(3, 18, 58);
        while (!text.empty() && text.back() == '\xCD') text.pop_back();
        return text;
    };
    std::vector<std::string> frames;
    uint8_t listedAttr = 0;
    PushKeys("K1");
    PushAction([&] { frames.push_back(frame()); });
    // Two Backspaces empty the field again, and the country and points must then disappear from
    // the frame.
    PushKeys("\b\b");
    PushAction([&] { frames.push_back(frame()); });
    PushKeys("DL1XYZ");
    PushAction([&] {
        frames.push_back(frame());
        // Row 19 is the first row of the partial check's list, so this is the colour of contact 1.
        // The expected 1Ch is light red on blue.
        listedAttr = ScreenAttr(3, 19);
    });
    Run({"TEST"});
    EXPECT_EQ(frames, (std::vector<std::string>{" United States  3 points ", "",
                                                " Germany  1 point  DUPE "}));
    EXPECT_EQ(listedAttr, 0x1C);
}

// The worked-before panel comes first, the prefix-unknown bar after it on its top row.
TEST_F(EntryCycleTest, AnUnknownPrefixStaysInSightWhileTheContactIsEntered) {
    MakeContest(RecordBytes(MakeRecord(1, "ZZ1ZZ", "40 ")));
    // The same call is in the log on 40 m but is entered on 20 m. The contact is therefore no
    // duplicate, yet the panel has something to list.
    PushKeys("ZZ1ZZ\r");
    std::string bar, band40;
    PushAction([&] {
        bar = ScreenText(14, 19, 28);
        band40 = Trimmed(ScreenText(1, 22, 61));
    });
    Run({"TEST"});
    EXPECT_EQ(bar, " ZZ1ZZ - prefix unknown  !  ");
    // The blank after 0F also ends the hexadecimal escape. A digit directly behind it would be
    // taken into the same character.
    EXPECT_EQ(band40, " 40 \x0F   1 1000 ZZ1ZZ 579 101") << "the panel is drawn too";
    EXPECT_EQ(RecordAt(2).points, 0);
}

TEST_F(EntryCycleTest, ADuplicateScoresNothingAndBeepsOnlyWhileTheKeyerIsIdle) {
    for (bool sending : {false, true}) {
        SCOPED_TRACE(sending ? "keyer sending" : "keyer idle");
        SetUp();
        MakeContest(RecordBytes(MakeRecord(1, "DL1XYZ")));
        PushKeys("DL1XYZ");
        // Text put into the send buffer just before the Enter makes the keyer busy at the moment
        // the duplicate is found.
        if (sending) PushAction([] { keyer.sendBuffer = "CQ TEST"; });
        PushKeys("\r");
        Run({"TEST"});
        EXPECT_EQ(RecordAt(2).points, 0);
        int beeps = 0;
        // A beep is recorded as a 500 Hz event followed by one of 0 Hz, so counting the 500 Hz
        // events counts the beeps.
        for (const ToneEvent& tone : headless.tones) beeps += tone.hz == 500;
        EXPECT_EQ(beeps, sending ? 0 : 1);
        TearDown();
    }
}

TEST_F(EntryCycleTest, PlusInTheNrrCompletesAndQueuesTheTuMessageBehindWhatIsSent) {
    struct Case {
        const char* nrrKeys;
        const char* sendBuffer;
    };
    // Both cases complete the contact as 005. Plus also puts the TU message behind the CQ TEST
    // text still waiting, while Enter leaves the buffer as it was.
    for (Case c : {Case{"5+", "CQ TEST MESSAGE 3"}, Case{"5\r", "CQ TEST "}}) {
        SCOPED_TRACE(c.nrrKeys);
        SetUp();
        MakeContest("");
        PushKeys("DL1ABC\r\r\r");
        // The buffer is filled after the three Enters, when the cursor is already in the NRR, so
        // leaving the earlier fields cannot affect it.
        PushAction([] { keyer.sendBuffer = "CQ TEST "; });
        PushKeys(c.nrrKeys);
        std::string buffer;
        PushAction([&] { buffer = keyer.sendBuffer; });
        Run({"TEST"});
        EXPECT_EQ(qsoLog.nextQso, 2);
        EXPECT_EQ(RecordAt(1).nrr, "005");
        EXPECT_EQ(buffer, c.sendBuffer);
        // Completing the contact uses up what the plus armed, so the next contact does not send
        // the message again.
        EXPECT_FALSE(keyer.tuArmed);
        TearDown();
    }
}

// "+" in the NRR field of a line without a call completes nothing, so it arms nothing: the
// next contact, completed with Enter, sends no TU message.
TEST_F(EntryCycleTest, PlusWithoutACallLeavesTheNextContactWithoutTu) {
    MakeContest("");
    PushKeys("\r5+");  // an empty call goes to the NRR field
    // The plus has brought the cursor back to the empty call field, so this contact is typed from
    // its beginning.
    PushKeys("DL1ABC\r\r\r5\r");
    std::string buffer;
    PushAction([&] { buffer = keyer.sendBuffer; });
    Run({"TEST"});
    EXPECT_EQ(qsoLog.nextQso, 2);
    EXPECT_EQ(buffer, "");
}

TEST_F(EntryCycleTest, QQ0QQShowsTheWelcomeWindowForASecond) {
    MakeContest("");
    // The lambda set as sleepMs below captures nothing, which works because these two variables
    // are static. They keep their values between runs of the test and are therefore reset first.
    static std::string shown;
    static int64_t waited;
    shown.clear();
    waited = 0;
    // Stands in for real waiting: it adds up the milliseconds asked for. The first call also
    // copies two rows of the screen, because the window is open only during the wait.
    platformOps.sleepMs = [](uint32_t ms) {
        if (shown.empty()) shown = ScreenText(15, 21, 36) + "|" + ScreenText(15, 22, 36);
        waited += ms;
    };
    PushKeys("QQ0QQ\r");
    Run({"TEST"});
    // The sum is checked, not the number of sleeps, so the second may be waited in several parts.
    EXPECT_EQ(waited, 1000);
    EXPECT_NE(shown.find(" WELCOME"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  GL in the contest! (QQ0QQ)"), std::string::npos) << shown;
    EXPECT_EQ(ScreenText(16, 22, 28).find("GL in the contest"), std::string::npos)
        << "the window is closed again";
}

TEST_F(EntryCycleTest, CompletingOnTheLastRowScrollsTheLogWindow) {
    // With six contacts the entry line stands on row 7 of eight. The first new contact moves it to
    // row 8 without scrolling, and the second has no row left, so the window scrolls by one and
    // starts with contact 2.
    MakeContest(LogOf(6));
    std::vector<int> afterFirst, afterSecond;
    auto rows = [] {
        std::vector<int> numbers;
        for (int row = 1; row <= 8; ++row) numbers.push_back(ShownNumber(row));
        return numbers;
    };
    PushKeys("OK1AAA\r\r\r1\r");
    PushAction([&] { afterFirst = rows(); });
    PushKeys("OK1BBB\r\r\r2\r");
    PushAction([&] { afterSecond = rows(); });
    Run({"TEST"});
    EXPECT_EQ(afterFirst, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(afterSecond, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(qsoLog.entryRow, 8);
    EXPECT_EQ(qsoLog.currentQso, 9);
}

TEST_F(EntryCycleTest, EditingContactFiveOfTwentyRewritesOnlyItsBytesAndKeepsItsTime) {
    const std::string original = LogOf(20);
    MakeContest(original);
    PushKey(keyAlt1);
    // The first 5 and Enter answer the question of Alt-1. Three Enters then pass the call and both
    // reports, and the 7 is added behind the number already in the NRR, giving 1057.
    PushKeys("5\r\r\r\r7\r");
    Run({"TEST"});
    std::string after = ReadBytes("TEST.LOG");
    ASSERT_EQ(after.size(), original.size());
    // Records are 61 bytes long, so contact 5 begins at 4 * 61 = 244 and ends before 5 * 61 = 305.
    // Nothing on either side may change.
    EXPECT_EQ(after.substr(0, 244), original.substr(0, 244));
    EXPECT_EQ(after.substr(305), original.substr(305));
    QsoRecord stored;
    // The file holds the record's bytes exactly as they lie in memory, so copying them back gives
    // a usable record.
    std::memcpy(&stored, after.data() + 244, sizeof stored);
    EXPECT_EQ(stored.nrr, "1057");
    // The clock of the test would give 1200 for a new contact. An edited one keeps the time it was
    // logged with.
    EXPECT_EQ(stored.time, "1000");
    EXPECT_EQ(stored.date, "080526");
    EXPECT_EQ(stored.call, "DL5X");
    EXPECT_EQ(RecordBytes(RecordAt(5)), after.substr(244, 61));
    EXPECT_EQ(qsoLog.nextQso, 21);
    // After the edit the entry line goes on to the following contact and does not jump to the new
    // record.
    EXPECT_EQ(qsoLog.currentQso, 6);
}

TEST_F(EntryCycleTest, AFieldLeftByMovingTheEntryLineLeavesTheRecordMovedToAsShown) {
    // The fresh record's field holds a longer text than the same field of contact 1, and
    // Up moves the entry line onto contact 1 from inside that field.
    struct Case {
        const char* field;
        // Gives contact 1 a shorter value than the one typed. In the call case it has 12
        // characters against 14 typed, so two characters could be left over on the row.
        void (*shorten)(QsoRecord& first);
        std::vector<uint16_t> keys;
    };
    const Case cases[] = {
        {"call", [](QsoRecord& first) { first.call.Set("DL1ABCDEFGHI"); }, Codes("OK1ABCDEFGHIJK")},
        {"RST sent", [](QsoRecord& first) { first.rstSent.Set("5"); }, Codes("OK1AAA\r")},
        {"RST received", [](QsoRecord& first) { first.rstRcvd.Set("5"); }, Codes("OK1AAA\t")},
        {"NRR", [](QsoRecord& first) { first.nrr.Set("7"); }, Codes("OK1AAA 1234")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        SetUp();
        QsoRecord first = MakeRecord(1, "DL1XYZ");
        c.shorten(first);
        MakeContest(RecordBytes(first));
        std::string loaded, afterMove;
        // Runs before the first key and keeps the row as it was drawn from the loaded log. The row
        // must look the same after the move.
        PushAction([&] { loaded = LogRow(1); });
        PushCodes(c.keys + std::vector<uint16_t>{keyUp});
        PushAction([&] { afterMove = LogRow(1); });
        Run({"TEST"});
        EXPECT_EQ(qsoLog.currentQso, 1);
        EXPECT_EQ(afterMove, loaded);
        TearDown();
    }
}

TEST_F(EntryCycleTest, AFullLogRefusesANewContactAndKeepsTheLog) {
    // One place is left, so the contact typed below becomes number 3000 and fills the log.
    MakeContest(LogOf(2999));
    std::string bar;
    int current = 0;
    PushKeys("OK1ABC\r\r\r5\r");
    PushAction([&] {
        bar = ScreenText(15, 19, 27);
        current = qsoLog.currentQso;
    });
    Run({"TEST"});
    EXPECT_EQ(bar, "LOG FULL - 3000 QSOS LOGGED");
    EXPECT_EQ(current, 3001) << "the entry line stands on the full log's entry record";
    EXPECT_EQ(qsoLog.nextQso, 3001);
    EXPECT_EQ(ReadBytes("TEST.LOG").size(), 3000u * 61);
    EXPECT_EQ(RecordAt(3000).call, "OK1ABC");
}

TEST_F(EntryCycleTest, AFullLogStartsWithAnEntryLineAndTypingIntoItChangesNoRecord) {
    const std::string log = LogOf(3000);
    MakeContest(log);
    std::string lastContact, entryLine, bar;
    Field field = Field::elsewhere;
    PushAction([&] {
        // The entry line stands directly below contact 3000, so the row above it must show that
        // contact.
        lastContact = Trimmed(LogRow(qsoLog.entryRow - 1));
        entryLine = Trimmed(LogRow(qsoLog.entryRow));
        bar = ScreenText(15, 19, 27);
        field = FieldAtCursor();
    });
    // A new contact typed as usual, then one ended with Space and one with Tab.
    PushKeys("OK1NEW\r\r\r123\r" "OK2NEW " "OK3NEW\t");
    std::string afterTyping;
    PushAction([&] { afterTyping = Trimmed(LogRow(qsoLog.entryRow)); });
    // The command has to work although new contacts are refused. Y confirms it, and Run returns 0
    // instead of the status for a script that ran out.
    PushKeys("QUIT\rY");
    EXPECT_EQ(Run({"TEST"}), 0) << "a command still runs in the full log's entry line";
    EXPECT_EQ(lastContact.substr(0, 20), "   3000 1000 DL3000X") << lastContact;
    EXPECT_EQ(entryLine, std::string(28, ' ') + "20  599 599       0") << "an entry line, not contact 3000";
    EXPECT_EQ(field, Field::call);
    EXPECT_EQ(bar, "LOG FULL - 3000 QSOS LOGGED");
    EXPECT_EQ(afterTyping, entryLine) << "what was typed went";
    EXPECT_EQ(ReadBytes("TEST.LOG"), log) << "no record changed";
}

// ---- corrections of logged contacts -------------------------------------------------------

// Record n of the log file as it stands on the disk now.
QsoRecord StoredRecord(int n) {
    std::string bytes = ReadBytes("TEST.LOG");
    QsoRecord stored{};
    size_t at = static_cast<size_t>(n - 1) * sizeof stored;
    if (bytes.size() >= at + sizeof stored) std::memcpy(&stored, bytes.data() + at, sizeof stored);
    return stored;
}

// Ten logged contacts: 001 OK2PBG, 002-009 DL2X-DL9X, 010 DL2XYZ.
std::string FindLog() {
    std::string bytes = RecordBytes(MakeRecord(1, "OK2PBG"));
    for (int n = 2; n <= 9; ++n) bytes += RecordBytes(MakeRecord(n, "DL" + std::to_string(n) + "X"));
    return bytes + RecordBytes(MakeRecord(10, "DL2XYZ"));
}

// Alt-S finds 010 DL2XYZ; the keys typed next are the found contact's, not a search on to
// 001. Only Alt-S, which the bar names, searches on.
TEST_F(EntryCycleTest, AfterAFindTheKeysTypedEditTheFoundContact) {
    MakeContest(FindLog());
    std::string bar, entryCall;
    int current = 0;
    PushKey(keyAltS);
    PushKeys("DL2XYZ\r");
    PushPause();  // the operator looks at what was found
    PushAction([&] { bar = Trimmed(ScreenText(15, 19, 35)); });
    PushKeys("XX");
    PushAction([&] {
        current = qsoLog.currentQso;
        entryCall = Trimmed(ScreenText(15, 9 + qsoLog.entryRow, 14));
    });
    PushKey(keyDown);
    Run({"TEST"});
    EXPECT_EQ(bar, "QSO 10 FOUND - ALT-S: SEARCH ON");
    EXPECT_EQ(current, 10);
    EXPECT_EQ(entryCall, "DL2XYZXX");
    EXPECT_EQ(RecordAt(10).call, "DL2XYZXX");
    EXPECT_EQ(RecordAt(1).call, "OK2PBG") << "contact 001 is left alone";
    EXPECT_EQ(StoredRecord(1).call, "OK2PBG");

    SetUp();
    MakeContest(FindLog());
    PushKey(keyAltS);
    PushKeys("2X\r");
    PushPause();
    PushKey(keyAltS);  // search on: 002 DL2X is the next earlier match
    PushPause();
    PushKeys("Y");
    PushAction([&] { current = qsoLog.currentQso; });
    Run({"TEST"});
    EXPECT_EQ(current, 2);
}

// A correction reaches the disk as soon as the entry line leaves the contact, whichever
// key leaves it and whatever was changed: a crash right after keeps it.
TEST_F(EntryCycleTest, AChangedLoggedContactIsOnTheDiskOnceTheEntryLineLeavesIt) {
    using Value = std::string (*)(const QsoRecord&);  // one field of the record
    const Value call = [](const QsoRecord& r) { return r.call.Text(); };
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;  // on contact 10 of 10; 0 is a pause
        Value field;
        const char* stored;
    };
    const std::vector<uint16_t> callChanged = Codes("\bD");  // DL10X -> DL10D
    const Case cases[] = {
        {"call, Down", callChanged + std::vector<uint16_t>{keyDown}, call, "DL10D"},
        {"call, Up", callChanged + std::vector<uint16_t>{keyUp}, call, "DL10D"},
        {"call, PgUp", callChanged + std::vector<uint16_t>{keyPgUp}, call, "DL10D"},
        {"call, Alt-E", callChanged + std::vector<uint16_t>{keyAltE}, call, "DL10D"},
        {"call, Alt-B", callChanged + std::vector<uint16_t>{keyAltB}, call, "DL10D"},
        {"call, Alt-1 to contact 3", callChanged + std::vector<uint16_t>{keyAlt1} + Codes("3\r"), call, "DL10D"},
        {"call, Alt-S to contact 5", callChanged + std::vector<uint16_t>{keyAltS} + Codes("DL5X\r") +
                                         std::vector<uint16_t>{0, keyEsc},
         call, "DL10D"},
        {"report sent, Up", Codes("\r7") + std::vector<uint16_t>{keyUp},
         [](const QsoRecord& r) { return r.rstSent.Text(); }, "579"},
        {"report received, Down", Codes("\t3") + std::vector<uint16_t>{keyDown},
         [](const QsoRecord& r) { return r.rstRcvd.Text(); }, "539"},
        {"number, Alt-E", Codes(" 1") + std::vector<uint16_t>{keyAltE},
         [](const QsoRecord& r) { return r.nrr.Text(); }, "1101"},
        {"points with Ctrl-P, Down", std::vector<uint16_t>{keyCtrlP, keyUp, keyEsc, keyDown},
         [](const QsoRecord& r) { return std::to_string(r.points); }, "2"},
        {"time with Alt-F, Down", std::vector<uint16_t>{keyAltF} + Codes("0955\r\r") + std::vector<uint16_t>{keyDown},
         [](const QsoRecord& r) { return r.time.Text(); }, "0955"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        MakeContest(LogOf(10));
        std::string stored;
        bool whole = false;
        PushKey(keyUp);  // onto contact 10
        for (uint16_t code : c.keys) code == 0 ? PushPause() : PushKey(code);
        PushAction([&] {
            // What a SIGKILL would leave: the file as it is now.
            stored = c.field(StoredRecord(10));
            whole = RecordBytes(StoredRecord(10)) == RecordBytes(RecordAt(10));
        });
        Run({"TEST"});
        EXPECT_EQ(stored, c.stored);
        EXPECT_TRUE(whole) << "the record on the disk is the one in memory";
        TearDown();
    }
}

// Alt-B and Alt-E move the entry line from every field and with any number of contacts,
// so that the next contact is never typed into the old one: after Alt-E the call typed
// is a new contact and the contact left keeps its values.
TEST_F(EntryCycleTest, AltBAndAltEMoveFromEveryFieldWithAnyNumberOfContacts) {
    struct Case {
        const char* field;
        const char* toField;  // keys from the call field to it
    };
    const Case fields[] = {{"call", ""}, {"RST sent", "\r"}, {"RST received", "\t"}, {"NRR", " "}};
    for (int logged : {3, 10}) {
        for (const Case& c : fields) {
            SCOPED_TRACE(std::string(c.field) + " with " + std::to_string(logged) + " contacts");
            SetUp();
            MakeContest(LogOf(logged));
            int afterB = 0, afterE = 0;
            Field fieldAfterB = Field::elsewhere;
            PushKey(keyUp);  // onto the last contact
            PushKeys(c.toField);
            PushKey(keyAltB);
            PushAction([&] {
                afterB = qsoLog.currentQso;
                fieldAfterB = FieldAtCursor();
            });
            PushKey(keyDown);  // onto contact 2
            PushKeys(c.toField);
            PushKey(keyAltE);
            PushAction([&] { afterE = qsoLog.currentQso; });
            PushKeys("JA1ABC\r\r\r7\r");
            Run({"TEST"});
            EXPECT_EQ(afterB, 1);
            EXPECT_STREQ(FieldName(fieldAfterB), FieldName(Field::call));
            EXPECT_EQ(afterE, logged + 1);
            EXPECT_EQ(qsoLog.nextQso, logged + 2) << "JA1ABC is a new contact";
            EXPECT_EQ(RecordAt(logged + 1).call, "JA1ABC");
            EXPECT_EQ(RecordAt(logged + 1).nrr, "007");
            for (int n = 1; n <= logged; ++n) {
                // What was typed went nowhere else (the call check may score a contact).
                const QsoRecord stored = StoredRecord(n), loaded = MakeRecord(n, "DL" + std::to_string(n) + "X");
                EXPECT_EQ(stored.call, loaded.call.View()) << n;
                EXPECT_EQ(stored.rstSent, loaded.rstSent.View()) << n;
                EXPECT_EQ(stored.rstRcvd, loaded.rstRcvd.View()) << n;
                EXPECT_EQ(stored.nrr, loaded.nrr.View()) << n;
            }
            TearDown();
        }
    }
}

// After Alt-F the cursor is back in the call field of the contact whose time changed, the
// bar says which contact the keys edit, and the change is on the disk.
TEST_F(EntryCycleTest, AfterAltFTheCallFieldOfTheContactIsBackAndTheBarNamesIt) {
    MakeContest(LogOf(10));
    Field field = Field::elsewhere;
    std::string bar;
    int current = 0;
    PushKey(keyUp);
    PushKey(keyAltF);
    PushKeys("0955\r\r");
    PushAction([&] {
        field = FieldAtCursor();
        current = qsoLog.currentQso;
        bar = Trimmed(ScreenText(15, 19, 35));
    });
    Run({"TEST"});
    EXPECT_STREQ(FieldName(field), FieldName(Field::call));
    EXPECT_EQ(current, 10);
    EXPECT_EQ(bar, "KEYS EDIT QSO 10 - ALT-E: NEW QSO");
    EXPECT_EQ(StoredRecord(10).time, "0955");
    EXPECT_EQ(RecordAt(10).rstRcvd, "579") << "the report is untouched";
}

// The report fields open on the S digit: a correction there is one key (7 gives 579),
// and a whole report typed from its first digit is the report, not 557.
TEST_F(EntryCycleTest, AReportTypedWholeOrByItsSDigitIsLoggedAsMeant) {
    struct Case {
        const char* sent;
        const char* received;
        const char* loggedSent;
        const char* loggedReceived;
    };
    for (Case c : {Case{"579", "339", "579", "339"}, Case{"7", "4", "579", "549"}, Case{"", "", "599", "599"}}) {
        SCOPED_TRACE(std::string(c.sent) + "/" + c.received);
        SetUp();
        MakeContest("");
        PushKeys(std::string("DL1ABC\r") + c.sent + "\r" + c.received + "\r5\r");
        Run({"TEST"});
        EXPECT_EQ(RecordAt(1).rstSent, c.loggedSent);
        EXPECT_EQ(RecordAt(1).rstRcvd, c.loggedReceived);
        TearDown();
    }
}

// The quit answered N leaves the entry line showing what its record holds, from any field.
TEST_F(EntryCycleTest, QuitAnsweredNoLeavesTheCallOnTheScreenAsTheRecordKeepsIt) {
    for (const char* toField : {"\r", "\t", " "}) {
        SCOPED_TRACE(toField[0] == '\r' ? "RST sent" : toField[0] == '\t' ? "RST received" : "NRR");
        SetUp();
        MakeContest("");
        std::string shown;
        PushKeys(std::string("DL1ABC") + toField);
        PushKey(keyAltX);
        PushKeys("N");
        PushAction([&] { shown = Trimmed(ScreenText(15, 9 + qsoLog.entryRow, 14)); });
        Run({"TEST"});
        EXPECT_EQ(shown, "DL1ABC");
        EXPECT_EQ(RecordAt(1).call, "DL1ABC");
        TearDown();
    }
}

TEST(EntryCycleStamps, DateAndTimeComeFromTheProgramClock) {
    StartHeadless(MakeScratchDirectory("stamps"));
    struct Case {
        int year, month, day, hour, minute;
        const char* date;
        const char* time;
    };
    for (Case c : {Case{2026, 5, 9, 12, 0, "090526", "1200"}, Case{2000, 1, 1, 0, 0, "010100", "0000"},
                   Case{2031, 12, 31, 23, 59, "311231", "2359"}}) {
        // The 59 seconds must be cut off, not rounded: rounding would turn 23:59 on 31 December
        // into 0000 of the next day.
        UseFakeClock(EpochMicros(c.year, c.month, c.day, c.hour, c.minute, 59));
        EXPECT_EQ(DateText(), c.date);
        EXPECT_EQ(TimeText(), c.time);
    }
}

TEST(EntryCycleBeep, EachBeepIs40MsOfToneAnd60MsOfSilence) {
    StartHeadless(MakeScratchDirectory("beep"));
    // A pitch other than the usual 500 shows that Beep takes its frequency from the keyer.
    keyer.toneHz = 700;
    Beep(2);
    std::vector<std::pair<int64_t, uint16_t>> tones;
    for (const ToneEvent& tone : headless.tones) tones.emplace_back(tone.atMicros, tone.hz);
    // The first beep sounds from 0 to 40 ms and the silence lasts until 100 ms, where the second
    // one starts. The silence after the last beep leaves no event.
    EXPECT_EQ(tones, (std::vector<std::pair<int64_t, uint16_t>>{
                         {0, 700}, {40'000, 0}, {100'000, 700}, {140'000, 0}}));
    // The keyer is shared by the tests in this program, and the duplicate test counts beeps at 500
    // Hz, so the pitch is put back.
    keyer.toneHz = 500;
}

}  // namespace

namespace {

int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace

// Ins on a duplicate keys message 9 once, whether the keyer was idle or sending.
TEST_F(EntryCycleTest, InsOnADuplicateKeysTheNoticeOnce) {
    for (bool sending : {false, true}) {
        SCOPED_TRACE(sending ? "keyer sending" : "keyer idle");
        SetUp();
        MakeContest(RecordBytes(MakeRecord(1, "DL1XYZ")));
        if (sending) PushAction([] { AppendToSendBuffer("CQ TEST"); });
        PushKeys("DL1XYZ");
        PushKey(0x5200);  // Ins
        std::string buffer, message9;
        PushAction([&] {
            buffer = keyer.sendBuffer;
            message9 = station.cwMessage[9];
        });
        Run({"TEST"});
        ASSERT_FALSE(message9.empty());
        EXPECT_EQ(Occurrences(buffer, message9), 1) << buffer;
        TearDown();
    }
}

// The panel's loop line and the loop agree at every moment of a run: CQCQ switches it on,
// a call typed holds it, "+" logs the contact with TU, F1 runs it again.
TEST_F(EntryCycleTest, TheCqLoopLineOnThePanelFollowsTheLoop) {
    MakeContest("");
    struct Moment {
        const char* name;
        std::string shown;
        bool held;
    };
    std::vector<Moment> moments;
    auto note = [&](const char* name) {
        PushAction([&moments, name] {
            moments.push_back({name, ScreenText(46, 8, 4), CqLoopHeld()});
        });
    };
    PushKeys("CQCQ5\r");
    PushKey(0x3B00);  // F1
    note("F1 with the loop on");
    PushKeys("S");
    note("a call being typed");
    PushKeys("53ABC");
    PushKey(0x5200);  // Ins
    note("Ins");
    PushKeys("\r\r\r5+");
    note("logged with +");
    PushKey(0x3B00);
    note("F1 again");
    Run({"TEST"});
    ASSERT_EQ(moments.size(), 5u);
    const bool heldAt[] = {false, true, true, true, false};
    for (size_t i = 0; i < moments.size(); ++i) {
        SCOPED_TRACE(moments[i].name);
        EXPECT_EQ(moments[i].held, heldAt[i]);
        EXPECT_EQ(moments[i].shown, moments[i].held ? "HELD" : "ON  ");
    }
    EXPECT_EQ(qsoLog.nextQso, 2) << "S53ABC was logged";
}
