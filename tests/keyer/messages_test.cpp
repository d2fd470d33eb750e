// The send buffer as the foreground fills it: appending, the message keys with the CQ
// loop's hold and release, and the end of the exchange flow at completion.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/startup.h"
#include "keyer/keyer.h"
#include "keyer/keyer_state.h"
#include "log/station_setup.h"
#include "platform/headless.h"

namespace {

constexpr uint8_t scanF1 = 0x3B, scanF2 = 0x3C, scanF3 = 0x3D, scanF5 = 0x3F, scanF10 = 0x44,
                  scanF12 = 0x86, scanIns = 0x52, scanShiftF1 = 0x54, scanF11 = 0x85;
const std::string cqMark(1, '\xFF');

class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless(MakeScratchDirectory("messages"));
        ResetRunState();
        ResetKeyer();
        for (int n = 1; n <= cwMessageCount; ++n) station.cwMessage[n] = "M" + std::to_string(n);
    }
    void TearDown() override {
        ResetKeyer();
        StationSetup empty;
        std::swap(station, empty);
    }
};

TEST_F(MessagesTest, AppendingStartsTheDelayOnlyOnAnEmptyBufferAndCutsAt255) {
    keyer.startDelay = 7;
    AppendToSendBuffer("AB");
    EXPECT_EQ(keyer.startDelay, -1);
    keyer.startDelay = 3;
    AppendToSendBuffer("CD");
    EXPECT_EQ(keyer.startDelay, 3);
    EXPECT_EQ(keyer.sendBuffer, "ABCD");
    EXPECT_FALSE(KeyerIdle());
    AppendToSendBuffer(std::string(300, 'E'));
    EXPECT_EQ(keyer.sendBuffer.size(), 255u);
    EXPECT_EQ(keyer.sendBuffer.substr(0, 5), "ABCDE");
    AppendToSendBuffer("F");
    EXPECT_EQ(keyer.sendBuffer.size(), 255u);
    EXPECT_EQ(keyer.sendBuffer.back(), 'E');
}

struct MessageCase {
    const char* name;
    uint8_t scan;
    bool cqLoop, cqPaused, isDupe;
    std::string before;
    std::string after;
    bool pausedAfter;
};

TEST_F(MessagesTest, MessageKeysAppendTheirTexts) {
    const MessageCase cases[] = {
        {"F1, loop off: no marker", scanF1, false, false, false, "", "M1", false},
        {"F1, loop held: released, marker", scanF1, true, true, false, "", "M1" + cqMark, false},
        {"F2 without a blank", scanF2, false, false, false, "", "M2", false},
        {"F3 with a blank", scanF3, false, false, false, "", "M3 ", false},
        {"F10 with a blank", scanF10, false, false, false, "", "M10 ", false},
        {"F12 with a blank", scanF12, false, false, false, "", "M12 ", false},
        {"Ins sends the exchange", scanIns, false, false, false, "", "M10", false},
        {"Ins on a duplicate sends message 9", scanIns, false, false, true, "", "M9", false},
        {"appended behind what is sent", scanF2, false, false, false, "ABC", "ABCM2", false},
        {"F2 aborts a CQ being sent and holds the loop", scanF2, true, false, false,
         "M1" + cqMark, "M2", true},
        {"F1 restarts a CQ", scanF1, true, false, false, "M1" + cqMark, "M1" + cqMark, false},
        {"no message key: nothing", scanShiftF1, true, false, false, "ABC", "ABC", false},
        {"F11 is no message key", scanF11, false, false, false, "", "", false},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetKeyer();
        keyer.cqLoop = c.cqLoop;
        keyer.cqPaused = c.cqPaused;
        keyer.cqLoopTicks = 40;
        keyer.isDupe = c.isDupe;
        keyer.sendBuffer = c.before;
        SendMessage(c.scan);
        EXPECT_EQ(keyer.sendBuffer, c.after);
        EXPECT_EQ(keyer.cqPaused, c.pausedAfter);
    }
}

TEST_F(MessagesTest, F1ReleasingTheLoopSetsTheTimerNearThePause) {
    keyer.cqLoop = true;
    keyer.cqPaused = true;
    keyer.cqLoopTicks = 40;
    SendMessage(scanF1);
    EXPECT_EQ(keyer.cqTimer, 35);
    keyer.sendBuffer.clear();
    keyer.cqTimer = 2;
    keyer.cqLoop = false;
    keyer.cqPaused = false;
    SendMessage(scanF1);
    EXPECT_EQ(keyer.cqTimer, 2) << "not held: the timer is left alone";
}

TEST_F(MessagesTest, MessageKeysClearTheEchoAndStartTheDelay) {
    keyer.sentEcho = "OK1ABC";
    keyer.startDelay = 9;
    SendMessage(scanF2);
    EXPECT_EQ(keyer.sentEcho, "");
    EXPECT_EQ(keyer.startDelay, -1);
    keyer.startDelay = 9;
    SendMessage(scanF2);
    EXPECT_EQ(keyer.startDelay, 9) << "text was waiting already";
}

TEST_F(MessagesTest, InsAndF5StartTheCorrections) {
    keyer.correctionText = "AB";
    SendMessage(scanF3);
    EXPECT_EQ(keyer.correctionText, "AB");
    SendMessage(scanF5);
    EXPECT_EQ(keyer.correctionText, "");
    EXPECT_FALSE(keyer.exchangeSent);
    keyer.correctionText = "CD";
    SendMessage(scanIns);
    EXPECT_EQ(keyer.correctionText, "");
    EXPECT_TRUE(keyer.exchangeSent);
    EXPECT_TRUE(keyer.collectCorrections);
}

struct FinishCase {
    const char* name;
    bool tuArmed, callEdited;
    std::string sentEcho;
    std::string before;
    std::string after;
};

TEST_F(MessagesTest, FinishExchangeSendsTheTuMessageAndClearsTheFlow) {
    const FinishCase cases[] = {
        {"completed with Enter: nothing sent", false, true, "OK1AB", "ABC", "ABC"},
        {"with +, no correction: appended", true, false, "OK1AB", "ABC", "ABCM3"},
        {"with +, corrected: the call first, the queue dropped", true, true, "OK1AB", "ABC", "OK1ABCM3"},
        {"with +, corrected, the call went out whole", true, true, "OK1ABC5NN", "ABC", "ABCM3"},
        {"with +, corrected, nothing keyed yet", true, true, "", "", "OK1ABCM3"},
    };
    for (const FinishCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetKeyer();
        keyer.tuArmed = c.tuArmed;
        keyer.callEdited = c.callEdited;
        keyer.exchangeSent = true;
        keyer.isDupe = true;
        keyer.collectCorrections = true;
        keyer.correctionText = "C";
        keyer.sentEcho = c.sentEcho;
        keyer.sendBuffer = c.before;
        FinishExchange("OK1ABC");
        EXPECT_EQ(keyer.sendBuffer, c.after);
        EXPECT_FALSE(keyer.tuArmed);
        EXPECT_FALSE(keyer.callEdited);
        EXPECT_FALSE(keyer.exchangeSent);
        EXPECT_FALSE(keyer.isDupe);
        EXPECT_EQ(keyer.sentEcho, "");
        EXPECT_TRUE(keyer.collectCorrections) << "corrections go on into the next call";
        EXPECT_EQ(keyer.correctionText, "C");
    }
}

TEST_F(MessagesTest, DupeMessageReplacesWhatIsSentAndLeavesAnIdleKeyerAlone) {
    struct Case {
        const char* sending;
        std::string message9;
        bool wasSending;
        std::string after;
    };
    const Case cases[] = {
        {"CQ TEST OK1XYZ", "SRI QSO B4 ", true, "  SRI QSO B4 "},
        {"", "SRI QSO B4 ", false, ""},
        {"5NN", std::string(300, 'Q'), true, "  " + std::string(253, 'Q')},
    };
    for (const Case& c : cases) {
        keyer.sendBuffer = c.sending;
        keyer.elementIndex = 3;
        keyer.elementTick = 5;
        keyer.cqPaused = false;
        EXPECT_EQ(SendDupeMessage(c.message9), c.wasSending) << c.sending;
        EXPECT_EQ(keyer.sendBuffer, c.after) << c.sending;
        EXPECT_EQ(keyer.elementIndex, c.wasSending ? 0 : 3) << "the element under way stopped";
        EXPECT_EQ(keyer.elementTick, c.wasSending ? 0 : 5);
        EXPECT_EQ(keyer.cqPaused, c.wasSending) << "a stop holds the CQ loop";
    }
}

}  // namespace
