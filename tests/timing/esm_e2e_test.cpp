// Enter Sends Message in the real program, in tmux, with the keying recorded by --keylog
// and decoded by libcw's receiver: Enter on the empty call keys CQ, Enter after the call
// the exchange, Enter after the received number TU, and the status panel says each time
// what Enter sends next. Runs with the timing tests (alone): the decoder hears the tick.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/tmux_session.h"
#include "platform/headless.h"

namespace {

// A contest TEST at 30 WPM (DEFAULT.SET) with short messages: CQ, the exchange, TU.
std::string MakeEsmContest() {
    std::string directory = MakeScratchDirectory("e2e-esm");
    std::string prefixes = FileText(VARNO_SOURCE_DIR "/data/VARNOC.DAT");
    std::ofstream(directory + "/VARNOC.DAT", std::ios::binary)
        << (prefixes.empty() ? "0 Czech Republic,OK,OL,\r\n" : prefixes);
    std::string setup = "OK1XYZ\r\n\r\nPRA\r\nJAN\r\nHOME\r\nPORT\r\nSINGLE-OP\r\n744\r\n";
    const char* messages[] = {"CQ", "M2", " TU", "M4", "M5", "M6", "M7", "M8", "M9", " %1 5NN", "M11", "M12"};
    for (const char* message : messages) setup += std::string(message) + "\r\n";
    setup += "0\r\n";
    std::ofstream(directory + "/TEST.PAR", std::ios::binary) << setup;
    std::ofstream(directory + "/DEFAULT.SET", std::ios::binary)
        << "30\r\n0\r\nTRUE\r\nTRUE\r\n500\r\n 1.0000000000E+00\r\n600\r\nFALSE\r\n0\r\n";
    return directory;
}

// Key changes recorded so far.
size_t Changes(const std::string& path) {
    std::istringstream lines(FileText(path));
    size_t count = 0;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#') ++count;
    return count;
}

// Waits until the recording line has more than `before` changes and then stands still
// for a second; gives the count then (0: it never settled).
size_t WaitForKeyingDone(const std::string& path, size_t before) {
    size_t count = 0;
    int still = 0;
    for (int attempt = 0; attempt < 1500 && still < 50; ++attempt) {
        usleep(20000);
        size_t now = Changes(path);
        still = now > before && now == count ? still + 1 : 0;
        count = now;
    }
    return still == 50 ? count : 0;
}

TEST(EsmInTmux, EnterKeysCqTheExchangeAndTuAsTheDecoderHearsThem) {
    ASSERT_TRUE(TmuxInstalled() && access(VARNO_BINARY, X_OK) == 0) << "tmux or " VARNO_BINARY " is missing";
#ifndef VARNO_MORSE_DECODER
    FAIL() << "the decoder (libcw-dev) is not built";
#else
    std::string directory = MakeEsmContest();
    const std::string keylog = directory + "/keys.log";
    const std::string partial = keylog + ".part~";
    TmuxSession session(directory, "'" VARNO_BINARY "' --tone none --esm --keylog '" + keylog + "' TEST");
    ASSERT_TRUE(session.WaitFor("Alt-H   HELP")) << session.Screen();
    ASSERT_TRUE(session.WaitFor("ENTER:")) << session.Screen();
    EXPECT_NE(session.Row(3).find("CQ"), std::string::npos) << session.Row(3);
    session.Key("Enter");
    size_t changes = WaitForKeyingDone(partial, 0);
    ASSERT_GT(changes, 0u) << FileText(partial);
    session.Type("OK1ABC");
    ASSERT_TRUE(session.WaitFor("EXCH")) << session.Screen();
    session.Key("Enter");
    changes = WaitForKeyingDone(partial, changes);
    ASSERT_GT(changes, 0u);
    ASSERT_TRUE(session.WaitFor("TU")) << session.Screen();
    session.Type("5");
    session.Key("Enter");
    changes = WaitForKeyingDone(partial, changes);
    ASSERT_GT(changes, 0u);
    ASSERT_TRUE(session.WaitFor("OK1ABC         20  599 599 005")) << session.Screen();
    session.Key("M-x");
    ASSERT_TRUE(session.WaitFor("Are you sure ?")) << session.Screen();
    session.Key("Y");
    ASSERT_EQ(session.WaitForEnd(), "0") << session.Screen();
    // The receiver at the keyer's 30 WPM; the pauses between the three messages are far
    // longer than a word space.
    std::string decoded = Output("'" VARNO_MORSE_DECODER "' 30 < '" + keylog + "'");
    EXPECT_EQ(decoded, "CQ OK1ABC 5NN TU\n");
#endif
}

}  // namespace
