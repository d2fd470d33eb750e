// What the outputs to other programs cost the entry line: the same contacts typed through
// the whole program (headless) with no output, with the broadcasts going to a UDP listener,
// with the score posts going to a board that answers, to one that stalls (it takes each
// post and never answers) and to one that is not there, and with broadcasts and a stalled
// board together. Each post is due at once (no two-minute wait), so a post is under way
// through most of the typing. The figure is the time from the first key to the last, per
// key: a stalled board must leave it where it is without outputs.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "app/program.h"
#include "app/station_outputs.h"
#include "contest/prefix_table.h"
#include "export/local_peers.h"
#include "export/score_post.h"
#include "keyer/keyer_state.h"
#include "log/qso_log.h"
#include "log/station_setup.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/options.h"
#include "platform/platform.h"
#include "platform/ports.h"

namespace {

enum Outputs { none, broadcast, answeringBoard, stalledBoard, absentBoard, broadcastAndStalled };

std::string MakeContest() {
    std::string directory = MakeScratchDirectory("bench_outputs");
    SetFileDirectory(directory);
    ReplaceFile("VARNOC.DAT", "1 Germany,DA,DL,\r\n0 Czech Republic,OK,OL,\r\n0 Slovak Republic,OM,\r\n3 USA,K,W,\r\n");
    std::string setup = "OK1XYZ\r\n\r\nAPA\r\nOP\r\nHOME\r\nPORT\r\nSINGLE-OP\r\n890\r\n";
    for (int n = 1; n <= cwMessageCount; ++n) setup += "MESSAGE\r\n";
    setup += "0\r\n";
    ReplaceFile("TEST.PAR", setup);
    ReplaceFile("TEST.RUL", "2024\r\n");
    ReplaceFile("SCORE.PWD", "user=OK1XYZ\npassword=pw\n");
    chmod((directory + "/SCORE.PWD").c_str(), 0600);
    return directory;
}

void BM_KeysToScreenWithOutputs(benchmark::State& state) {
    auto outputs = static_cast<Outputs>(state.range(0));
    std::string directory = MakeContest();
    UdpListener listener;
    ScoreBoard answering(ScoreBoard::Behaviour::answer), stalled(ScoreBoard::Behaviour::stall);
    if (outputs == broadcast || outputs == broadcastAndStalled) broadcastTargets = {{"127.0.0.1", listener.Port()}};
    if (outputs == answeringBoard) scorePostUrl = answering.Url();
    if (outputs == stalledBoard || outputs == broadcastAndStalled) scorePostUrl = stalled.Url();
    if (outputs == absentBoard) scorePostUrl = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    scorePostPeriodMs = 0;
    SetPortTables(2, 1);
    const std::string calls[] = {"DL1ABC", "OK1ABC", "OM3ABC", "W1AW", "DL2XYZ", "OK2XYZ", "K1ABC", "OM7XYZ"};
    const std::string exchanges[] = {"1", "BPZ", "BAA", "2", "3", "APA", "4", "BAA"};
    int keys = 0;
    for (auto _ : state) {
        StartHeadless(directory);
        std::remove((directory + "/TEST.LOG").c_str());
        std::chrono::steady_clock::time_point first, last;
        PushAction([&] { first = std::chrono::steady_clock::now(); });
        keys = 0;
        for (int n = 0; n < 8; ++n) {
            std::string typed = calls[n] + "\r\r\r" + exchanges[n] + "\r";
            PushKeys(typed);
            keys += static_cast<int>(typed.size());
        }
        PushAction([&] { last = std::chrono::steady_clock::now(); });
        std::string program = "varno", name = "TEST";
        char* argv[] = {program.data(), name.data(), nullptr};
        RunLogger(2, argv);
        state.SetIterationTime(std::chrono::duration<double>(last - first).count());
    }
    state.counters["keys"] = keys;
    state.counters["perKey"] = benchmark::Counter(keys, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
    broadcastTargets.clear();
    scorePostUrl.clear();
    scorePostPeriodMs = 120'000;
    prefixTable = PrefixTable{};
    FreeLog();
}
BENCHMARK(BM_KeysToScreenWithOutputs)
    ->ArgName("outputs")
    ->DenseRange(none, broadcastAndStalled)
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
