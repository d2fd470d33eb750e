// Tick thread on CLOCK_MONOTONIC absolute deadlines: clock_nanosleep for the regular
// ticks, a futex wait with the same absolute deadline while ticks are slept through (so
// that WakeTickThread can end it early).
#include "platform/tick.h"

#include "platform/platform.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <thread>

std::mutex keyerLock;

static std::thread tickThread;
static std::atomic<bool> tickRunning{false};
static std::atomic<bool> realTime{false};
static std::atomic<uint32_t> wakeWord{0};
static std::atomic<bool> realTimeWanted{true};
static std::atomic<int64_t> runningDeadline{0};
static std::atomic<int> tickFailure{0};

TickSleepCall tickSleep = clock_nanosleep;

static long FutexWait(uint32_t* word, uint32_t seen, const timespec* until) {
    return syscall(SYS_futex, word, FUTEX_WAIT_BITSET_PRIVATE, seen, until, nullptr, FUTEX_BITSET_MATCH_ANY);
}

TickWaitCall tickWait = FutexWait;

int TickFailure() { return tickFailure.load(); }

static int64_t Nanos(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

static timespec Timespec(int64_t nanos) {
    return {static_cast<time_t>(nanos / 1'000'000'000), static_cast<long>(nanos % 1'000'000'000)};
}

static int64_t Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return Nanos(now);
}

// The thread's own settings: signals go to the foreground, 1 ns of timer slack, and
// SCHED_FIFO where the system allows it. It is named "varno-tick" so that top -H, ps -L
// and the benchmarks tell it from the others.
static void PrepareTickThread() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    prctl(PR_SET_NAME, "varno-tick", 0UL, 0UL, 0UL);
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 1;
    realTime.store(realTimeWanted.load() &&
                   pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0);
}

// Sleeps to the absolute deadline; true when WakeTickThread ended the sleep early.
static bool SleepUntil(int64_t deadline, bool wakeable, uint32_t seenWake) {
    timespec until = Timespec(deadline);
    if (!wakeable) {
        for (;;) {
            int error = tickSleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
            if (error == 0) return false;
            if (error == EINTR) continue;
            tickFailure.store(error);
            return false;
        }
    }
    while (Now() < deadline) {
        if (wakeWord.load(std::memory_order_acquire) != seenWake) return true;
        if (tickWait(reinterpret_cast<uint32_t*>(&wakeWord), seenWake, &until) == 0) continue;
        if (errno == EINTR || errno == EAGAIN || errno == ETIMEDOUT) continue;
        // A wait the system refuses would be called again and again up to the deadline:
        // the plain sleep takes it (this sleep cannot be woken early).
        return SleepUntil(deadline, false, 0);
    }
    return false;
}

static int RunTick(TickProcedure tick, int skipped, int64_t deadline) {
    runningDeadline.store(deadline, std::memory_order_relaxed);
    std::lock_guard lock(keyerLock);
    return tick(skipped);
}

static void TickLoop(TickProcedure tick) {
    PrepareTickThread();
    int64_t deadline = Now();
    int ahead = 0;  // ticks after the last one that may be left out
    while (tickRunning.load(std::memory_order_acquire)) {
        uint32_t seenWake = wakeWord.load(std::memory_order_acquire);
        int64_t next = deadline + (ahead + 1) * tickPeriodNanos;
        int skipped = ahead;
        bool woken = SleepUntil(next, ahead > 0, seenWake);
        if (tickFailure.load()) break;
        if (woken) {
            // Woken early: the next regular tick runs; the ticks already past were left
            // out while nothing had changed.
            int64_t passed = (Now() - deadline) / tickPeriodNanos;
            skipped = static_cast<int>(passed < ahead ? passed : ahead);
            next = deadline + (skipped + 1) * tickPeriodNanos;
            SleepUntil(next, false, 0);
            if (tickFailure.load()) break;
        }
        deadline = next;
        ahead = RunTick(tick, skipped, deadline);
        // A late wake-up runs the ticks that are due at once; a longer stall drops them.
        int64_t late = Now() - deadline;
        if (late > tickCatchUpLimit * tickPeriodNanos) {
            deadline = Now();
            ahead = 0;
            continue;
        }
        while (ahead == 0 && late >= tickPeriodNanos && tickRunning.load(std::memory_order_acquire)) {
            deadline += tickPeriodNanos;
            ahead = RunTick(tick, 0, deadline);
            late = Now() - deadline;
        }
    }
    if (tickFailure.load()) WakeForeground();  // the foreground says it (TickFailure)
}

void StartTickThread(TickProcedure tick) {
    if (tickRunning.exchange(true)) return;
    tickFailure.store(0);
    tickThread = std::thread(TickLoop, tick);
}

void StopTickThread() {
    if (!tickRunning.exchange(false)) return;
    WakeTickThread();
    if (tickThread.joinable()) tickThread.join();
    tickFailure.store(0);  // the failure was the stopped thread's; the next one starts clean
}

bool TickThreadRunning() { return tickRunning.load() && tickFailure.load() == 0; }

void WakeTickThread() {
    // Rare (a port change): the wake is sent whether or not the thread sleeps.
    wakeWord.fetch_add(1, std::memory_order_release);
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&wakeWord), FUTEX_WAKE_PRIVATE, 1, nullptr,
            nullptr, 0);
}

bool TickThreadRealTime() { return realTime.load(); }

void AskForRealTime(bool wanted) { realTimeWanted.store(wanted); }

int64_t RunningTickDeadline() { return runningDeadline.load(std::memory_order_relaxed); }
