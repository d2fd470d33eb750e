// The real program with a cluster node of the test's own and a radio (Hamlib's dummy
// behind rigctld), in tmux at 120 x 40 and at 80 x 25: the band map's marks after a
// contact (dupe, new multiplier, worked multiplier), the radio's row among the spots, a
// spot taken into the entry line (chosen, or the nearest with Ctrl-G), the radio tuned to
// it and the band following.
#include <atomic>

#include "cluster/local_node.h"
#include "e2e/radio_in_tmux.h"

namespace {

// Asks for the call, then sends three spots on 20 m and one on 40 m; keeps the
// connection until the client goes.
void FourSpots(NodeConnection& c) {
    c.Send("Welcome\r\nlogin: ");
    if (!c.ReadLine()) return;
    c.Send("Hello OK1XYZ\r\n"
           "DX de OK1RR: 14010.0 DL1ABC 599 1000Z\r\n"
           "DX de DL8LAS-#: 14015.0 DL1XX CW 20 dB 26 WPM CQ 1000Z\r\n"
           "DX de OK1RR: 14020.0 DL2XYZ 1000Z\r\n"
           "DX de OK1RR: 7012.0 DL1ABC 1000Z\r\n"
           "To ALL de OK0TST: contest tonight\r\n");
    while (c.ReadLine(60)) {
    }
}

class ClusterInTmux : public RadioInTmux {
protected:
    ClusterInTmux() : RadioInTmux("cluster") {}

    void SetUp() override {
        RadioInTmux::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(daemon.Set("F 14018000"));
    }

    void Start(LocalNode& node, int columns, int rows) {
        StartProgram("run", "--rigctld 127.0.0.1:" + std::to_string(daemon.Port()) + " --cluster 127.0.0.1:" +
                                std::to_string(node.Port()));
        if (columns != 80 || rows != 25)
            Tmux("resize-window -t run -x " + std::to_string(columns) + " -y " + std::to_string(rows));
        ASSERT_TRUE(WaitFor("run", "RIG 14018.0 CW")) << Screen("run");
        // DL1ABC worked on 20 m: its multiplier DL1 is worked there too.
        LogContact("run", "DL1ABC", "1", "002");
    }

    // Waits until the entry line (screen row 11, the second of the log window) holds `call`.
    bool EntryCallIs(const std::string& call) {
        for (int attempt = 0; attempt < 500; ++attempt) {
            std::vector<std::string> rows = Lines(Screen("run"));
            if (rows.size() > 10 && rows[10].find("║    002 ") != std::string::npos &&
                rows[10].find(" " + call + " ") != std::string::npos &&
                rows[10].find(" " + call + " ") < rows[10].find("║", 4))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

TEST_F(ClusterInTmux, DockedBandMapAt120x40) {
    LocalNode node({FourSpots});
    Start(node, 120, 40);
    // Docked to the right of the 80 columns, the radio among the spots.
    ASSERT_TRUE(WaitFor("run", "14010.0 DL1ABC       dupe")) << Screen("run");
    EXPECT_TRUE(WaitFor("run", "14015.0 DL1XX        need")) << Screen("run");
    EXPECT_TRUE(WaitFor("run", "14018.0 ----------- radio")) << Screen("run");
    EXPECT_TRUE(WaitFor("run", "14020.0 DL2XYZ       MULT")) << Screen("run");
    std::vector<std::string> rows = Lines(Screen("run"));
    ASSERT_GE(rows.size(), 5u);
    EXPECT_NE(rows[1].find("14010.0 DL1ABC"), std::string::npos) << "beside the screen's second row\n" << Screen("run");

    // The spot nearest the radio is taken; the radio moves to it.
    Key("run", "M-d");
    ASSERT_TRUE(WaitFor("run", "Enter, Esc")) << Screen("run");
    Key("run", "Enter");
    ASSERT_TRUE(WaitFor("run", "RIG 14020.0 CW")) << Screen("run");
    EXPECT_TRUE(EntryCallIs("DL2XYZ")) << Screen("run");
    // Another band's spot: the radio goes there, the band follows.
    Key("run", "Escape");
    Key("run", "M-d");
    ASSERT_TRUE(WaitFor("run", "Enter, Esc")) << Screen("run");
    Key("run", "Left");
    ASSERT_TRUE(WaitFor("run", "7012.0 DL1ABC       MULT")) << Screen("run");
    Key("run", "Enter");
    ASSERT_TRUE(WaitFor("run", "RIG  7012.0 CW")) << Screen("run");
    ASSERT_TRUE(WaitFor("run", "40 m band map")) << "the docked map follows the band\n" << Screen("run");
    EXPECT_TRUE(EntryCallIs("DL1ABC")) << Screen("run");
    Quit("run", "y");
}

TEST_F(ClusterInTmux, BandMapWindowAt80x25) {
    LocalNode node({FourSpots});
    Start(node, 80, 25);
    Key("run", "M-d");
    ASSERT_TRUE(WaitFor("run", "Band map 20 m:")) << Screen("run");
    ASSERT_TRUE(WaitFor("run", "14010.0 DL1ABC       dupe")) << Screen("run");
    EXPECT_TRUE(WaitFor("run", "14015.0 DL1XX        need")) << Screen("run");
    EXPECT_TRUE(WaitFor("run", "14018.0 ----------- radio")) << Screen("run");
    EXPECT_TRUE(WaitFor("run", "14020.0 DL2XYZ       MULT")) << Screen("run");
    Key("run", "Up");
    Key("run", "Enter");
    ASSERT_TRUE(WaitFor("run", "RIG 14015.0 CW")) << Screen("run");
    ASSERT_TRUE(WaitForGone("run", "Band map 20 m:")) << Screen("run");
    EXPECT_TRUE(EntryCallIs("DL1XX")) << Screen("run");
    // The cluster window: the node's lines, a self-spot refused.
    Key("run", "Escape");
    Key("run", "M-c");
    ASSERT_TRUE(WaitFor("run", "To ALL de OK0TST: contest tonight")) << Screen("run");
    Type("run", "dx OK1XYZ 14025");
    Key("run", "Enter");
    ASSERT_TRUE(WaitFor("run", "Self-spotting is against the contest rules")) << Screen("run");
    Key("run", "Enter");
    ASSERT_TRUE(WaitForGone("run", "Cluster:")) << Screen("run");
    // Ctrl-G from the terminal: the spot nearest the radio, turned by hand near DL2XYZ.
    ASSERT_TRUE(daemon.Set("F 14019500"));
    ASSERT_TRUE(WaitFor("run", "RIG 14019.5 CW")) << Screen("run");
    Key("run", "C-g");
    ASSERT_TRUE(WaitFor("run", "RIG 14020.0 CW")) << Screen("run");
    EXPECT_TRUE(EntryCallIs("DL2XYZ")) << Screen("run");
    Quit("run", "y");
}

// A node flooding the program at 120 x 40 (its store filled to the capacity at once, then
// 100 spots a second) while contacts are typed with no pause for the screen: every key
// reaches its field, every contact is logged whole on the band it was typed on, and the
// program ends at once.
TEST_F(ClusterInTmux, ContactsTypedThroughAFloodAreLoggedWhole) {
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    LocalNode node({Flood(100, 3000, stop, sent)});
    Start(node, 120, 40);
    ASSERT_TRUE(WaitFor("run", "20 m band map, 2000 spots")) << "the store at its capacity\n" << Screen("run");
    const int typed = 30;
    auto callOf = [](int n) { return std::string("DL2") + char('A' + n / 26) + char('A' + n % 26); };
    auto numberOf = [](int n) { return std::string(n < 10 ? "00" : "0") + std::to_string(n); };
    for (int n = 0; n < typed; ++n) {
        Type("run", callOf(n));
        Key("run", "Enter Enter Enter");
        Type("run", numberOf(n + 1));
        Key("run", "Enter");
    }
    ASSERT_TRUE(WaitFor("run", "║    " + numberOf(typed + 2) + " ")) << Screen("run");
    EXPECT_GT(sent.load(), 3000) << "the flood ran on while the contacts were typed";
    stop = true;
    Quit("run", "y");
    const std::string log = FileText(directory + "/TEST.LOG");
    ASSERT_EQ(log.size(), static_cast<size_t>(typed + 1) * 61);
    for (int n = 0; n < typed; ++n) {
        SCOPED_TRACE("contact " + std::to_string(n + 2));
        const std::string record = log.substr(static_cast<size_t>(n + 1) * 61, 61);
        const std::string call = callOf(n);
        EXPECT_EQ(record.substr(21, 1 + call.size()), std::string(1, static_cast<char>(call.size())) + call);
        EXPECT_EQ(record.substr(44, 4), "\x03" + numberOf(n + 1));
        EXPECT_EQ(record.substr(17, 4), "\x03" "20 ");
    }
}

}  // namespace
