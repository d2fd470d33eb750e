// The band map and the cluster window run headless through the whole program, fed by a
// node of the tests' own: the marks against the log (dupe, new multiplier, needed), a
// spot taken into the entry line (and its band when there is no radio), another band
// shown, the cluster window's command sent and a self-spot refused.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/band_map.h"
#include "app/logging_fixture.h"
#include "cluster/cluster_client.h"
#include "cluster/local_node.h"
#include "platform/news.h"
#include "platform/options.h"
#include "platform/rig.h"
#include "platform/rig_daemon.h"
#include "platform/video.h"

namespace {

// The band map window's interior row r (from 1), trailing blanks cut.
std::string MapRow(int row) { return Trimmed(ScreenText(2, 2 + row, 59)); }

// Row r (from 0) of the docked band map, after its separator, trailing blanks cut.
std::string SideRow(int row) {
    std::string text;
    for (int column = 1; column < ShownSideArea().columns; ++column)
        text += static_cast<char>(ReadSideCell(column, row).ch);
    return Trimmed(text);
}

// The whole 80 x 25 screen, cells and attributes.
std::string MainScreen() {
    std::string cells;
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            cells += ScreenText(column, row, 1) + static_cast<char>(ScreenAttr(column, row));
    return cells;
}

// A node that asks for the call, then sends four spots: three on 20 m, one on 40 m; each
// later line it hears it answers. What it hears goes to `heard`.
LocalNode::Script FourSpots(std::vector<std::string>& heard, std::mutex& heardLock) {
    return [&heard, &heardLock](NodeConnection& c) {
        c.Send("login: ");
        for (bool loggedIn = false;; loggedIn = true) {
            auto line = c.ReadLine(20);
            if (!line) break;
            std::lock_guard hold(heardLock);
            heard.push_back(*line);
            if (loggedIn)
                c.Send("answer to " + *line + "\r\n");
            else
                c.Send("Hello OK1XYZ\r\n"
                       "DX de OK1RR: 14010.0 DL1ABC 599 1000Z\r\n"
                       "DX de DL8LAS-#: 14015.0 DL1XX CW 20 dB 26 WPM CQ 1000Z\r\n"
                       "DX de OK1RR: 14020.0 DL2XYZ 1000Z\r\n"
                       "DX de OK1RR: 7012.0 DL1ABC 1000Z\r\n");
        }
    };
}

class BandMapTest : public LoggingTest {
protected:
    void TearDown() override {
        StopCluster();
        StopRig();
        rigTarget = RigTarget{};
        clusterSettings = ClusterSettings{};
        SetShownSideArea(0, 0);
        LoggingTest::TearDown();
    }
    // A node of FourSpots for `sessions` connections, and the contest of the tests:
    // DL1ABC worked on 20 m, its multiplier DL1 with it.
    void StartNodeAndContest(size_t sessions = 1) {
        node = std::make_unique<LocalNode>(std::vector<LocalNode::Script>(sessions, FourSpots(heard, heardLock)));
        MakeContest(RecordBytes(MakeRecord(1, "DL1ABC", "20 ", "1000", 1, "DL1")));
    }
    // The node named for the next run.
    void NameNode() { clusterSettings.nodes = {{"127.0.0.1", node->Port()}}; }
    // Both, and the radio of the run (Hamlib's dummy behind rigctld, on 14018 kHz in CW);
    // the key script first waits for the spots and the radio's reading.
    void StartNodeAndRadio() {
        ASSERT_TRUE(RigToolsInstalled()) << "rigctld and rigctl come with libhamlib-utils (make deps)";
        ASSERT_TRUE(daemon.Start());
        ASSERT_TRUE(daemon.Set("M CW 500"));
        ASSERT_TRUE(daemon.Set("F 14018000"));
        rigTarget = daemon.Target();
        StartNodeAndContest();
        NameNode();
        SpotsArrive(4);
        PushAction([] { ASSERT_TRUE(WaitFor([] { return ReadRig().frequencyHz == 14'018'000; })); });
    }
    RigDaemon daemon;
    std::vector<std::string> heard;  // what the node heard, every session
    std::mutex heardLock;
    std::unique_ptr<LocalNode> node;
    // In the key script: waits until the client holds `count` spots in all.
    void SpotsArrive(size_t count) {
        PushAction([count] {
            ASSERT_TRUE(WaitFor([count] { return ReadClusterStatus().spotsHeld == count; }));
        });
    }
};

TEST_F(BandMapTest, MarksTakingASpotAndTheClusterWindow) {
    StartNodeAndContest();
    NameNode();

    SpotsArrive(4);
    // The key that opens each window closes it again.
    std::string before;
    PushAction([&] { before = MainScreen(); });
    PushKey(keyAltD);
    PushAction([&] { EXPECT_NE(MainScreen(), before); });
    PushKey(keyAltD);
    PushAction([&] { EXPECT_EQ(MainScreen(), before) << "the band map closed by Alt-D"; });
    PushKey(keyAltC);
    PushAction([&] { EXPECT_NE(MainScreen(), before); });
    PushKey(keyAltC);
    PushAction([&] { EXPECT_EQ(MainScreen(), before) << "the cluster window closed by Alt-C"; });
    PushKey(keyAltD);
    PushAction([] {
        EXPECT_EQ(MapRow(1), "14010.0 DL1ABC       dupe  0m 599");
        EXPECT_EQ(MapRow(2), "14015.0 DL1XX        need  0m CW 20 dB 26 WPM CQ");
        EXPECT_EQ(MapRow(3), "14020.0 DL2XYZ       MULT  0m");
        EXPECT_EQ(MapRow(4), "");
        EXPECT_EQ(ScreenAttr(2, 3), 0x70) << "the chosen spot: the lowest";
        EXPECT_EQ(ScreenAttr(2, 4), 0x1F) << "needed: white on blue";
        EXPECT_EQ(ScreenAttr(2, 5), 0x1E) << "new multiplier: yellow on blue";
    });
    PushKey(keyDown);
    PushAction([] { EXPECT_EQ(ScreenAttr(2, 3), 0x18) << "a dupe not chosen: dark grey"; });
    PushKey(keyDown);
    PushKey(keyEnter);
    PushAction([] {
        EXPECT_EQ(ScreenText(15, 11, 6), "DL2XYZ") << "the entry line holds the spot's call";
        EXPECT_EQ(qsoLog.currentBand, 4);
    });
    PushKey(keyBackspace);  // the call is the field's text: it can be edited
    PushKeys("Q");
    PushAction([] { EXPECT_EQ(ScreenText(15, 11, 6), "DL2XYQ"); });
    // 40 m, where DL1ABC is not worked yet: without a radio the band becomes the spot's.
    PushKey(keyAltD);
    PushKey(keyLeft);
    PushAction([] { EXPECT_EQ(MapRow(1), " 7012.0 DL1ABC       MULT  0m"); });
    PushKey(keyEnter);
    PushAction([] {
        EXPECT_EQ(ScreenText(15, 11, 6), "DL1ABC");
        EXPECT_EQ(ScreenText(30, 11, 3), "40 ");
    });
    // The cluster window: a self-spot refused, a command sent, an empty line closes it.
    PushKey(keyAltC);
    PushKeys("dx OK1XYZ/P 14025\r");
    PushAction([] {
        EXPECT_EQ(Trimmed(ScreenText(2, 3, 78)),
                  "Self-spotting is against the contest rules: OK1XYZ may not spot OK1XYZ/P.");
    });
    PushKeys("sh/dx 5\r");
    PushAction([&] {
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard hold(heardLock);
            return heard.size() == 2;
        }));
        std::lock_guard hold(heardLock);
        EXPECT_EQ(heard, (std::vector<std::string>{"OK1XYZ", "sh/dx 5"}));
        ASSERT_TRUE(WaitFor([] { return ClusterLastLines(1) == std::vector<std::string>{"answer to sh/dx 5"}; }));
        ASSERT_TRUE(WaitFor(NewsPosted));
    });
    PushPause();  // the news reaches the open window: the node's answer is drawn, no key
    PushAction([] {
        EXPECT_EQ(Trimmed(ScreenText(2, 10, 78)), "answer to sh/dx 5");
        EXPECT_EQ(Trimmed(ScreenText(2, 17, 78)), "> _") << "the command line, empty again";
    });
    PushKeys("\r");
    PushAction([] { EXPECT_EQ(ScreenText(15, 11, 6), "DL1ABC") << "the window closed"; });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    StopCluster();
}

// On a terminal 120 x 40 the band map stands docked right of the screen, drawn while the
// entry line waits; Alt-D chooses in it with the log in sight, and the 80 x 25 screen is
// the same as on a terminal without room for it, and as without a node.
TEST_F(BandMapTest, DockedOnAWideTerminal) {
    StartNodeAndContest(2);

    // The same keys without a node, then with one at 80 x 25: the screens to compare with.
    std::string plain, narrow;
    PushKeys("OK");
    PushAction([&] { plain = MainScreen(); });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    ASSERT_FALSE(plain.empty());
    NameNode();
    SpotsArrive(4);
    PushPause();
    PushKeys("OK");
    PushAction([&] { narrow = MainScreen(); });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    StopCluster();
    EXPECT_EQ(narrow, plain) << "a node with spots changes nothing at 80 x 25 until Alt-D";

    SetShownSideArea(40, 40);
    SpotsArrive(4);
    PushPause();  // the news reaches the waiting entry line
    PushKeys("OK");
    PushAction([&] {
        EXPECT_EQ(MainScreen(), narrow) << "the 80 x 25 screen as it is without the side area";
        EXPECT_EQ(SideRow(0), " 20 m band map, 3 spots, Alt-D");
        EXPECT_EQ(SideRow(1), "14010.0 DL1ABC       dupe  0m 599");
        EXPECT_EQ(SideRow(2), "14015.0 DL1XX        need  0m CW 20 dB");
        EXPECT_EQ(SideRow(3), "14020.0 DL2XYZ       MULT  0m");
        EXPECT_EQ(SideRow(4), "");
        EXPECT_EQ(SideRow(39), "");
        EXPECT_EQ(ReadSideCell(1, 3).attr, 0x1E);
    });
    PushKey(keyAltD);
    PushAction([] {
        EXPECT_EQ(ReadSideCell(1, 1).attr, 0x70) << "choosing: the lowest spot first";
        EXPECT_EQ(ScreenText(15, 11, 2), "OK") << "the entry line stays in sight";
    });
    PushKey(keyDown);
    PushKey(keyEnter);
    PushAction([] {
        EXPECT_EQ(ScreenText(15, 11, 6), "DL1XX ");
        EXPECT_EQ(ReadSideCell(1, 2).attr, 0x1F) << "chosen no more";
        EXPECT_EQ(SideRow(0), " 20 m band map, 3 spots, Alt-D");
    });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    StopCluster();
}

// With a radio (Hamlib's dummy behind rigctld), the radio's frequency stands among the
// spots, the spot taken first is the one nearest the radio, and taking a spot on another
// band moves the radio there; the band follows the radio.
TEST_F(BandMapTest, TakingASpotTunesTheRadioAndTheBandFollows) {
    if (!RigSupportBuilt()) GTEST_SKIP() << "built without Hamlib";
    ASSERT_NO_FATAL_FAILURE(StartNodeAndRadio());
    PushPause();
    PushKey(keyAltD);
    PushAction([] {
        EXPECT_EQ(MapRow(3), "14018.0 ----------- radio");
        EXPECT_EQ(MapRow(4), "14020.0 DL2XYZ       MULT  0m");
        EXPECT_EQ(ScreenAttr(2, 6), 0x70) << "the spot nearest the radio is chosen";
    });
    PushKey(keyLeft);
    PushKey(keyEnter);
    PushAction([] {
        EXPECT_EQ(ScreenText(15, 11, 6), "DL1ABC");
        EXPECT_EQ(ScreenText(30, 11, 3), "40 ") << "the spot's band before the radio answers";
    });
    // Completed at once, before the radio's reading of 40 m can reach the entry line: the
    // contact is logged on the band it is worked on.
    PushKeys("\r\r\r5\r");
    PushAction([] {
        EXPECT_EQ(RecordAt(2).call.View(), "DL1ABC");
        EXPECT_EQ(RecordAt(2).band.View(), "40 ");
        ASSERT_TRUE(WaitFor([] { return ReadRig().frequencyHz == 7'012'000; }));
    });
    PushPause();  // the radio's reading of the band it is on changes nothing
    PushAction([] {
        EXPECT_EQ(ScreenText(30, 11, 3), "40 ");
        EXPECT_EQ(qsoLog.currentBand, 3);
    });
    // The radio turned to 20 m by hand: the band follows it again.
    PushAction([this] { ASSERT_TRUE(daemon.Set("F 14030000")); });
    PushAction([] { ASSERT_TRUE(WaitFor([] { return ReadRig().frequencyHz == 14'030'000; })); });
    PushPause();
    PushAction([] { EXPECT_EQ(qsoLog.currentBand, 4); });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    StopCluster();
    StopRig();
}

// Ctrl-G without the window: without a radio each press takes the next spot up the
// band, the lowest again after the top; on another band it starts from that band's lowest.
TEST_F(BandMapTest, CtrlGWalksUpTheBandWithoutARadio) {
    StartNodeAndContest();
    NameNode();
    SpotsArrive(4);
    for (const char* call : {"DL1ABC", "DL1XX ", "DL2XYZ", "DL1ABC"}) {
        PushKey(keyCtrlG);
        PushAction([call] { EXPECT_EQ(ScreenText(15, 11, 6), call); });
    }
    PushKey(keyAltF2);  // 40 m
    PushKey(keyCtrlG);
    PushAction([] {
        EXPECT_EQ(ScreenText(15, 11, 6), "DL1ABC");
        EXPECT_EQ(ScreenText(30, 11, 3), "40 ");
    });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    StopCluster();
}

// Ctrl-G with a radio: the spot nearest the radio's frequency, the radio tuned onto it.
TEST_F(BandMapTest, CtrlGTakesTheSpotNearestTheRadio) {
    if (!RigSupportBuilt()) GTEST_SKIP() << "built without Hamlib";
    ASSERT_NO_FATAL_FAILURE(StartNodeAndRadio());
    PushKey(keyCtrlG);
    PushAction([this] {
        EXPECT_EQ(ScreenText(15, 11, 6), "DL2XYZ");
        ASSERT_TRUE(WaitFor([] { return ReadRig().frequencyHz == 14'020'000; }));
        ASSERT_TRUE(daemon.Set("F 14013500"));  // turned by hand towards DL1XX
        ASSERT_TRUE(WaitFor([] { return ReadRig().frequencyHz == 14'013'500; }));
    });
    PushKey(keyCtrlG);
    PushAction([] {
        EXPECT_EQ(ScreenText(15, 11, 6), "DL1XX ");
        ASSERT_TRUE(WaitFor([] { return ReadRig().frequencyHz == 14'015'000; }));
    });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    StopCluster();
    StopRig();
}

struct CommandCase {
    const char* command;
    bool refused;
};

TEST(SpotCommand, SelfSpotsAreRefused) {
    const CommandCase cases[] = {
        {"dx OK1XYZ 14025.0", true},      {"DX 14025.0 ok1xyz", true},  {"dx OK1XYZ/P 3525", true},
        {"dx OK1XYZ/QRP 3525", true},     {"dx OK2ABC 14025.0 tnx", false}, {"sh/dx OK1XYZ", false},
        {"dx 14025.0 OK2ABC OK1XYZ", false}, {"", false},                 {"dx", false},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(!SpotCommandProblem(c.command, "OK1XYZ").empty(), c.refused);
    }
}

// The spot nearest the radio, and the rows as written (the age kept to two digits).
TEST(BandMapRows, TheRadioStandsAmongTheSpots) {
    auto row = [](uint64_t hz, const char* call) { return BandMapRow{hz, call, SpotMark::needed, 0, ""}; };
    std::vector<BandMapRow> rows = {row(14'010'000, "DL1ABC"), row(14'020'000, "DL2XYZ"), row(14'030'000, "OM3AB")};
    EXPECT_EQ(NearestSpotRow(rows, 14'026'000), 2);
    EXPECT_EQ(NearestSpotRow(rows, 14'014'000), 0);
    EXPECT_EQ(NearestSpotRow(rows, 0), 0);
    EXPECT_EQ(NearestSpotRow({row(14'000'000, "")}, 14'000'000), -1);
    EXPECT_EQ(BandMapRowText(row(14'023'450, ""), 30), "14023.5 ----------- radio     ");
    EXPECT_EQ(BandMapRowText({7'012'000, "DL1ABC", SpotMark::dupe, 123, "599"}, 29), " 7012.0 DL1ABC       dupe 99m");
}

}  // namespace
