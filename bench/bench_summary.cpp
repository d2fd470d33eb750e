// The figures a change must not lose, each beside its goal, on fixed logs:
//
// 1. While sending: the tick thread's wake-ups a second against the key line's changes a
//    second, and the program's CPU, with the tick sleeping through the ticks that change
//    nothing and (for comparison, as the tick ran before) with a wake-up every tick.
// 2. Moves through a log of 300 and of 3000 contacts (Ctrl-Home, Ctrl-End, Alt-B, Alt-E,
//    Alt-1, PgUp, PgDn): the CPU time of one move.
// 3. A keystroke in the call field of a log of 3000 contacts with Super Check Partial over
//    50,000 calls: the duplicate check with the worked-before panel, the partial check
//    (the log's calls and SCP's) and the typed call's frame, together, p50 and p99 over the
//    calls typed a character at a time.
// 4. Start-up on the headless platform, from the call to the first entry line asking for a
//    key, with no contacts and with 3000 of the current rules: the difference is what the
//    log's load and re-score cost.
//
// 5. The program itself on a pseudo-terminal: from exec to its first full screen with 3000
//    contacts; idle at the entry line and while sending, its CPU and wake-ups (the tick
//    thread's apart) beside the key line's changes.
//
// Usage: bench_summary [SECONDS_OF_SENDING]   (default 10; VARNO_BENCH_BINARY names another
//        build's program for 5.)
#include <dirent.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "bench_logs.h"
#include "contest/prefix_table.h"
#include "contest/rules.h"
#include "contest/super_check.h"
#include "keyer/keyer.h"
#include "keyer/keyer_sections.h"
#include "keyer/keyer_state.h"
#include "log/log_window.h"
#include "log/qso_log.h"
#include "log/rules_edition.h"
#include "panels/call_search.h"
#include "panels/score_panels.h"
#include "log/station_setup.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/ports.h"
#include "platform/tick.h"
#include "screen/windows.h"

namespace {

double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Row {
    std::string figure, measured, goal;
    bool met;
};
std::vector<Row> rows;

void Report(const std::string& figure, const std::string& measured, const std::string& goal, bool met) {
    rows.push_back({figure, measured, goal, met});
    std::printf("  %-56s %-20s %-22s %s\n", figure.c_str(), measured.c_str(), goal.c_str(),
                met ? "ok" : "MISSED");
    std::fflush(stdout);
}

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// ---- 1. Sending ------------------------------------------------------------------------------

std::atomic<long> tickRuns{0};
std::atomic<bool> everyTick{false};

int CountedTick(int skipped) {
    tickRuns.fetch_add(1, std::memory_order_relaxed);
    int ahead = KeyerTick(skipped);
    return everyTick.load(std::memory_order_relaxed) ? 0 : ahead;
}

struct Sending {
    double wakeups = 0, changes = 0, cpuPercent = 0;
};

// `seconds` of PARIS at 22 WPM, refilled as it runs dry, with the tick thread as the
// program runs it.
Sending MeasureSending(double seconds, bool wakeEveryTick) {
    StartHeadless(MakeScratchDirectory("bench_summary"));
    ResetKeyer();
    everyTick.store(wakeEveryTick);
    const std::string text = "PARIS PARIS PARIS PARIS PARIS PARIS PARIS PARIS ";
    AppendToSendBuffer(text);
    uint32_t changesBefore = 0;
    WithKeyerLock([&] { changesBefore = LineChangeCount(); });
    tickRuns.store(0);
    double wallStart = Seconds(CLOCK_MONOTONIC), cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    StartTickThread(CountedTick);
    while (Seconds(CLOCK_MONOTONIC) - wallStart < seconds) {
        timespec pause{0, 200'000'000};
        nanosleep(&pause, nullptr);
        bool low = false;
        {
            std::lock_guard lock(keyerLock);  // a look only: no wake of the tick
            low = keyer.sendBuffer.size() < 40;
        }
        if (low) AppendToSendBuffer(text);  // typed ahead, as a long message would be
    }
    StopTickThread();
    double wall = Seconds(CLOCK_MONOTONIC) - wallStart;
    double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    uint32_t changesAfter = 0;
    WithKeyerLock([&] { changesAfter = LineChangeCount(); });
    StopSending();
    Sending sending;
    sending.wakeups = static_cast<double>(tickRuns.load()) / wall;
    sending.changes = static_cast<double>(changesAfter - changesBefore) / wall;
    sending.cpuPercent = 100.0 * cpu / wall;
    return sending;
}

// ---- 2. Moves through the log ----------------------------------------------------------------

// The CPU time of `move` in microseconds, the median of `runs`, each from `setUp`.
double MoveMicros(const std::function<void()>& setUp, const std::function<void()>& move, int runs = 41) {
    std::vector<double> micros;
    for (int run = 0; run < runs; ++run) {
        setUp();
        double start = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        move();
        micros.push_back((Seconds(CLOCK_PROCESS_CPUTIME_ID) - start) * 1e6);
    }
    std::sort(micros.begin(), micros.end());
    return micros[micros.size() / 2];
}

void MeasureMoves() {
    struct Move {
        const char* name;
        bool fromEnd;  // starts at the fresh record, else at contact 1
        std::function<void()> run;
    };
    const Move moves[] = {
        {"Ctrl-Home", true, [] { ScrollToFirst(); }},
        {"Ctrl-End", false, [] { ScrollToLast(); }},
        {"Alt-B", true, [] { JumpToFirst(); }},
        {"Alt-E", false, [] { JumpToLast(); }},
        {"Alt-1 (to contact 150)", true, [] {
             PushKeys("150\r");
             JumpToQso();
         }},
        {"PgUp", true, [] { PageUp(); }},
        {"PgDn", false, [] { PageDown(); }},
    };
    for (int contacts : {300, 2999}) {
        MakeFullLog(contacts);
        for (const Move& move : moves) {
            auto setUp = [&] {
                qsoLog.currentQso = move.fromEnd ? qsoLog.nextQso : 1;
                qsoLog.entryRow = move.fromEnd ? 8 : 1;
            };
            double micros = MoveMicros(setUp, move.run);
            Report(std::string(move.name) + " over " + std::to_string(contacts) + " contacts",
                   Format("%.1f us", micros), "under 1000 us", micros < 1000);
        }
    }
}

// ---- 3. The keystroke's checks ---------------------------------------------------------------

void MeasureKeystrokes() {
    MakeFullLog();
    SetFileDirectory(VARNO_SOURCE_DIR "/data");
    ParsePrefixFile(ReadWholeFile("VARNOC.DAT"));
    superCheck = FiftyThousandCalls();
    const size_t scpCalls = superCheck.calls.size();
    std::vector<double> micros;
    const char* calls[] = {"OK5A499", "DL1ABC", "OK1A12", "JA1XYZ", "OM3AB", "W1AW", "OK9A998", "G4ABC"};
    for (int round = 0; round < 20; ++round)
        for (const char* call : calls) {
            std::string typed;
            for (const char* c = call; *c; ++c) {
                typed += *c;
                RecordAt(qsoLog.currentQso).call.Set(typed);
                double start = Seconds(CLOCK_MONOTONIC);
                ShowPartialMatches(typed);
                ShowTypedCallCountry(typed);
                ShowWorkedBefore(CheckDupe(typed, "40 "));
                micros.push_back((Seconds(CLOCK_MONOTONIC) - start) * 1e6);
            }
        }
    std::sort(micros.begin(), micros.end());
    double p50 = micros[micros.size() / 2], p99 = micros[micros.size() * 99 / 100];
    const std::string with = " and " + std::to_string(scpCalls / 1000) + "k SCP calls";
    Report("keystroke checks, 3000 contacts" + with + ", p50", Format("%.1f us", p50), "-", true);
    Report("keystroke checks, 3000 contacts" + with + ", p99", Format("%.1f us", p99), "under 1000 us",
           p99 < 1000 && scpCalls >= 50000);
    prefixTable = PrefixTable{};
    superCheck = SuperCheck{};
}

// ---- 4. Start-up -----------------------------------------------------------------------------

// The median of 21 headless start-ups of a contest of `contacts` of the 2024 rules, in ms.
double StartupMillis(int contacts) {
    std::string directory = MakeContestDirectory("bench_summary", contacts, true);
    SetPortTables(2, 1);
    StartupOptions options;
    options.parameters = {"TEST"};
    std::vector<double> millis;
    for (int run = 0; run < 21; ++run) {
        StartHeadless(directory);
        double start = Seconds(CLOCK_MONOTONIC);
        try {
            RunStartup(options);  // ends when the first entry line asks for a key
        } catch (const KeyScriptEnded&) {}
        millis.push_back((Seconds(CLOCK_MONOTONIC) - start) * 1e3);
    }
    std::sort(millis.begin(), millis.end());
    return millis[millis.size() / 2];
}

void MeasureStartup() {
    double empty = StartupMillis(0), full = StartupMillis(2999);
    Report("start-up headless, no contacts", Format("%.2f ms", empty), "-", true);
    Report("start-up headless, 3000 contacts of the 2024 rules", Format("%.2f ms", full), "-", true);
    Report("the log's load and re-score (the difference)", Format("%.2f ms", full - empty), "under 5 ms",
           full - empty < 5);
}

// ---- 5. The program itself ------------------------------------------------------------------

// The built program running on a pseudo-terminal of 80 x 25 that this bench reads.
struct Program {
    pid_t pid = -1;
    int terminal = -1;
    double started = 0;  // monotonic seconds, just before the fork
};

// The program measured: the one built beside this bench, or VARNO_BENCH_BINARY (another
// build, to measure before and after a change on one machine).
const char* ProgramPath() {
    const char* other = std::getenv("VARNO_BENCH_BINARY");
    return other && *other ? other : VARNO_BINARY;
}

Program StartProgram(const std::string& directory, const std::string& keylog) {
    const char* path = ProgramPath();
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    Program program;
    program.started = Seconds(CLOCK_MONOTONIC);
    program.pid = forkpty(&program.terminal, nullptr, nullptr, &size);
    if (program.pid == 0) {
        if (chdir(directory.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        if (keylog.empty())
            execl(path, "varno", "--tone", "none", "TEST", static_cast<char*>(nullptr));
        else
            execl(path, "varno", "--tone", "none", "--keylog", keylog.c_str(), "TEST",
                  static_cast<char*>(nullptr));
        _exit(127);
    }
    return program;
}

// The text that ends the first screen: the help line, the last the screen draws.
constexpr std::string_view firstScreenEnd = "Alt-H   HELP";

// Reads and drops the program's output until `until` (monotonic seconds), or once the
// output has held `seen`, until a pause of `quiet` seconds (0: no such end). Gives the time
// of the last byte read, 0 for none.
double ReadOutput(const Program& program, double until, double quiet = 0, std::string_view seen = {}) {
    double last = 0;
    std::string output;
    bool held = seen.empty();
    while (true) {
        double now = Seconds(CLOCK_MONOTONIC);
        double wait = until - now;
        bool mayEnd = quiet > 0 && last > 0 && held;
        if (mayEnd) wait = std::min(wait, quiet);
        if (wait <= 0) break;
        pollfd ready{program.terminal, POLLIN, 0};
        int polled = poll(&ready, 1, static_cast<int>(wait * 1000) + 1);
        if (polled == 0 && mayEnd) break;
        if (polled <= 0) continue;
        char bytes[65536];
        ssize_t got = read(program.terminal, bytes, sizeof bytes);
        if (got <= 0) break;
        last = Seconds(CLOCK_MONOTONIC);
        if (!held) {
            output.append(bytes, static_cast<size_t>(got));
            held = output.find(seen) != std::string::npos;
        }
    }
    return held ? last : 0;
}

void Type(const Program& program, const char* keys) {
    if (write(program.terminal, keys, std::strlen(keys)) < 0) std::perror("bench_summary: typing");
}

// Alt-X, Y; a program that has not ended after two seconds is killed. Gives whether it
// ended by itself.
bool EndProgram(Program& program) {
    Type(program, "\x1bx");
    ReadOutput(program, Seconds(CLOCK_MONOTONIC) + 0.2);
    Type(program, "Y");
    int status = 0;
    bool ended = false;
    double deadline = Seconds(CLOCK_MONOTONIC) + 2;
    while (!ended && Seconds(CLOCK_MONOTONIC) < deadline) {
        ReadOutput(program, Seconds(CLOCK_MONOTONIC) + 0.02);
        ended = waitpid(program.pid, &status, WNOHANG) == program.pid;
    }
    if (!ended) {
        kill(program.pid, SIGKILL);
        waitpid(program.pid, &status, 0);
    }
    close(program.terminal);
    return ended;
}

// The CPU time and the times put on a CPU (each a wake-up) of the program's threads, all
// together and the tick's alone, from /proc/PID/task/*/schedstat.
struct Usage {
    double cpuSeconds = 0, tickCpuSeconds = 0;
    long wakeups = 0, tickWakeups = 0;
};

Usage UsageOf(pid_t pid) {
    Usage usage;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* listing = opendir(tasks.c_str());
    if (!listing) return usage;
    std::vector<std::string> ids;
    while (const dirent* entry = readdir(listing))
        if (entry->d_name[0] != '.') ids.emplace_back(entry->d_name);
    closedir(listing);
    for (const std::string& task : ids) {
        std::FILE* stat = std::fopen((tasks + "/" + task + "/schedstat").c_str(), "r");
        if (!stat) continue;
        unsigned long long running = 0, waiting = 0, slices = 0;
        int read = std::fscanf(stat, "%llu %llu %llu", &running, &waiting, &slices);
        std::fclose(stat);
        if (read != 3) continue;
        char name[32] = {};
        if (std::FILE* comm = std::fopen((tasks + "/" + task + "/comm").c_str(), "r")) {
            if (!std::fgets(name, sizeof name, comm)) name[0] = 0;
            std::fclose(comm);
        }
        bool tick = std::string(name).starts_with("varno-tick");
        usage.cpuSeconds += static_cast<double>(running) * 1e-9;
        usage.wakeups += static_cast<long>(slices);
        if (tick) {
            usage.tickCpuSeconds += static_cast<double>(running) * 1e-9;
            usage.tickWakeups += static_cast<long>(slices);
        }
    }
    return usage;
}

long LinesOf(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return 0;
    long lines = 0;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) lines += c == '\n';
    std::fclose(file);
    return lines;
}

// From exec to the last byte of the first screen (the output up to the help line and on to
// a pause of 50 ms), the median of 11 runs of a log of 3000 contacts of the 2024 rules, with
// the Super Check Partial file the program finds (its own or the installed one).
void MeasureExecToScreen() {
    std::string directory = MakeContestDirectory("bench_summary_exec", 2999, true);
    std::vector<double> millis;
    for (int run = 0; run < 11; ++run) {
        Program program = StartProgram(directory, "");
        double last = ReadOutput(program, program.started + 5, 0.05, firstScreenEnd);
        bool ended = EndProgram(program);
        if (last > 0 && ended) millis.push_back((last - program.started) * 1e3);
    }
    if (millis.empty()) {
        Report("exec to the first screen, 3000 contacts", "no screen", "-", false);
        return;
    }
    std::sort(millis.begin(), millis.end());
    Report("exec to the first screen, 3000 contacts", Format("%.1f ms", millis[millis.size() / 2]), "-", true);
}

// The program at its entry line for `seconds`, then F1 keying "PARIS" six times at 22 WPM
// (about 16 s) measured over `seconds` from a second after the key: CPU and wake-ups, the
// whole program's and the tick thread's, beside the key line's changes from --keylog.
// tlf's figures, measured beside it on this machine's kind in earlier runs: idle 0.37 % of
// a core, sending 0.19 % with cwdaemon.
void MeasureProgramSending(double seconds) {
    std::string directory = MakeContestDirectory("bench_summary_send", 300, true);
    SetFileDirectory(directory);
    std::string setup = ReadWholeFile("TEST.PAR");
    setup.replace(setup.find("MESSAGE"), 7, "PARIS PARIS PARIS PARIS PARIS PARIS");
    ReplaceFile("TEST.PAR", setup);
    ReplaceFile("DEFAULT.SET", "22\r\n0\r\nTRUE\r\nTRUE\r\n500\r\n 1.0000000000E+00\r\n600\r\nFALSE\r\n90\r\n");
    const std::string keylog = directory + "/keys.log";
    Program program = StartProgram(directory, keylog);
    ReadOutput(program, program.started + 5, 0.05, firstScreenEnd);
    double idleStart = Seconds(CLOCK_MONOTONIC);
    Usage idleBefore = UsageOf(program.pid);
    ReadOutput(program, idleStart + seconds);
    Usage idleAfter = UsageOf(program.pid);
    double idleWall = Seconds(CLOCK_MONOTONIC) - idleStart;
    Type(program, "\x1bOP");  // F1
    ReadOutput(program, Seconds(CLOCK_MONOTONIC) + 1);
    double sendStart = Seconds(CLOCK_MONOTONIC);
    Usage sendBefore = UsageOf(program.pid);
    long changesBefore = LinesOf(keylog + ".part~");
    ReadOutput(program, sendStart + seconds);
    Usage sendAfter = UsageOf(program.pid);
    long changesAfter = LinesOf(keylog + ".part~");
    double sendWall = Seconds(CLOCK_MONOTONIC) - sendStart;
    bool ended = EndProgram(program);
    if (!ended || changesAfter <= changesBefore) {
        Report("the program sending", ended ? "no key line changes" : "did not end", "-", false);
        return;
    }
    double idleCpu = 100 * (idleAfter.cpuSeconds - idleBefore.cpuSeconds) / idleWall;
    double idleWakeups = static_cast<double>(idleAfter.wakeups - idleBefore.wakeups) / idleWall;
    double changes = static_cast<double>(changesAfter - changesBefore) / sendWall;
    double cpu = 100 * (sendAfter.cpuSeconds - sendBefore.cpuSeconds) / sendWall;
    double wakeups = static_cast<double>(sendAfter.wakeups - sendBefore.wakeups) / sendWall;
    double tickWakeups = static_cast<double>(sendAfter.tickWakeups - sendBefore.tickWakeups) / sendWall;
    Report("program idle: CPU", Format("%.3f %% of a core", idleCpu), "below 0.37 % (tlf)", idleCpu < 0.37);
    Report("program idle: wake-ups a second", Format("%.1f /s", idleWakeups), "-", true);
    Report("program sending: key line changes a second", Format("%.1f /s", changes), "-", true);
    Report("program sending: tick wake-ups a second", Format("%.1f /s", tickWakeups),
           Format("at most %.1f /s", 2 * changes), tickWakeups <= 2 * changes);
    Report("program sending: all wake-ups a second", Format("%.1f /s", wakeups), "-", true);
    Report("program sending: CPU", Format("%.3f %% of a core", cpu), "below 0.19 % (tlf+cwdaemon)", cpu < 0.19);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    std::printf("  %-56s %-20s %-22s\n", "figure", "measured", "goal");
    Sending asBefore = MeasureSending(seconds, true);
    Sending sleeping = MeasureSending(seconds, false);
    Report("sending 22 WPM: key line changes a second", Format("%.1f /s", sleeping.changes), "-", true);
    Report("sending: wake-ups a second, every tick", Format("%.1f /s", asBefore.wakeups), "-", true);
    Report("sending: wake-ups a second, sleeping", Format("%.1f /s", sleeping.wakeups),
           Format("at most %.1f /s", 2 * sleeping.changes), sleeping.wakeups <= 2 * sleeping.changes);
    Report("sending: CPU, every tick", Format("%.3f %% of a core", asBefore.cpuPercent), "-", true);
    Report("sending: CPU, sleeping", Format("%.3f %% of a core", sleeping.cpuPercent),
           "below every tick", sleeping.cpuPercent < asBefore.cpuPercent);
    MeasureMoves();
    MeasureKeystrokes();
    MeasureStartup();
    MeasureExecToScreen();
    MeasureProgramSending(std::min(seconds, 10.0));
    int missed = 0;
    for (const Row& row : rows) missed += row.met ? 0 : 1;
    std::printf("%d of %zu goals met\n", static_cast<int>(rows.size()) - missed, rows.size());
    return 0;
}
