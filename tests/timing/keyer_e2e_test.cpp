// The real program's keyer end to end in tmux: message 1 sent with F1 and recorded with
// --keylog, then decoded by libcw's receiver (a decoder that is not ours) and timed against
// the tick; and the keyer commands, each changing its line of the status panel. These run
// alone (RUN_SERIAL): the timing is the tick's, not the rest of the suite's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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

// The keying of one speed: the decoded text, and the periods measured in dots.
struct Keying {
    std::string decoded;
    double wpm = 0;           // PARIS: 1200 / the mean dot in ms
    double letterGap = 0;     // the mean gap between characters, in dots
    double wordGap = 0;       // the mean gap between words, in dots
    double worstOffTick = 0;  // the largest distance of a change from the tick, in seconds
    int marks = 0;
    std::vector<int> markTicks;
};

// Message 1 keyed with F1 at `wpm` (set by DEFAULT.SET) and recorded with --keylog.
Keying KeyMessageOne(int wpm) {
    Keying keying;
    std::string directory = MakeContestDirectory();
    std::ofstream(directory + "/DEFAULT.SET", std::ios::binary)
        << wpm << "\r\n0\r\nTRUE\r\nTRUE\r\n500\r\n 1.0000000000E+00\r\n600\r\nFALSE\r\n90\r\n";
    const std::string keylog = directory + "/keys.log";
    TmuxSession session(directory, "'" VARNO_BINARY "' --tone none --keylog '" + keylog + "' TEST");
    EXPECT_TRUE(session.WaitFor("Alt-H   HELP")) << session.Screen();
    EXPECT_TRUE(session.WaitFor("CW SPEED  :  " + std::to_string(wpm) + " WPM")) << session.Screen();
    std::string first = session.Row(1);
    EXPECT_TRUE(std::regex_search(first, std::regex("Time - +[0-9][0-9]:[0-9][0-9]:[0-9][0-9]")))
        << "the clock shows with the first screen: " << first;
    session.Key("F1");
    // The message is done when the recording line has stood still for two seconds with
    // the key up.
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
    EXPECT_EQ(still, 100) << FileText(partial);
    session.Key("M-x");
    EXPECT_TRUE(session.WaitFor("Are you sure ?")) << session.Screen();
    session.Key("Y");
    EXPECT_EQ(session.WaitForEnd(), "0") << session.Screen();
#ifdef VARNO_MORSE_DECODER
    keying.decoded = Output("'" VARNO_MORSE_DECODER "' " + std::to_string(wpm) + " < '" + keylog + "'");
#endif
    // Marks: dots are the shorter half. Gaps: those over 2 dots are between characters,
    // those over 5 between words.
    std::vector<Change> changes = KeyChanges(keylog);
    std::vector<double> marks, gaps;
    for (size_t i = 1; i + 1 < changes.size(); ++i) {
        double length = changes[i + 1].seconds - changes[i].seconds;
        double ticks = std::round(length / tickSeconds);
        keying.worstOffTick = std::max(keying.worstOffTick, std::fabs(length - ticks * tickSeconds));
        if (changes[i].key == 1) {
            marks.push_back(length);
            keying.markTicks.push_back(static_cast<int>(ticks));
        } else {
            gaps.push_back(length);
        }
    }
    keying.marks = static_cast<int>(marks.size());
    if (marks.empty()) return keying;
    double shortest = *std::min_element(marks.begin(), marks.end());
    double dotSum = 0, letterSum = 0, wordSum = 0;
    int dots = 0, letters = 0, words = 0;
    for (double mark : marks)
        if (mark < 2 * shortest) dotSum += mark, ++dots;
    double dot = dotSum / dots;
    for (double gap : gaps) {
        if (gap > 5 * dot) wordSum += gap, ++words;
        else if (gap > 2 * dot) letterSum += gap, ++letters;
    }
    keying.wpm = 1.2 / dot;
    keying.letterGap = letters ? letterSum / letters / dot : 0;
    keying.wordGap = words ? wordSum / words / dot : 0;
    return keying;
}

// The speed on the panel is the speed keyed by PARIS timing, with letter gaps of 3 dots
// and word gaps of 7, so that libcw's receiver set to that speed (not adapting) hears the
// message; every change lies on the tick.
TEST(KeyerInTmux, MessageOneIsKeyedAtThePanelsSpeedAsLibcwHearsIt) {
    ASSERT_TRUE(Ready()) << "tmux or " VARNO_BINARY " is missing";
#ifndef VARNO_MORSE_DECODER
    FAIL() << "the decoder (libcw-dev) is not built";
#else
    for (int wpm : {20, 22, 26, 34, 40}) {
        SCOPED_TRACE(std::to_string(wpm) + " WPM");
        Keying keying = KeyMessageOne(wpm);
        EXPECT_EQ(keying.decoded, "CQ TEST OK1XYZ OK1XYZ\n");
        EXPECT_GT(keying.marks, 50);
        // A dot is 1200 / WPM ms to the nearest tick: within half a tick of it.
        double dotMs = 1200.0 / wpm, tickMs = tickSeconds * 1000;
        EXPECT_NEAR(1200.0 / keying.wpm, dotMs, tickMs / 2 + 0.5) << keying.wpm << " WPM keyed";
        EXPECT_NEAR(keying.letterGap, 3.0, 0.25);
        EXPECT_NEAR(keying.wordGap, 7.0, 0.4);
        EXPECT_LT(keying.worstOffTick, 0.001) << "every change on the tick";
        // Each mark is a dot or a dash to the nearest tick, a tick more where it fell due
        // on the slow tick, a tick less where it started a tick late after one that did.
        const int dot = static_cast<int>(std::lround(dotMs / tickMs));
        const int dash = static_cast<int>(std::lround(3 * dotMs / tickMs));
        for (int n : keying.markTicks)
            EXPECT_TRUE(std::abs(n - dot) <= 1 || std::abs(n - dash) <= 1) << "mark of " << n << " ticks";
        std::printf("%d WPM: keyed %.2f WPM, letter gap %.2f dots, word gap %.2f dots, "
                    "largest distance from the tick %.3f ms\n",
                    wpm, keying.wpm, keying.letterGap, keying.wordGap, keying.worstOffTick * 1000);
    }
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
