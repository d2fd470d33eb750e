// The tick thread: runs the keyer's tick procedure every 4.9925 ms (1193182 Hz / 5957) on
// absolute deadlines, and the one keyer lock that stands for "timer interrupt masked".
// Tests never start the thread; they call the tick procedure themselves.
#pragma once
#include <cstdint>
#include <mutex>

constexpr int64_t tickPeriodNanos = 4'992'537;  // 5957 / 1193182 Hz

// Held by the tick for one tick and by the foreground for the few statements of each
// critical section over the keyer's shared fields. Nothing blocking happens under it.
extern std::mutex keyerLock;

// Starts the thread calling `tick` with keyerLock held. Asks for SCHED_FIFO and goes on
// without it where that is refused; a late wake-up runs the missed ticks at once.
void StartTickThread(void (*tick)());
// Stops the thread and waits for it; harmless when it is not running.
void StopTickThread();
bool TickThreadRunning();
