// Tick thread on CLOCK_MONOTONIC absolute deadlines.
#include "platform/tick.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <thread>

std::mutex keyerLock;

static std::thread tickThread;
static std::atomic<bool> tickRunning{false};

static void AddNanos(timespec& t, int64_t nanos) {
    t.tv_nsec += nanos;
    while (t.tv_nsec >= 1'000'000'000) {
        t.tv_nsec -= 1'000'000'000;
        ++t.tv_sec;
    }
}

static bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

static void TickLoop(void (*tick)()) {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 1;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);  // refused without privileges: fine
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    while (tickRunning.load(std::memory_order_acquire)) {
        AddNanos(deadline, tickPeriodNanos);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
        }
        // Run this tick and, after a late wake-up, every tick that is already due.
        timespec now{};
        do {
            {
                std::lock_guard lock(keyerLock);
                tick();
            }
            clock_gettime(CLOCK_MONOTONIC, &now);
            timespec next = deadline;
            AddNanos(next, tickPeriodNanos);
            if (!Before(next, now)) break;
            deadline = next;
        } while (tickRunning.load(std::memory_order_acquire));
    }
}

void StartTickThread(void (*tick)()) {
    if (tickRunning.exchange(true)) return;
    tickThread = std::thread(TickLoop, tick);
}

void StopTickThread() {
    if (!tickRunning.exchange(false)) return;
    if (tickThread.joinable()) tickThread.join();
}

bool TickThreadRunning() { return tickRunning.load(); }
