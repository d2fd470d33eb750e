// The real program end to end in a private tmux server under the 2024 rules: a contest of
// OK1XYZ created with them through the setup form, an OK and an OM station with their
// districts and a DL station with a serial, and the claimed score on the panel.
#include "e2e/program_in_tmux.h"
#include "export/tqsl_reader.h"

namespace {

class Rules2024InTmux : public ProgramInTmux {
protected:
    Rules2024InTmux() : ProgramInTmux("rules2024") {}
};

TEST_F(Rules2024InTmux, ANewContestOfThe2024RulesScoresCountriesAndDistricts) {
    ClockAtContest();
    StartProgram("first");
    ASSERT_NO_FATAL_FAILURE(FillSetupForm("first", "APA"));
    ASSERT_TRUE(WaitFor("first", "1. 2024    - current rules")) << Screen("first");
    Key("first", "Enter");  // the first item: the 2024 rules
    ASSERT_TRUE(WaitFor("first", "B A N D")) << Screen("first");
    Key("first", "Enter");  // all bands
    ASSERT_TRUE(WaitFor("first", "P O W E R")) << Screen("first");
    Key("first", "Enter");  // high power
    ASSERT_TRUE(WaitFor("first", "Ctrl/Enter or Ctrl/J to accept above")) << Screen("first");
    EXPECT_NE(Screen("first").find("RULES           :    2024    - current rules"), std::string::npos)
        << Screen("first");
    ASSERT_NO_FATAL_FAILURE(AcceptSetupForm("first"));
    EXPECT_NE(Screen("first").find("RULES 2024"), std::string::npos) << Screen("first");

    LogContact("first", "OK2ABC", "BPZ", "002");
    LogContact("first", "OM3ABC", "BAA", "003");
    LogContact("first", "DL1ABC", "1", "004");
    // (2 + 3 + 3) points x 5 multipliers: the countries OK, OM and DL, the districts BPZ and BAA.
    ASSERT_TRUE(WaitFor("first", "SCORE         40")) << Screen("first");
    EXPECT_NE(Screen("first").find("CTRY   3 DIST   2"), std::string::npos) << Screen("first");
    ASSERT_NO_FATAL_FAILURE(Quit("first"));

    EXPECT_EQ(FileText(directory + "/TEST.RUL"), "2024\r\n");
    std::string log = FileText(directory + "/TEST.LOG");
    ASSERT_EQ(log.size(), 183u);
    const char* nrrs[] = {"BPZ", "BAA", "001"};
    const int points[] = {2, 3, 3};
    for (int n = 0; n < 3; ++n) {
        std::string record = log.substr(static_cast<size_t>(n) * 61, 61);
        EXPECT_EQ(record.substr(44, 4), std::string("\x03") + nrrs[n]) << n + 1;
        EXPECT_EQ(static_cast<unsigned char>(record[60]), points[n]) << n + 1;
    }
    EXPECT_EQ(Lines(FileText(directory + "/TEST.PAR")).size(), 21u);
}

}  // namespace

namespace {

// A station outside OK/OM: DL1ABC takes the current rules on the form without a menu,
// sends serials, scores OK and OM 10, France 3 and Japan 5 points; its Cabrillo file is
// read back by the trustedqsl reader and carries the serials sent.
TEST_F(Rules2024InTmux, AGermanStationScoresByTheCurrentRulesAndSendsSerials) {
    ClockAtContest();
    StartProgram("dx");
    ASSERT_NO_FATAL_FAILURE(FillSetupForm("dx", "", "DL1ABC"));
    ASSERT_TRUE(WaitFor("dx", "B A N D")) << Screen("dx");
    EXPECT_EQ(Screen("dx").find("1. 2024"), std::string::npos) << "no rules menu";
    Key("dx", "Enter");  // all bands
    ASSERT_TRUE(WaitFor("dx", "P O W E R")) << Screen("dx");
    Key("dx", "2");
    Key("dx", "Enter");  // low power
    ASSERT_TRUE(WaitFor("dx", "Ctrl/Enter or Ctrl/J to accept above")) << Screen("dx");
    EXPECT_NE(Screen("dx").find("RULES           :    2024    - current rules; classic: OK/OM only"),
              std::string::npos)
        << Screen("dx");
    EXPECT_NE(Screen("dx").find("SINGLE-OP ALL LOW"), std::string::npos) << Screen("dx");
    ASSERT_NO_FATAL_FAILURE(AcceptSetupForm("dx"));

    LogContact("dx", "OK2ABC", "BPZ", "002");
    LogContact("dx", "OM3ABC", "BAA", "003");
    LogContact("dx", "F5ABC", "1", "004");
    LogContact("dx", "JA1ABC", "1", "005");
    // (10 + 10 + 3 + 5) points x 6 multipliers: OK, OM, F, JA and the districts BPZ, BAA.
    ASSERT_TRUE(WaitFor("dx", "SCORE        168")) << Screen("dx");
    EXPECT_NE(Screen("dx").find("CTRY   4 DIST   2"), std::string::npos) << Screen("dx");

    Type("dx", "PRINTLOG");
    Key("dx", "Enter");
    ASSERT_TRUE(WaitFor("dx", "C O N T E S T  L O G  P R I N T")) << Screen("dx");
    for (const char* answer : {"FT-1000", "100", "DIPOLE", "DL1ABC", "DARC", "30"}) {
        Type("dx", answer);
        ASSERT_TRUE(WaitFor("dx", answer)) << Screen("dx");
        Key("dx", "Enter");
    }
    ASSERT_TRUE(WaitFor("dx", "CABRILLO LOG OK -> TEST.CBR !")) << Screen("dx");
    ASSERT_NO_FATAL_FAILURE(Quit("dx"));

    EXPECT_EQ(FileText(directory + "/TEST.RUL"), "2024\r\n");
    EXPECT_EQ(FileText(directory + "/TEST.CAT"), "ALL LOW\r\n");
    std::vector<std::string> cabrillo = Lines(FileText(directory + "/TEST.CBR"));
    std::vector<std::string> contacts;
    for (const std::string& line : cabrillo)
        if (line.rfind("QSO:", 0) == 0) contacts.push_back(line);
    ASSERT_EQ(contacts.size(), 4u) << FileText(directory + "/TEST.CBR");
    const char* received[] = {"OK2ABC        599 BPZ", "OM3ABC        599 BAA", "F5ABC         599 001",
                              "JA1ABC        599 001"};
    for (size_t i = 0; i < contacts.size(); ++i) {
        SCOPED_TRACE(contacts[i]);
        EXPECT_EQ(contacts[i].substr(30, 17), "DL1ABC        599") << "the own call and report";
        EXPECT_EQ(contacts[i].substr(48, 3), "00" + std::to_string(i + 1)) << "the serial sent";
        EXPECT_EQ(contacts[i].substr(55), received[i]);
    }
    EXPECT_NE(FileText(directory + "/TEST.CBR").find("CLAIMED-SCORE: 168\r\n"), std::string::npos);
    EXPECT_NE(FileText(directory + "/TEST.CBR").find("CATEGORY-POWER: LOW\r\n"), std::string::npos);

    TqslLibrary tqsl;
    REQUIRE_READER(tqsl.Load());
    setenv("TQSLDIR", directory.c_str(), 1);
    ASSERT_EQ(tqsl.init(), 0);
    std::string contest, error;
    std::vector<FieldMap> read;
    ASSERT_TRUE(tqsl.Read(directory + "/TEST.CBR", contest, read, error)) << error;
    EXPECT_EQ(contest, "OK-OM-DX");
    ASSERT_EQ(read.size(), 4u);
    const char* calls[] = {"OK2ABC", "OM3ABC", "F5ABC", "JA1ABC"};
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i]["CALL"], calls[i]);
        EXPECT_EQ(read[i]["MYCALL"], "DL1ABC");
        EXPECT_EQ(read[i]["BAND"], "20M");
        EXPECT_EQ(read[i]["QSO_DATE"], "2026-11-14");
    }
}

}  // namespace
