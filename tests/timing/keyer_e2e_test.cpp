// The real program's keyer end to end in tmux: message 1 sent with F1 and recorded with
// --keylog, then decoded by libcw's receiver (a decoder that is not ours) and timed against
// the tick; and the keyer commands, each changing its line of the status panel. These run
// alone (RUN_SERIAL): the timing is the tick's, not the rest of the suite's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"
#include "platform/headless.h"

namespace {

constexpr double tickSeconds = 5957.0 / 1193182.0;

// A contest TEST with its setup (no port behind register 744: the recording line alone).
std::string MakeContestDirectory() {
    std::string directory = MakeScratchDirectory("e2e-keyer");
    std::string prefixes = FileText(VARNO_SOURCE_DIR "/data/VARNOC.DAT");
    std::ofstream(directory + "/VARNOC.DAT", std::ios::binary)
        << (prefixes.empty() ? "0 Czech Republic,OK,OL,\r\n" : prefixes);
    std::string setup = "OK1XYZ\r\n\r\nPRA\r\nJAN\r\nHOME\r\nPORT\r\nSINGLE-OP\r\n744\r\n";
    setup += "+CQ TEST -OK1XYZ OK1XYZ\r\n";
    for (int n = 2; n <= 12; ++n) setup += "MESSAGE " + std::to_string(n) + "\r\n";
    setup += "0\r\n";
    std::ofstream(directory + "/TEST.PAR", std::ios::binary) << setup;
    return directory;
}

bool Ready() {
    return TmuxInstalled() && access(VARNO_BINARY, X_OK) == 0;
}

struct Change {
    double seconds;
    int key;
};

std::vector<Change> KeyChanges(const std::string& path) {
    std::vector<Change> changes;
    std::istringstream lines(FileText(path));
    for (std::string line; std::getline(lines, line);) {
        double seconds = 0;
        int key = 0, aux = 0;
        if (line.empty() || line[0] == '#' || std::sscanf(line.c_str(), "%lf %d %d", &seconds, &key, &aux) != 3)
            continue;
        if (changes.empty() || changes.back().key != key) changes.push_back({seconds, key});
    }
    return changes;
}

TEST(KeyerInTmux, MessageOneIsKeyedAsLibcwHearsItWithEveryElementOnTheTick) {
    ASSERT_TRUE(Ready()) << "tmux or " VARNO_BINARY " is missing";
#ifndef VARNO_MORSE_DECODER
    FAIL() << "the decoder (libcw-dev) is not built";
#else
    std::string directory = MakeContestDirectory();
    const std::string keylog = directory + "/keys.log";
    TmuxSession session(directory, "'" VARNO_BINARY "' --tone none --keylog '" + keylog + "' TEST");
    ASSERT_TRUE(session.WaitFor("Alt-H   HELP")) << session.Screen();
    std::string first = session.Row(1);
    EXPECT_TRUE(std::regex_search(first, std::regex("Time - +[0-9][0-9]:[0-9][0-9]:[0-9][0-9]")))
        << "the clock shows with the first screen: " << first;
    session.Key("F1");
    // The message takes about eight seconds; it is done when the recording line has stood
    // still for two seconds with the key up.
    const std::string partial = keylog + ".part~";
    size_t count = 0;
    int still = 0;
    for (int attempt = 0; attempt < 1500 && still < 100; ++attempt) {
        usleep(20000);
        std::vector<Change> changes = KeyChanges(partial);
        bool resting = changes.size() > 100 && changes.back().key == 0 && changes.size() == count;
        still = resting ? still + 1 : 0;
        count = changes.size();
    }
    ASSERT_EQ(still, 100) << FileText(partial);
    session.Key("M-x");
    ASSERT_TRUE(session.WaitFor("Are you sure ?")) << session.Screen();
    session.Key("Y");
    ASSERT_EQ(session.WaitForEnd(), "0") << session.Screen();

    // At 22 WPM a dot is 9 steps of 5.49 ms on average (the system tick takes every 11th):
    // 49.4 ms, which is 24 WPM to a receiver.
    std::string decoded = Output("'" VARNO_MORSE_DECODER "' 24 < '" + keylog + "'");
    EXPECT_EQ(decoded, "CQ TEST OK1XYZ OK1XYZ\n");

    // Each key-down is a dot (9 steps) or a dash (27) plus the system ticks it spans (at
    // most one for a dot, two or three for a dash); each key-up a whole number of ticks;
    // all within 1 ms.
    std::vector<Change> changes = KeyChanges(keylog);
    ASSERT_GT(changes.size(), 2u);
    double worst = 0;
    int marks = 0;
    for (size_t i = 1; i + 1 < changes.size(); ++i) {
        double length = changes[i + 1].seconds - changes[i].seconds;
        double ticks = std::round(length / tickSeconds);
        double error = std::fabs(length - ticks * tickSeconds);
        worst = std::max(worst, error);
        EXPECT_LT(error, 0.001) << "change " << i << ": " << length * 1000 << " ms";
        if (changes[i].key == 1) {
            ++marks;
            int n = static_cast<int>(ticks);
            EXPECT_TRUE(n == 9 || n == 10 || n == 29 || n == 30) << "mark of " << n << " ticks";
        }
    }
    EXPECT_GT(marks, 50);
    std::printf("largest distance from the tick: %.3f ms over %zu changes\n", worst * 1000, changes.size());
#endif
}

TEST(KeyerInTmux, TheKeyerCommandsChangeTheirStatusPanelLinesAndHelpOpensAndCloses) {
    ASSERT_TRUE(Ready()) << "tmux or " VARNO_BINARY " is missing";
    std::string directory = MakeContestDirectory();
    TmuxSession session(directory, "'" VARNO_BINARY "' --tone none TEST");
    ASSERT_TRUE(session.WaitFor("Alt-H   HELP")) << session.Screen();
    struct Step {
        const char* command;
        int row;
        const char* line;
    } steps[] = {
        {"CQCQ5", 8, "F1 LOOP   :  ON   /5 sec."},
        {"SOUND600", 5, "CW TONE   :  600 Hz"},
        {"SOUND", 5, "CW TONE   :  OFF"},
        {"QRQ25", 4, "CW QRQ    :  25 WPM"},
        {"ABBREV", 7, "CW ABBREV :  OFF"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        session.Type(step.command);
        session.Key("Enter");
        EXPECT_TRUE(session.WaitUntil([&] { return session.Row(step.row).find(step.line) != std::string::npos; }))
            << session.Screen();
    }
    EXPECT_EQ(session.Screen().find("CQCQ5"), std::string::npos) << "the call field is empty again";
    // HELP: the help window, PgDn to the keys page, Esc back to the entry line.
    session.Type("HELP");
    session.Key("Enter");
    ASSERT_TRUE(session.WaitFor(" P O M O C ")) << session.Screen();
    session.Key("NPage");
    ASSERT_TRUE(session.WaitFor("F1..F10,INS        -  send CW buffers")) << session.Screen();
    session.Key("Escape");
    ASSERT_TRUE(session.WaitUntil([&] { return session.Screen().find(" P O M O C ") == std::string::npos; }))
        << session.Screen();
    EXPECT_NE(session.Screen().find("STATISTICS"), std::string::npos) << "the entry screen is back";
    session.Type("OK1ABC");
    EXPECT_TRUE(session.WaitFor("OK1ABC")) << "the call field takes a call again: " << session.Screen();
    session.Key("M-x");
    ASSERT_TRUE(session.WaitFor("Are you sure ?")) << session.Screen();
    session.Key("Y");
    EXPECT_EQ(session.WaitForEnd(), "0");
    EXPECT_EQ(FileText(directory + "/TEST.LOG"), "") << "no command was logged";
}

}  // namespace
