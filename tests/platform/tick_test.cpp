// The tick thread's sleep: an interrupted sleep is slept again and the ticks go on; any
// other error of the clock ends the thread (never a spin that takes a CPU and the
// program's signals) and is kept for the foreground to say.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/tick.h"

namespace {

std::atomic<int> ticks{0};
std::atomic<int> sleeps{0};
std::atomic<int> failWith{0};
std::atomic<int> interruptions{0};

int CountTick(int) {
    ++ticks;
    return 0;
}

// Fails with failWith, or gives EINTR for the first `interruptions` sleeps.
int StandInSleep(clockid_t clock, int flags, const timespec* until, timespec* left) {
    ++sleeps;
    if (failWith.load() != 0) return failWith.load();
    if (interruptions.load() > 0) {
        --interruptions;
        return EINTR;
    }
    return clock_nanosleep(clock, flags, until, left);
}

// Waits (generously: the machine may be loaded) for the condition.
template <typename Condition>
bool WaitFor(Condition condition) {
    for (int i = 0; i < 1000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

class TickSleepTest : public ::testing::Test {
protected:
    void SetUp() override {
        ticks = sleeps = failWith = interruptions = 0;
        AskForRealTime(false);
        tickSleep = StandInSleep;
    }
    void TearDown() override {
        StopTickThread();
        tickSleep = clock_nanosleep;
        AskForRealTime(true);
    }
};

TEST_F(TickSleepTest, AnInterruptedSleepIsSleptAgainAndTheTicksGoOn) {
    interruptions = 3;
    StartTickThread(CountTick);
    EXPECT_TRUE(WaitFor([] { return ticks.load() >= 5; }));
    EXPECT_TRUE(TickThreadRunning());
    EXPECT_EQ(TickFailure(), 0);
    EXPECT_EQ(interruptions.load(), 0);
}

TEST_F(TickSleepTest, AnyOtherErrorEndsTheThreadAndIsKept) {
    for (int error : {EINVAL, EFAULT, ENOTSUP}) {
        SCOPED_TRACE(error);
        ticks = sleeps = 0;
        failWith = error;
        StartTickThread(CountTick);
        EXPECT_TRUE(WaitFor([] { return !TickThreadRunning(); })) << "the thread spins on a failing clock";
        EXPECT_EQ(TickFailure(), error);
        EXPECT_EQ(sleeps.load(), 1) << "not tried again";
        EXPECT_EQ(ticks.load(), 0);
        StopTickThread();  // joins the ended thread
        failWith = 0;
        StartTickThread(CountTick);  // a new start begins clean
        EXPECT_EQ(TickFailure(), 0);
        EXPECT_TRUE(WaitFor([] { return ticks.load() >= 2; }));
        StopTickThread();
    }
}

}  // namespace
