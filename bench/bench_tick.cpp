// The tick's timing and the whole program's idle cost, as figures for the keyer:
//
// 1. The tick thread's lateness against its absolute schedule (each tick's wake-up minus
//    its deadline, CLOCK_MONOTONIC): p50, p99, p99.9 and max, idle and with two busy
//    processes on the tick's CPU, at normal priority and at SCHED_FIFO where permitted;
//    beside cyclictest (rt-tests) at 4992 us, running at the same time on the same CPU.
// 2. The real program at the entry line in tmux: its CPU time (all threads, from
//    schedstat) and its wake-ups (context switches) per second.
//
// Usage: bench_tick [SECONDS_PER_RUN]   (default 20; cyclictest and tmux are optional)
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/shell.h"
#include "platform/tick.h"

namespace {

constexpr int benchCpu = 1;

std::vector<int64_t> lateness;  // nanoseconds, filled by the tick, read after it stopped
std::atomic<size_t> wanted{0}, recorded{0};

int64_t Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

int RecordTick(int) {
    int64_t late = Now() - RunningTickDeadline();
    if (lateness.size() < wanted.load()) {
        lateness.push_back(late);
        recorded.store(lateness.size());
    }
    return 0;
}

struct Figures {
    double p50 = 0, p99 = 0, p999 = 0, max = 0;  // microseconds
    size_t samples = 0;
};

Figures FromMicros(std::vector<double> micros) {
    Figures figures;
    if (micros.empty()) return figures;
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros[std::min(micros.size() - 1, static_cast<size_t>(q * static_cast<double>(micros.size())))]; };
    figures = {at(0.5), at(0.99), at(0.999), micros.back(), micros.size()};
    return figures;
}

void PinToBenchCpu() {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(benchCpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// Two processes that spin on the bench CPU until killed.
std::vector<pid_t> StartBusy(int count) {
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            PinToBenchCpu();
            volatile uint64_t n = 0;
            for (;;) n = n + 1;
        }
        pids.push_back(pid);
    }
    return pids;
}

void StopBusy(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids) kill(pid, SIGKILL);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
}

Figures OurTick(bool realTime, int seconds) {
    lateness.clear();
    size_t count = static_cast<size_t>(seconds * 200);
    lateness.reserve(count);
    wanted.store(count);
    recorded.store(0);
    AskForRealTime(realTime);
    StartTickThread(RecordTick);
    // The waiting thread never takes the keyer lock: preempted while holding it, it would
    // hold up the tick it measures.
    while (recorded.load() < count) usleep(100000);
    StopTickThread();
    std::vector<double> micros;
    for (int64_t late : lateness) micros.push_back(static_cast<double>(late) / 1000.0);
    return FromMicros(micros);
}

// cyclictest at 4992 us on the bench CPU, started before our tick so that both run through
// the same minutes of the machine's load; its histogram (a line per microsecond) is read
// when it ends.
FILE* StartCyclictest(bool realTime, int seconds) {
    std::string command = "cyclictest -q -i 4992 -a " + std::to_string(benchCpu) + " -l " +
                          std::to_string(seconds * 200) + " -h 20000 " +
                          (realTime ? "--policy=fifo -p 2" : "--policy=other") + " 2>/dev/null";
    return popen(command.c_str(), "r");
}

Figures CyclictestFigures(FILE* pipe) {
    std::string output;
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    pclose(pipe);
    std::istringstream lines(output);
    std::vector<double> micros;
    double max = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        if (line[0] == '#') {
            if (line.find("Max Latencies") != std::string::npos) max = std::atof(line.substr(line.find(':') + 1).c_str());
            continue;
        }
        long value = 0, hits = 0;
        if (std::sscanf(line.c_str(), "%ld %ld", &value, &hits) == 2)
            for (long i = 0; i < hits; ++i) micros.push_back(static_cast<double>(value));
    }
    Figures figures = FromMicros(micros);
    if (max > figures.max) figures.max = max;  // past the histogram's end
    return figures;
}

void PrintRow(const char* who, const char* load, const char* priority, const Figures& f) {
    if (f.samples == 0) {
        std::printf("  %-11s %-9s %-7s (not available)\n", who, load, priority);
        return;
    }
    std::printf("  %-11s %-9s %-7s %8.1f %8.1f %8.1f %9.1f   (%zu ticks)\n", who, load, priority,
                f.p50, f.p99, f.p999, f.max, f.samples);
}

void TickTiming(int seconds) {
    bool haveCyclictest = std::system("command -v cyclictest > /dev/null 2>&1") == 0;
    std::printf("Tick lateness against the absolute schedule, us (CPU %d, %d s a run):\n", benchCpu, seconds);
    std::printf("  %-11s %-9s %-7s %8s %8s %8s %9s\n", "", "load", "policy", "p50", "p99", "p99.9", "max");
    PinToBenchCpu();
    for (int busy : {0, 2}) {
        for (bool realTime : {false, true}) {
            std::vector<pid_t> pids = StartBusy(busy);
            const char* load = busy ? "2 busy" : "idle";
            const char* policy = realTime ? "FIFO" : "normal";
            FILE* cyclictest = haveCyclictest ? StartCyclictest(realTime, seconds) : nullptr;
            Figures ours = OurTick(realTime, seconds);
            if (realTime && !TickThreadRealTime()) policy = "refused";
            PrintRow("varno tick", load, policy, ours);
            if (cyclictest) PrintRow("cyclictest", load, realTime ? "FIFO" : "normal", CyclictestFigures(cyclictest));
            StopBusy(pids);
        }
    }
    if (!haveCyclictest) std::printf("  (cyclictest not installed: apt-get install rt-tests)\n");
}

// ---- The whole program at the entry line ----------------------------------------------------

struct Usage {
    int64_t cpuNanos = 0;
    int64_t switches = 0;
};

Usage ProcessUsage(pid_t pid) {
    Usage usage;
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return usage;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::string task = tasks + "/" + entry->d_name;
        std::ifstream stat(task + "/schedstat");
        int64_t run = 0;
        stat >> run;
        usage.cpuNanos += run;
        std::ifstream status(task + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.find("ctxt_switches:") != std::string::npos)
                usage.switches += std::atoll(line.substr(line.find(':') + 1).c_str());
    }
    closedir(dir);
    return usage;
}

void IdleProgram(int seconds) {
    const char* binary = VARNO_BUILD_DIR "/varno";
    if (std::system("command -v tmux > /dev/null 2>&1") != 0 || access(binary, X_OK) != 0) {
        std::printf("Idle program: tmux or %s missing\n", binary);
        return;
    }
    char pattern[] = "/tmp/varno-bench-idle-XXXXXX";
    std::string directory = mkdtemp(pattern);
    std::string copy = "cp '" VARNO_SOURCE_DIR "/data/VARNOC.DAT' '" + directory + "/' 2>/dev/null";
    if (std::system(copy.c_str()) != 0) std::ofstream(directory + "/VARNOC.DAT") << "0 Czech Republic,OK,\r\n";
    std::string setup = "OK1XYZ\r\n\r\nPRA\r\nJAN\r\nHOME\r\nPORT\r\nSINGLE-OP\r\n744\r\n";
    for (int n = 1; n <= 12; ++n) setup += "M\r\n";
    std::ofstream(directory + "/TEST.PAR", std::ios::binary) << setup << "0\r\n";
    std::string socket = "varno-bench-" + std::to_string(getpid());
    std::string tmux = "tmux -L " + socket + " ";
    Output(tmux + "new-session -d -x 80 -y 25 \"cd '" + directory + "' && env TERM=xterm-256color '" +
           binary + "' --tone none TEST\"");
    sleep(2);
    pid_t pid = static_cast<pid_t>(std::atol(Output(tmux + "display -p '#{pane_pid}'").c_str()));
    Usage before = ProcessUsage(pid);
    sleep(static_cast<unsigned>(seconds));
    Usage after = ProcessUsage(pid);
    Output(tmux + "kill-server");
    // The hang-up ends the program in order: its files are written before the directory goes.
    for (int wait = 0; wait < 200 && kill(pid, 0) == 0; ++wait) usleep(10'000);
    Output("rm -rf '" + directory + "'");
    double cpu = static_cast<double>(after.cpuNanos - before.cpuNanos) / (seconds * 1e9) * 100.0;
    double wakeups = static_cast<double>(after.switches - before.switches) / seconds;
    std::printf("Idle program at the entry line (%d s): %.3f %% of one core, %.1f wake-ups a second\n",
                seconds, cpu, wakeups);
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    IdleProgram(seconds);
    TickTiming(seconds);
    return 0;
}
