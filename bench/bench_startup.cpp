// What start-up costs with a full log: from the command line to the first entry line with
// 3000 contacts loaded, scored and shown (the aim: under 100 ms of the program's own work),
// by the classic rules and by the 2024 rules (second argument 1), with UPD (third 1),
// and what completing one contact costs on the disk (its 61 bytes written and synced).
#include <benchmark/benchmark.h>

#include <string>

#include "app/startup.h"
#include "bench_logs.h"
#include "contest/prefix_table.h"
#include "keyer/keyer_state.h"
#include "log/log_file.h"
#include "log/qso_log.h"
#include "log/station_setup.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/ports.h"

namespace {

// Leaves the single instances without heap memory once the benchmark is done.
void ReleaseRun() {
    prefixTable = PrefixTable{};
    station = StationSetup{};
    for (std::string* text :
         {&station.stationCall, &station.district, &station.category, &contestName, &logFileName,
          &setupFileName, &keyer.sendBuffer, &keyer.sentEcho, &keyer.portName})
        std::string().swap(*text);
    for (std::string& message : station.cwMessage) std::string().swap(message);
    FreeLog();
}

void BM_StartupToFirstEntryLine(benchmark::State& state) {
    std::string directory = MakeContestDirectory("bench_startup", static_cast<int>(state.range(0)), state.range(1) == 1);
    SetPortTables(2, 1);
    StartupOptions options;
    options.parameters = {"TEST"};
    if (state.range(2) == 1) options.parameters.push_back("UPD");
    for (auto _ : state) {
        StartHeadless(directory);
        try {
            RunStartup(options);  // ends when the first entry line asks for a key
        } catch (const KeyScriptEnded&) {}
        benchmark::DoNotOptimize(qsoLog.nextQso);
        state.counters["loaded"] = qsoLog.nextQso - 1;
    }
    ReleaseRun();
}
BENCHMARK(BM_StartupToFirstEntryLine)
    ->Args({0, 0, 0})
    ->Args({3000, 0, 0})
    ->Args({3000, 0, 1})
    ->Args({3000, 1, 0})
    ->Args({3000, 1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_CompleteContactOnDisk(benchmark::State& state) {
    std::string directory = MakeContestDirectory("bench_startup", 2999, false);
    StartHeadless(directory);
    AllocateLog();
    logFileName = "TEST.LOG";
    QsoRecord& record = RecordAt(3000);
    record.call.Set("OK1ABC");
    record.band.Set("20 ");
    for (auto _ : state) WriteLogRecord(3000);
    ReleaseRun();
}
BENCHMARK(BM_CompleteContactOnDisk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
