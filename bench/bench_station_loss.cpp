// The station network's delivery under loss: three hosts of their own (network namespaces on
// a bridge, the real program in tmux on each: tests/e2e/station_hosts.h), each dropping one
// packet in ten of the station's each way (so about one in five between two hosts), each
// logging contacts at a contest's rate compressed (one every 1 to 3 s per host). Printed: the
// time from a contact's completion on its host (its record in that host's TEST.LOG) to its
// record in another host's TEST.LOG, per host reached and until every other host holds it,
// as p50, p95 and max. A measurement, not a test: no figure passes or fails. Needs root,
// ip, nft and tmux; says so and ends without them (make bench-station-loss).
//
// Usage: bench_station_loss [CONTACTS_PER_HOST]   (default 60)
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/station_hosts.h"
#include "log/qso_log.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t hostCount = 3;

// When each host's TEST.LOG first held each call.
struct Sightings {
    std::mutex lock;
    std::map<std::string, std::array<Clock::time_point, hostCount>> seen;
};

// Reads every host's log every 5 ms and notes the calls new in it.
void Watch(StationHostsLab& lab, Sightings& sightings, const std::atomic<bool>& stop) {
    while (!stop.load()) {
        for (size_t h = 0; h < hostCount; ++h) {
            std::string bytes = FileText(lab.hosts[h].directory + "/TEST.LOG");
            Clock::time_point now = Clock::now();
            std::lock_guard<std::mutex> hold(sightings.lock);
            for (size_t at = 0; at + sizeof(QsoRecord) <= bytes.size(); at += sizeof(QsoRecord)) {
                QsoRecord record;
                std::memcpy(&record, bytes.data() + at, sizeof record);
                auto& when = sightings.seen[record.call.Text()];
                if (when[h] == Clock::time_point{}) when[h] = now;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t rank = static_cast<size_t>(p / 100.0 * static_cast<double>(values.size()) + 0.999999);
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

void Report(const char* what, const std::vector<double>& ms) {
    long over = std::count_if(ms.begin(), ms.end(), [](double v) { return v > 1000; });
    std::printf("%-44s n=%-4zu p50 %6.0f ms  p95 %6.0f ms  max %6.0f ms  (over 1 s: %ld)\n", what, ms.size(),
                Percentile(ms, 50), Percentile(ms, 95), Percentile(ms, 100), over);
}

}  // namespace

int main(int argc, char** argv) {
    int perHost = argc > 1 ? std::atoi(argv[1]) : 60;
    if (perHost < 1 || perHost > 300) {
        std::fprintf(stderr, "usage: bench_station_loss [CONTACTS_PER_HOST (1-300)]\n");
        return 2;
    }
    StationHostsLab lab("bench-loss");
    if (std::string why = lab.Open(); !why.empty()) {
        std::printf("bench_station_loss skipped: %s\n", why.c_str());
        return 0;
    }
    for (char node : {'A', 'B', 'C'})
        if (!lab.AddHost(node)) return std::fprintf(stderr, "%s\n", lab.Problem().c_str()), 1;
    for (const auto& host : lab.hosts)
        if (!lab.SetFault(host, StationHostsLab::Fault::loss)) return std::fprintf(stderr, "%s\n", lab.Problem().c_str()), 1;
    for (const auto& host : lab.hosts)
        if (!lab.StartHost(host)) return std::fprintf(stderr, "%s\n", lab.Problem().c_str()), 1;

    Sightings sightings;
    std::atomic<bool> stop{false};
    std::thread watcher(Watch, std::ref(lab), std::ref(sightings), std::cref(stop));
    std::atomic<bool> failed{false};
    std::vector<std::thread> operators;
    auto start = Clock::now();
    for (size_t h = 0; h < hostCount; ++h)
        operators.emplace_back([&, h] {
            std::mt19937 random(static_cast<unsigned>(h * 7919 + 17));
            std::uniform_int_distribution<int> pauseMs(1000, 3000);
            const auto& host = lab.hosts[h];
            for (int i = 0; i < perHost && !failed.load(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs(random)));
                // The number received tells the contact apart on every screen.
                if (!lab.Log(host, StationCallOf(host.node, i), static_cast<int>(h) * 300 + i + 1)) failed = true;
            }
        });
    for (std::thread& op : operators) op.join();
    double loggingS = std::chrono::duration<double>(Clock::now() - start).count();
    bool one = !failed.load() && lab.WaitForOneLog(hostCount * static_cast<size_t>(perHost), std::chrono::seconds(60));
    stop = true;
    watcher.join();
    if (failed.load() || !one) {
        std::fprintf(stderr, "%s\n", lab.Problem().c_str());
        return 1;
    }

    std::vector<double> perPeer, everyPeer;
    for (size_t h = 0; h < hostCount; ++h)
        for (int i = 0; i < perHost; ++i) {
            const auto& when = sightings.seen[StationCallOf(lab.hosts[h].node, i)];
            double slowest = 0;
            for (size_t other = 0; other < hostCount; ++other) {
                if (other == h) continue;
                double ms = std::max(0.0, std::chrono::duration<double, std::milli>(when[other] - when[h]).count());
                perPeer.push_back(ms);
                slowest = std::max(slowest, ms);
            }
            everyPeer.push_back(slowest);
        }
    long dropped = 0;
    for (const auto& host : lab.hosts) dropped += lab.Dropped(host);
    std::printf("bench_station_loss: 3 hosts, 1 packet in 10 dropped each way on each, %d contacts a host in %.0f s; "
                "one log of %zu contacts on every host; %ld packets dropped\n",
                perHost, loggingS, hostCount * static_cast<size_t>(perHost), dropped);
    Report("completion to another host's TEST.LOG", perPeer);
    Report("completion to every other host's TEST.LOG", everyPeer);
    return 0;
}
