// The station network between hosts of its own: each computer is a network namespace with
// a veth on one bridge, faults are nftables rules inside a host, and each host runs the real
// program in tmux (tests/e2e/station_hosts.h). A host cut off for a minute while every host
// logs, corrections and a wipe on both sides of a cut, and a station losing a tenth of its
// packets on every link all end with byte-identical logs on every host, and a station that
// sends serials sends none twice across a cut. Needs root, ip and nft (make deps installs
// nftables); skipped without them.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "e2e/station_files.h"
#include "e2e/station_hosts.h"

namespace {

class StationHosts : public ::testing::Test {
protected:
    using Host = StationHostsLab::Host;
    using Fault = StationHostsLab::Fault;
    StationHostsLab lab{"hosts"};
    std::vector<Host>& hosts = lab.hosts;

    void SetUp() override {
        ASSERT_EQ(access(VARNO_BINARY, X_OK), 0) << VARNO_BINARY " is not built";
        if (std::string why = lab.Open(); !why.empty()) GTEST_SKIP() << why;
    }

    void AddHost(char node) { ASSERT_TRUE(lab.AddHost(node)) << lab.Problem(); }
    void StartHost(const Host& host) { ASSERT_TRUE(lab.StartHost(host)) << lab.Problem(); }
    void SetFault(const Host& host, Fault fault) { ASSERT_TRUE(lab.SetFault(host, fault)) << lab.Problem(); }
    void Log(const Host& host, const std::string& call, int nrr) {
        ASSERT_TRUE(lab.Log(host, call, nrr)) << lab.Problem();
    }
    void Correct(const Host& host, int up, const std::string& call) {
        ASSERT_TRUE(lab.Correct(host, up, call)) << lab.Problem();
    }
    bool WaitForOneLog(size_t records) { return lab.WaitForOneLog(records); }
    long Dropped(const Host& host) { return lab.Dropped(host); }
    std::string Logs() { return lab.Logs(); }
    std::string Screen(const std::string& session) { return lab.tmux.Screen(session); }
    bool WaitFor(const std::string& session, const std::string& text) { return lab.tmux.WaitFor(session, text); }
    bool WaitForGone(const std::string& session, const std::string& text) {
        return lab.tmux.WaitForGone(session, text);
    }
};

// A host cut off for a whole minute while all three go on logging, one contact every two
// seconds somewhere on the station: neither side holds the other's contacts during the
// cut, and soon after the heal every host holds every contact, in one log of the same
// bytes, with no fork.
TEST_F(StationHosts, AHostCutOffForAMinuteWhileAllLogIsOneLogSoonAfterTheHeal) {
    for (char node : {'A', 'B', 'C'}) ASSERT_NO_FATAL_FAILURE(AddHost(node));
    for (const Host& host : hosts) ASSERT_NO_FATAL_FAILURE(StartHost(host));
    ASSERT_TRUE(WaitFor("C", "PEERS A")) << Screen("C");
    std::vector<std::string> calls = {StationCallOf('A', 0)};
    Log(hosts[0], calls[0], 1);
    ASSERT_TRUE(WaitForOneLog(1)) << Logs();

    ASSERT_NO_FATAL_FAILURE(SetFault(hosts[2], Fault::cut));
    auto cut = std::chrono::steady_clock::now();
    size_t loggedOnC = 0;
    for (int n = 1; std::chrono::steady_clock::now() - cut < std::chrono::seconds(60); ++n) {
        const Host& host = hosts[static_cast<size_t>(n % 3)];
        calls.push_back(StationCallOf(host.node, n));
        ASSERT_NO_FATAL_FAILURE(Log(host, calls.back(), n + 1));
        loggedOnC += host.node == 'C';
        std::this_thread::sleep_until(cut + std::chrono::seconds(2) * n);
    }
    ASSERT_TRUE(WaitFor("A", "C(LOST)")) << Screen("A");
    ASSERT_TRUE(WaitFor("C", "A(LOST)")) << Screen("C");
    EXPECT_GT(Dropped(hosts[2]), 0);
    // Cut off, C has only its own and what it had before; A and B have all but C's.
    auto holds = [](const Host& host, size_t records) {
        return TmuxServer::WaitUntil([&] { return FileText(host.directory + "/TEST.LOG").size() == records * 61; });
    };
    EXPECT_TRUE(holds(hosts[2], 1 + loggedOnC)) << Logs();
    for (size_t h : {0u, 1u}) EXPECT_TRUE(holds(hosts[h], calls.size() - loggedOnC)) << Logs();

    auto heal = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(SetFault(hosts[2], Fault::none));
    ASSERT_TRUE(lab.WaitForOneLog(calls.size(), std::chrono::seconds(10))) << lab.Problem();
    long long healMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - heal).count();
    RecordProperty("heal_to_one_log_ms", static_cast<int>(healMs));
    std::printf("%zu contacts, %zu of them on the cut-off host: one log on the three hosts %lld ms after the heal\n",
                calls.size(), loggedOnC, healMs);
    std::string log = FileText(hosts[0].directory + "/TEST.LOG");
    for (const std::string& call : calls) EXPECT_NE(log.find(call), std::string::npos) << call;
    for (const char* session : {"A", "B", "C"}) EXPECT_TRUE(WaitFor(session, "FORKS 0")) << Screen(session);
}

// During a cut, both sides correct the same contact and one side wipes another: after the
// heal both hold the same log, the higher (counter, letter) version (B wrote two entries
// in the cut, so its counter is ahead) won on both, both show the fork, and the wiped
// contact is gone from both.
TEST_F(StationHosts, CorrectionsAndAWipeOnBothSidesOfACutEndTheSame) {
    for (char node : {'A', 'B'}) ASSERT_NO_FATAL_FAILURE(AddHost(node));
    for (const Host& host : hosts) ASSERT_NO_FATAL_FAILURE(StartHost(host));
    ASSERT_TRUE(WaitFor("A", "PEERS B")) << Screen("A");
    Log(hosts[0], "OK1AAA", 1);
    Log(hosts[0], "OK1BBB", 2);
    ASSERT_TRUE(WaitForOneLog(2)) << Logs();
    ASSERT_TRUE(WaitFor("B", "OK1BBB")) << Screen("B");

    ASSERT_NO_FATAL_FAILURE(SetFault(hosts[1], Fault::cut));
    ASSERT_NO_FATAL_FAILURE(Correct(hosts[0], 2, "DL1AAA"));
    ASSERT_NO_FATAL_FAILURE(Correct(hosts[1], 1, ""));
    ASSERT_TRUE(WaitForGone("B", "OK1BBB")) << Screen("B");
    ASSERT_NO_FATAL_FAILURE(Correct(hosts[1], 1, "W1AAA"));
    EXPECT_NE(Screen("A").find("DL1AAA"), std::string::npos) << Screen("A");

    ASSERT_NO_FATAL_FAILURE(SetFault(hosts[1], Fault::none));
    ASSERT_TRUE(WaitForOneLog(1)) << Logs();
    std::string log = FileText(hosts[0].directory + "/TEST.LOG");
    EXPECT_NE(log.find("W1AAA"), std::string::npos);
    EXPECT_EQ(log.find("DL1AAA"), std::string::npos);
    EXPECT_EQ(log.find("OK1BBB"), std::string::npos);
    for (const char* session : {"A", "B"}) EXPECT_TRUE(WaitFor(session, "FORKS 1 (#1)")) << Screen(session);

    // A's operator corrects the forked contact: the fork is resolved on both, with A's call.
    ASSERT_NO_FATAL_FAILURE(Correct(hosts[0], 1, "DL1AAB"));
    for (const char* session : {"A", "B"}) EXPECT_TRUE(WaitFor(session, "FORKS 0")) << Screen(session);
    ASSERT_TRUE(WaitForOneLog(1)) << Logs();
    EXPECT_NE(FileText(hosts[1].directory + "/TEST.LOG").find("DL1AAB"), std::string::npos) << Logs();
}

TEST_F(StationHosts, ATenthOfThePacketsLostOnEveryLinkLosesNoContact) {
    for (char node : {'A', 'B', 'C'}) ASSERT_NO_FATAL_FAILURE(AddHost(node));
    for (const Host& host : hosts) ASSERT_NO_FATAL_FAILURE(SetFault(host, Fault::loss));
    for (const Host& host : hosts) ASSERT_NO_FATAL_FAILURE(StartHost(host));
    const char* calls[] = {"OK1AAA", "OK1BBB", "OK1CCC", "DL1AAA", "DL1BBB",
                           "DL1CCC", "W1AAA",  "W1BBB",  "W1CCC",  "OM3AAA"};
    for (int i = 0; i < 10; ++i) Log(hosts[static_cast<size_t>(i % 3)], calls[i], i + 1);
    ASSERT_TRUE(WaitForOneLog(10)) << Logs();
    long dropped = 0;
    for (const Host& host : hosts) dropped += Dropped(host);
    EXPECT_GT(dropped, 0) << "the loss rules dropped nothing: the test proved nothing";
}

// What a host's ledger (NAME.SER) says: its numbers in hand and every number it used.
SerialBook LedgerOf(const StationHostsLab::Host& host) {
    SerialBook book;
    book.self = host.node;
    for (const LedgerEntry& entry : LedgerEntries(FileText(host.directory + "/TEST.SER")))
        ApplyLedgerEntry(book, entry);
    return book;
}

// A station outside OK/OM on three hosts, A handing out the serials. C is cut off while
// all go on logging with the exchange keyed: C keys the number it holds and then its
// emergency block, A and B draw from A; after the heal C's block is made whole from A.
// One log on every host, every contact with a serial, no serial twice in it, and no number
// used twice by the three ledgers.
TEST_F(StationHosts, AStationSendingSerialsSendsNoneTwiceAcrossACut) {
    lab.sendsSerials = true;
    for (char node : {'A', 'B', 'C'}) ASSERT_NO_FATAL_FAILURE(AddHost(node));
    for (const Host& host : hosts) ASSERT_NO_FATAL_FAILURE(StartHost(host));
    for (const char* session : {"A", "B", "C"}) ASSERT_TRUE(WaitFor(session, "NR SERVER")) << Screen(session);
    ASSERT_TRUE(WaitFor("C", "PEERS A")) << Screen("C");
    std::vector<std::string> calls;
    auto logOn = [&](size_t h) {
        calls.push_back("F" + std::to_string(calls.size() + 1) + std::string(1, hosts[h].node) + "X");
        Log(hosts[h], calls.back(), static_cast<int>(calls.size()));
    };
    for (size_t h : {0u, 1u, 2u}) ASSERT_NO_FATAL_FAILURE(logOn(h));
    ASSERT_TRUE(WaitForOneLog(calls.size())) << Logs();

    ASSERT_NO_FATAL_FAILURE(SetFault(hosts[2], Fault::cut));
    ASSERT_TRUE(WaitFor("C", "NR BLOCK 10")) << Screen("C");
    for (size_t n = 0; n < 6; ++n) {
        ASSERT_NO_FATAL_FAILURE(logOn(2));
        ASSERT_NO_FATAL_FAILURE(logOn(n % 2));
    }
    EXPECT_TRUE(WaitFor("C", "NR BLOCK 5") || WaitFor("C", "NR BLOCK 4")) << Screen("C");
    ASSERT_NO_FATAL_FAILURE(SetFault(hosts[2], Fault::none));
    ASSERT_TRUE(WaitFor("C", "NR SERVER")) << Screen("C");
    EXPECT_TRUE(TmuxServer::WaitUntil([&] { return LedgerOf(hosts[2]).block.size() == emergencyBlockSize; }))
        << "C's block not made whole after the heal";
    for (size_t h : {2u, 0u, 1u}) ASSERT_NO_FATAL_FAILURE(logOn(h));
    ASSERT_TRUE(lab.WaitForOneLog(calls.size(), std::chrono::seconds(10))) << lab.Problem();

    std::set<uint32_t> serials;
    for (uint32_t serial : LoggedSerials(FileText(hosts[0].directory + "/TEST.LOG"))) {
        EXPECT_GT(serial, 0u);
        EXPECT_TRUE(serials.insert(serial).second) << serial << " twice in the log";
    }
    EXPECT_EQ(serials.size(), calls.size());
    std::multiset<uint32_t> used;
    for (const Host& host : hosts)
        for (uint32_t n : LedgerOf(host).used) used.insert(n);
    for (uint32_t n : used) EXPECT_EQ(used.count(n), 1u) << n << " used by two hosts";
    for (uint32_t serial : serials) EXPECT_EQ(used.count(serial), 1u) << serial << " logged, never used";
}

}  // namespace
