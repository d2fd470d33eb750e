// The station network's options: what the command line takes into the settings, what it
// refuses, and the checks made before any contest is opened (a letter, a key that only its
// owner may read, a usable broadcast address).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "app/program.h"
#include "app/station_net.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless.h"

namespace {

using Args = std::vector<std::string>;

TEST(StationNetOptions, TheCommandLineFillsTheSettings) {
    struct Row {
        Args args;
        char node, primary;
        uint16_t port;
        std::string key, broadcast;
    };
    // A node or primary of 0 means that the option was not given; the first row shows the defaults
    // of the others. Letters are stored as capitals, so b becomes 'B', and a value may follow its
    // option as the next argument or after an equals sign.
    const Row rows[] = {
        {{"TEST"}, 0, 0, 7373, "", "255.255.255.255"},
        {{"--node", "b", "--net-key", "k.key", "TEST"}, 'B', 0, 7373, "k.key", "255.255.255.255"},
        {{"--node=H", "--net-port", "40000", "--net-primary", "a", "--net-broadcast",
          "192.168.1.255"},
         'H', 'A', 40000, "", "192.168.1.255"},
    };
    for (const Row& row : rows) {
        ProgramOptions options;
        std::string error;
        ASSERT_TRUE(ParseProgramOptions(row.args, options, error)) << error;
        EXPECT_EQ(options.net.node, row.node);
        EXPECT_EQ(options.net.primary, row.primary);
        EXPECT_EQ(options.net.port, row.port);
        EXPECT_EQ(options.net.keyFile, row.key);
        EXPECT_EQ(options.net.broadcast, row.broadcast);
    }
    const struct {
        Args args;
        const char* says;
    } refused[] = {
        {{"--node", "I"}, "--node wants one letter A to H, not 'I'"},
        {{"--node", "AB"}, "--node wants one letter A to H"},
        {{"--net-primary", "0"}, "--net-primary wants one letter A to H"},
        {{"--net-port", "0"}, "--net-port wants a port number 1 to 65535"},
        {{"--net-port", "65536"}, "--net-port wants a port number"},
        {{"--net-port", "12x"}, "--net-port wants a port number"},
        {{"--net-key"}, "'--net-key' needs a value"},
    };
    for (const auto& c : refused) {
        ProgramOptions options;
        std::string error;
        EXPECT_FALSE(ParseProgramOptions(c.args, options, error)) << testing::PrintToString(c.args);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

class StationNetSettingsCheck : public ::testing::Test {
protected:
    void SetUp() override { StartHeadless(MakeScratchDirectory("netopts")); }
    // Writes the key file anew with the given mode. The path is the same for each call, so a
    // second call replaces the file of the first.
    std::string Key(mode_t mode) {
        std::string path = PathOf("station.key");
        ::unlink(path.c_str());
        // The temporary stream closes at the end of this statement, so the text is written before
        // chmod sets the exact mode, whatever the umask.
        std::ofstream(path) << "a station key for the tests\n";
        ::chmod(path.c_str(), mode);
        return path;
    }
};

TEST_F(StationNetSettingsCheck, RefusesWhatCannotRunAStation) {
    struct Row {
        StationNetSettings settings;
        const char* says;  // empty: usable
    };
    const std::string good = Key(0600);
    // The values are node, key file, port, primary and broadcast. Default settings pass because a
    // station without a network needs none of them.
    const Row rows[] = {
        {{}, ""},
        {{'A', good, 7373, 0, "255.255.255.255"}, ""},
        {{'C', good, 7373, 'A', "10.0.0.255"}, ""},
        {{0, good, 7373, 0, "255.255.255.255"}, "--net-key and --net-primary need --node"},
        {{'A', "", 7373, 0, "255.255.255.255"}, "--node needs the station key"},
        {{'A', good, 7373, 0, "the lan"}, "--net-broadcast wants an IPv4 address"},
        {{'A', PathOf("none.key"), 7373, 0, "255.255.255.255"}, "--net-key: "},
    };
    for (const Row& row : rows) {
        std::string refusal = CheckStationNetSettings(row.settings);
        if (*row.says == 0) EXPECT_EQ(refusal, "");
        else EXPECT_NE(refusal.find(row.says), std::string::npos) << refusal;
    }
    // Must come after the table: Key rewrites the very file that good names, and mode 0644 would
    // make the usable rows fail.
    StationNetSettings open{'A', Key(0644), 7373, 0, "255.255.255.255"};
    EXPECT_NE(CheckStationNetSettings(open).find("open to others than its owner"), std::string::npos);
}

TEST(StationNetStatus, ShowsPeersOffsetsForksAndDrops) {
    stationNetSettings = StationNetSettings{'A', "", 7373, 0, "255.255.255.255"};
    StationStatus nobody;
    EXPECT_EQ(StationStatusText(nobody), "NODE A PEERS NONE FORKS 0");
    StationStatus status;
    int64_t now = MonotonicMicros() / 1000;
    // Offsets and times are in milliseconds: 250 shows as +0.3s and -3040 as -3.0s. D, last heard
    // 6000 ms ago, counts as lost and gets no offset.
    status.peers = {{'B', 250, now}, {'C', -3040, now}, {'D', 0, now - 6000}};
    status.forksOpen = 2;
    status.firstFork = 17;
    status.dropped = 7;
    EXPECT_EQ(StationStatusText(status), "NODE A PEERS B+0.3s C-3.0s D(LOST) FORKS 2 (#17) DROPPED 7");
    // With a primary heard, offsets are taken from its clock, this node's own among them.
    stationNetSettings.primary = 'B';
    // B's 250 is taken off the others: C gets -3040 - 250 = -3290, shown as -3.3s, and this node 0
    // - 250, shown as -0.3s.
    EXPECT_EQ(StationStatusText(status), "NODE A PEERS B+0.0s C-3.3s D(LOST) A-0.3s FORKS 2 (#17) DROPPED 7");
    // The settings are global, so they go back to their defaults for the tests that follow.
    stationNetSettings = StationNetSettings{};
}

}  // namespace
