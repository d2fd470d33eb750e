// What a cluster flood costs. The spot-line reader and the store at its capacity, per
// spot; and the real program at 120 x 40 on a pseudo-terminal of its own (read directly,
// so the figures are the program's, not a terminal multiplexer's), fed by a node of the
// bench's own with 0 or 100 spots a second for a minute while contacts are typed: the
// time from a key written to the terminal until the program has drawn it, keys lost, the
// contacts the log holds whole, and the program's resident memory before and after.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cluster/local_node.h"
#include "cluster/spot_line.h"
#include "cluster/spot_store.h"
#include "platform/headless.h"

namespace {

void BM_ParseSpotLine(benchmark::State& state) {
    std::vector<std::string> lines;
    for (int i = 0; i < 1000; ++i) lines.push_back(FloodLine(i));
    size_t i = 0;
    Spot spot;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseSpotLine(lines[i++ % lines.size()], spot));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseSpotLine);

// Every spot a new call while the store is full: the search, the age-out and the oldest
// pushed out, the dearest path.
void BM_AddSpotToAFullStore(benchmark::State& state) {
    SpotStore store;
    store.capacity = static_cast<size_t>(state.range(0));
    std::vector<Spot> spots(20000);
    for (size_t i = 0; i < spots.size(); ++i) ParseSpotLine(FloodLine(static_cast<int>(i)), spots[i]);
    size_t i = 0;
    int64_t now = 0;
    for (auto _ : state) {
        AddSpot(store, spots[i++ % spots.size()], now / 100);
        ++now;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["held"] = static_cast<double>(store.spots.size());
}
BENCHMARK(BM_AddSpotToAFullStore)->Arg(2000)->Arg(10000);

// ---- The real program under a flood -------------------------------------------------------

struct Program {
    pid_t pid = -1;
    int fd = -1;
    std::string output;  // everything drawn since the last Take

    bool Start(const std::string& directory, int port) {
        winsize size{};
        size.ws_row = 40;
        size.ws_col = 120;
        pid = forkpty(&fd, nullptr, nullptr, &size);
        if (pid < 0) return false;
        if (pid == 0) {
            if (chdir(directory.c_str()) != 0) _exit(127);
            setenv("TERM", "xterm-256color", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            std::string cluster = "127.0.0.1:" + std::to_string(port);
            execl(VARNO_BUILD_DIR "/varno", "varno", "--tone", "none", "--cluster", cluster.c_str(), "TEST", nullptr);
            _exit(127);
        }
        return true;
    }
    // Reads what the program drew for up to ms; true when `wanted` arrived.
    bool ReadUntil(char wanted, int ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (output.find(wanted) != std::string::npos) return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) return false;
            pollfd watch{fd, POLLIN, 0};
            if (poll(&watch, 1, static_cast<int>(left)) <= 0) continue;
            char bytes[65536];
            ssize_t count = read(fd, bytes, sizeof bytes);
            if (count <= 0) return false;
            output.append(bytes, static_cast<size_t>(count));
        }
    }
    // Reads what the program draws for ms (at least what is waiting now), so that its
    // writes never wait for the terminal.
    void Drain(int ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            pollfd watch{fd, POLLIN, 0};
            if (poll(&watch, 1, static_cast<int>(std::max<int64_t>(left, 0))) <= 0) {
                if (left <= 0) return;
                continue;
            }
            char bytes[65536];
            ssize_t count = read(fd, bytes, sizeof bytes);
            if (count <= 0) return;
            output.append(bytes, static_cast<size_t>(count));
        }
    }
    bool ReadUntilText(const std::string& wanted, int ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (output.find(wanted) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Drain(20);
        }
        return true;
    }
    void Write(const std::string& bytes) { (void)!write(fd, bytes.data(), bytes.size()); }
    // Waits up to ms for the program to end by itself; true when it did.
    bool Wait(int ms) {
        for (int waited = 0; waited < ms; waited += 20) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return true;
            }
            Drain(20);
        }
        return false;
    }
    long ResidentKb() const {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
        return -1;
    }
    ~Program() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        if (fd >= 0) close(fd);
    }
};

// The contacts typed during the minute: DL2AA, DL2AB, ... with numbers 001, 002, ...
std::string BenchCall(int n) { return std::string("DL2") + char('A' + n / 26 % 26) + char('A' + n % 26); }
std::string BenchNumber(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", n % 1000);
    return text;
}

// How many of the contacts typed the log holds whole, in order: call, number, band.
int ContactsLoggedWhole(const std::string& log, int typed, const std::string& band) {
    int whole = 0;
    for (int n = 0; n < typed && static_cast<size_t>(n + 1) * 61 <= log.size(); ++n) {
        const std::string record = log.substr(static_cast<size_t>(n) * 61, 61);
        const std::string call = BenchCall(n), number = BenchNumber(n + 1);
        if (record.substr(21, 1 + call.size()) == std::string(1, char(call.size())) + call &&
            record.substr(44, 4) == "\x03" + number && record.substr(17, 4) == "\x03" + band)
            ++whole;
    }
    return whole;
}

// A minute of contest work: a contact typed a key every 40 ms (call, Enter through the
// reports, the number, Enter), then five probes in its fresh call field, '?' (which
// nothing else on the screen shows) and Backspace, each '?' timed from its write to its
// arrival on the terminal. At the end the program is left with Alt-X and the log is
// read: every contact typed must be there whole.
void BM_KeyToScreenUnderFlood(benchmark::State& state) {
    const int perSecond = static_cast<int>(state.range(0));
    std::string directory = MakeScratchDirectory("bench-cluster");
    {
        std::ofstream setup(directory + "/TEST.PAR", std::ios::binary);
        for (const char* line : {"OK1XYZ", "", "PRA", "JAN NOVAK", "NADRAZNI 1", "CHATA 2", "SINGLE-OP", "890"})
            setup << line << "\r\n";
        for (int n = 1; n <= 12; ++n) setup << "MESSAGE " << n << "\r\n";
        setup << "0\r\n";
        std::ifstream shipped(VARNO_SOURCE_DIR "/data/VARNOC.DAT", std::ios::binary);
        std::ofstream(directory + "/VARNOC.DAT", std::ios::binary) << shipped.rdbuf();
    }
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    // With a flood the store is filled to its capacity at once, then fed 100 a second.
    LocalNode node({Flood(perSecond, perSecond > 0 ? 3000 : 0, stop, sent)});
    for (auto _ : state) {
        Program program;
        if (!program.Start(directory, node.Port()) || !program.ReadUntilText("band map", 20000)) {
            state.SkipWithError("the program did not start");
            break;
        }
        program.Drain(2000);
        const long residentBefore = program.ResidentKb();
        std::vector<double> latenciesMs;
        int lost = 0, contacts = 0, keys = 0;
        int slowAfterContact = 0;  // probes over 10 ms that were the first after a contact
        auto typeKey = [&](const std::string& key) {
            program.Write(key);
            ++keys;
            program.Drain(40);
        };
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            for (char c : BenchCall(contacts)) typeKey(std::string(1, c));
            for (int i = 0; i < 3; ++i) typeKey("\r");
            for (char c : BenchNumber(contacts + 1)) typeKey(std::string(1, c));
            typeKey("\r");
            ++contacts;
            program.Drain(100);
            for (int probe = 0; probe < 5; ++probe) {
                program.Drain(0);
                program.output.clear();
                auto written = std::chrono::steady_clock::now();
                program.Write("?");
                ++keys;
                if (program.ReadUntil('?', 2000)) {
                    latenciesMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - written).count());
                    if (probe == 0 && latenciesMs.back() > 10) ++slowAfterContact;
                } else
                    ++lost;
                program.Drain(25);
                typeKey("\x08");
            }
        }
        const long residentAfter = program.ResidentKb();
        program.Write("\x1bx");  // Alt-X, then Y: the orderly end
        program.ReadUntilText("Are you sure", 5000);
        program.Write("y");
        program.Wait(10000);
        std::sort(latenciesMs.begin(), latenciesMs.end());
        auto at = [&](double q) {
            return latenciesMs.empty() ? 0.0 : latenciesMs[static_cast<size_t>(q * static_cast<double>(latenciesMs.size() - 1))];
        };
        std::ifstream logFile(directory + "/TEST.LOG", std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
        state.counters["keys"] = keys;
        state.counters["contacts"] = contacts;
        state.counters["logged_whole"] = ContactsLoggedWhole(log, contacts, "20 ");
        state.counters["probes"] = static_cast<double>(latenciesMs.size());
        state.counters["lost"] = lost;
        state.counters["p50_ms"] = at(0.5);
        state.counters["p99_ms"] = at(0.99);
        state.counters["max_ms"] = at(1.0);
        state.counters["over_10ms"] = static_cast<double>(
            std::count_if(latenciesMs.begin(), latenciesMs.end(), [](double ms) { return ms > 10; }));
        state.counters["over_10ms_first_after_contact"] = slowAfterContact;
        state.counters["spots_sent"] = sent.load();
        state.counters["rss_kb_start"] = static_cast<double>(residentBefore);
        state.counters["rss_kb_end"] = static_cast<double>(residentAfter);
    }
    stop = true;
}
BENCHMARK(BM_KeyToScreenUnderFlood)->Arg(0)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
