// The real program end to end in a private tmux server under the 2024 rules: a contest of
// OK1XYZ created with them through the setup form, an OK and an OM station with their
// districts and a DL station with a serial, and the claimed score on the panel.
#include "e2e/program_in_tmux.h"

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
    Key("first", "M-x");
    ASSERT_TRUE(WaitFor("first", "Are you sure ?")) << Screen("first");
    Key("first", "Y");
    EXPECT_EQ(WaitForEnd("first"), "0") << Screen("first");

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
