// The keyers operators own, each against the real thing or its datasheet: a WinKeyer
// double on a pseudo-terminal, the Debian cwdaemon on a free local port, Hamlib's dummy
// radio behind rigctld. The tick runs on the test's thread as the tick thread would run
// it; the keyer's own thread talks to the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "keyer/cwdaemon_process.h"
#include "keyer/external_keyer.h"
#include "keyer/keyer.h"
#include "keyer/keyer_link.h"
#include "keyer/keyer_state.h"
#include "keyer/winkeyer_double.h"
#include "log/station_setup.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/rig.h"
#include "platform/rig_daemon.h"
#include "platform/tick.h"
#include "screen/windows.h"

namespace {

// Drives an external keyer through the program's own calls (message keys, typed text, speed keys,
// Esc, the CQ loop) and compares what the device received with what the program believed about
// being idle. The base fixture sets fixed speeds and tones, and the expected bytes and requests
// follow from them. TickUntil is both the wait and the motor: the tick runs on the test's thread,
// so it advances while a test waits there. The WinKeyer and cwdaemon fixtures open their device
// and go on only when the last opening command is in its log, so a test can count from that point.
// Notices reach the screen when ShowKeyerNotices is called, and the tests read them from row 19.
constexpr uint8_t scanF1 = 0x3B, scanF2 = 0x3C, scanCtrlRight = 0x74;

class ExternalKeyerTest : public ::testing::Test {
protected:
    // The run state and the keyer are reset before the settings are applied, so the settings below
    // are what a device is opened with.
    void SetUp() override {
        directory = MakeScratchDirectory("external-keyer");
        StartHeadless(directory);
        ResetRunState();
        ResetKeyer();
        InitWindows();
        station.cwMessage[1] = "CQ TEST";
        // The + raises the speed by the QRQ step and the - takes it back, so this message goes out
        // as three runs: "TEST ", "FAST" and " END".
        station.cwMessage[2] = "TEST +FAST- END";
        KeyerSettings settings;
        // Expected values further down are worked out from these three: 24 WPM is byte 18 hex or
        // <ESC>224, the fast run is 24 + 10 = 34 WPM (22 hex or <ESC>234), and 800 Hz is sidetone
        // 5 or <ESC>3800.
        settings.speed = 24;
        settings.qrq = 10;
        settings.toneHz = 800;
        ApplyKeyerSettings(settings);
    }
    // The external keyer stops before the radio, because the radio's keyer sends through it.
    void TearDown() override {
        StopExternalKeyer();
        StopRig();
        ResetKeyer();
        StationSetup empty;
        // The station setup is global, so messages and district set by one test must not reach the
        // next; the old values go when `empty` leaves scope.
        std::swap(station, empty);
    }

    // The tick as its thread runs it, one tick under the lock and a short pause, until
    // `done` holds; false when it never did (a generous limit: the machine is shared).
    static bool TickUntil(const std::function<bool()>& done, int seconds = 30) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // The condition is tested before the first tick, so one that already holds returns true
        // without any tick having run. It is also evaluated outside the lock's scope below.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            {
                // The lock covers the tick alone and is released for the pause, which gives the
                // keyer's own thread its turn at the shared state.
                std::lock_guard lock(keyerLock);
                TimerTick();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }
    // Keeps the keyer ticking for a fixed time, for checks that something does not happen. The
    // wait goes through TickUntil and its default limit, so `ms` has to stay well under 30
    // seconds.
    static void TickFor(int ms) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        TickUntil([&] { return std::chrono::steady_clock::now() >= until; });
    }
    static bool Holds(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
    // Counts whole lines that are equal, not parts of them: "0A" does not match inside "05 0A 22
    // 00".
    static size_t Count(const std::vector<std::string>& lines, const std::string& line) {
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }

    std::string directory;
};

// ---- WinKeyer -------------------------------------------------------------------------------

class WinKeyerTest : public ExternalKeyerTest {
protected:
    void Open(WinKeyerDouble& wk) {
        KeyerChoice choice;
        choice.kind = KeyerChoice::Kind::winkeyer;
        choice.device = wk.Device();
        UseExternalKeyer(choice);
        // "09 06" is the last command of the open. Waiting for it, and not just for the version in
        // the port name, means that later commands start at index 13 of the double's list.
        ASSERT_TRUE(TickUntil([&] { return KeyerPortName() == "WK23" && Count(wk.Commands(), "09 06") == 1; }));
    }
};

TEST_F(WinKeyerTest, OpenShowsTheVersionAndSetsTheKeyerFromVaronsSettings) {
    WinKeyerDouble wk;
    Open(wk);
    // Speed 24, weight 50 for the standard gaps, ratio 50 for a 1:3 dash, sidetone 4000/5
    // = 800 Hz, pins: key output 1 and the sidetone; the pot from 10 over 34 WPM.
    const std::vector<std::string> expected = {
        "13", "13", "13", "00 02", "00 0B", "0E 00", "05 0A 22 00", "04 00 00",
        "02 18", "03 32", "17 32", "01 05", "09 06",
    };
    // The whole list is compared, so an extra, missing or reordered command fails. The bytes are
    // hexadecimal: 18 is 24 WPM, 32 is 50, and 0A and 22 are the pot's 10 and 34.
    EXPECT_EQ(wk.Commands(), expected);
    ShowKeyerNotices();
    EXPECT_TRUE(Holds(ScreenRow(19), "WINKEYER 2 V23 ON PTS/")) << ScreenRow(19);
}

TEST_F(WinKeyerTest, SettingBytesFollowTheKeyersSettings) {
    const struct {
        double spaceRatio;
        uint16_t dashWeight, hz;
        uint8_t version, weight, ratio, sidetone;
    } cases[] = {
        {1.0, 600, 800, 23, 50, 50, 5},   // the standard
        {0.6, 400, 500, 23, 83, 33, 8},   // tight gaps, a short dash: the ratio's floor
        {1.5, 1200, 300, 23, 33, 66, 10},  // wide gaps, a long dash: the ceilings
        {0.1, 600, 4000, 23, 90, 50, 1},  // weight at its 90 % ceiling, the highest WK2 tone
        {1.0, 600, 800, 30, 50, 50, 78},  // a WK3 takes 62500 / f
    };
    // The weight is 50 / spaceRatio (50 / 0.6 gives 83, 50 / 0.1 = 500 is held at 90). The ratio
    // is dashWeight / 12 (600 gives 50, 1200 would give 100 and is held at 66). The WK2 sidetone
    // is 4000 / Hz (500 gives 8, 300 would give 13 and is held at 10), and for version 30 it is
    // 62500 / 800 = 78.
    for (const auto& c : cases) {
        EXPECT_EQ(WinKeyerWeight(c.spaceRatio), c.weight) << c.spaceRatio;
        EXPECT_EQ(WinKeyerRatio(c.dashWeight), c.ratio) << c.dashWeight;
        EXPECT_EQ(WinKeyerSidetone(c.hz, c.version), c.sidetone) << c.hz;
    }
}

TEST_F(WinKeyerTest, MessageGoesInChunksUnderXoffWithBufferedSpeedStepsAndEndsAtBusyCleared) {
    WinKeyerDouble wk(40);  // slower than the link: the buffer fills
    Open(wk);
    // Forty more characters behind the fast run, enough to fill the double's buffer while it keys
    // slowly.
    const std::string tail(40, 'E');
    station.cwMessage[3] = "TEST +OK1ABC- " + tail;
    SendMessage(0x3D);  // F3
    ASSERT_TRUE(TickUntil([&] { return KeyerIdle(); }));
    // Idle only once the keyer had keyed everything: its BUSY, not an estimate.
    EXPECT_FALSE(wk.Busy());
    // The double shows the speed changes where they took effect in the keying. The space at the
    // end is not in the stored text: the F3 message comes with one.
    EXPECT_EQ(wk.Keyed(), "TEST <34>OK1ABC<-> " + tail + " ");
    // After the 13 lines of the open: the runs with the buffered speed change between them
    // (24 + 10 WPM, then back), whatever chunks XOFF cut them into.
    std::vector<std::string> commands = wk.Commands();
    ASSERT_GE(commands.size(), 13u);
    // 1C 22 is the buffered change to 34 WPM and 1E the return from it. They travel in the buffer
    // with the text, so the speed changes at the right character although the text was sent ahead.
    const std::vector<std::string> expected = {"'TEST '", "1C 22", "'OK1ABC'", "1E", "' " + tail + " '"};
    EXPECT_EQ(std::vector<std::string>(commands.begin() + 13, commands.end()), expected);
    // The two checks belong together: without at least one XOFF the capacity check would pass
    // without the flow control having been needed.
    EXPECT_GE(wk.XoffReports(), 1) << "the message must have filled the buffer past two thirds";
    EXPECT_LE(wk.MostBuffered(), WinKeyerDouble::capacity) << "XOFF not respected";
}

TEST_F(WinKeyerTest, KeyboardCwGoesToTheKeyer) {
    WinKeyerDouble wk;
    Open(wk);
    // The keys are queued first and KeyboardCw then works through them until Alt-K. That is why
    // the district may be set after F2 was pushed, and why Alt-K must be in the queue.
    PushKeys("ok1abc ");
    PushKey(keyF2);     // "5NN " and the district
    PushKey(keyAltK);   // leaves the window
    station.district = "PRA";
    KeyboardCw();
    ASSERT_TRUE(TickUntil([] { return KeyerIdle(); }));
    // The lower-case input is keyed as capitals, and a space follows the district.
    EXPECT_EQ(wk.Keyed(), "OK1ABC 5NN PRA ");
}

TEST_F(WinKeyerTest, EscClearsTheKeyersBufferAtOnce) {
    WinKeyerDouble wk(40);
    Open(wk);
    AppendToSendBuffer("PARIS PARIS PARIS PARIS");
    // Some characters must be out before the stop, so that it falls inside the message and not
    // before its start.
    ASSERT_TRUE(TickUntil([&] { return wk.Keyed().size() >= 3; }));
    StopSending();
    // No tick runs between the stop and this check: the program is idle at once, while the clear
    // command reaches the device later through the keyer's thread.
    EXPECT_TRUE(KeyerIdle());
    ASSERT_TRUE(TickUntil([&] { return Count(wk.Commands(), "0A") == 1; }));
    ASSERT_TRUE(TickUntil([&] { return !wk.Busy(); }));
    // Taken once the double is no longer busy; the same text after 200 ms more shows that nothing
    // was left to key.
    std::string keyed = wk.Keyed();
    TickFor(200);
    EXPECT_EQ(wk.Keyed(), keyed);
    // The message has 4 * 5 letters and 3 spaces, 23 characters, so anything shorter proves that
    // it was cut.
    EXPECT_LT(keyed.size(), 23u);
}

TEST_F(WinKeyerTest, CqLoopWaitsForTheKeyerToFinishEachCq) {
    WinKeyerDouble wk(25);
    Open(wk);
    SwitchCqLoop(2);  // two slow ticks between the end of one CQ and the next
    SendMessage(scanF1);
    // Three CQs of seven characters make 21. The loop may already be in a fourth by then, so the
    // checks below look only at the first three.
    ASSERT_TRUE(TickUntil([&] { return wk.Keyed().size() >= 21; }));
    // "CQ TEST" is seven items: each CQ came when the keyer had keyed the one before.
    std::vector<size_t> arrivals = wk.IdleArrivals();
    ASSERT_GE(arrivals.size(), 3u);
    // Each figure is how much had been keyed when new text reached an idle keyer. A second CQ sent
    // too early would not appear as an arrival at 7.
    EXPECT_EQ(std::vector<size_t>(arrivals.begin(), arrivals.begin() + 3), (std::vector<size_t>{0, 7, 14}));
    EXPECT_EQ(wk.Keyed().substr(0, 21), "CQ TESTCQ TESTCQ TEST");
}

TEST_F(WinKeyerTest, MessageKeyDuringTheCqAbortsItAndHoldsTheLoop) {
    WinKeyerDouble wk(40);
    Open(wk);
    SwitchCqLoop(2);
    station.cwMessage[1] = "CQ CQ CQ TEST";
    station.cwMessage[2] = "599";
    SendMessage(scanF1);
    ASSERT_TRUE(TickUntil([&] { return wk.Keyed().size() >= 2; }));
    SendMessage(scanF2);
    ASSERT_TRUE(TickUntil([&] { return KeyerIdle(); }));
    TickFor(300);  // past the loop's pause: no CQ again
    std::string keyed = wk.Keyed();
    // The answer has to be the last thing keyed, which also shows that no CQ followed it during
    // the 300 ms.
    EXPECT_TRUE(keyed.ends_with("599")) << keyed;
    // "CQ CQ CQ TEST" is 13 characters and "599" is 3; a total of 16 would mean that the CQ had
    // run to its end.
    EXPECT_LT(keyed.size(), 13u + 3u) << "the CQ was keyed whole: " << keyed;
    EXPECT_EQ(Count(wk.Commands(), "0A"), 1u);
    // The keyer state is shared with the tick, so it is read under the same lock.
    std::lock_guard lock(keyerLock);
    EXPECT_TRUE(keyer.cqPaused);
}

TEST_F(WinKeyerTest, PaddleBreakInStopsTheMessageAndHoldsTheLoop) {
    WinKeyerDouble wk(40);
    Open(wk);
    SwitchCqLoop(2);
    station.cwMessage[1] = "CQ CQ CQ TEST OK1ABC";
    SendMessage(scanF1);
    ASSERT_TRUE(TickUntil([&] { return wk.Keyed().size() >= 2; }));
    wk.Paddle();
    ASSERT_TRUE(TickUntil([&] { return KeyerIdle(); }));
    // The clear that follows the break-in, behind anything handed over before it.
    ASSERT_TRUE(TickUntil([&] { return Count(wk.Commands(), "0A") == 1; }));
    // Counted after the clear has arrived, so that text handed over before the break-in is not
    // mistaken for a new CQ.
    size_t received = wk.IdleArrivals().size();
    TickFor(400);  // well past the loop's pause
    EXPECT_EQ(wk.IdleArrivals().size(), received) << "the loop sent CQ again after the paddle";
    std::lock_guard lock(keyerLock);
    EXPECT_TRUE(keyer.cqPaused);
    // Both flags are set: the paddle holds the loop but does not switch it off.
    EXPECT_TRUE(keyer.cqLoop);
}

TEST_F(WinKeyerTest, SpeedPotSetsTheSpeedOnThePanelAndSpeedAndWeightKeysReachTheKeyer) {
    WinKeyerDouble wk;
    Open(wk);
    wk.TurnPot(31);
    // The speed the pot reports becomes the program's own setting, so the speed key further down
    // starts from 31 and not from 24.
    ASSERT_TRUE(TickUntil([] { return ReadKeyerSettings().speed == 31; }));
    ShowKeyerNotices();
    EXPECT_EQ(ScreenText(46, 6, 3), "31 ");
    std::vector<std::string> before = wk.Commands();
    // 1F is 31. Echoing the pot's value as a speed command would show up here.
    EXPECT_EQ(Count(before, "02 1F"), 0u) << "the pot's speed is not sent back to the keyer";
    SpeedKey(scanCtrlRight);  // +2 WPM
    // 31 + 2 = 33, which is 21 hex.
    ASSERT_TRUE(TickUntil([&] { return Count(wk.Commands(), "02 21") == 1; }));
    SpeedKey(0x5E);  // Ctrl-F1: the dash 25 two-hundredths longer, 625 / 12 = ratio 52
    // 600 + 25 = 625, and 625 / 12 gives 52, which is 34 hex.
    ASSERT_TRUE(TickUntil([&] { return Count(wk.Commands(), "17 34") == 1; }));
    SpeedKey(0x60);  // Ctrl-F3: the gaps a tenth wider, 50 / 1.1 = weight 45
    // 50 / 1.1 gives 45, which is 2D hex.
    ASSERT_TRUE(TickUntil([&] { return Count(wk.Commands(), "03 2D") == 1; }));
}

TEST_F(WinKeyerTest, UnpluggedKeyerIsSaidOnceAndMessagesGoOn) {
    WinKeyerDouble wk;
    Open(wk);
    wk.Unplug();
    AppendToSendBuffer("TEST");
    // A lost device must not leave the message pending: idle has to come although nothing can be
    // keyed.
    ASSERT_TRUE(TickUntil([] { return KeyerIdle(); }));
    ShowKeyerNotices();
    EXPECT_TRUE(Holds(ScreenRow(19), "LOST - NO CW")) << ScreenRow(19);
    // Clears the row, so that the last check sees only what the second message brings and not the
    // first notice still standing there.
    ShowMessageBar(19, "");
    SendMessage(scanF2);
    ASSERT_TRUE(TickUntil([] { return KeyerIdle(); }));
    ShowKeyerNotices();
    EXPECT_FALSE(Holds(ScreenRow(19), "LOST")) << "said twice";
}

TEST_F(WinKeyerTest, SilentKeyerIsSaidLostOnceAndBackWhenItAnswersTheOpen) {
    WinKeyerDouble wk;
    Open(wk);
    // Puts waiting notices on the screen before reading the row; used inside TickUntil, it does so
    // on each pass until the expected text appears.
    auto bar = [] {
        ShowKeyerNotices();
        return ScreenRow(19);
    };
    wk.PowerOff();
    AppendToSendBuffer("EE");
    ASSERT_TRUE(TickUntil([] { return KeyerIdle(); })) << "a keyer that does not answer holds no message";
    EXPECT_TRUE(Holds(bar(), "LOST - NO CW")) << ScreenRow(19);
    ShowMessageBar(19, "");
    TickFor(4500);  // two reopenings, neither answered
    EXPECT_FALSE(Holds(bar(), "WINKEYER")) << "said again: " << ScreenRow(19);
    wk.PowerOn();
    ASSERT_TRUE(TickUntil([&] { return Holds(bar(), "ANSWERS AGAIN"); })) << ScreenRow(19);
    AppendToSendBuffer("TEST");
    // Only the end is compared, so the result does not depend on what became of the "EE" sent
    // while the keyer was off.
    ASSERT_TRUE(TickUntil([&] { return wk.Keyed().ends_with("TEST"); })) << wk.Keyed();
}

TEST_F(WinKeyerTest, HostCloseAtTheEnd) {
    WinKeyerDouble wk;
    Open(wk);
    AppendToSendBuffer("PARIS PARIS");
    // Something must be keyed first, so that the release comes in the middle of a message.
    ASSERT_TRUE(TickUntil([&] { return !wk.Keyed().empty(); }));
    ReleaseKeyerHardware();
    ASSERT_TRUE(WaitUntil([&] { return Count(wk.Commands(), "00 03") == 1; }));
    std::vector<std::string> commands = wk.Commands();
    ASSERT_GE(commands.size(), 2u);
    // The order matters: the buffer is cleared before the host closes, so the rest of the message
    // is not left to be keyed.
    EXPECT_EQ(std::vector<std::string>(commands.end() - 2, commands.end()), (std::vector<std::string>{"0A", "00 03"}));
    EXPECT_FALSE(ExternalKeyerInUse());
}

// ---- cwdaemon -------------------------------------------------------------------------------

class CwdaemonTest : public ExternalKeyerTest {
protected:
    void SetUp() override {
        ExternalKeyerTest::SetUp();
        // The skip leaves SetUp here with `daemon` still null, which is why TearDown tests it.
        if (!CwdaemonInstalled()) GTEST_SKIP() << "cwdaemon is not installed (make deps)";
        daemon = std::make_unique<CwdaemonProcess>(directory + "/cwdaemon.out");
        ASSERT_TRUE(daemon->Start());
        KeyerChoice choice;
        ASSERT_TRUE(ParseCwdaemonValue("127.0.0.1:" + std::to_string(daemon->Port()), choice, error));
        UseExternalKeyer(choice);
        // The tone is the last of the three settings requests, so once it is in the log the
        // opening is complete.
        ASSERT_TRUE(TickUntil([&] { return Holds(daemon->Log(), "<ESC>3800"); }));
    }
    void TearDown() override {
        // The keyer is stopped while its daemon still runs. The base class calls StopExternalKeyer
        // again, so a second call has to be harmless.
        StopExternalKeyer();
        if (daemon) daemon->Stop();
        ExternalKeyerTest::TearDown();
    }
    // The daemon's requests, escape requests and replies in the order it took them.
    std::vector<std::string> Events() const {
        // Each log line is searched for three marks and the text up to the closing quote is kept:
        // echoing "h1" becomes "reply h1". The "II: " in the second mark keeps an escaped request
        // from being counted as a text request as well.
        std::vector<std::string> events;
        std::string log = daemon->Log();
        for (size_t at = 0; at < log.size();) {
            size_t end = log.find('\n', at);
            // The daemon may still be writing, so a last line without its newline is taken up to
            // the end of the log.
            if (end == std::string::npos) end = log.size();
            std::string line = log.substr(at, end - at);
            at = end + 1;
            for (const char* mark : {"escaped request: \"", "II: request: \"", "echoing \""}) {
                size_t found = line.find(mark);
                if (found == std::string::npos) continue;
                size_t begin = found + std::string(mark).size();
                std::string what = line.substr(begin, line.find('"', begin) - begin);
                events.push_back(std::string(mark).starts_with("echo") ? "reply " + what : what);
            }
        }
        return events;
    }
    static std::vector<std::string> After(const std::vector<std::string>& events, const std::string& first) {
        // When `first` is missing the result is empty, so a comparison fails with a readable
        // difference; tests that index into the result check its size beforehand.
        auto at = std::find(events.begin(), events.end(), first);
        return std::vector<std::string>(at, events.end());
    }

    std::unique_ptr<CwdaemonProcess> daemon;
    std::string error;
};

TEST_F(CwdaemonTest, SettingsThenF1WithItsReplyBeforeTheKeyerIsIdle) {
    EXPECT_EQ(KeyerPortName(), "CWD");
    std::vector<std::string> events = Events();
    ASSERT_GE(events.size(), 3u);
    // The first digit selects the setting and the rest is its value: 2 with speed 24, 7 with
    // weight 0, 3 with tone 800.
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3),
              (std::vector<std::string>{"<ESC>224", "<ESC>70", "<ESC>3800"}));
    SendMessage(scanF1);
    ASSERT_TRUE(TickUntil([] { return KeyerIdle(); }));
    EXPECT_EQ(After(Events(), "<ESC>h1"), (std::vector<std::string>{"<ESC>h1", "CQ TEST", "reply h1"}))
        << "the keyer was idle before cwdaemon said the CQ was keyed";
}

TEST_F(CwdaemonTest, SpeedStepFallsBetweenTheRunsItSeparates) {
    SendMessage(scanF2);  // "TEST +FAST- END" at 24 WPM, QRQ 10
    ASSERT_TRUE(TickUntil([] { return KeyerIdle(); }));
    // Each run has its own numbered reply, and the next speed goes out only after the reply to the
    // run before it. A speed request sent sooner would come before that reply in the log.
    const std::vector<std::string> expected = {
        "<ESC>h1", "TEST ", "reply h1", "<ESC>234", "<ESC>h2", "FAST", "reply h2",
        "<ESC>224", "<ESC>h3", " END", "reply h3",
    };
    EXPECT_EQ(After(Events(), "<ESC>h1"), expected);
}

TEST_F(CwdaemonTest, EscAbortsMidMessage) {
    AppendToSendBuffer("PARIS PARIS PARIS PARIS PARIS");
    // The daemon must have taken the text before Esc, otherwise the abort would not fall inside a
    // message.
    ASSERT_TRUE(TickUntil([&] { return Holds(daemon->Log(), "request: \"PARIS"); }));
    StopSending();
    EXPECT_TRUE(KeyerIdle());
    ASSERT_TRUE(TickUntil([&] { return Holds(daemon->Log(), "<ESC>4"); }));
    std::vector<std::string> tail = After(Events(), "PARIS PARIS PARIS PARIS PARIS");
    ASSERT_GE(tail.size(), 2u);
    // The abort is the very next event after the text, with no reply between them: the message had
    // not been keyed to its end.
    EXPECT_EQ(tail[1], "<ESC>4");
    AppendToSendBuffer("EE");  // the next message is keyed and replied to as ever
    // The reply number goes on to h2 after the abort.
    ASSERT_TRUE(TickUntil([&] { return Holds(daemon->Log(), "echoing \"h2\""); }));
}

TEST_F(CwdaemonTest, CqLoopSendsTheNextCqOnlyAfterTheReply) {
    SwitchCqLoop(2);
    station.cwMessage[1] = "CQ";
    SendMessage(scanF1);
    ASSERT_TRUE(TickUntil([&] { return Holds(daemon->Log(), "echoing \"h3\""); }));
    StopSending();
    const std::vector<std::string> expected = {
        "<ESC>h1", "CQ", "reply h1", "<ESC>h2", "CQ", "reply h2", "<ESC>h3", "CQ", "reply h3",
    };
    std::vector<std::string> events = After(Events(), "<ESC>h1");
    ASSERT_GE(events.size(), expected.size());
    // A fourth CQ may have started before the stop took hold, so only the first nine events, three
    // for each CQ, are compared.
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 9), expected);
}

TEST_F(CwdaemonTest, SpeedAndWeightKeysSendTheSettingsAgain) {
    // The steps build on each other: the weight of 45 - 50 = -5 set by the second is still there
    // in the third, when the speed goes from 26 back to 24. All three settings are sent for each
    // key, also those that did not change.
    const struct {
        uint8_t scan;
        const char* name;
        std::vector<std::string> settings;  // the escape requests the key brings
    } steps[] = {
        {scanCtrlRight, "Ctrl-Right: +2 WPM", {"<ESC>226", "<ESC>70", "<ESC>3800"}},
        {0x60, "Ctrl-F3: the gaps a tenth wider, weight 50 / 1.1 - 50", {"<ESC>226", "<ESC>7-5", "<ESC>3800"}},
        {0x73, "Ctrl-Left: -2 WPM", {"<ESC>224", "<ESC>7-5", "<ESC>3800"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        size_t before = Events().size();
        SpeedKey(step.scan);
        ASSERT_TRUE(TickUntil([&] { return Events().size() >= before + step.settings.size(); }));
        std::vector<std::string> events = Events();
        EXPECT_EQ(std::vector<std::string>(events.begin() + static_cast<long>(before), events.end()), step.settings);
    }
}

TEST_F(CwdaemonTest, KeyboardCwGoesAsARequestWithItsReply) {
    PushKeys("ok1 ");
    PushKey(keyAltK);  // leaves the window
    KeyboardCw();
    ASSERT_TRUE(TickUntil([] { return KeyerIdle(); }));
    EXPECT_EQ(After(Events(), "<ESC>h1"), (std::vector<std::string>{"<ESC>h1", "OK1 ", "reply h1"}));
}

TEST_F(CwdaemonTest, MacrosAreExpandedBeforeTheRequest) {
    const struct {
        const char* message;
        bool abbreviations;
        const char* request;
    } cases[] = {
        {"%1 %2 %3", true, "OK1ABC 5NN TT7"},
        {"%2 %3", false, "599 007"},
    };
    KeyerSettings fastest = ReadKeyerSettings();
    fastest.speed = 60;  // cwdaemon keys in real time: its fastest
    ApplyKeyerSettings(fastest);
    ASSERT_TRUE(TickUntil([&] { return Holds(daemon->Log(), "<ESC>260"); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        {
            // The contact's fields belong to the state shared with the tick, so they are set under
            // its lock, before the message key expands them.
            std::lock_guard lock(keyerLock);
            keyer.contactCall = "OK1ABC";
            keyer.contactRstSent = "599";
            keyer.contactNumber = "007";
            keyer.abbreviations = c.abbreviations;
        }
        station.cwMessage[2] = c.message;
        size_t before = Events().size();
        SendMessage(scanF2);
        ASSERT_TRUE(TickUntil([] { return KeyerIdle(); }));
        std::vector<std::string> events = Events();
        ASSERT_GE(events.size(), before + 3);
        // A message brings three events: the reply request at `before`, the text after it, then
        // the reply.
        EXPECT_EQ(events[before + 1], c.request);
    }
}

TEST_F(CwdaemonTest, ADaemonGoneIsSaidOnceAndOneBackIsSaidWhenItKeys) {
    daemon->Stop();
    // The steps run in this order against one keyer: whether the loss is said depends on its
    // having been said before.
    const struct {
        const char* name;
        bool restart;        // the daemon started again on its port first
        int pauseMs;         // ticks before the message: past the keyer's reopening
        const char* bar;     // what the bar says then ("" nothing)
    } steps[] = {
        {"the first message after the daemon went: lost", false, 0, "CWDAEMON LOST - NO CW"},
        {"reopened and lost again: not said again", false, 2500, ""},
        {"another message: still nothing", false, 2500, ""},
        {"the daemon back: said once it keyed", true, 2500, "CWDAEMON ANSWERS AGAIN"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.restart) {
            // The same port is needed, because the keyer keeps the address it was given in SetUp.
            ASSERT_TRUE(daemon->Start(daemon->Port()));
        }
        ShowMessageBar(19, "");
        TickFor(step.pauseMs);  // what the keyer's reopening says shows with the message's
        AppendToSendBuffer("EE");
        ASSERT_TRUE(TickUntil([] { return KeyerIdle(); }));
        ShowKeyerNotices();
        std::string bar = ScreenText(15, 19, 35);
        // On a blank bar find_last_not_of gives npos, and npos + 1 is 0, so the whole text is
        // erased and equals "".
        bar.erase(bar.find_last_not_of(' ') + 1);
        EXPECT_EQ(bar, step.bar) << ScreenRow(19);
    }
    // Starting the daemon again empties its log file, so a request found here was taken by the
    // restarted one.
    EXPECT_TRUE(Holds(daemon->Log(), "request: \"EE\"")) << "the daemon back keys the message";
}

// ---- The radio's keyer ----------------------------------------------------------------------

TEST_F(ExternalKeyerTest, RadiosKeyerGetsTheTextAndTheSpeedLevelAndEscStopsIt) {
    if (!RigSupportBuilt() || !RigToolsInstalled()) GTEST_SKIP() << "no Hamlib or rigctld here";
    RigDaemon rig;
    std::string trace = directory + "/rigctld.trace";
    rig.TraceTo(trace);
    ASSERT_TRUE(rig.Start());
    // The radio connection comes first: this kind of keyer is given no device of its own and keys
    // through the radio.
    StartRig(rig.Target());
    KeyerChoice choice;
    choice.kind = KeyerChoice::Kind::rig;
    UseExternalKeyer(choice);
    ASSERT_TRUE(TickUntil([] { return KeyerPortName() == "RIG"; }));
    SendMessage(scanF2);  // "TEST +FAST- END"
    ASSERT_TRUE(TickUntil([] { return KeyerIdle(); }));
    // It is never started, so it has no pid and its destructor stops nothing; only Log() is used,
    // on the radio daemon's trace.
    CwdaemonProcess reader(trace);  // only to read the file
    std::string log = reader.Log();
    // The trace shows a space in front of each text, so the run " END" appears with two. The speed
    // goes 24, 34, 24 around the fast run.
    const char* inOrder[] = {"'KEYSPD' '24'", "' TEST '", "'KEYSPD' '34'", "' FAST'", "'KEYSPD' '24'", "'  END'"};
    size_t at = 0;
    for (const char* part : inOrder) {
        size_t found = log.find(part, at);
        EXPECT_NE(found, std::string::npos) << part << " missing or out of order";
        // The search goes on from the part just found, so the second 24 must come after FAST. A
        // missing part leaves the position alone, and the parts after it are still checked.
        if (found != std::string::npos) at = found;
    }
    // Esc mid-message: the radio is told to stop keying.
    AppendToSendBuffer("PARIS PARIS PARIS PARIS");
    ASSERT_TRUE(TickUntil([&] { return Holds(reader.Log(), "PARIS PARIS"); }));
    StopSending();
    EXPECT_TRUE(KeyerIdle());
    // Only the trace from the long text onwards is searched, so a stop recorded earlier does not
    // count.
    auto afterText = [&] {
        std::string now = reader.Log();
        return now.substr(now.find("PARIS PARIS"));
    };
    EXPECT_TRUE(TickUntil([&] { return Holds(afterText(), "rig_stop_morse entered"); })) << afterText();
    rig.Stop();
}

}  // namespace
