// The real program end to end in a private tmux server with a call history beside the
// contest: the district offered and taken with Enter, a differing one typed over it and
// noted, the HISTORY command writing the merged file, and the orderly end.
#include <fstream>

#include "app/logging_fixture.h"
#include "e2e/program_in_tmux.h"

namespace {

class CallHistoryInTmux : public ProgramInTmux {
protected:
    CallHistoryInTmux() : ProgramInTmux("history") {}
};

TEST_F(CallHistoryInTmux, TheHistoryIsOfferedTakenNotedAndWrittenBack) {
    std::ofstream(directory + "/TEST.PAR", std::ios::binary) << SetupText("OK1XYZ", "APA");
    std::ofstream(directory + "/TEST.RUL", std::ios::binary) << "2024\r\n";
    std::ofstream(directory + "/CALLHIST.TXT", std::ios::binary)
        << "#OK_OM_CallHistory\r\n#!!Order!!, Call, Exch1,\r\nOK1ABC,BPZ\r\nOK3RM,PAR\r\n";
    StartProgram("run");
    ASSERT_TRUE(WaitFor("run", "STATISTICS")) << Screen("run");

    Type("run", "OK1ABC");
    ASSERT_TRUE(WaitFor("run", "OK1ABC")) << Screen("run");
    for (int i = 0; i < 3; ++i) Key("run", "Enter");
    ASSERT_TRUE(WaitFor("run", "599 599 BPZ")) << Screen("run");
    Key("run", "Enter");  // takes the offered district
    ASSERT_TRUE(WaitFor("run", " 002 ")) << Screen("run");

    Type("run", "OK3RM");
    ASSERT_TRUE(WaitFor("run", "OK3RM")) << Screen("run");
    for (int i = 0; i < 3; ++i) Key("run", "Enter");
    ASSERT_TRUE(WaitFor("run", "599 599 PAR")) << Screen("run");
    Type("run", "GZL");
    Key("run", "Enter");
    ASSERT_TRUE(WaitFor("run", "OK3RM WAS PAR IN HISTORY")) << Screen("run");

    Type("run", "HISTORY");
    Key("run", "Enter");
    ASSERT_TRUE(WaitFor("run", "CALLHIST.TXT OK: 2 CALLS")) << Screen("run");
    ASSERT_NO_FATAL_FAILURE(Quit("run", "y"));

    std::string log = FileText(directory + "/TEST.LOG");
    ASSERT_EQ(log.size(), 122u);
    EXPECT_EQ(log.substr(44, 4), "\x03" "BPZ");
    EXPECT_EQ(log.substr(61 + 44, 4), "\x03" "GZL");
    EXPECT_EQ(FileText(directory + "/CALLHIST.TXT"),
              "# Call history written by VARNO: 2 calls\r\n#OK_OM_CallHistory\r\n#!!Order!!, Call, Exch1,\r\n"
              "!!Order!!,Call,Exch1,\r\nOK1ABC,BPZ,\r\nOK3RM,GZL,\r\n");
}

}  // namespace
