// A station of computers of its own, for the end-to-end tests and the loss bench: each
// computer is a network namespace with a veth on one bridge, faults are nftables rules
// inside a host, and each host runs the real program in a tmux server of the station's
// own. Needs root, ip and nft (make deps installs nftables). Every wait is generous and
// gives up; a step that failed leaves why in `problem`, with what the screens show.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_server.h"

// A call of its own for each contact logged on a node: the node's prefix and three letters
// from n.
inline std::string StationCallOf(char node, int n) {
    const char* prefix = node == 'A' ? "OK1" : node == 'B' ? "DL1" : "OM3";
    std::string call = prefix;
    for (int place : {676, 26, 1}) call += static_cast<char>('A' + n / place % 26);
    return call;
}

class StationHostsLab {
public:
    struct Host {
        char node;
        std::string ns, directory;
    };
    // A host's faults: none, everything of the station dropped (cut off), or one packet in
    // ten dropped each way.
    enum class Fault { none, cut, loss };

    std::vector<Host> hosts;
    TmuxServer tmux;
    const int port = 7373;
    // A station outside OK/OM (DL1XYZ under the current rules, the clock at the contest),
    // which sends serials: node A hands them out, the exchange message (Ins) keys them.
    bool sendsSerials = false;

    explicit StationHostsLab(const std::string& label) : tmux(label, "xterm-256color") {}
    ~StationHostsLab() { Close(); }
    StationHostsLab(const StationHostsLab&) = delete;
    StationHostsLab& operator=(const StationHostsLab&) = delete;

    // The bridge made and the station key written: empty, else why no station can be built
    // here.
    std::string Open() {
        if (geteuid() != 0 || !Run("command -v ip") || !Run("command -v nft") || !Run("command -v tmux"))
            return "needs root, ip, nft and tmux";
        static int runs = 0;
        tag = getpid() % 10000 * 10 + runs++ % 10;
        subnet = "10.27." + std::to_string(getpid() % 200 + 20);
        if (!Run("ip link add vb" + std::to_string(tag) + " type bridge && ip link set vb" + std::to_string(tag) + " up"))
            return "no bridge can be made here";
        bridge = "vb" + std::to_string(tag);
        keyFile = tmux.directory + "/station.key";
        std::ofstream(keyFile) << "the station key of the host tests\n";
        ::chmod(keyFile.c_str(), 0600);
        std::string shipped = FileText(VARNO_SOURCE_DIR "/data/VARNOC.DAT");
        prefixes = shipped.empty() ? std::string("1 Germany,DA,DB,DC,DD,DF,DG,DH,DJ,DK,DL,\r\n"
                                                 "0 Czech Republic,OK,OL,\r\n0 Slovak Republic,OM,\r\n"
                                                 "3 United States,K,N,W,AA,\r\n")
                                   : shipped;
        return {};
    }

    // The programs ended, then the links, the hosts and the bridge taken down.
    void Close() {
        tmux.Run("kill-server");
        for (const std::string& link : links) Run("ip link del " + link);
        for (const Host& host : hosts) Run("ip netns del " + host.ns);
        if (!bridge.empty()) Run("ip link del " + bridge);
        links.clear();
        hosts.clear();
        bridge.clear();
    }

    // A host on the bridge with the contest's setup in a directory of its own.
    bool AddHost(char node) {
        Host host{node, "vn" + std::to_string(tag) + node, MakeScratchDirectory(std::string("e2e-host-") + node)};
        std::string outside = "vh" + std::to_string(tag) + node, inside = "vp" + std::to_string(tag) + node;
        std::string address = subnet + "." + std::to_string(node - 'A' + 1);
        if (!Run("ip netns add " + host.ns)) return Failed("ip netns add " + host.ns);
        hosts.push_back(host);
        if (!Run("ip link add " + outside + " type veth peer name " + inside)) return Failed("a veth for " + host.ns);
        links.push_back(outside);
        if (!Run("ip link set " + inside + " netns " + host.ns) ||
            !Run("ip link set " + outside + " master " + bridge + " && ip link set " + outside + " up") ||
            !Run(In(host, "ip addr add " + address + "/24 brd + dev " + inside)) ||
            !Run(In(host, "ip link set " + inside + " up")) || !Run(In(host, "ip link set lo up")))
            return Failed("the link of " + host.ns);
        std::ofstream(host.directory + "/VARNOC.DAT", std::ios::binary) << prefixes;
        std::string text = sendsSerials ? "DL1XYZ\r\n\r\n\r\n" : "OK1XYZ\r\n\r\nPRA\r\n";
        text += "JAN NOVAK\r\nHOME 1\r\nPORTABLE 2\r\nMULTI-OP\r\n1020\r\n";
        for (int n = 1; n <= 12; ++n)
            text += sendsSerials && n == 10 ? "%2 %3\r\n" : "MESSAGE " + std::to_string(n) + "\r\n";
        std::ofstream(host.directory + "/TEST.PAR", std::ios::binary) << text << "0\r\n";
        if (sendsSerials) {
            std::ofstream(host.directory + "/TEST.RUL", std::ios::binary) << "2024\r\n";
            // The program's clock through its correction file: 14 November 2026 13:00 UTC.
            int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch()).count();
            std::ofstream(host.directory + "/VARNO.CLK", std::ios::binary) << (1'794'661'200 - now) << "\r\n";
        }
        return true;
    }

    // The program of the host started as its node; done when its status line stands.
    bool StartHost(const Host& host) {
        std::string session(1, host.node);
        std::string command = "cd " + Quoted(host.directory) + " && " +
                              In(host, "env LC_ALL=C.UTF-8 TERM=xterm-256color " + Quoted(VARNO_BINARY) +
                                           " --tone none --node " + session + " --net-key " + Quoted(keyFile) +
                                           " --net-port " + std::to_string(port) + " --net-broadcast " + subnet +
                                           ".255" + (sendsSerials ? " --net-primary A" : "") + " TEST");
        tmux.Start(session, command);
        return tmux.WaitFor(session, "NODE " + session + (sendsSerials ? " NR " : " PEERS")) ||
               Failed("node " + session + " did not start");
    }

    // The host's own nftables table of faults, made anew.
    bool SetFault(const Host& host, Fault fault) {
        Run(In(host, "nft delete table inet faults"));
        if (fault == Fault::none) return true;
        std::string drop = fault == Fault::cut ? "counter drop" : "numgen random mod 10 == 0 counter drop";
        if (!Run(In(host, "nft add table inet faults"))) return Failed("nft add table in " + host.ns);
        for (const char* hook : {"input", "output"}) {
            if (!Run(In(host, std::string("nft add chain inet faults ") + hook + " '{ type filter hook " + hook +
                                  " priority 0; }'")) ||
                !Run(In(host, std::string("nft add rule inet faults ") + hook + " udp dport " + std::to_string(port) +
                                  " " + drop)))
                return Failed(std::string("the ") + hook + " rule in " + host.ns);
        }
        return true;
    }

    // A contact typed on a host: done when that host's log file holds it. (Not its line in
    // the log window: the station's log is in order of time, then node, and a contact can
    // go in above the window's last lines when other nodes logged in the same minute.)
    bool Log(const Host& host, const std::string& call, int nrr) {
        std::string session(1, host.node);
        tmux.Type(session, call);
        if (!tmux.WaitFor(session, call)) return Failed(call + " typed on " + session);
        if (sendsSerials) tmux.Key(session, "IC");  // the exchange keyed: its serial taken
        for (int i = 0; i < 3; ++i) tmux.Key(session, "Enter");
        tmux.Type(session, std::to_string(nrr));
        tmux.Key(session, "Enter");
        std::string log = host.directory + "/TEST.LOG";
        return TmuxServer::WaitUntil([&] { return FileText(log).find(call) != std::string::npos; }) ||
               Failed(call + " logged on " + session);
    }

    // The call of the contact `up` lines above the fresh entry line retyped (empty: wiped),
    // and the entry line back on the fresh record.
    bool Correct(const Host& host, int up, const std::string& call) {
        std::string session(1, host.node);
        for (int i = 0; i < up; ++i) tmux.Key(session, "Up");
        tmux.Key(session, "End");
        for (int i = 0; i < 14; ++i) tmux.Key(session, "BSpace");
        if (call.empty()) {
            for (int i = 0; i < up; ++i) tmux.Key(session, "Down");  // left with the call emptied
            return true;
        }
        tmux.Type(session, call);
        if (!tmux.WaitFor(session, call)) return Failed(call + " typed on " + session);
        for (int i = 0; i < 4; ++i) tmux.Key(session, "Enter");  // completed again: the line below
        for (int i = 1; i < up; ++i) tmux.Key(session, "Down");
        return true;
    }

    // Waits until every host's log holds `records` records, all the same bytes.
    bool WaitForOneLog(size_t records, std::chrono::milliseconds within = std::chrono::seconds(20)) {
        auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            std::string first = FileText(hosts[0].directory + "/TEST.LOG");
            bool same = first.size() == records * 61;
            for (const Host& host : hosts) same = same && FileText(host.directory + "/TEST.LOG") == first;
            if (same) return true;
            if (std::chrono::steady_clock::now() > deadline)
                return Failed("one log of " + std::to_string(records) + " records");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Packets the host's fault rules have dropped so far.
    long Dropped(const Host& host) {
        std::string rules = Output(In(host, "nft list table inet faults 2>&1"));
        long dropped = 0;
        for (size_t at = rules.find("packets "); at != std::string::npos; at = rules.find("packets ", at + 1))
            dropped += std::atol(rules.c_str() + at + 8);
        return dropped;
    }

    std::string Screen(const Host& host) { return tmux.Screen(std::string(1, host.node)); }

    // Each host's count of records and screen.
    std::string Logs() {
        std::string text;
        for (const Host& host : hosts)
            text += std::string(1, host.node) + ": " +
                    std::to_string(FileText(host.directory + "/TEST.LOG").size() / 61) + " records\n" + Screen(host);
        return text;
    }

    // Why the last step failed.
    std::string Problem() {
        std::lock_guard<std::mutex> hold(problemLock);
        return problem;
    }

private:
    std::string bridge, subnet, keyFile, prefixes;
    std::vector<std::string> links;  // the host sides of the veths
    int tag = 0;                     // names of this station's links and namespaces
    std::mutex problemLock;          // the bench logs on several hosts at once
    std::string problem;

    static bool Run(const std::string& command) { return Output(command + " >/dev/null 2>&1; echo $?") == "0\n"; }
    static std::string In(const Host& host, const std::string& command) { return "ip netns exec " + host.ns + " " + command; }

    bool Failed(const std::string& step) {
        std::string screens = Logs();
        std::lock_guard<std::mutex> hold(problemLock);
        problem = step + " failed\n" + screens;
        return false;
    }
};
