// The radio's options and its poll thread: the values of --rig and --rigctld, the command
// lines that take them, and the thread's reading of Hamlib's dummy radio behind a rigctld
// of the test's own (the frequency and mode it is told, lost when it ends, back when it
// starts again).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "app/program.h"
#include "platform/news.h"
#include "platform/rig.h"
#include "platform/rig_daemon.h"

// Hamlib 4.5's network backend leaves about 750 bytes behind at each opening of a radio
// after the first (a reconnection); the sanitizer build's leak check leaves out what that
// library holds at the end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libhamlib.so\n"; }

namespace {

// A daemon that keeps dropping is opened again after a pause that doubles up to the
// longest; a link that gave a reading starts over from the first pause.
TEST(RigRetry, ThePauseDoublesAtEachFailureInARowUpToTheLongest) {
    struct Row {
        int failures;
        int ms;
    };
    for (Row row : {Row{1, 1000}, Row{2, 2000}, Row{3, 4000}, Row{5, 16000}, Row{6, 30000}, Row{7, 30000},
                    Row{1000, 30000}}) {
        EXPECT_EQ(RigRetryDelayMs(row.failures), row.ms) << row.failures;
    }
}

// A link that stays up starts over from the first pause; one that drops within the minute
// (a daemon that answers once and drops) counts on, as a refused opening does.
TEST(RigRetry, OnlyASteadyLinkStartsTheCountAgain) {
    struct Row {
        int failures;
        int64_t linkMs;
        int after;
    };
    for (Row row : {Row{0, 0, 1}, Row{3, 0, 4}, Row{3, 250, 4}, Row{3, 59'999, 4}, Row{3, 60'000, 1},
                    Row{9, 3'600'000, 1}}) {
        EXPECT_EQ(RigFailuresAfterLink(row.failures, row.linkMs), row.after) << row.failures << " " << row.linkMs;
    }
    // A day against a daemon that answers one reading and drops: about 2900 openings, not
    // one a second (86400), so the 784 bytes Hamlib keeps of each stay near 2 MB.
    int64_t ms = 0, openings = 0;
    for (int failures = 0; ms < 86'400'000; ++openings) {
        failures = RigFailuresAfterLink(failures, rigPollMs);
        ms += rigPollMs + RigRetryDelayMs(failures);
    }
    EXPECT_LT(openings * 784, 3'000'000) << openings << " openings";
}

TEST(RigRetry, AnAnswerThatIsNoFrequencyIsNoReading) {
    struct Row {
        double hz;
        uint64_t reading;
    };
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (Row row : {Row{14'025'000.4, 14'025'000}, Row{1'830'500.6, 1'830'501}, Row{inf, 0}, Row{-inf, 0},
                    Row{nan, 0}, Row{0, 0}, Row{-7'000'000, 0}, Row{9.2e18, 0}, Row{1e300, 0}}) {
        EXPECT_EQ(FrequencyOfAnswer(row.hz), row.reading) << row.hz;
    }
}

TEST(RigOptionValues, TheTargetEachValueNames) {
    struct Row {
        bool daemon;
        const char* value;
        RigTarget wanted;
    };
    using Kind = RigTarget::Kind;
    const Row rows[] = {
        {false, "1", {Kind::direct, 1, "", 0}},
        {false, "3073:/dev/ttyUSB0", {Kind::direct, 3073, "/dev/ttyUSB0", 0}},
        {false, "3073:/dev/ttyUSB0:19200", {Kind::direct, 3073, "/dev/ttyUSB0", 19200}},
        // a device path with colons of its own keeps them; only a number at the end is a speed
        {false, "1035:/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0", {Kind::direct, 1035, "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0", 0}},
        {true, "", {Kind::daemon, 0, "", 0, "localhost", 4532}},
        {true, "shack", {Kind::daemon, 0, "", 0, "shack", 4532}},
        {true, ":4533", {Kind::daemon, 0, "", 0, "localhost", 4533}},
        {true, "192.168.1.7:4534", {Kind::daemon, 0, "", 0, "192.168.1.7", 4534}},
        {true, "[::1]:4535", {Kind::daemon, 0, "", 0, "[::1]", 4535}},
        {true, "[::1]", {Kind::daemon, 0, "", 0, "[::1]", 4532}},
    };
    for (const Row& row : rows) {
        RigTarget target;
        std::string error;
        ASSERT_TRUE(row.daemon ? ParseRigctldValue(row.value, target, error) : ParseRigValue(row.value, target, error))
            << row.value << ": " << error;
        EXPECT_EQ(target.kind, row.wanted.kind) << row.value;
        EXPECT_EQ(target.model, row.wanted.model) << row.value;
        EXPECT_EQ(target.device, row.wanted.device) << row.value;
        EXPECT_EQ(target.baud, row.wanted.baud) << row.value;
        if (row.daemon) {
            EXPECT_EQ(target.host, row.wanted.host) << row.value;
            EXPECT_EQ(target.port, row.wanted.port) << row.value;
        }
    }
    for (const char* value : {"", "x", "0", "-1", "12a:/dev/ttyS0", "1234567890"}) {
        RigTarget target;
        std::string error;
        EXPECT_FALSE(ParseRigValue(value, target, error)) << value;
        EXPECT_NE(error.find("--rig wants MODEL[:DEVICE[:BAUD]]"), std::string::npos) << error;
    }
    for (const char* value : {"host:", "host:0", "host:65536", "host:port", "[::1", "[]:4532", "[::1]x", "a b"}) {
        RigTarget target;
        std::string error;
        EXPECT_FALSE(ParseRigctldValue(value, target, error)) << value;
        EXPECT_NE(error.find("--rigctld wants [HOST][:PORT]"), std::string::npos) << error;
    }
}

TEST(RigOptionValues, CommandLinesWithARadio) {
    if (!RigSupportBuilt()) GTEST_SKIP() << "built without Hamlib";
    struct Good {
        std::vector<std::string> args;
        RigTarget::Kind kind;
        std::string where;
        std::vector<std::string> parameters;
    };
    const Good good[] = {
        {{"--rig", "1", "TEST"}, RigTarget::Kind::direct, "model 1", {"TEST"}},
        {{"--rig=3073:/dev/ttyUSB0:19200"}, RigTarget::Kind::direct, "model 3073 on /dev/ttyUSB0 at 19200 Bd", {}},
        {{"--rigctld", "TEST"}, RigTarget::Kind::daemon, "localhost:4532", {"TEST"}},
        {{"--rigctld", "shack:4533", "TEST"}, RigTarget::Kind::daemon, "shack:4533", {"TEST"}},
        {{"TEST", "--rigctld=shack"}, RigTarget::Kind::daemon, "shack:4532", {"TEST"}},
        {{"--list-rigs"}, RigTarget::Kind::none, "no radio", {}},
    };
    for (const Good& c : good) {
        ProgramOptions options;
        std::string error;
        ASSERT_TRUE(ParseProgramOptions(c.args, options, error)) << testing::PrintToString(c.args) << error;
        EXPECT_EQ(options.rig.kind, c.kind) << testing::PrintToString(c.args);
        EXPECT_EQ(RigTargetText(options.rig), c.where) << testing::PrintToString(c.args);
        EXPECT_EQ(options.parameters, c.parameters) << testing::PrintToString(c.args);
    }
    ProgramOptions listing;
    std::string error;
    ASSERT_TRUE(ParseProgramOptions({"--list-rigs"}, listing, error));
    EXPECT_TRUE(listing.listRigs);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--rig", "1", "--rigctld"}, {"--rigctld", "--rigctld=:4533"}}) {
        ProgramOptions options;
        EXPECT_FALSE(ParseProgramOptions(args, options, error)) << testing::PrintToString(args);
        EXPECT_NE(error.find("one radio at a time"), std::string::npos) << error;
    }
    ProgramOptions options;
    EXPECT_FALSE(ParseProgramOptions({"--rig"}, options, error));
    EXPECT_NE(error.find("'--rig' needs a value"), std::string::npos) << error;
}

TEST(RigOptionValues, HelpAndTheModelListNameTheRadio) {
    std::string help = UsageText();
    for (const char* mention : {"--rig MODEL[:DEVICE[:BAUD]]", "--rigctld[=HOST][:PORT]", "localhost:4532",
                                "--list-rigs", "NAME.FRQ"})
        EXPECT_NE(help.find(mention), std::string::npos) << mention;
    if (!RigSupportBuilt()) {
        ProgramOptions options;
        std::string error;
        EXPECT_FALSE(ParseProgramOptions({"--rig", "1"}, options, error));
        EXPECT_NE(error.find("built without radio support"), std::string::npos) << error;
        return;
    }
    std::string models = RigModelList();
    EXPECT_NE(models.find("     1  Hamlib"), std::string::npos) << "the dummy radio, model 1";
    EXPECT_NE(models.find("     2  Hamlib"), std::string::npos) << "NET rigctl, model 2";
}

// The poll thread against the dummy radio: what it reads, and the news it posts.
class RigPollTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RigSupportBuilt()) GTEST_SKIP() << "built without Hamlib";
        ASSERT_TRUE(RigToolsInstalled()) << "rigctld and rigctl come with libhamlib-utils (make deps)";
        ASSERT_TRUE(daemon.Start());
        TakeNews();
    }
    void TearDown() override { StopRig(); }

    // Waits until the reading is `wanted`; news must have been posted for it.
    bool ReadingBecomes(const RigReading& wanted) {
        bool reached = WaitUntil([&] { return ReadRig() == wanted; });
        return reached && TakeNews();
    }

    RigDaemon daemon;
};

TEST_F(RigPollTest, TheReadingFollowsTheRadioIsLostWithItAndComesBack) {
    EXPECT_FALSE(RigInUse());
    StartRig(daemon.Target());
    EXPECT_TRUE(RigInUse());
    ASSERT_TRUE(ReadingBecomes({RigLink::connected, 145'000'000, "FM"})) << "the dummy radio starts on 145 MHz FM";
    ASSERT_TRUE(daemon.Set("F 14025000"));
    ASSERT_TRUE(daemon.Set("M CW 500"));
    EXPECT_TRUE(ReadingBecomes({RigLink::connected, 14'025'000, "CW"}));
    daemon.Stop();
    EXPECT_TRUE(ReadingBecomes({RigLink::lost, 0, ""}));
    ASSERT_TRUE(daemon.Start());
    EXPECT_TRUE(ReadingBecomes({RigLink::connected, 145'000'000, "FM"})) << "a new daemon, a new dummy radio";
    StopRig();
    EXPECT_FALSE(RigInUse());
    EXPECT_EQ(ReadRig(), RigReading{}) << "no radio: nothing known";
}

TEST_F(RigPollTest, ARadioThatNeverAnswersIsLost) {
    RigTarget nobody = daemon.Target();
    daemon.Stop();  // its port now refuses connections
    StartRig(nobody);
    EXPECT_TRUE(ReadingBecomes({RigLink::lost, 0, ""}));
}

}  // namespace
