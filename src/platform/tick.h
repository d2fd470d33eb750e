// The tick thread: runs the keyer's tick procedure every 4.9925 ms (1193182 Hz / 5957) on
// absolute deadlines of CLOCK_MONOTONIC, and the one keyer lock that stands for "timer
// interrupt masked". Tests never start the thread; they call the tick procedure themselves.
#pragma once
#include <time.h>

#include <cstdint>
#include <mutex>

constexpr int64_t tickPeriodNanos = 4'992'537;  // 5957 / 1193182 Hz
// A wake-up later than this many ticks drops the backlog: the schedule restarts from now,
// so that a stall never runs a burst of ticks (compressed Morse).
constexpr int tickCatchUpLimit = 4;

// Held by the tick for one tick and by the foreground for the few statements of each
// critical section over the keyer's shared fields. Nothing blocking happens under it.
extern std::mutex keyerLock;

// One tick, called with keyerLock held: `skipped` ticks before it were left out; gives
// how many of the following ticks may be left out because they would change nothing
// (0: the next tick runs).
using TickProcedure = int (*)(int skipped);

// Starts the thread. It asks for SCHED_FIFO and goes on without it where that is refused,
// with a timer slack of 1 ns; a late wake-up runs the missed ticks at once, up to
// tickCatchUpLimit; ticks the procedure lets it leave out are slept through.
void StartTickThread(TickProcedure tick);
// Stops the thread and waits for it (its failure goes with it); harmless when it is not
// running.
void StopTickThread();
bool TickThreadRunning();
// The sleep under the regular ticks: clock_nanosleep, or a test's stand-in. It gives 0 or
// an error number; the thread sleeps again only after EINTR. Any other error ends the
// thread (a spin on a failing clock would take a whole CPU and the program's signals):
// the error is kept for TickFailure and the foreground is woken to say it.
using TickSleepCall = int (*)(clockid_t clock, int flags, const timespec* until, timespec* left);
extern TickSleepCall tickSleep;
// The wait under the sleeps that WakeTickThread may end early (a futex wait on `word`
// while it holds `seen`, to the absolute deadline): 0, or -1 with errno. A wait refused
// with another error than EINTR, EAGAIN or ETIMEDOUT gives way to tickSleep up to the
// deadline, never a loop of refused waits.
using TickWaitCall = long (*)(uint32_t* word, uint32_t seen, const timespec* until);
extern TickWaitCall tickWait;
// The error that ended the tick thread, 0 while none has; cleared when the thread is
// stopped or started again.
int TickFailure();
// The foreground changed something the left-out ticks would have acted on: the thread
// runs its next regular tick again. Never blocks.
void WakeTickThread();
// Whether the running thread got SCHED_FIFO (false until it has asked).
bool TickThreadRealTime();
// For measuring: whether the next thread asks for SCHED_FIFO (it does unless told not to),
// and the deadline (CLOCK_MONOTONIC nanoseconds) of the tick the procedure is running.
void AskForRealTime(bool wanted);
int64_t RunningTickDeadline();
