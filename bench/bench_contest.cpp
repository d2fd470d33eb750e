// What a keystroke costs in the call field of a full log of 3000 contacts: the live partial
// check with its duplicate marks, the typed call's country on the frame, the duplicate rule
// with its worked-before panel, and the prefix lookup against the shipped table. The aim
// is well under 1 ms a keystroke.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_logs.h"
#include "contest/prefix_table.h"
#include "contest/rules.h"
#include "log/qso_log.h"
#include "log/rules_edition.h"
#include "panels/call_search.h"
#include "panels/score_panels.h"
#include "platform/files.h"
#include "platform/headless.h"

namespace {

void BM_PartialCheck(benchmark::State& state) {
    MakeFullLog();
    const std::string typed = state.range(0) == 0 ? "OK1A" : "ZZ9";  // many matches / none
    for (auto _ : state) ShowPartialMatches(typed);
}
BENCHMARK(BM_PartialCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The second argument 1: by the 2024 rules (the duplicate rule compares countries).
void BM_CheckDupe(benchmark::State& state) {
    MakeFullLog();
    SetFileDirectory(VARNO_SOURCE_DIR "/data");
    ParsePrefixFile(ReadWholeFile("VARNOC.DAT"));
    if (state.range(1) == 1) UseRulesEdition(RulesEdition::edition2024);
    const std::string call = state.range(0) == 0 ? "OK5A499/P" : "DL1ABC";  // worked / new
    RecordAt(qsoLog.currentQso).call.Set(call);
    for (auto _ : state) ShowWorkedBefore(CheckDupe(call, "40 "));
    UseRulesEdition(RulesEdition::classic);
    prefixTable = PrefixTable{};
}
BENCHMARK(BM_CheckDupe)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMicrosecond);

// The typed call's country and duplicate mark on the log window's frame, each keystroke.
void BM_TypedCallCountry(benchmark::State& state) {
    MakeFullLog();
    SetFileDirectory(VARNO_SOURCE_DIR "/data");
    ParsePrefixFile(ReadWholeFile("VARNOC.DAT"));
    const std::string typed = state.range(0) == 0 ? "OK5A499" : "JA1ABC";  // worked / new
    for (auto _ : state) ShowTypedCallCountry(typed);
    prefixTable = PrefixTable{};
}
BENCHMARK(BM_TypedCallCountry)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LookupPrefix(benchmark::State& state) {
    MakeFullLog();
    SetFileDirectory(VARNO_SOURCE_DIR "/data");
    ParsePrefixFile(ReadWholeFile("VARNOC.DAT"));
    RecordAt(qsoLog.currentQso).call.Set(state.range(0) == 0 ? "DL1ABC/P" : "ZZ9ZZZZZZZZZZZ");
    for (auto _ : state) benchmark::DoNotOptimize(LookupPrefix(qsoLog.currentQso));
    prefixTable = PrefixTable{};
}
BENCHMARK(BM_LookupPrefix)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
