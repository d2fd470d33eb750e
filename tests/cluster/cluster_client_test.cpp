// The cluster client against a node of the tests' own: the login with its prompts,
// negotiation and password, the commands after login, spots and other lines, bad input
// counted, a dropped connection opened again with a growing pause; and the telnet filter
// as a table of byte streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "cluster/cluster_client.h"
#include "cluster/spot_line.h"
#include "cluster/telnet.h"
#include "local_node.h"
#include "platform/clock.h"
#include "platform/news.h"

namespace {

struct TelnetCase {
    const char* what;
    std::vector<std::string> chunks;  // as the bytes arrive, split anywhere
    std::vector<std::string> lines;
    std::string reply;
    std::string partial = "";
};

TEST(Telnet, NegotiationAndControlBytesAreTakenOut) {
    const std::string iac = "\xFF";
    const TelnetCase cases[] = {
        {"plain lines, CR LF and LF", {"one\r\ntwo\nthr", "ee\r\n"}, {"one", "two", "three"}, ""},
        {"DO and WILL refused, WONT and DONT unanswered",
         {iac + "\xFD\x01" + "lo" + iac + "\xFB\x03" + "gin: " + iac + "\xFC\x01" + iac + "\xFE\x03"},
         {}, iac + "\xFC\x01" + iac + "\xFE\x03", "login: "},
        {"a command split between reads", {"a" + iac, "\xFD", "\x18" "b\n"}, {"ab"}, iac + "\xFC\x18"},
        {"a request repeated is refused once",
         {iac + "\xFD\x01" + iac + "\xFB\x01" + iac + "\xFD\x01", iac + "\xFB\x01" + iac + "\xFD\x03"},
         {}, iac + "\xFC\x01" + iac + "\xFE\x01" + iac + "\xFC\x03"},
        {"subnegotiation skipped whole", {"x" + iac + "\xFA\x18\x01" + "junk" + iac, "\xF0" "y\n"}, {"xy"}, ""},
        {"BEL and NUL dropped, other control and 8-bit bytes '?', TAB a blank",
         {std::string("DX\a de\0", 7) + "\xE9\tK1\x1B\n" + iac + iac + "z\n"}, {"DX de? K1?", "?z"}, ""},
        {"other commands (NOP, GA) ignored", {"a" + iac + "\xF1" + "b" + iac + "\xF9" + "c\n"}, {"abc"}, ""},
    };
    for (const TelnetCase& c : cases) {
        SCOPED_TRACE(c.what);
        TelnetInput input;
        std::vector<std::string> lines;
        std::string reply;
        for (const std::string& chunk : c.chunks) FeedTelnet(input, chunk, 250, lines, reply);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(input.partial, c.partial);
    }
}

// Through the filter into the reader: a byte inside a call or between two fields makes
// the spot a bad one, never another call or frequency; one in the comment does no harm.
TEST(Telnet, ABinaryByteNeverMakesAnotherSpot) {
    struct Case {
        const char* bytes;
        SpotLineKind kind;
        const char* call;
    };
    const Case cases[] = {
        {"DX de OK1RR: 14025.0 OK2\xC1" "BC 1200Z\n", SpotLineKind::badCall, ""},
        {"DX de OK1RR: 14025.0 OK2\x01" "ABC 1200Z\n", SpotLineKind::badCall, ""},
        {"DX de OK1RR: 14025.0\x02OK2ABC 1200Z\n", SpotLineKind::badFrequency, ""},
        {"DX de OK1RR: 140\xFF\xFF" "25.0 OK2ABC 1200Z\n", SpotLineKind::badFrequency, ""},
        {"DX de OK1RR: 14025.0 OK2ABC Zden\xC4\x9Bk\a 1200Z\n", SpotLineKind::spot, "OK2ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        TelnetInput input;
        std::vector<std::string> lines;
        std::string reply;
        FeedTelnet(input, c.bytes, 250, lines, reply);
        ASSERT_EQ(lines.size(), 1u);
        Spot spot;
        EXPECT_EQ(ParseSpotLine(lines[0], spot), c.kind);
        if (c.kind == SpotLineKind::spot) {
            EXPECT_EQ(spot.call, c.call);
        }
    }
}

TEST(Telnet, AnOverLongLineIsSkippedToItsEndAndCounted) {
    TelnetInput input;
    std::vector<std::string> lines;
    std::string reply;
    FeedTelnet(input, std::string(20, 'a'), 10, lines, reply);
    FeedTelnet(input, std::string(5000, 'b') + "\nshort\n" + std::string(10, 'c') + "\n", 10, lines, reply);
    EXPECT_EQ(lines, (std::vector<std::string>{"short", std::string(10, 'c')}));
    EXPECT_EQ(input.overLongLines, 1u);
    EXPECT_TRUE(input.partial.empty());
}

struct ParsePortCase {
    const char* value;
    bool ok;
    const char* host;
    int port;
};

TEST(ClusterOption, HostAndPortAreRead) {
    const ParsePortCase cases[] = {
        {"dxc.example.net:7300", true, "dxc.example.net", 7300},
        {"telnet.reversebeacon.net", true, "telnet.reversebeacon.net", 7373},
        {"127.0.0.1:7000", true, "127.0.0.1", 7000},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:7x", false, "", 0},
        {"host:", false, "", 0},
        {":7300", false, "", 0},
        {"[::1]:7300", true, "::1", 7300},
        {"[::1]", true, "::1", 7373},
        {"[::1", false, "", 0},
        {"[::1]x:7300", false, "", 0},
        {"[::1]x", false, "", 0},
        {"[]:7300", false, "", 0},
    };
    for (const ParsePortCase& c : cases) {
        SCOPED_TRACE(c.value);
        ClusterNode node;
        std::string error;
        ASSERT_EQ(ParseClusterValue(c.value, node, error), c.ok);
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(node.host, c.host);
        EXPECT_EQ(node.port, c.port);
    }
}

class ClusterClientTest : public ::testing::Test {
protected:
    void SetUp() override { UseSystemClock(); TakeNews(); }
    void TearDown() override {
        StopCluster();
        UseSystemClock();
    }

    static ClusterSettings SettingsFor(int port) {
        ClusterSettings settings;
        settings.nodes.push_back({"127.0.0.1", port});
        settings.loginCall = "OK1XYZ";
        settings.password = "secret";
        settings.commands = {"set/skimmer cw", "set/dx/filter spottercont=eu"};
        settings.firstRetryMs = 50;
        settings.longestRetryMs = 400;
        return settings;
    }

    static bool HasLine(const std::string& wanted) {
        std::vector<std::string> lines = ClusterLastLines(clusterLinesKept);
        return std::find(lines.begin(), lines.end(), wanted) != lines.end();
    }
};

std::vector<std::string> CallsOn(int band) {
    std::vector<std::string> calls;
    for (const StoredSpot& s : ClusterSpotsOnBand(band)) calls.push_back(s.spot.call);
    return calls;
}

// A node that negotiates, asks for the call and a password, greets, takes the commands,
// sends spots, an announcement and bad lines, then drops the connection; the client
// comes back and logs in again.
TEST_F(ClusterClientTest, LogsInTakesSpotsAndComesBackAfterADrop) {
    std::vector<std::string> firstSession, secondSession;
    std::mutex heard;
    LocalNode node({
        [&](NodeConnection& c) {
            c.Send("\xFF\xFD\x01\xFF\xFB\x01" "Welcome to the test node\r\nPlease enter your call: ");
            for (int i = 0; i < 4; ++i) {
                if (i == 1) c.Send("password: ");
                if (i == 2) c.Send("\r\nHello OK1XYZ, this is OK0TST\r\nOK1XYZ de OK0TST >\r\n");
                auto line = c.ReadLine();
                if (!line) break;
                std::lock_guard hold(heard);
                firstSession.push_back(*line);
            }
            c.Send("DX de OK1RR:     14025.0  OK2ABC       up 2                           1234Z\r\n"
                   "DX de KM3T-2-#: 14100.0 CS3B CW 24 dB 22 WPM CQ 2259Z\r\n"
                   "To ALL de OK0TST: contest tonight\r\n"
                   "DX de OK1RR: 14O25.0 OK2ABC 1234Z\r\n"
                   "DX de OK1RR: 3525.0 12345 1234Z\r\n" +
                   std::string(400, 'x') + "\r\n" +
                   "DX de G4ABC: 10110.0 DL1ABC 0930Z\r\n"
                   "DX de G4ABC:  7012.0 DL1ABC 0930Z\r\n");
            auto line = c.ReadLine();  // the first session ends after one command from the window
            if (line) {
                std::lock_guard hold(heard);
                firstSession.push_back(*line);
            }
        },
        [&](NodeConnection& c) {
            c.Send("login: ");
            auto line = c.ReadLine();
            std::lock_guard hold(heard);
            if (line) secondSession.push_back(*line);
        },
    });
    ASSERT_NE(node.Port(), 0);
    StartCluster(SettingsFor(node.Port()));

    ASSERT_TRUE(WaitFor([] { return HasLine("DX de G4ABC:  7012.0 DL1ABC 0930Z"); }));
    {
        std::lock_guard hold(heard);
        // The negotiation refused, the call, the password, then both commands.
        ASSERT_EQ(firstSession.size(), 4u);
        EXPECT_EQ(firstSession[0], "\xFF\xFC\x01\xFF\xFE\x01" "OK1XYZ");
        EXPECT_EQ(firstSession[1], "secret");
        EXPECT_EQ(firstSession[2], "set/skimmer cw");
        EXPECT_EQ(firstSession[3], "set/dx/filter spottercont=eu");
    }
    EXPECT_EQ(CallsOn(4), (std::vector<std::string>{"OK2ABC", "CS3B"}));
    EXPECT_EQ(CallsOn(3), std::vector<std::string>{"DL1ABC"});
    EXPECT_TRUE(HasLine("To ALL de OK0TST: contest tonight"));
    EXPECT_TRUE(NewsPosted());
    ClusterStatus status = ReadClusterStatus();
    EXPECT_EQ(status.counts.badLines, 3u);   // the frequency, the call, the over-long line
    EXPECT_EQ(status.counts.offBand, 1u);    // 30 m
    ASSERT_EQ(status.nodes.size(), 1u);
    EXPECT_EQ(status.nodes[0].link, ClusterLink::connected);

    ASSERT_TRUE(SendClusterCommand("sh/dx 5"));
    ASSERT_TRUE(WaitFor([&] { return node.Accepted() == 2 && ReadClusterStatus().nodes[0].connections == 2; }));
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard hold(heard);
        return !secondSession.empty();
    }));
    std::lock_guard hold(heard);
    EXPECT_EQ(firstSession.back(), "sh/dx 5");
    EXPECT_EQ(secondSession, std::vector<std::string>{"OK1XYZ"});
    // The spots outlive the connection that brought them.
    EXPECT_EQ(CallsOn(4), (std::vector<std::string>{"OK2ABC", "CS3B"}));
    StopCluster();
}

// A node that refuses every connection: the pause doubles after each attempt up to its
// longest, and nothing else stops the run from ending at once.
TEST_F(ClusterClientTest, APauseThatGrowsWhileTheNodeIsDown) {
    int port = 0;
    {
        LocalNode gone({});
        port = gone.Port();
    }  // closed: its port now refuses connections
    ASSERT_NE(port, 0);
    StartCluster(SettingsFor(port));
    std::vector<int> pauses;
    uint64_t attemptSeen = 0;
    ASSERT_TRUE(WaitFor([&] {
        ClusterStatus status = ReadClusterStatus();
        const ClusterNodeStatus& n = status.nodes[0];
        if (n.link == ClusterLink::lost && n.attempts != attemptSeen) {
            attemptSeen = n.attempts;
            pauses.push_back(n.retryMs);
        }
        return pauses.size() >= 5;
    }));
    EXPECT_EQ(ReadClusterStatus().nodes[0].connections, 0u);
    EXPECT_EQ(pauses, (std::vector<int>{50, 100, 200, 400, 400}));
    EXPECT_FALSE(SendClusterCommand("sh/dx"));  // no node connected: nothing queued
    StopCluster();
    EXPECT_FALSE(ClusterInUse());
}

// A node that stalls in the middle of a line after the login: the connection stands, the
// half line shows nowhere, the foreground's questions are answered at once, a command is
// still sent, and the stop closes the connection without waiting for the node.
TEST_F(ClusterClientTest, AStalledNodeHoldsNothingUp) {
    std::atomic<bool> commandHeard{false}, closedByClient{false};
    LocalNode node({[&](NodeConnection& c) {
        c.Send("login: ");
        c.ReadLine();
        c.Send("DX de OK1RR: 14025.0 OK2ABC 12");  // and then nothing more
        auto line = c.ReadLine();
        commandHeard = line && *line == "sh/dx";
        c.ReadLine();
        closedByClient = c.PeerClosed();
    }});
    StartCluster(SettingsFor(node.Port()));
    ASSERT_TRUE(WaitFor([] { return ReadClusterStatus().nodes[0].link == ClusterLink::connected; }));
    ASSERT_TRUE(WaitFor([] { return HasLine("login: "); })) << "the prompt, a line of its own";
    ASSERT_TRUE(SendClusterCommand("sh/dx"));
    ASSERT_TRUE(WaitFor([&] { return commandHeard.load(); }));
    EXPECT_TRUE(ClusterSpotsOnBand(4).empty()) << "a half line is no spot";
    EXPECT_FALSE(HasLine("DX de OK1RR: 14025.0 OK2ABC 12"));
    StopCluster();
    EXPECT_TRUE(WaitFor([&] { return closedByClient.load(); })) << "the stop closes the connection";
}

// Two nodes: a command goes to both, a spot to the first connected one only (two nodes of
// one network would post it twice), each node's commands in the order given.
TEST_F(ClusterClientTest, ASpotGoesToOneNodeOtherCommandsToAll) {
    std::mutex heardLock;
    std::vector<std::string> heard[2];
    auto script = [&](int which) {
        return [&, which](NodeConnection& c) {
            c.Send("login: ");
            while (auto line = c.ReadLine()) {
                std::lock_guard hold(heardLock);
                heard[which].push_back(*line);
                if (*line == "sh/ver") break;
            }
            c.ReadLine();
        };
    };
    LocalNode first({script(0)}), second({script(1)});
    ClusterSettings settings = SettingsFor(first.Port());
    settings.nodes.push_back({"127.0.0.1", second.Port()});
    settings.commands.clear();
    StartCluster(settings);
    ASSERT_TRUE(WaitFor([] {
        ClusterStatus status = ReadClusterStatus();
        return status.nodes[0].link == ClusterLink::connected && status.nodes[1].link == ClusterLink::connected;
    }));
    ASSERT_TRUE(SendClusterCommand("sh/dx 3"));
    ASSERT_TRUE(SendClusterCommand("  DX DL1ABC 14025.0 tnx"));
    ASSERT_TRUE(SendClusterCommand("sh/ver"));
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard hold(heardLock);
        return !heard[0].empty() && heard[0].back() == "sh/ver" && !heard[1].empty() && heard[1].back() == "sh/ver";
    }));
    StopCluster();  // before the nodes: their scripts wait for the client to go
    std::lock_guard hold(heardLock);
    EXPECT_EQ(heard[0], (std::vector<std::string>{"OK1XYZ", "sh/dx 3", "  DX DL1ABC 14025.0 tnx", "sh/ver"}));
    EXPECT_EQ(heard[1], (std::vector<std::string>{"OK1XYZ", "sh/dx 3", "sh/ver"}));
}

// The ages of the settings reach the store: on the program's clock a skimmer's spot goes
// after its minutes, a human's after its own, and each shows its age meanwhile.
TEST_F(ClusterClientTest, SpotsAgeOutAfterTheMinutesOfTheSettings) {
    UseFakeClock(EpochMicros(2027, 1, 2, 12, 0, 0));
    LocalNode node({[](NodeConnection& c) {
        c.Send("login: ");
        c.ReadLine();
        c.Send("DX de DL8LAS-#: 14015.0 DL1XX CW 20 dB 26 WPM CQ 1200Z\r\n"
               "DX de OK1RR: 14020.0 DL2XYZ 1200Z\r\n");
        c.ReadLine();
    }});
    ClusterSettings settings = SettingsFor(node.Port());
    settings.skimmerMaxAgeMinutes = 2;
    settings.humanMaxAgeMinutes = 5;
    StartCluster(settings);
    ASSERT_TRUE(WaitFor([] { return CallsOn(4).size() == 2; }));
    AdvanceFakeClock(2 * 60 * 1'000'000LL);
    EXPECT_EQ(CallsOn(4), (std::vector<std::string>{"DL1XX", "DL2XYZ"})) << "two minutes: not older yet";
    EXPECT_EQ(ClusterSpotAgeMinutes(ClusterSpotsOnBand(4)[0]), 2);
    AdvanceFakeClock(1'000'000);
    EXPECT_EQ(CallsOn(4), std::vector<std::string>{"DL2XYZ"});
    AdvanceFakeClock(3 * 60 * 1'000'000LL);
    EXPECT_TRUE(CallsOn(4).empty());
    EXPECT_EQ(ReadClusterStatus().counts.agedOut, 2u);
    StopCluster();
}

// A node that floods: a burst of distinct spots stays within the capacity.
TEST_F(ClusterClientTest, AFloodStaysWithinTheCapacity) {
    LocalNode node({[](NodeConnection& c) {
        c.Send("login: ");
        c.ReadLine();
        std::string burst;
        for (int i = 0; i < 3000; ++i) {
            char line[96];
            std::snprintf(line, sizeof line, "DX de SK%d-#: %d.%d K%dA%c%c CW 12 dB 25 WPM CQ 1200Z\r\n", i % 7,
                          28000 + i / 10 % 1000, i % 10, i % 10, 'A' + i / 10 % 26, 'A' + i / 260 % 26);
            burst += line;
        }
        c.Send(burst);
        c.Send("To ALL de OK0TST: flood over\r\n");
        c.ReadLine(5);
    }});
    ClusterSettings settings = SettingsFor(node.Port());
    settings.capacity = 100;
    StartCluster(settings);
    ASSERT_TRUE(WaitFor([] { return HasLine("To ALL de OK0TST: flood over"); }));
    ClusterStatus status = ReadClusterStatus();
    EXPECT_EQ(status.spotsHeld, 100u);
    EXPECT_EQ(status.counts.stored, 3000u);
    EXPECT_EQ(ClusterLastLines(100000).size(), clusterLinesKept);
    StopCluster();  // before the node: its script waits for the client to go
}

}  // namespace
