// The time windows: the " GMT OK? " window that sets the program clock, and the time and
// date edit of one logged contact.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/field_editor.h"
#include "app/logging_fixture.h"
#include "app/startup.h"
#include "config/time_adjust.h"
#include "log/qso_log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "screen/windows.h"

namespace {

// Plays scripted keys into the clock window and the contact time window on a fake clock, then
// compares the clock, the log record, the screen and the stored correction. TimeAdjustTest
// prepares a clock, a log and a window for calling one routine directly, and ContactTimeTest adds
// a single contact to it. ClockInTheRunTest instead plays whole runs of the program, which end
// when the script is used up. Keys and look-in actions must be queued before the call, since an
// action sees a window only while that window waits for a key.
class TimeAdjustTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless(MakeScratchDirectory("time"));
        ResetRunState();  // the clock stands at 09.05.2026 12:00:00
        // The 17 seconds tell two outcomes apart: a clock set from a typed time ends in :00, an
        // untouched one still in :17.
        AdvanceFakeClock(17'000'000);                 // 12:00:17
        InitWindows();
        AllocateLog();
        qsoLog.currentQso = qsoLog.nextQso = 1;
        qsoLog.entryRow = 1;
        SetBackground(2);
        SetWindow(2, 10, 60, 17);
    }
    void TearDown() override {
        ClearKeyScript();
        FreeLog();
    }
};

void PushAll(const std::vector<uint16_t>& keys) {
    for (uint16_t key : keys) PushKey(key);
}

// Each character becomes one key code. This suits ASCII only: where char is signed, a byte from
// 0x80 up would be widened to a different code.
std::vector<uint16_t> Typed(std::string_view text) { return {text.begin(), text.end()}; }

// Takes the left side by value and appends to the copy, so short sequences such as enter and esc
// can be reused in many cases.
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string ClockNow() {
    ClockTime t = ReadClock();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

TEST_F(TimeAdjustTest, TheClockWindowSetsTimeAndDateAsTyped) {
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        // Times are typed as HHMM and dates as DDMMYY. Enter on the time sets the clock at once,
        // so a later Esc on the date drops just the date. Two-digit years up to 50 count as 20xx
        // and from 51 as 19xx: 50 gives 2050, 99 gives 1999, and 51 gives 1951, which leaves the
        // clock unchanged.
        const char* clock;
    };
    const std::vector<uint16_t> enter = {keyEnter}, esc = {keyEsc}, tab = {keyTab};
    const Case cases[] = {
        {"Enter twice without typing", enter + enter, "2026-05-09 12:00:17"},
        {"a typed time", Typed("1530") + enter + esc, "2026-05-09 15:30:00"},
        {"an hour the clock refuses", Typed("2500") + enter + esc, "2026-05-09 12:00:17"},
        {"letters for a time", Typed("12AB") + enter + esc, "2026-05-09 12:00:17"},
        {"Esc on the time after typing", Typed("1530") + esc, "2026-05-09 12:00:17"},
        {"Esc on the date keeps the time", Typed("1530") + enter + Typed("010150") + esc,
         "2026-05-09 15:30:00"},
        {"year 50 is 2050", tab + Typed("010150") + enter, "2050-01-01 12:00:17"},
        {"year 99 is 1999", tab + Typed("311299") + enter, "1999-12-31 12:00:17"},
        {"year 51 is 1951, which the clock refuses", tab + Typed("010151") + enter, "2026-05-09 12:00:17"},
        {"month 13", tab + Typed("131326") + enter, "2026-05-09 12:00:17"},
        {"Up in the date goes back to the time",
         tab + std::vector<uint16_t>{keyUp} + Typed("0800") + enter + esc, "2026-05-09 08:00:00"},
        {"Down on the time, Tab on the date", std::vector<uint16_t>{keyDown, keyTab}, "2026-05-09 12:00:17"},
        {"time and date", Typed("0705") + enter + Typed("241226") + enter, "2026-12-24 07:05:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case needs the same starting moment. The framework has already called SetUp once
        // and calls TearDown again after the loop, so both have to bear running twice in a row.
        SetUp();
        fieldEdited = true;  // left over from another form: the window starts afresh
        PushAll(c.keys);
        CheckClock();
        EXPECT_EQ(ClockNow(), c.clock);
        EXPECT_EQ(OpenWindowCount(), 0);
        // An empty script shows that the window closed on the last key of the case and not before
        // it.
        EXPECT_EQ(PendingScriptItems(), 0u);
        TearDown();
    }
}

TEST_F(TimeAdjustTest, TheClockWindowShowsTheClockOnGreen) {
    std::vector<std::string> rows;
    uint8_t inside = 0;
    PushAction([&] {
        for (int row = 10; row <= 13; ++row) rows.push_back(ScreenText(45, row, 28));
        inside = ScreenAttr(60, 12);
    });
    PushKey(keyEsc);
    // Taken before the window opens, to be compared with the same row once it has closed.
    std::string before = ScreenRow(11);
    CheckClock();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NE(rows[0].find(" GMT OK? "), std::string::npos);
    // The two skipped characters are the frame in column 45 and the blank in column 46.
    EXPECT_EQ(rows[1].substr(2, 11), "TIME : 1200");
    EXPECT_EQ(rows[2].substr(2, 13), "DATE : 090526");
    // The high four bits of the attribute are the background: 2 is green.
    EXPECT_EQ(inside >> 4, 2);
    EXPECT_EQ(ScreenRow(11), before) << "the window is closed";
}

// Opened in the last moments of the year, the window shows the time and the date of one
// moment: the old day's with the old time or the new day's with the new one (an Enter on
// the date would set the clock by what it shows).
TEST_F(TimeAdjustTest, TheClockWindowAtMidnightShowsTheTimeAndDateOfOneMoment) {
    // Each read moves the clock on by 1000 microseconds, so the nine starting points let midnight
    // fall after a different number of reads: from 2500 before midnight, three reads carry the
    // clock past it. The odd 500 keeps every reading off midnight itself.
    for (int beforeMidnightMicros = 500; beforeMidnightMicros <= 8500; beforeMidnightMicros += 1000) {
        SCOPED_TRACE(beforeMidnightMicros);
        SetUp();
        // Has to follow SetUp, which puts the clock back to its usual starting moment.
        UseFakeClock(EpochMicros(2027, 1, 1, 0, 0, 0) - beforeMidnightMicros);
        AdvanceFakeClockAtEachRead(1000);
        std::string time, date;
        PushAction([&] {
            time = ScreenText(54, 11, 4);
            date = ScreenText(54, 12, 6);
        });
        PushKey(keyEsc);
        CheckClock();
        AdvanceFakeClockAtEachRead(0);
        std::string shown = date + " " + time;
        // A time and date taken on two sides of midnight would show as 311226 0000 or 010127 2359,
        // and both fail here.
        EXPECT_TRUE(shown == "311226 2359" || shown == "010127 0000") << shown;
        TearDown();
    }
}

class ContactTimeTest : public TimeAdjustTest {
protected:
    void SetUp() override {
        TimeAdjustTest::SetUp();
        // The base SetUp comes first because it allocates the log this record is put in and sets
        // both numbers to 1. The next free number then becomes 2, and contact 1 stays current as
        // the one to edit.
        RecordAt(1) = MakeRecord(1, "OK1ABC", "20 ", "1000", 2, "OK1");
        qsoLog.nextQso = 2;
        qsoLog.currentQso = 1;
    }
};

TEST_F(ContactTimeTest, TheContactKeepsWhatWasAcceptedCutToItsField) {
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        // Each field is stored when it is accepted, so Esc on the date keeps a time already
        // entered. Text is cut to 4 characters for the time and 6 for the date; otherwise it goes
        // in as typed, and even 9999 and ABCDEF are kept.
        const char* time;
        const char* date;
    };
    const std::vector<uint16_t> enter = {keyEnter}, esc = {keyEsc}, tab = {keyTab};
    const Case cases[] = {
        {"five characters of time", Typed("12345") + enter + esc, "1234", "080526"},
        {"Esc at once", esc, "1000", "080526"},
        {"Esc on the time after typing", Typed("1111") + esc, "1000", "080526"},
        {"Esc on the date keeps the time", Typed("1111") + enter + Typed("010101") + esc, "1111", "080526"},
        {"seven characters of date", tab + Typed("0106270") + enter, "1000", "010627"},
        {"Up in the date, Tab in the time",
         tab + std::vector<uint16_t>{keyUp, keyTab} + Typed("020202") + enter, "1000", "020202"},
        {"nothing is checked", Typed("9999") + enter + Typed("ABCDEF") + enter, "9999", "ABCDEF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        PushAll(c.keys);
        EditContactTime();
        const QsoRecord& record = RecordAt(1);
        EXPECT_EQ(record.time, c.time);
        EXPECT_EQ(record.date, c.date);
        EXPECT_EQ(record.points, 2) << "points and multiplier are not touched";
        EXPECT_EQ(record.multiplier, "OK1");
        EXPECT_EQ(OpenWindowCount(), 0);
        TearDown();
    }
}

TEST_F(ContactTimeTest, TheWindowIsTitledWithTheCallOnMagenta) {
    std::string title, time, date;
    uint8_t inside = 0;
    PushAction([&] {
        title = ScreenText(35, 10, 28);
        time = ScreenText(37, 11, 11);
        date = ScreenText(37, 12, 13);
        inside = ScreenAttr(55, 12);
    });
    PushKey(keyEsc);
    EditContactTime();
    EXPECT_NE(title.find(" OK1ABC "), std::string::npos) << title;
    EXPECT_EQ(time, "TIME : 1000");
    EXPECT_EQ(date, "DATE : 080526");
    // Background 5 is magenta, which sets this window apart from the green clock window.
    EXPECT_EQ(inside >> 4, 5);
}

class ClockInTheRunTest : public LoggingTest {};

TEST_F(ClockInTheRunTest, ContactsAfterAClockCorrectionCarryTheCorrectedTime) {
    MakeContest("");
    PushKey(keyAltT);
    PushKeys("1530\r");
    // Enter on the date closes the clock window, so the keys after it go to the entry line and log
    // a contact.
    PushKeys("241226\r");
    PushKeys("OK1ABC\r\r\r5\r");
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    EXPECT_EQ(RecordAt(1).time, "1530");
    EXPECT_EQ(RecordAt(1).date, "241226");
}

TEST_F(ClockInTheRunTest, AContactsNewTimeShowsOnItsLineAtOnce) {
    MakeContest(LogOf(2));
    PushKey(keyUp);
    PushKey(keyAltF);
    // Up has selected contact 2, the last one. Enter stores the new time and Esc leaves the date
    // alone; the action below then reads the line before any further key could redraw it.
    PushKeys("1234\r\x1b");
    std::string line;
    PushAction([&] { line = LogRow(qsoLog.entryRow); });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    EXPECT_EQ(RecordAt(2).time, "1234");
    EXPECT_EQ(line.substr(3, 9), " 002 1234") << line;
}

TEST_F(ClockInTheRunTest, ACorrectionIsKeptInTheContestDirectoryAndSurvivesARestart) {
    MakeContest("");
    PushKey(keyAltT);
    PushKeys("1530\r\x1b");
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    // The file holds the difference from the system clock and not a time of day: 3.5 hours are 3.5
    // * 3600 = 12600 seconds.
    EXPECT_EQ(ReadBytes("VARNO.CLK"), "12600\r\n") << "15:30 less 12:00, in seconds";

    SetClockOffsetMicros(0);  // a new run starts from the system clock
    std::string window;
    // The contact is logged before the clock window is opened, so its time shows that the
    // correction was applied at start-up.
    PushKeys("OK1ABC\r\r\r5\r");
    PushKey(keyAltT);
    PushAction([&] { window = ScreenText(46, 11, 26); });
    PushKeys("\x1b");
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    EXPECT_EQ(RecordAt(1).time, "1530") << "stamped with the corrected time after the restart";
    EXPECT_EQ(window, " TIME : 1530  PC+03:30:00 ") << "the window says a correction is in force";
}

TEST_F(ClockInTheRunTest, WithoutACorrectionTheWindowShowsNoneAndWritesNothing) {
    MakeContest("");
    std::string window;
    PushKey(keyAltT);
    PushAction([&] { window = ScreenText(46, 11, 26); });
    PushKeys("\r\r");  // the date set to the same day: no change of the clock
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    EXPECT_EQ(window, " TIME : 1200              ");
    EXPECT_FALSE(FileExists("VARNO.CLK"));
}

// The contest must go on: a junk correction file is set aside for the operator, the bar
// says so and the contacts are stamped by the uncorrected clock.
TEST_F(ClockInTheRunTest, AJunkCorrectionFileIsSetAsideAndTheRunGoesOnWithoutACorrection) {
    MakeContest("");
    for (const char* text : {"", "soon\r\n", "99999999999999\r\n"}) {
        SCOPED_TRACE(text);
        // Clears both the correction file and the .BAD copy of the previous pass, so the copy
        // found below was made in this one.
        for (const std::string& old : ListFiles("VARNO.CLK*")) std::remove(PathOf(old).c_str());
        WriteBytes("VARNO.CLK", text);
        SetClockOffsetMicros(0);
        std::string bar;
        // Queued ahead of the contact's keys, to read the bar before anything typed could replace
        // the message.
        PushAction([&] { bar = ScreenText(15, 19, 35); });
        PushKeys("OK1ABC\r\r\r5\r");
        EXPECT_EQ(Run({"TEST"}), scriptEndedStatus) << LastEndReport();
        // The contest is made once, outside the loop, and each pass logs another contact, so the
        // newest record is looked up instead of number 1.
        EXPECT_EQ(RecordAt(qsoLog.nextQso - 1).time, "1200") << "no correction";
        EXPECT_FALSE(FileExists("VARNO.CLK"));
        EXPECT_EQ(ReadBytes("VARNO.CLK.BAD"), text);
        EXPECT_NE(bar.find("VARNO.CLK DAMAGED, KEPT AS .BAD"), std::string::npos) << bar;
    }
}

TEST(ClockCorrectionText, SignHoursMinutesSecondsOrDays) {
    struct Case {
        int64_t seconds;
        const char* text;
    };
    // Below one day the text is sign, hours, minutes and seconds: 12583 = 3 * 3600 + 29 * 60 + 43.
    // From one day on it is days, hours and minutes without seconds, so 183840 seconds give
    // +2d03:04. Zero gives no text.
    for (Case c : {Case{0, ""}, Case{5, "+00:00:05"}, Case{-5, "-00:00:05"}, Case{12583, "+03:29:43"},
                   Case{86'399, "+23:59:59"}, Case{86'400 * 2 + 3 * 3600 + 4 * 60, "+2d03:04"},
                   Case{-86'400 * 400, "-400d00:00"}})
        EXPECT_EQ(CorrectionText(c.seconds * 1'000'000), c.text) << c.seconds;
    EXPECT_EQ(CorrectionText(400'000), "") << "under a second";
}

}  // namespace
