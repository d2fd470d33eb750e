// What the station journal costs a node: taking 3000 contacts' entries as an empty node
// fetching a full log does, making the log from them (done after each batch that came),
// and writing and checking the packets that carry them (HMAC-SHA256 each).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "log/journal.h"
#include "log/station_packets.h"

namespace {

// Builds the entries the three benchmarks below work on, always the same for a given count; they
// call it ahead of their timed loops, so its cost stays out of the figures.
std::vector<JournalEntry> StationEntries(int contacts) {
    Journal writer;
    std::vector<JournalEntry> entries;
    for (int n = 1; n <= contacts; ++n) {
        QsoRecord record;
        char time[5];
        // One contact a minute, wrapping at midnight while the date stays: 1439 gives "2359", 1440
        // "0000" and 3000 "0200". Four digits and the terminating zero fill the buffer exactly.
        std::snprintf(time, sizeof time, "%02d%02d", n / 60 % 24, n % 60);
        record.date.Set("020127");
        record.time.Set(time);
        record.call.Set("DL" + std::to_string(n));
        // Contacts go round three nodes: 1 to B, 2 to C, 3 to A. The number n runs on across them,
        // so no two entries share it.
        char node = static_cast<char>('A' + n % 3);
        entries.push_back(LogEntry(writer, node, static_cast<uint32_t>(n), record));
    }
    return entries;
}

void TakeEntries(benchmark::State& state) {
    const std::vector<JournalEntry> entries = StationEntries(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A fresh journal each round, so that every entry is new to it; a kept one would already
        // hold them all from the second round on.
        Journal journal;
        for (const JournalEntry& entry : entries) AcceptEntry(journal, entry);
        benchmark::DoNotOptimize(journal.lamport);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(TakeEntries)->Arg(3000);

void RebuildTheLog(benchmark::State& state) {
    Journal journal;
    // Filled once, untimed: the loop measures only the rebuilding, from the same journal each
    // time.
    for (const JournalEntry& entry : StationEntries(static_cast<int>(state.range(0)))) AcceptEntry(journal, entry);
    for (auto _ : state) benchmark::DoNotOptimize(RebuildLog(journal).size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(RebuildTheLog)->Arg(3000);

void SignAndCheckPackets(benchmark::State& state) {
    const std::vector<JournalEntry> entries = StationEntries(static_cast<int>(entriesPerPacket));
    const StationKey key{std::vector<uint8_t>(32, 0x33)};
    const auto contest = ContestId("TEST");
    Packet packet;
    packet.kind = PacketKind::entries;
    packet.sender = 'A';
    packet.entries = entries;
    for (auto _ : state) {
        std::vector<uint8_t> bytes = EncodePacket(packet, contest, key);
        Packet read;
        benchmark::DoNotOptimize(DecodePacket(bytes.data(), bytes.size(), contest, key, read));
    }
    // Counted in entries, not packets: each round writes and checks one full packet.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(entriesPerPacket));
}
BENCHMARK(SignAndCheckPackets);

}  // namespace

BENCHMARK_MAIN();
