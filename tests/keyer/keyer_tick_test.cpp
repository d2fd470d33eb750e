// The keyer's time base: the 10-of-11 split, the slow tick's duties, the clock in row 1,
// and the start and stop of the tick.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/startup.h"
#include "keyer/keyer.h"
#include "keyer/keyer_state.h"
#include "log/station_setup.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/tick.h"
#include "platform/video.h"

namespace {

int idleCalls = 0;
void CountIdle() { ++idleCalls; }

class KeyerTickTest : public ::testing::Test {
protected:
    // The tests compare workedTimeTicks and idleCalls with small absolute numbers, so both must
    // start at zero here. They live outside the keyer state and would otherwise carry over from
    // the test before.
    void SetUp() override {
        StartHeadless(MakeScratchDirectory("keyertick"));
        ResetRunState();
        ResetKeyer();
        workedTimeTicks.store(0);
        workedTimeCounting.store(true);
        station.cwMessage[1] = "CQ TEST";
        idleCalls = 0;
    }
    // station is a global shared with the other tests; swapping it with a fresh object drops the
    // CQ text that SetUp put in.
    void TearDown() override {
        ResetKeyer();
        StationSetup empty;
        std::swap(station, empty);
    }
};

TEST_F(KeyerTickTest, TenOfElevenTicksRunAKeyerStepTheEleventhTheSlowTick) {
    // With the buffer empty every keyer step drives the lines to rest: the idle calls
    // count the steps, the worked time counts the slow ticks.
    keyer.lineOps.idleLines = CountIdle;
    // Two full rounds of eleven, so the wrap of the phase is seen twice and not just the first
    // count up.
    for (int tick = 1; tick <= 22; ++tick) {
        TimerTick();
        SCOPED_TRACE(tick);
        // tick / 11 is the number of slow ticks so far. At tick 11 that gives 11 - 1 = 10 steps,
        // one slow tick and phase 0; at tick 22 it gives 20 steps, two slow ticks and phase 0
        // again.
        EXPECT_EQ(idleCalls, tick - tick / 11);
        EXPECT_EQ(workedTimeTicks.load(), tick / 11);
        EXPECT_EQ(keyer.tickPhase, tick % 11);
    }
}

// The first fields are the state before a single SlowTick, the "After" fields what must be left
// behind. cqLoopTicks is the pause that cqTimer is measured against.
struct SlowCase {
    const char* name;
    std::string buffer;
    int32_t startDelay;
    bool cqLoop, cqPaused;
    int32_t cqTimer, cqLoopTicks;
    bool counting;
    // after one slow tick
    int32_t startDelayAfter;
    int32_t cqTimerAfter;
    std::string bufferAfter;
    int workedAfter;
};

TEST_F(KeyerTickTest, SlowTickRunsStartDelayCqTimerWorkedTimeAndCqReload) {
    // The text a reload puts in the buffer: message 1 with the byte 0xFF behind it, the marker
    // whose departure sets the CQ timer back to zero.
    const std::string cq = std::string("CQ TEST") + '\xFF';
    // The timer is counted first and then compared, and it must exceed the pause: with a pause of
    // 37, 36 becomes 37 and loads nothing, 37 becomes 38 and loads the CQ. The load also needs an
    // empty buffer and a running loop, which the last two rows take away one at a time.
    const SlowCase cases[] = {
        {"empty buffer: start delay back to -1", "", 5, false, false, 0, 0, true, -1, 0, "", 1},
        {"text waiting: start delay counts", "E", -1, false, false, 0, 0, true, 0, 0, "E", 1},
        {"text waiting, second tick", "E", 0, false, false, 0, 0, true, 1, 0, "E", 1},
        {"worked time held", "", -1, false, false, 0, 0, false, -1, 0, "", 0},
        {"CQ loop running: timer counts", "E", 1, true, false, 3, 37, true, 2, 4, "E", 1},
        {"CQ loop held: timer stands", "", -1, true, true, 3, 37, true, -1, 3, "", 1},
        {"CQ loop off: timer stands", "", -1, false, false, 3, 37, true, -1, 3, "", 1},
        {"timer reaches the pause: not yet", "", -1, true, false, 36, 37, true, -1, 37, "", 1},
        {"timer passes the pause: CQ loaded", "", -1, true, false, 37, 37, true, -1, 38, cq, 1},
        {"timer passes, buffer busy: no CQ", "E", 3, true, false, 40, 37, true, 4, 41, "E", 1},
        {"loop off, timer beyond the pause: no CQ", "", -1, false, false, 50, 37, true, -1, 50, "", 1},
    };
    for (const SlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetKeyer();
        workedTimeTicks.store(0);
        workedTimeCounting.store(c.counting);
        // Written straight into the field, because AppendToSendBuffer would set the start delay
        // back on an empty buffer and spoil the row's own value.
        keyer.sendBuffer = c.buffer;
        keyer.startDelay = c.startDelay;
        keyer.cqLoop = c.cqLoop;
        keyer.cqPaused = c.cqPaused;
        keyer.cqTimer = c.cqTimer;
        keyer.cqLoopTicks = c.cqLoopTicks;
        // Any values but zero would do: a loaded CQ must start at element 0, tick 0, and that
        // reset shows only against something else.
        keyer.elementIndex = 3;
        keyer.elementTick = 4;
        SlowTick();
        EXPECT_EQ(keyer.startDelay, c.startDelayAfter);
        EXPECT_EQ(keyer.cqTimer, c.cqTimerAfter);
        EXPECT_EQ(keyer.sendBuffer, c.bufferAfter);
        EXPECT_EQ(workedTimeTicks.load(), c.workedAfter);
        bool loaded = c.bufferAfter != c.buffer;
        EXPECT_EQ(keyer.elementIndex, loaded ? 0 : 3);
        // While sending the slow tick is a tick of the period under way.
        bool sending = !c.buffer.empty() && c.startDelay > 0;
        // The start delay from before the tick decides. With "E" and a delay of 1 the element tick
        // goes from 4 to 5; with a delay of 0 it stays at 4, although the same slow tick raises
        // the delay to 1.
        EXPECT_EQ(keyer.elementTick, loaded ? 0 : sending ? 5 : 4);
        EXPECT_EQ(keyer.cqPaused, c.cqPaused);
    }
}

TEST_F(KeyerTickTest, ClockIsWrittenEverySixthSlowTickWithTheColoursKept) {
    UseFakeClock(EpochMicros(2026, 5, 9, 13, 5, 10));
    // WriteCell counts columns and rows from 0, the Screen readers from 1, so this fills the row
    // read as 1. The colour changes from column to column (0x10 to 0x16), so a clock written with
    // one fixed colour, or with colours shifted by a column, would be noticed.
    for (int column = 0; column < 80; ++column) WriteCell(column, 0, Cell{'.', static_cast<uint8_t>(0x10 + column % 7)});
    const std::string before = ScreenRow(1);
    for (int slow = 1; slow <= 5; ++slow) SlowTick();
    EXPECT_EQ(ScreenRow(1), before);
    SlowTick();
    EXPECT_EQ(ScreenText(71, 1, 8), "13:05:10");
    // The eight characters take columns 71 to 78; the dots on both sides show that nothing spills
    // over.
    EXPECT_EQ(ScreenText(70, 1, 1), ".");
    EXPECT_EQ(ScreenText(79, 1, 1), ".");
    for (int column = 1; column <= 80; ++column)
        EXPECT_EQ(ScreenAttr(column, 1), 0x10 + (column - 1) % 7) << column;
    EXPECT_EQ(keyer.clockPhase, 0);

    // Two seconds in microseconds. The clock moves before the next five slow ticks, so the old
    // text still standing after them proves that the row waits for the sixth.
    AdvanceFakeClock(2'000'000);
    for (int slow = 1; slow <= 5; ++slow) SlowTick();
    EXPECT_EQ(ScreenText(71, 1, 8), "13:05:10");
    SlowTick();
    EXPECT_EQ(ScreenText(71, 1, 8), "13:05:12");
}

TEST_F(KeyerTickTest, ClockTextReadsTheProgramClock) {
    struct Case {
        int hour, minute, second;
        const char* text;
    } cases[] = {
        {0, 0, 0, "00:00:00"},
        {13, 5, 10, "13:05:10"},
        {7, 5, 9, "07:05:09"},
        {23, 59, 59, "23:59:59"},
    };
    for (const Case& c : cases) {
        // 999 ms are added so that rounding would show: 23:59:59.999 must still read 23:59:59, not
        // the next second.
        UseFakeClock(EpochMicros(2026, 5, 9, c.hour, c.minute, c.second) + 999'000);
        EXPECT_EQ(ClockText(), c.text);
    }
}

TEST_F(KeyerTickTest, BufferWaitsOutTheStartDelayThenDrains) {
    keyer.lineOps.idleLines = CountIdle;
    // Appending to the empty buffer puts the start delay at -1. The slow ticks at 11 and 22 raise
    // it to 0 and then 1, and the steps take text once it is above 0.
    AppendToSendBuffer("E");
    // No line operation and nothing taken while the start delay runs.
    for (int tick = 1; tick <= 10; ++tick) TimerTick();
    EXPECT_EQ(keyer.sendBuffer, "E");
    EXPECT_EQ(idleCalls, 0);
    int ticks = 10;
    // The bound ends the loop if the buffer fails to drain, so a broken keyer gives a failed check
    // and not a hang.
    while (!keyer.sendBuffer.empty() && ticks < 2000) {
        TimerTick();
        ++ticks;
    }
    EXPECT_TRUE(keyer.sendBuffer.empty());
    EXPECT_GT(ticks, 22) << "sending starts only after the second slow tick";
    EXPECT_TRUE(KeyerIdle());
}

TEST_F(KeyerTickTest, CqMarkerRestartsTheCqTimerWhenItLeaves) {
    keyer.sendBuffer = "\xFF";
    // KeyerStep is called directly and no slow tick raises the delay, so it is set past the wait
    // by hand. For the same reason nothing counts cqTimer here: the change from 20 to 0 comes from
    // the marker.
    keyer.startDelay = 1;
    keyer.cqTimer = 20;
    for (int step = 0; step < 1000 && !keyer.sendBuffer.empty(); ++step) KeyerStep();
    EXPECT_TRUE(keyer.sendBuffer.empty());
    EXPECT_EQ(keyer.cqTimer, 0);
}

TEST_F(KeyerTickTest, ResetGivesTheStartValues) {
    keyer.speed = 40;
    keyer.sendBuffer = "ABC";
    keyer.portRegister = 0x3FC;
    keyer.portName = "COM1";
    keyer.lineOps.idleLines = CountIdle;
    // This flag is not a member of keyer, yet ResetKeyer has to turn it on again too.
    workedTimeCounting.store(false);
    ResetKeyer();
    EXPECT_EQ(keyer.portRegister, 0x2E8);
    EXPECT_EQ(keyer.portName, "");
    EXPECT_EQ(keyer.lineOps.idleLines, nullptr);
    EXPECT_EQ(keyer.speed, 22);
    EXPECT_EQ(keyer.dashWeight, 600);
    EXPECT_DOUBLE_EQ(keyer.spaceRatio, 1.0);
    EXPECT_EQ(keyer.toneHz, 500);
    EXPECT_TRUE(keyer.sidetone);
    EXPECT_TRUE(keyer.abbreviations);
    EXPECT_FALSE(keyer.cqLoop);
    EXPECT_EQ(keyer.qrq, 0);
    EXPECT_EQ(keyer.startDelay, -1);
    EXPECT_EQ(keyer.sendBuffer, "");
    EXPECT_TRUE(workedTimeCounting.load());
}

TEST_F(KeyerTickTest, TheTickThreadRunsOnlyWhereThePlatformHasOne) {
    InstallKeyer();
    EXPECT_FALSE(TickThreadRunning());
    // The flag is read when InstallKeyer runs, so the keyer is installed a second time after the
    // change.
    platformOps.runsTickThread = true;
    InstallKeyer();
    EXPECT_TRUE(TickThreadRunning());
    // The thread is ended before TearDown resets the keyer state it works on.
    RemoveKeyer();
    EXPECT_FALSE(TickThreadRunning());
    platformOps.runsTickThread = false;
}

}  // namespace
