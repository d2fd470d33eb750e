// How evenly the keyer's tick runs with and without the radio's poll thread: the real tick
// thread (platform/tick.h) runs a tick that only notes the time, in rounds of a thousand
// ticks, alternately without a radio and with the poll thread asking Hamlib's dummy radio
// behind a rigctld of its own four times a second (and a stand-in for the entry loop taking
// the news it posts). A measuring program rather than a Google Benchmark: what matters is
// the spread of single ticks, not a mean.
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/news.h"
#include "platform/platform.h"
#include "platform/rig.h"
#include "platform/rig_daemon.h"
#include "platform/tick.h"

namespace {

constexpr int rounds = 6;
constexpr int ticksPerRound = 1000;  // 1000 x 4.9925 ms: about 5 s

std::vector<int64_t> stamps(ticksPerRound);
std::atomic<int> ticked{0};

int64_t NowNanos() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Every tick runs (none is left out), as while the keyer sends.
int NoteTick(int) {
    int k = ticked.load(std::memory_order_relaxed);
    if (k >= ticksPerRound) return 0;
    stamps[static_cast<size_t>(k)] = NowNanos();
    ticked.store(k + 1, std::memory_order_release);
    return 0;
}

// The entry loop's part: wait for news as the key wait does, take it, read the reading.
std::atomic<bool> foregroundRuns{false};
std::atomic<int> newsTaken{0};

void ForegroundStandIn() {
    while (foregroundRuns.load()) {
        pollfd watch{ForegroundWakeFd(), POLLIN, 0};
        if (poll(&watch, 1, 50) > 0) DrainForegroundWake();
        if (TakeNews()) {
            RigReading reading = ReadRig();
            if (reading.link != RigLink::connecting) newsTaken.fetch_add(1);
        }
    }
}

double Quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    size_t index = std::min(values.size() - 1, static_cast<size_t>(q * static_cast<double>(values.size())));
    return values[index];
}

// What the ticks of the rounds of one condition showed, in microseconds: the interval
// between two ticks against the period, and each tick's lateness against the grid of
// periods laid from the first tick of its round.
struct Spread {
    std::vector<double> interval, lateness;
    double cpuSeconds = 0, wallSeconds = 0;  // the process's CPU time over the rounds
};

double ProcessCpuSeconds() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// Runs the tick thread for one round of ticksPerRound ticks and adds what it showed.
void MeasureRound(Spread& spread) {
    double cpuBefore = ProcessCpuSeconds();
    int64_t wallBefore = NowNanos();
    ticked.store(0);
    StartTickThread(NoteTick);
    while (ticked.load(std::memory_order_acquire) < ticksPerRound)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    StopTickThread();
    spread.cpuSeconds += ProcessCpuSeconds() - cpuBefore;
    spread.wallSeconds += static_cast<double>(NowNanos() - wallBefore) / 1e9;
    int64_t earliest = 0;
    for (int k = 0; k < ticksPerRound; ++k) earliest = std::min(earliest, stamps[k] - stamps[0] - k * tickPeriodNanos);
    for (int k = 0; k < ticksPerRound; ++k) {
        if (k > 0)
            spread.interval.push_back(
                std::abs(static_cast<double>(stamps[k] - stamps[k - 1] - tickPeriodNanos)) / 1000.0);
        spread.lateness.push_back(static_cast<double>(stamps[k] - stamps[0] - k * tickPeriodNanos - earliest) / 1000.0);
    }
}

void Print(const char* label, const Spread& spread) {
    std::printf("%-22s %7.1f %7.1f %7.1f %8.1f  %7.1f %8.1f  %5.2f%%\n", label, Quantile(spread.interval, 0.5),
                Quantile(spread.interval, 0.99), Quantile(spread.interval, 0.999), Quantile(spread.interval, 1.0),
                Quantile(spread.lateness, 0.99), Quantile(spread.lateness, 1.0),
                100.0 * spread.cpuSeconds / spread.wallSeconds);
}

}  // namespace

// The rounds of the two conditions alternate, so that the machine's own noise (other
// programs, the host) falls on both alike.
int main() {
    std::printf("tick period %.4f ms; %d rounds of %d ticks each way; microseconds, and the\n"
                "process's CPU time as a share of one core\n",
                tickPeriodNanos / 1e6, rounds, ticksPerRound);
    std::printf("%-22s %7s %7s %7s %8s  %7s %8s  %6s\n", "", "|dT|p50", "p99", "p99.9", "max", "late99", "max",
                "cpu");
    RigDaemon daemon;
    bool radio = RigSupportBuilt() && RigToolsInstalled() && daemon.Start();
    Spread without, with;
    bool answered = true;
    for (int round = 0; round < rounds; ++round) {
        MeasureRound(without);
        if (!radio) continue;
        StartRig(daemon.Target());
        foregroundRuns.store(true);
        std::thread foreground(ForegroundStandIn);
        WaitUntil([] { return ReadRig().link == RigLink::connected; });
        MeasureRound(with);
        answered &= ReadRig().link == RigLink::connected;
        foregroundRuns.store(false);
        foreground.join();
        StopRig();
    }
    Print("without a radio", without);
    if (!radio) {
        std::printf("with the radio thread: not measured (no Hamlib, or rigctld not installed)\n");
        return 0;
    }
    Print("with the radio thread", with);
    daemon.Stop();
    std::printf("the radio answered throughout: %s; news taken by the entry loop's stand-in: %d\n",
                answered ? "yes" : "no", newsTaken.load());
    return 0;
}
