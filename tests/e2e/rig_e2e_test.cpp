// The real program with a radio, in tmux: Hamlib's dummy radio behind a rigctld of the
// test's own, told frequencies with rigctl. The band on the entry line follows it, the
// status panel shows the frequency and what is wrong (outside the bands, not CW, lost), a
// contact keeps the radio's frequency in the side file, and logging goes on while the
// radio is away until it answers again.
#include "e2e/radio_in_tmux.h"

namespace {

class RigInTmux : public RadioInTmux {
protected:
    RigInTmux() : RadioInTmux("rig") {}

    // Waits until the entry line on the 0-based screen `row` holds `band` in its band column.
    bool EntryBandIs(const std::string& band, int row) {
        for (int attempt = 0; attempt < 500; ++attempt) {
            std::vector<std::string> rows = Lines(Screen("run"));
            if (static_cast<int>(rows.size()) > row && rows[row].find("║    00") != std::string::npos) {
                // cells counted by characters (the frame is UTF-8); the band column is cell 29
                std::string cells;
                for (unsigned char c : rows[row])
                    if ((c & 0xC0) != 0x80) cells += c < 0x80 ? static_cast<char>(c) : '?';
                if (cells.substr(29, 3) == band) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

TEST_F(RigInTmux, TheBandFollowsTheRadioTheContactKeepsItsFrequencyAndTheRadioMayGoAway) {
    StartProgram("run", "--rigctld 127.0.0.1:" + std::to_string(daemon.Port()));
    ASSERT_TRUE(WaitFor("run", "RIG 145000.0 NO BAND")) << Screen("run");
    ASSERT_TRUE(EntryBandIs("20 ", 9)) << Screen("run");

    ASSERT_TRUE(daemon.Set("F 7015000"));
    ASSERT_TRUE(WaitFor("run", "RIG  7015.0 CW")) << Screen("run");
    EXPECT_TRUE(EntryBandIs("40 ", 9)) << Screen("run");
    ASSERT_TRUE(daemon.Set("F 10110000"));
    ASSERT_TRUE(WaitFor("run", "RIG 10110.0 NO BAND")) << Screen("run");
    EXPECT_TRUE(EntryBandIs("40 ", 9)) << Screen("run");
    ASSERT_TRUE(daemon.Set("F 14025000"));
    ASSERT_TRUE(WaitFor("run", "RIG 14025.0 CW")) << Screen("run");
    EXPECT_TRUE(EntryBandIs("20 ", 9)) << Screen("run");
    ASSERT_TRUE(daemon.Set("M USB 2400"));
    ASSERT_TRUE(WaitFor("run", "RIG 14025.0 USB!")) << Screen("run");
    LogContact("run", "DL1ABC", "1", "002");

    daemon.Stop();
    ASSERT_TRUE(WaitFor("run", "RIG LOST")) << Screen("run");
    LogContact("run", "W1AW", "22", "003");
    ASSERT_TRUE(daemon.Start());
    ASSERT_TRUE(WaitFor("run", "RIG 145000.0 NO BAND")) << "connected again\n" << Screen("run");

    ASSERT_NO_FATAL_FAILURE(Quit("run", "y"));
    std::string log = FileText(directory + "/TEST.LOG");
    ASSERT_EQ(log.size(), 2u * 61);
    std::vector<std::string> side = Lines(FileText(directory + "/TEST.FRQ"));
    ASSERT_EQ(side.size(), 2u);
    EXPECT_EQ(side[0], "0014025000 " + log.substr(6, 6) + " " + log.substr(13, 4) + " DL1ABC        ")
        << "the frequency, the date, the time and the call of contact 1";
    EXPECT_EQ(side[1].substr(0, 10), "0000000000") << "logged while the radio was away";
}

}  // namespace
