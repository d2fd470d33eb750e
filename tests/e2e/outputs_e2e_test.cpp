// The real program in tmux with both outputs on: the broadcasts to a UDP listener of the
// test's own and the score posts to a local board. A contact logged reaches both, the
// title box's edge shows the board's answer, and the run ends as always.
#include <sys/stat.h>

#include <fstream>

#include "e2e/program_in_tmux.h"
#include "platform/http_post.h"

#ifdef VARNO_TEST_XML
#include "export/local_peers.h"
#include "export/xml_document.h"

namespace {

class OutputsInTmux : public ProgramInTmux {
protected:
    OutputsInTmux() : ProgramInTmux("outputs") {}

    void SetUp() override {
        ProgramInTmux::SetUp();
        if (IsSkipped()) return;
        if (!HttpPostBuilt()) GTEST_SKIP() << "built without libcurl";
        std::ofstream setup(directory + "/TEST.PAR", std::ios::binary);
        for (const char* line : {"OK1XYZ", "", "PRA", "JAN NOVAK", "NADRAZNI 1", "CHATA 2", "SINGLE-OP", "890"})
            setup << line << "\r\n";
        for (int n = 1; n <= 12; ++n) setup << "MESSAGE " << n << "\r\n";
        setup << "0\r\n";
        std::ofstream(directory + "/SCORE.PWD") << "user=OK1XYZ\npassword=tajne\n";
        ASSERT_EQ(chmod((directory + "/SCORE.PWD").c_str(), 0600), 0);
    }
};

TEST_F(OutputsInTmux, AContactReachesTheListenerAndTheBoardAndTheEdgeSaysPostOk) {
    UdpListener listener;
    ScoreBoard board(ScoreBoard::Behaviour::answer);
    StartProgram("run", "--broadcast 127.0.0.1:" + std::to_string(listener.Port()) + " --score-post " + board.Url());
    ASSERT_TRUE(WaitFor("run", " POST ON ")) << Screen("run");
    LogContact("run", "DL1ABC", "1", "002");
    ASSERT_TRUE(WaitFor("run", " POST OK ")) << Screen("run");

    std::vector<BoardRequest> requests = board.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].headers["authorization"], "Basic T0sxWFlaOnRham5l");  // OK1XYZ:tajne
    std::optional<XmlElement> posted = ParseXml(requests[0].body);
    ASSERT_TRUE(posted) << requests[0].body;
    EXPECT_EQ(posted->Child("call"), "OK1XYZ");
    EXPECT_EQ(posted->Child("score"), "1") << "one point, one multiplier";
    EXPECT_NE(requests[0].body.find("<mult band=\"20\" mode=\"CW\" type=\"prefix\">1</mult>"), std::string::npos)
        << requests[0].body;

    std::optional<XmlElement> contact;
    for (int attempt = 0; attempt < 500 && !contact; ++attempt) {
        for (const std::string& datagram : listener.Datagrams())
            if (std::optional<XmlElement> root = ParseXml(datagram); root && root->name == "contactinfo") contact = root;
        if (!contact) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(contact) << "no contactinfo came";
    EXPECT_EQ(contact->Child("call"), "DL1ABC");
    EXPECT_EQ(contact->Child("mycall"), "OK1XYZ");
    EXPECT_EQ(contact->Child("rcvnr"), "1");
    EXPECT_EQ(contact->Child("band"), "14");
    EXPECT_EQ(contact->Child("points"), "1");
    EXPECT_EQ(contact->Child("wpxprefix"), "DL1");
    EXPECT_EQ(contact->Child("ismultiplier1"), "1") << "DL1 is new on 20 m by the classic rules";
    EXPECT_EQ(contact->Child("ismultiplier2"), "0");

    ASSERT_NO_FATAL_FAILURE(Quit("run", "y"));
    EXPECT_EQ(FileText(directory + "/TEST.LOG").size(), 61u);
    EXPECT_EQ(FileText(directory + "/TEST.LOG").find("tajne"), std::string::npos);
}

}  // namespace
#else
// Without libxml2 the datagrams and posts cannot be read back: said as a skip, not passed over.
TEST(OutputsInTmuxWithoutXml, NeedsLibxml2) { GTEST_SKIP() << "built without libxml2-dev (make deps)"; }
#endif
