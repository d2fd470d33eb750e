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

// A tick after which the next two may be left out: the thread sleeps through them in the
// wait that WakeTickThread can end.
int IdleTick(int) {
    ++ticks;
    return 2;
}

std::atomic<int> waits{0};
std::atomic<int> waitError{0};

// A wait the system refuses (a futex blocked by a sandbox): -1 with waitError.
long RefusedWait(uint32_t*, uint32_t, const timespec*) {
    ++waits;
    errno = waitError.load();
    return -1;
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
        ticks = sleeps = failWith = interruptions = waits = 0;
        AskForRealTime(false);
        tickSleep = StandInSleep;
    }
    TickWaitCall savedWait = tickWait;
    void TearDown() override {
        StopTickThread();
        tickSleep = clock_nanosleep;
        tickWait = savedWait;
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

// A refused wait gives way to the plain sleep: one refused call per sleep through the
// left-out ticks, never a loop of them to the deadline; the ticks go on.
TEST_F(TickSleepTest, ARefusedWaitGivesWayToThePlainSleep) {
    for (int error : {ENOSYS, EPERM, EINVAL}) {
        SCOPED_TRACE(error);
        ticks = sleeps = waits = 0;
        waitError = error;
        tickWait = RefusedWait;
        StartTickThread(IdleTick);
        EXPECT_TRUE(WaitFor([] { return ticks.load() >= 6; }));
        StopTickThread();
        EXPECT_EQ(TickFailure(), 0) << "the clock itself did not fail";
        EXPECT_GT(waits.load(), 0) << "the ticks were slept through in the wait";
        EXPECT_LE(waits.load(), ticks.load()) << "a refused wait was called again and again";
    }
}

}  // namespace
