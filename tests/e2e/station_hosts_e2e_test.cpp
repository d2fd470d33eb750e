// The station network between hosts of its own: each computer is a network namespace with
// a veth on one bridge, faults are nftables rules inside a host, and each host runs the real
// program in tmux. A host cut off while every host logs, and a station losing a tenth of its
// packets on every link, both end with byte-identical logs on every host. Needs root, ip
// and nft (make deps installs nftables); skipped without them.
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/program_in_tmux.h"

namespace {

class StationHosts : public ProgramInTmux {
protected:
    StationHosts() : ProgramInTmux("hosts") {}

    struct Host {
        char node;
        std::string ns, directory;
    };
    std::vector<Host> hosts;
    std::string bridge, subnet, keyFile;
    std::vector<std::string> links;  // the host sides of the veths
    int tag = 0;                     // names of this test's links and namespaces
    const int port = 7373;

    bool Run(const std::string& command) { return Output(command + " >/dev/null 2>&1; echo $?") == "0\n"; }
    std::string In(const Host& host, const std::string& command) {
        return "ip netns exec " + host.ns + " " + command;
    }

    void SetUp() override {
        ProgramInTmux::SetUp();
        if (IsSkipped()) return;
        if (geteuid() != 0 || !Run("command -v ip") || !Run("command -v nft"))
            GTEST_SKIP() << "needs root, ip and nft";
        static int runs = 0;
        tag = getpid() % 10000 * 10 + runs++ % 10;
        bridge = "vb" + std::to_string(tag);
        subnet = "10.27." + std::to_string(getpid() % 200 + 20);
        if (!Run("ip link add " + bridge + " type bridge && ip link set " + bridge + " up"))
            GTEST_SKIP() << "no bridge can be made here";
        keyFile = directory + "/station.key";
        std::ofstream(keyFile) << "the station key of the host tests\n";
        ::chmod(keyFile.c_str(), 0600);
    }

    void TearDown() override {
        ProgramInTmux::TearDown();
        for (const std::string& link : links) Run("ip link del " + link);
        for (const Host& host : hosts) Run("ip netns del " + host.ns);
        if (!bridge.empty()) Run("ip link del " + bridge);
    }

    // A host on the bridge with the contest's setup in a directory of its own.
    void AddHost(char node) {
        Host host{node, "vn" + std::to_string(tag) + node, MakeScratchDirectory(std::string("e2e-host-") + node)};
        std::string outside = "vh" + std::to_string(tag) + node, inside = "vp" + std::to_string(tag) + node;
        int address = node - 'A' + 1;
        ASSERT_TRUE(Run("ip netns add " + host.ns));
        hosts.push_back(host);
        ASSERT_TRUE(Run("ip link add " + outside + " type veth peer name " + inside));
        links.push_back(outside);
        ASSERT_TRUE(Run("ip link set " + inside + " netns " + host.ns));
        ASSERT_TRUE(Run("ip link set " + outside + " master " + bridge + " && ip link set " + outside + " up"));
        ASSERT_TRUE(Run(In(host, "ip addr add " + subnet + "." + std::to_string(address) + "/24 brd + dev " + inside)));
        ASSERT_TRUE(Run(In(host, "ip link set " + inside + " up")));
        ASSERT_TRUE(Run(In(host, "ip link set lo up")));
        std::ofstream(host.directory + "/VARNOC.DAT", std::ios::binary) << FileText(directory + "/VARNOC.DAT");
        std::string text = "OK1XYZ\r\n\r\nPRA\r\nJAN NOVAK\r\nHOME 1\r\nPORTABLE 2\r\nMULTI-OP\r\n1020\r\n";
        for (int n = 1; n <= 12; ++n) text += "MESSAGE " + std::to_string(n) + "\r\n";
        std::ofstream(host.directory + "/TEST.PAR", std::ios::binary) << text << "0\r\n";
    }

    void StartHost(const Host& host) {
        std::string session(1, host.node);
        std::string command = "cd '" + host.directory + "' && " +
                              In(host, "env LC_ALL=C.UTF-8 TERM=xterm-256color '" VARNO_BINARY
                                       "' --tone none --node " + std::string(1, host.node) +
                                       " --net-key '" + keyFile + "' --net-port " + std::to_string(port) +
                                       " --net-broadcast " + subnet + ".255 TEST");
        Tmux("-f '" + config + "' new-session -d -s " + session + " -x 80 -y 25 \"" + command + "\"");
        started = true;
        ASSERT_TRUE(WaitFor(session, "NODE " + session + " PEERS")) << Screen(session);
    }

    // The host's own nftables table of faults: none, everything of the station dropped
    // (cut off), or one packet in ten dropped each way.
    enum class Fault { none, cut, loss };
    void SetFault(const Host& host, Fault fault) {
        Run(In(host, "nft delete table inet faults"));
        if (fault == Fault::none) return;
        std::string drop = fault == Fault::cut ? "counter drop" : "numgen random mod 10 == 0 counter drop";
        ASSERT_TRUE(Run(In(host, "nft add table inet faults")));
        for (const char* hook : {"input", "output"}) {
            ASSERT_TRUE(Run(In(host, std::string("nft add chain inet faults ") + hook + " '{ type filter hook " +
                                         hook + " priority 0; }'")));
            ASSERT_TRUE(Run(In(host, std::string("nft add rule inet faults ") + hook + " udp dport " +
                                         std::to_string(port) + " " + drop)));
        }
    }

    // A contact typed on a host: done when its line stands in that host's log window.
    void Log(const Host& host, const std::string& call, int nrr) {
        std::string session(1, host.node);
        Type(session, call);
        ASSERT_TRUE(WaitFor(session, call)) << Screen(session);
        Key(session, "Enter");
        Key(session, "Enter");
        Key(session, "Enter");
        Type(session, std::to_string(nrr));
        Key(session, "Enter");
        char shown[8];
        std::snprintf(shown, sizeof shown, "%03d", nrr);
        ASSERT_TRUE(WaitFor(session, std::string(" 599 599 ") + shown)) << Screen(session);
    }

    // The call of the contact `up` lines above the fresh entry line retyped (empty: wiped),
    // and the entry line back on the fresh record.
    void Correct(const Host& host, int up, const std::string& call) {
        std::string session(1, host.node);
        for (int i = 0; i < up; ++i) Key(session, "Up");
        Key(session, "End");
        for (int i = 0; i < 14; ++i) Key(session, "BSpace");
        if (call.empty()) {
            for (int i = 0; i < up; ++i) Key(session, "Down");  // left with the call emptied
            return;
        }
        Type(session, call);
        ASSERT_TRUE(WaitFor(session, call)) << Screen(session);
        for (int i = 0; i < 4; ++i) Key(session, "Enter");  // completed again: the line below
        for (int i = 1; i < up; ++i) Key(session, "Down");
    }

    // Waits until every host's log holds `records` records, all the same bytes.
    bool WaitForOneLog(size_t records) {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            std::string first = FileText(hosts[0].directory + "/TEST.LOG");
            bool same = first.size() == records * 61;
            for (const Host& host : hosts) same = same && FileText(host.directory + "/TEST.LOG") == first;
            if (same) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Packets the host's fault rules have dropped so far.
    long Dropped(const Host& host) {
        std::string rules = Output(In(host, "nft list table inet faults 2>&1"));
        long dropped = 0;
        for (size_t at = rules.find("packets "); at != std::string::npos; at = rules.find("packets ", at + 1))
            dropped += std::atol(rules.c_str() + at + 8);
        return dropped;
    }

    std::string Logs() {
        std::string text;
        for (const Host& host : hosts)
            text += std::string(1, host.node) + ": " + std::to_string(FileText(host.directory + "/TEST.LOG").size() / 61) +
                    " records\n" + Screen(std::string(1, host.node));
        return text;
    }
};

TEST_F(StationHosts, AHostCutOffWhileAllLogIsWholeAgainAfterTheHeal) {
    for (char node : {'A', 'B', 'C'}) ASSERT_NO_FATAL_FAILURE(AddHost(node));
    for (const Host& host : hosts) ASSERT_NO_FATAL_FAILURE(StartHost(host));
    ASSERT_TRUE(WaitFor("C", "PEERS A")) << Screen("C");
    Log(hosts[0], "OK1AAA", 1);
    ASSERT_TRUE(WaitForOneLog(1)) << Logs();

    ASSERT_NO_FATAL_FAILURE(SetFault(hosts[2], Fault::cut));
    Log(hosts[0], "DL1AAA", 2);
    Log(hosts[2], "OK1CCC", 3);
    Log(hosts[1], "W1BBB", 4);
    Log(hosts[2], "OM3CCC", 5);
    ASSERT_TRUE(WaitFor("A", "C(LOST)")) << Screen("A");
    EXPECT_GT(Dropped(hosts[2]), 0);
    // Cut off, C has only its own and what it had before.
    EXPECT_EQ(FileText(hosts[2].directory + "/TEST.LOG").size(), 3u * 61);

    auto heal = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(SetFault(hosts[2], Fault::none));
    ASSERT_TRUE(WaitForOneLog(5)) << Logs();
    long long healMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - heal).count();
    RecordProperty("heal_to_one_log_ms", static_cast<int>(healMs));
    std::printf("one log on the three hosts %lld ms after the heal\n", healMs);
    std::string log = FileText(hosts[0].directory + "/TEST.LOG");
    for (const char* call : {"OK1AAA", "DL1AAA", "OK1CCC", "W1BBB", "OM3CCC"})
        EXPECT_NE(log.find(call), std::string::npos) << call;
    ASSERT_TRUE(WaitFor("C", "FORKS 0")) << Screen("C");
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

}  // namespace
