// What a keystroke costs in the call field of a full log of 3000 contacts: the live partial
// check with its duplicate marks (alone, and with Super Check Partial over 50,000 calls),
// the typed call's country on the frame, the duplicate rule with its worked-before panel,
// and the prefix lookup against the shipped table. The aim is well under 1 ms a keystroke.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_logs.h"
#include "contest/prefix_table.h"
#include "contest/super_check.h"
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

// The partial check with SCP: many log and SCP matches, a full call with its N+1 search,
// a pattern with "?", and a text nothing knows (UNIQUE).
void BM_PartialCheckWithScp(benchmark::State& state) {
    MakeFullLog();
    superCheck = FiftyThousandCalls();
    const char* typed[] = {"OK1A", "OK1ABC", "DL?AB", "ZZ9"};
    const std::string call = typed[state.range(0)];
    for (auto _ : state) ShowPartialMatches(call);
    state.counters["scpCalls"] = static_cast<double>(superCheck.calls.size());
    superCheck = SuperCheck{};
}
BENCHMARK(BM_PartialCheckWithScp)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The SCP search alone, over the plain loaded record, for the same typed texts.
void BM_MatchSuperCheck(benchmark::State& state) {
    const SuperCheck scp = FiftyThousandCalls();
    const char* typed[] = {"OK1A", "OK1ABC", "DL?AB", "ZZ9"};
    const std::string call = typed[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(MatchSuperCheck(scp, call, 28));
}
BENCHMARK(BM_MatchSuperCheck)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Reading and indexing the 50,000 calls at start-up.
void BM_IndexSuperCheck(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(FiftyThousandCalls());
}
BENCHMARK(BM_IndexSuperCheck)->Unit(benchmark::kMillisecond);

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
