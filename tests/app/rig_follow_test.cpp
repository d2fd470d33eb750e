// The band follows the radio, run headless through the whole program with the real poll
// thread against Hamlib's dummy radio behind a rigctld of the test's own: a move to another
// contest band does what the band keys do, outside the bands the band stays and the panel
// says so, a contact keeps the radio's frequency (the side file, the Cabrillo line), a move
// made while a contact is finished waits for the next one, and a radio that stops answering
// is shown lost while logging goes on, until it answers again.
#include <string>

#include "app/logging_fixture.h"
#include "config/status_panel.h"
#include "export/cabrillo.h"
#include "log/qso_frequency.h"
#include "platform/news.h"
#include "platform/options.h"
#include "platform/rig.h"
#include "platform/rig_daemon.h"

// Hamlib 4.5's network backend leaves about 750 bytes behind at each opening of a radio
// after the first (a reconnection); the sanitizer build's leak check leaves out what that
// library holds at the end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libhamlib.so\n"; }

namespace {

// The radio's line of the status panel, trailing blanks cut.
std::string RigLine() { return Trimmed(ScreenText(rigStatusColumn, rigStatusRow, static_cast<int>(rigStatusWidth))); }

// The band text on the entry line.
std::string EntryBand() { return ScreenText(30, 9 + qsoLog.entryRow, 3); }

// Rows 9-25 (all but the status panel and the clock), cells and attributes, and the cursor.
std::string LowerScreen() {
    std::string cells;
    for (int row = 9; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            cells += ScreenText(column, row, 1) + static_cast<char>(ScreenAttr(column, row));
    return cells + "cursor " + std::to_string(ScreenCursorColumn()) + "," + std::to_string(ScreenCursorRow());
}

class RigFollowTest : public LoggingTest {
protected:
    void SetUp() override {
        LoggingTest::SetUp();
        if (!RigSupportBuilt()) GTEST_SKIP() << "built without Hamlib";
        ASSERT_TRUE(RigToolsInstalled()) << "rigctld and rigctl come with libhamlib-utils (make deps)";
        ASSERT_TRUE(daemon.Start());
        ASSERT_TRUE(daemon.Set("M CW 500"));
        MakeContest("");
        rigTarget = daemon.Target();
    }
    void TearDown() override {
        rigTarget = RigTarget{};
        StopRig();
        ClearQsoFrequencies();
        LoggingTest::TearDown();
    }

    // In the key script: the radio is told `command` (none: left as it is) and the script
    // waits until the poll thread has read `wanted` and the foreground has news of it or
    // shows it already; the keys behind come after the foreground has taken that news.
    void RadioSays(const std::string& command, RigReading wanted) {
        PushAction([this, command, wanted] {
            if (!command.empty()) {
                ASSERT_TRUE(daemon.Set(command)) << command;
            }
            bool seen = WaitUntil([&] {
                return ReadRig() == wanted && (NewsPosted() || RigLine() == RigStatusOf(wanted).text);
            });
            ASSERT_TRUE(seen) << command << ": the line reads " << RigLine();
        });
        PushPause();
    }
    void RadioOn(uint32_t hz, const std::string& mode = "CW") {
        RadioSays("F " + std::to_string(hz), {RigLink::connected, hz, mode});
    }
    void RadioConnected() { RadioSays("", {RigLink::connected, 145'000'000, "CW"}); }
    void Check(std::function<void()> check) { PushAction(std::move(check)); }

    RigDaemon daemon;
};

TEST_F(RigFollowTest, AMoveToAnotherBandDoesWhatTheBandKeyDoes) {
    rigTarget = RigTarget{};
    std::string byKey;
    PushKeys("DL1AB");
    PushKey(keyAltF2);  // 20 m -> 40 m
    Check([&] { byKey = LowerScreen(); });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);

    rigTarget = daemon.Target();
    std::string byRadio;
    RadioConnected();
    Check([] { EXPECT_EQ(RigLine(), "RIG 145000.0 NO BAND"); });
    PushKeys("DL1AB");
    RadioOn(7'015'000);
    Check([&] {
        byRadio = LowerScreen();
        EXPECT_EQ(RigLine(), "RIG  7015.0 CW");
        EXPECT_EQ(ScreenAttr(rigStatusColumn, rigStatusRow), 0x4F) << "white on red: all is well";
    });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    EXPECT_EQ(qsoLog.currentBand, 3);
    ASSERT_FALSE(byKey.empty());
    EXPECT_EQ(byRadio, byKey) << "the same entry line, panel highlight and cursor";
}

TEST_F(RigFollowTest, TheBandFollowsOnTheBandsStaysOutsideAndTheContactKeepsItsFrequency) {
    RadioConnected();
    PushKeys("DL1AB");
    RadioOn(7'015'000);
    Check([] {
        EXPECT_EQ(EntryBand(), "40 ");
        EXPECT_EQ(qsoLog.currentBand, 3);
    });
    RadioOn(10'110'000);
    Check([] {
        EXPECT_EQ(EntryBand(), "40 ") << "outside the bands the band stays";
        EXPECT_EQ(RigLine(), "RIG 10110.0 NO BAND");
        EXPECT_EQ(ScreenAttr(rigStatusColumn, rigStatusRow), 0x4E) << "a warning: yellow on red";
    });
    RadioOn(14'025'000);
    Check([] {
        EXPECT_EQ(EntryBand(), "20 ");
        EXPECT_EQ(ScreenText(15, 10, 5), "DL1AB") << "the call being typed stays";
        EXPECT_EQ(RigLine(), "RIG 14025.0 CW");
    });
    PushKeys("\r\r\r5\r");
    RadioSays("M USB 2400", {RigLink::connected, 14'025'000, "USB"});
    Check([] {
        EXPECT_EQ(RigLine(), "RIG 14025.0 USB!");
        EXPECT_EQ(ScreenAttr(rigStatusColumn, rigStatusRow), 0x4E) << "not CW: a warning";
        EXPECT_EQ(EntryBand(), "20 ");
    });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);

    ASSERT_EQ(qsoLog.nextQso, 2);
    EXPECT_EQ(RecordAt(1).band, "20 ");
    EXPECT_EQ(ReadBytes("TEST.LOG").size(), 61u);
    EXPECT_EQ(ReadBytes("TEST.FRQ"), FrequencyEntry(1));
    EXPECT_EQ(ReadBytes("TEST.FRQ").substr(0, 10), "0014025000");
    ASSERT_TRUE(WriteCabrilloLog("TEST"));
    std::vector<std::string> lines = FileLines("TEST.CBR");
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[14].substr(0, 13), "QSO: 14025 CW") << lines[14];
}

TEST_F(RigFollowTest, AMoveWhileAContactIsFinishedOrAnEarlierOneEditedWaitsForTheFreshCallField) {
    RadioConnected();
    PushKeys("DL1AB\r");  // on to the RST sent
    RadioOn(7'015'000);
    Check([] {
        EXPECT_EQ(qsoLog.currentBand, 4) << "the contact under way stays on its band";
        EXPECT_EQ(EntryBand(), "20 ");
    });
    PushKeys("\r\r5\r");
    Check([] {
        EXPECT_EQ(RecordAt(1).band, "20 ");
        EXPECT_EQ(QsoFrequency(1), 0u) << "the radio was not on the contact's band";
        EXPECT_EQ(qsoLog.currentBand, 3) << "the fresh call field takes the radio's band";
        EXPECT_EQ(EntryBand(), "40 ");
    });
    PushKey(keyUp);  // onto contact 1
    RadioOn(21'025'000);
    Check([] {
        EXPECT_EQ(qsoLog.currentQso, 1);
        EXPECT_EQ(RecordAt(1).band, "20 ") << "an earlier contact never changes band by the radio";
        EXPECT_EQ(qsoLog.currentBand, 3);
    });
    PushKey(keyDown);
    Check([] {
        EXPECT_EQ(qsoLog.currentQso, 2);
        EXPECT_EQ(qsoLog.currentBand, 5);
        EXPECT_EQ(EntryBand(), "15 ");
    });
    PushKey(keyAltF2);  // the operator's own choice stands until the radio moves again
    Check([] { EXPECT_EQ(qsoLog.currentBand, 4); });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    EXPECT_FALSE(FileExists("TEST.FRQ")) << "no frequency known: no side file";
}

TEST_F(RigFollowTest, ARadioThatStopsAnsweringIsLostLoggingGoesOnAndItComesBack) {
    RadioConnected();
    RadioOn(14'025'000);
    Check([this] { daemon.Stop(); });
    RadioSays("", {RigLink::lost, 0, ""});
    Check([] {
        EXPECT_EQ(RigLine(), "RIG LOST");
        EXPECT_EQ(ScreenAttr(rigStatusColumn, rigStatusRow), 0x4E);
    });
    PushKeys("OK1ABC\r\r\r1\r");
    Check([] {
        EXPECT_EQ(ReadBytes("TEST.LOG").size(), 61u) << "logged without the radio";
        EXPECT_EQ(qsoLog.nextQso, 2);
        EXPECT_EQ(QsoFrequency(1), 0u);
    });
    Check([this] { ASSERT_TRUE(daemon.Start()); });
    RadioSays("", {RigLink::connected, 145'000'000, "FM"});
    Check([] { EXPECT_EQ(RigLine(), "RIG 145000.0 NO BAND") << "connected again"; });
    RadioSays("M CW 500", {RigLink::connected, 145'000'000, "CW"});
    RadioOn(7'015'000);
    Check([] { EXPECT_EQ(EntryBand(), "40 "); });
    PushKeys("DL1ABC\r\r\r2\r");
    PushKey(keyAltX);
    PushKeys("Y");
    EXPECT_EQ(Run({"TEST"}), 0);
    std::string side = ReadBytes("TEST.FRQ");
    ASSERT_EQ(side.size(), 2u * frequencyEntrySize) << "the quit's rewrite: one entry for each contact";
    EXPECT_EQ(side.substr(0, 10), "0000000000");
    EXPECT_EQ(side.substr(frequencyEntrySize, 10), "0007015000");
}

}  // namespace
