// The figures a change must not lose, each beside its goal, on fixed logs:
//
// 1. While sending: the tick thread's wake-ups a second against the key line's changes a
//    second, and the program's CPU, with the tick sleeping through the ticks that change
//    nothing and (for comparison, as the tick ran before) with a wake-up every tick.
// 2. Moves through a log of 300 and of 3000 contacts (Ctrl-Home, Ctrl-End, Alt-B, Alt-E,
//    Alt-1, PgUp, PgDn): the CPU time of one move.
// 3. A keystroke in the call field of a log of 3000 contacts: the duplicate check with the
//    worked-before panel, the partial check and the typed call's frame, together, p50
//    and p99 over the calls typed a character at a time.
// 4. Start-up with 3000 contacts of the current rules (load and re-score): the time from
//    the call to the first entry line asking for a key, on the headless platform; and the
//    program itself, from exec to its first full screen on a pseudo-terminal.
//
// Usage: bench_summary [SECONDS_OF_SENDING]   (default 10)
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
    std::printf("  %-44s %-24s %-22s %s\n", figure.c_str(), measured.c_str(), goal.c_str(),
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
    Report("keystroke checks at 3000 contacts, p50", Format("%.1f us", p50), "-", true);
    Report("keystroke checks at 3000 contacts, p99", Format("%.1f us", p99), "under 1000 us", p99 < 1000);
    prefixTable = PrefixTable{};
}

// ---- 4. Start-up -----------------------------------------------------------------------------

void MeasureStartup() {
    std::string directory = MakeContestDirectory("bench_summary", 2999, true);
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
    double median = millis[millis.size() / 2];
    Report("start-up, 3000 contacts of the 2024 rules", Format("%.2f ms", median), "under 5 ms",
           median < 5);
}

// The program itself started on a terminal of 80 x 25 (a pseudo-terminal read by this
// bench) in `directory`: the time from the fork before exec to the last byte of the first
// screen, the first burst of output that a pause of 100 ms ends. The run is ended with
// Alt-X, Y; a run that does not end is killed.
double ExecToFirstScreenMillis(const std::string& directory) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int terminal = -1;
    double start = Seconds(CLOCK_MONOTONIC);
    pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid < 0) return -1;
    if (pid == 0) {
        if (chdir(directory.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        execl(VARNO_BINARY, "varno", "--tone", "none", "TEST", static_cast<char*>(nullptr));
        _exit(127);
    }
    double last = start;
    bool any = false;
    while (true) {
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, any ? 100 : 5000) <= 0) break;
        char bytes[65536];
        ssize_t got = read(terminal, bytes, sizeof bytes);
        if (got <= 0) break;
        last = Seconds(CLOCK_MONOTONIC);
        any = true;
    }
    auto say = [&](const char* keys) { return write(terminal, keys, std::strlen(keys)) >= 0; };
    bool ended = say("\x1bx");
    timespec pause{0, 200'000'000};
    nanosleep(&pause, nullptr);
    ended = say("Y") && ended;
    int status = 0;
    for (int wait = 0; wait < 100 && waitpid(pid, &status, WNOHANG) != pid; ++wait) {
        timespec step{0, 20'000'000};
        nanosleep(&step, nullptr);
        if (wait == 99) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ended = false;
        }
    }
    close(terminal);
    if (!any || !ended) return -1;
    return (last - start) * 1e3;
}

void MeasureExecToScreen() {
    std::string directory = MakeContestDirectory("bench_summary_exec", 2999, true);
    std::vector<double> millis;
    for (int run = 0; run < 11; ++run) {
        double runMillis = ExecToFirstScreenMillis(directory);
        if (runMillis >= 0) millis.push_back(runMillis);
    }
    if (millis.empty()) {
        Report("exec to the first screen, 3000 contacts", "no screen", "-", false);
        return;
    }
    std::sort(millis.begin(), millis.end());
    Report("exec to the first screen, 3000 contacts", Format("%.1f ms", millis[millis.size() / 2]), "-", true);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    std::printf("  %-44s %-24s %-22s\n", "figure", "measured", "goal");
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
    int missed = 0;
    for (const Row& row : rows) missed += row.met ? 0 : 1;
    std::printf("%d of %zu goals met\n", static_cast<int>(rows.size()) - missed, rows.size());
    return 0;
}
