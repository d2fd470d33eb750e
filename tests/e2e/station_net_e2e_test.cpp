// The station network with real programs: two computers of one station (two contest
// directories, one port on the loopback's broadcast address) in tmux. Contacts logged on
// either end up in both logs byte for byte; a computer killed and started again catches up;
// a second computer with a letter already running is refused; packets that are garbled or
// signed with another key are dropped and counted on the status line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "e2e/program_in_tmux.h"
#include "e2e/station_files.h"
#include "log/qso_log.h"

namespace {

class StationNetInTmux : public ProgramInTmux {
protected:
    StationNetInTmux() : ProgramInTmux("net") {}

    std::string second;  // node B's contest directory
    std::string keyFile;
    int port = 0;

    void SetUp() override {
        ProgramInTmux::SetUp();
        if (IsSkipped()) return;
        second = MakeScratchDirectory("e2e-net-b");
        std::ofstream(second + "/VARNOC.DAT", std::ios::binary) << FileText(directory + "/VARNOC.DAT");
        keyFile = directory + "/station.key";
        std::ofstream(keyFile) << "a station key for the tests\n";
        ::chmod(keyFile.c_str(), 0600);
        port = 20000 + getpid() % 20000;
    }

    // Starts node `node` of the station in `dir` (a contest whose setup is there); its
    // exit status goes to `session`.status, what it says at the end to `session`.err.
    void StartNode(const std::string& session, const std::string& dir, char node,
                   const std::string& more = "") {
        ::unlink((directory + "/" + session + ".status").c_str());
        std::string options = node == 0 ? std::string()  // the program without the network
                                        : std::string("--node ") + node + " --net-key '" + keyFile +
                                              "' --net-port " + std::to_string(port) +
                                              " --net-broadcast 127.255.255.255 " + more;
        std::string command = "cd '" + dir + "' && env LC_ALL=C.UTF-8 TERM=xterm-256color '" VARNO_BINARY
                              "' --tone none " + options + " TEST 2> '" + directory + "/" + session +
                              ".err'; echo \\$? > '" + directory + "/" +
                              session + ".status'";
        Tmux("-f '" + config + "' new-session -d -s " + session + " -x 80 -y 25 \"" + command + "\"");
        started = true;
    }

    // One station setup in both directories, as the form writes it.
    void WriteSetups() {
        std::string text = "OK1XYZ\r\n\r\nPRA\r\nJAN NOVAK\r\nHOME 1\r\nPORTABLE 2\r\nSINGLE-OP\r\n1020\r\n";
        for (int n = 1; n <= 12; ++n) text += "MESSAGE " + std::to_string(n) + "\r\n";
        for (const std::string& dir : {directory, second})
            std::ofstream(dir + "/TEST.PAR", std::ios::binary) << text << "0\r\n";
    }

    // A station outside OK/OM (DL1XYZ, the current rules, the clock at the contest) whose
    // exchange message (Ins) keys the report and the serial.
    void WriteDxSetups() {
        ClockAtContest();
        std::string text = "DL1XYZ\r\n\r\n\r\nJAN NOVAK\r\nHOME 1\r\nPORTABLE 2\r\nMULTI-ONE\r\n1020\r\n";
        for (int n = 1; n <= 12; ++n) text += n == 10 ? "%2 %3\r\n" : "MESSAGE " + std::to_string(n) + "\r\n";
        std::ofstream(second + "/VARNO.CLK", std::ios::binary) << FileText(directory + "/VARNO.CLK");
        for (const std::string& dir : {directory, second}) {
            std::ofstream(dir + "/TEST.PAR", std::ios::binary) << text << "0\r\n";
            std::ofstream(dir + "/TEST.RUL", std::ios::binary) << "2024\r\n";
        }
    }

    // A contact of the station outside OK/OM: the call typed, the exchange keyed with Ins
    // (the serial is taken then), the reports and the number received entered; done when
    // the computer's own log file holds `records` contacts.
    void LogKeyed(const std::string& session, const std::string& call, const std::string& nrr,
                  size_t records) {
        const std::string& dir = session == "run" ? directory : second;
        Type(session, call);
        ASSERT_TRUE(WaitFor(session, call)) << Screen(session);
        Key(session, "IC");
        for (int step = 0; step < 3; ++step) Key(session, "Enter");
        Type(session, nrr);
        Key(session, "Enter");
        for (int attempt = 0; attempt < 500; ++attempt) {
            if (FileText(dir + "/TEST.LOG").size() >= records * 61) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        FAIL() << call << " not logged on " << session << "\n" << Screen(session);
    }

    // Nodes A and B, each hearing the other.
    void StartStation() {
        WriteSetups();
        StartNode("a", directory, 'A');
        ASSERT_TRUE(WaitFor("a", "NODE A PEERS")) << Screen("a");
        StartNode("b", second, 'B');
        ASSERT_TRUE(WaitFor("b", "NODE B PEERS A")) << Screen("b");
        ASSERT_TRUE(WaitFor("a", "NODE A PEERS B")) << Screen("a");
    }

    // Waits until both logs hold `records` records and are the same bytes.
    bool WaitForSameLogs(size_t records, int attempts = 500) {
        for (int attempt = 0; attempt < attempts; ++attempt) {
            std::string a = FileText(directory + "/TEST.LOG"), b = FileText(second + "/TEST.LOG");
            if (a.size() == records * 61 && a == b) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The pid of the program a session runs.
    int ProgramPid(const std::string& session) {
        std::string shell = Tmux("display -p -t " + session + " '#{pane_pid}'");
        return std::atoi(Output("pgrep -P " + std::to_string(std::atoi(shell.c_str())) + " varno").c_str());
    }

    void SendDatagram(const std::string& bytes) {
        int s = ::socket(AF_INET, SOCK_DGRAM, 0);
        int yes = 1;
        ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, "127.255.255.255", &to.sin_addr);
        ::sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ::close(s);
    }
};

TEST_F(StationNetInTmux, ContactsOfBothNodesEndInByteIdenticalLogs) {
    ASSERT_NO_FATAL_FAILURE(StartStation());
    LogContact("a", "OK1ABC", "1", "002");
    LogContact("b", "DL1ABC", "22", "003");
    LogContact("a", "W1AW", "333", "004");
    ASSERT_TRUE(WaitForSameLogs(3)) << Screen("a") << Screen("b");
    // Both show every contact, in the same order.
    ASSERT_TRUE(WaitFor("b", "W1AW")) << Screen("b");
    ASSERT_TRUE(WaitFor("a", "DL1ABC")) << Screen("a");
    std::string log = FileText(directory + "/TEST.LOG");
    for (const char* call : {"OK1ABC", "DL1ABC", "W1AW"})
        EXPECT_NE(log.find(call), std::string::npos) << call;

    // Node B killed outright; A logs on; B started again catches up and adds its own.
    int pid = ProgramPid("b");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_FALSE(WaitForEnd("b").empty());
    Tmux("kill-session -t b");
    LogContact("a", "OK2XYZ", "4", "005");
    StartNode("b", second, 'B');
    ASSERT_TRUE(WaitFor("b", "OK2XYZ")) << Screen("b");
    LogContact("b", "OM3AAA", "5", "006");
    ASSERT_TRUE(WaitForSameLogs(5)) << Screen("a") << Screen("b");
    Quit("a");
    Quit("b");
    EXPECT_EQ(FileText(directory + "/TEST.LOG"), FileText(second + "/TEST.LOG"));
    EXPECT_EQ(FileText(directory + "/TEST.LOG").size(), 5u * 61);
}

// A call typed on A and not yet checked is logged meanwhile on B: A's log takes B's contact
// while the call stays typed, so A's call check finds the dupe.
TEST_F(StationNetInTmux, ACallBeingTypedIsCheckedAgainstTheStationsLogAsItIsNow) {
    ASSERT_NO_FATAL_FAILURE(StartStation());
    Type("a", "DL7DUP");
    ASSERT_TRUE(WaitFor("a", "DL7DUP")) << Screen("a");
    LogContact("b", "DL7DUP", "22", "002");
    ASSERT_TRUE(WaitForSameLogs(1)) << Screen("a") << Screen("b");
    // B's contact is A's first, above the entry line (now the second), which still holds
    // the call.
    ASSERT_TRUE(WaitFor("a", "002 ")) << Screen("a");
    Type("a", "/P");
    ASSERT_TRUE(WaitFor("a", "DL7DUP/P")) << Screen("a");
    for (int i = 0; i < 2; ++i) Key("a", "BSpace");
    Key("a", "Enter");
    ASSERT_TRUE(WaitFor("a", "DUPLICAT")) << Screen("a");
    Key("a", "M-w");
    Quit("a");
    Quit("b");
}

// A log of 3000 contacts on node A, kept before the station network (it becomes A's own);
// node B starts empty and fetches all of it. The time it took is noted as a figure.
TEST_F(StationNetInTmux, AnEmptyNodeFetchesAFullLog) {
    WriteSetups();
    std::string log;
    for (int n = 1; n <= 3000; ++n) {
        QsoRecord record;
        record.number.Set(NumberText(n));
        record.date.Set("020127");
        char time[5];
        std::snprintf(time, sizeof time, "%02d%02d", n / 60 % 24, n % 60);
        record.time.Set(time);
        record.band.Set(BandText(n % 6 + 1));
        record.call.Set("DL" + std::to_string(n) + "AB");
        record.rstSent.Set("599");
        record.rstRcvd.Set("599");
        record.nrr.Set(std::to_string(n % 1000));
        record.mode.Set("CW");
        log.append(reinterpret_cast<const char*>(&record), sizeof record);
    }
    std::ofstream(directory + "/TEST.LOG", std::ios::binary) << log;
    StartNode("a", directory, 'A');
    ASSERT_TRUE(WaitFor("a", "NODE A PEERS")) << Screen("a");
    EXPECT_EQ(FileText(directory + "/TEST.NET").size(), 3000u * 94) << "A's contacts are its journal";
    auto start = std::chrono::steady_clock::now();
    StartNode("b", second, 'B');
    ASSERT_TRUE(WaitForSameLogs(3000, 3000)) << Screen("b");
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    RecordProperty("catch_up_ms", static_cast<int>(took.count()));
    std::printf("an empty node took %lld ms (its 1.5 s start-up listen included) to hold 3000 contacts\n",
                static_cast<long long>(took.count()));
    EXPECT_EQ(FileText(second + "/TEST.NET").size(), 3000u * 94);
    Quit("a");
    Quit("b");
}

// A computer replaced by an empty one with the same letter: it takes that node's entries
// from the station before it writes any, so its next contact is the node's next entry
// (no stream place written twice) and the logs stay one.
TEST_F(StationNetInTmux, AReplacementComputerTakesOverItsLettersJournal) {
    ASSERT_NO_FATAL_FAILURE(StartStation());
    LogContact("b", "DL1ABC", "22", "002");
    LogContact("b", "DL2ABC", "23", "003");
    ASSERT_TRUE(WaitForSameLogs(2)) << Screen("a") << Screen("b");
    Quit("b");
    Tmux("kill-session -t b");
    for (const char* name : {"/TEST.NET", "/TEST.LOG"}) ::unlink((second + name).c_str());
    StartNode("b", second, 'B');
    ASSERT_TRUE(WaitFor("b", "DL2ABC")) << Screen("b");
    EXPECT_EQ(FileText(second + "/TEST.NET").size(), 2u * 94) << "B's own two entries came back";
    LogContact("b", "DL3ABC", "24", "004");
    ASSERT_TRUE(WaitForSameLogs(3)) << Screen("a") << Screen("b");
    // Had B written its third contact as its first entry again, A would hold a conflict and
    // only two of B's entries.
    EXPECT_EQ(FileText(directory + "/TEST.NET").size(), 3u * 94);
    EXPECT_EQ(FileText(second + "/TEST.NET").size(), 3u * 94);
    Quit("a");
    Quit("b");
}

// Contacts logged while the program ran without --node are not lost when it runs with it
// again: the journal takes them as the node's own.
TEST_F(StationNetInTmux, ContactsLoggedWithoutTheNetworkJoinTheJournal) {
    WriteSetups();
    StartNode("a", directory, 'A');
    ASSERT_TRUE(WaitFor("a", "NODE A PEERS")) << Screen("a");
    LogContact("a", "OK1ABC", "1", "002");
    Quit("a");
    Tmux("kill-session -t a");
    StartNode("alone", directory, 0);
    ASSERT_TRUE(WaitFor("alone", "OK1ABC")) << Screen("alone");
    EXPECT_EQ(Screen("alone").find("NODE A"), std::string::npos) << "no station network without --node";
    LogContact("alone", "DL1ABC", "22", "003");
    Quit("alone");
    Tmux("kill-session -t alone");
    EXPECT_EQ(FileText(directory + "/TEST.NET").size(), 1u * 94) << "the journal untouched without --node";
    StartNode("a", directory, 'A');
    ASSERT_TRUE(WaitFor("a", "DL1ABC")) << Screen("a");
    EXPECT_EQ(FileText(directory + "/TEST.NET").size(), 2u * 94);
    EXPECT_EQ(FileText(directory + "/TEST.LOG").size(), 2u * 61);
    Quit("a");
}

// A station outside OK/OM sends serials, handed out by the primary's number server: a
// computer started without --net-primary does not know where to ask and is refused.
TEST_F(StationNetInTmux, AStationSendingSerialsNeedsItsPrimary) {
    WriteDxSetups();
    StartNode("dx", directory, 'A');
    EXPECT_EQ(WaitForEnd("dx"), "1") << Screen("dx");
    EXPECT_NE(FileText(directory + "/dx.err").find("name the computer that hands them out with --net-primary"),
              std::string::npos)
        << FileText(directory + "/dx.err");
    EXPECT_FALSE(std::ifstream(directory + "/TEST.NET").good()) << "no journal begun";
}

// Every number a computer's ledger says it used (keyed or logged).
std::vector<uint32_t> UsedNumbers(const std::string& ledger) {
    std::vector<uint32_t> used;
    for (const LedgerEntry& entry : LedgerEntries(ledger))
        if (entry.kind == LedgerKind::used) used.push_back(entry.first);
    return used;
}

// A two-computer station outside OK/OM whose primary dies: the other keys the numbers it
// holds and then its emergency block, refuses once the block is used up, goes on as the
// primary after PRIMARY, and the old primary, restarted, follows it. No number is used
// twice across the station, every contact has a serial, and both logs end the same.
// (Sessions "run" and "mult", not "a" and "b": tmux takes a bare target for a window of
// the newest session first, and once A is started again "b" names its shell's window.)
TEST_F(StationNetInTmux, ATwoComputerStationWhosePrimaryDiesNeverSendsANumberTwice) {
    WriteDxSetups();
    StartNode("run", directory, 'A', "--net-primary A");
    ASSERT_TRUE(WaitFor("run", "NODE A NR SERVER PEERS")) << Screen("run");
    StartNode("mult", second, 'B', "--net-primary A");
    ASSERT_TRUE(WaitFor("mult", "NODE B NR SERVER PEERS A")) << Screen("mult");
    size_t logged = 0;
    for (const auto& [atA, atB] : {std::pair{"OK1ABC", "DL2BBB"}, std::pair{"OK2ABC", "W1AW"}}) {
        ASSERT_NO_FATAL_FAILURE(LogKeyed("run", atA, "BPZ", ++logged));
        ASSERT_NO_FATAL_FAILURE(LogKeyed("mult", atB, "7", ++logged));
    }
    ASSERT_TRUE(WaitForSameLogs(logged)) << Screen("run") << Screen("mult");

    int pid = ProgramPid("run");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_FALSE(WaitForEnd("run").empty());
    Tmux("kill-session -t run");
    ASSERT_TRUE(WaitFor("mult", "NR BLOCK 10")) << Screen("mult");
    // B keys what it holds: the number asked ahead of A, then the ten of its block.
    int fromBlock = 0;
    while (Screen("mult").find("NR NONE") == std::string::npos && fromBlock < 12) {
        ASSERT_NO_FATAL_FAILURE(LogKeyed("mult", "DL" + std::to_string(fromBlock) + "AAA", "1", ++logged));
        ++fromBlock;
    }
    EXPECT_GE(fromBlock, 10);
    EXPECT_LE(fromBlock, 11);
    // Nothing left: the exchange is not keyed and the bar says why.
    Type("mult", "DL9ZZZ");
    ASSERT_TRUE(WaitFor("mult", "DL9ZZZ")) << Screen("mult");
    Key("mult", "IC");
    ASSERT_TRUE(WaitFor("mult", "NO SERIAL: SERVER GONE, BLOCK USED")) << Screen("mult");
    Key("mult", "M-w");
    // B takes over the numbers, above every one it has seen.
    uint32_t highest = 0;
    for (uint32_t n : UsedNumbers(FileText(second + "/TEST.SER"))) highest = std::max(highest, n);
    Type("mult", "PRIMARY");
    Key("mult", "Enter");
    ASSERT_TRUE(WaitFor("mult", "NODE B PRIMARY: SERIALS FROM")) << Screen("mult");
    ASSERT_TRUE(WaitFor("mult", "NR SERVER")) << Screen("mult");
    ASSERT_NO_FATAL_FAILURE(LogKeyed("mult", "DL9ZZZ", "2", ++logged));
    EXPECT_GT(LoggedSerials(FileText(second + "/TEST.LOG")).back(), highest);

    // A back: it follows B and draws its numbers from it.
    StartNode("run", directory, 'A', "--net-primary A");
    ASSERT_TRUE(WaitFor("run", "NODE A NR SERVER PEERS B")) << Screen("run");
    ASSERT_TRUE(WaitForSameLogs(logged)) << Screen("run") << Screen("mult");
    ASSERT_NO_FATAL_FAILURE(LogKeyed("run", "JA1ABC", "3", ++logged));
    ASSERT_TRUE(WaitForSameLogs(logged)) << Screen("run") << Screen("mult");
    Quit("run");
    Quit("mult");

    std::vector<uint32_t> serials = LoggedSerials(FileText(directory + "/TEST.LOG"));
    ASSERT_EQ(serials.size(), logged);
    std::vector<uint32_t> used = UsedNumbers(FileText(directory + "/TEST.SER"));
    for (uint32_t n : UsedNumbers(FileText(second + "/TEST.SER"))) used.push_back(n);
    std::set<uint32_t> distinct(used.begin(), used.end());
    EXPECT_EQ(distinct.size(), used.size()) << "a number used twice across the station";
    for (uint32_t serial : serials) {
        EXPECT_GT(serial, 0u);
        EXPECT_TRUE(distinct.contains(serial)) << serial << " logged, never used";
    }
    EXPECT_EQ(std::set<uint32_t>(serials.begin(), serials.end()).size(), serials.size());
    EXPECT_EQ(FileText(directory + "/TEST.LOG"), FileText(second + "/TEST.LOG"));
}

TEST_F(StationNetInTmux, ASecondComputerWithARunningLetterIsRefused) {
    WriteSetups();
    StartNode("a", directory, 'A');
    ASSERT_TRUE(WaitFor("a", "NODE A PEERS")) << Screen("a");
    StartNode("twin", second, 'A');
    EXPECT_EQ(WaitForEnd("twin"), "1") << Screen("twin");
    EXPECT_NE(FileText(directory + "/twin.err").find("another computer already runs as node A"),
              std::string::npos)
        << FileText(directory + "/twin.err");
    // The first goes on and logs.
    LogContact("a", "OK1ABC", "1", "002");
    Quit("a");
}

TEST_F(StationNetInTmux, ForeignPacketsAreDroppedAndCounted) {
    WriteSetups();
    StartNode("a", directory, 'A');
    ASSERT_TRUE(WaitFor("a", "NODE A PEERS NONE")) << Screen("a");
    SendDatagram("not a packet of the station");
    // A packet of the right shape signed with no key: 23 header bytes, an empty summary body
    // is not even needed for the check to fail, 32 bytes of a wrong HMAC.
    std::string forged = std::string("VN\x01\x01TEST    B", 13) + std::string(10, '\0');
    forged += std::string(32, '\x5A');
    SendDatagram(forged);
    ASSERT_TRUE(WaitFor("a", "DROPPED 2")) << Screen("a");
    Quit("a");
}

}  // namespace
