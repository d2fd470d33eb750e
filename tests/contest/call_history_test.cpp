// The call history store: N1MM's format read (headers, separators, comments, damaged rows),
// the exchange of a call, the start-up line, and the log merged in and written back.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "contest/call_history.h"
#include "contest_fixture.h"
#include "platform/files.h"

namespace {

// Each case is read and then asked for calls through HistoryExchange. Data rows leave out the
// !!Order!! field, so a header of Order, Name, Call, Loc1, Exch1 means the call is a row's second
// field and the exchange its fourth.
TEST(CallHistoryParse, ReadsTheFormatsOfTheField) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::pair<const char*, const char*>> lookups;  // call -> exchange ("" none)
        // Counted after rows of the same call are joined: the semicolon case has two OM3XY rows
        // and expects 1. A row that ends before its exchange, such as OK2XY, still counts although
        // its lookup gives nothing.
        size_t rows;
        // The damaged case reaches 3 with an empty call, a call holding a plus sign and an
        // exchange that is too long.
        int damaged;
    };
    const Case cases[] = {
        {"the OK/OM file: its header commented, so Call and Exch1",
         "#OK_OM_CallHistory_2016.txt\r\n#!!Order!!, Call, Exch1,\r\n# OKOMDX\r\nOK/LZ3SF,APD\r\nOK1ABF,ELO\r\n",
         {{"OK1ABF", "ELO"}, {"OK/LZ3SF", "APD"}, {"LZ3SF", ""}, {"OK1ABG", ""}}, 2, 0},
        {"a header with more columns, in another order",
         "!!Order!!,Name,Call,Loc1,Exch1,\nJAN,ok1abc,JO70,bpz,\nPETR,OK2XY,JN89\n",
         {{"OK1ABC", "BPZ"}, {"OK2XY", ""}}, 2, 0},
        {"semicolons, spaces and a later row of the same call winning",
         "!!Order!!;Call;Exch1;\n OM3XY ; BAA ;\nOM3XY;BAB;\n",
         {{"OM3XY", "BAB"}}, 1, 0},
        {"damaged rows skipped and counted",
         "!!Order!!,Call,Exch1,\nOK1ABC,BPZ,\n,GZL,\nOK1+X,GZL\nOK1DEF,TOOLONGEXCH\n",
         {{"OK1ABC", "BPZ"}, {"OK1DEF", ""}}, 1, 3},
        {"a file without the Exch1 column keeps no row", "!!Order!!,Call,Name,\nOK1ABC,JAN,\n",
         {{"OK1ABC", ""}}, 0, 0},
        {"directive lines are no rows", "!!Order!!,Call,Exch1,\n!!Something else\nOK1ABC,BPZ\n",
         {{"OK1ABC", "BPZ"}}, 1, 0},
    };
    for (const Case& c : cases) {
        CallHistory history = ParseCallHistory(c.text);
        EXPECT_EQ(history.rows.size(), c.rows) << c.what;
        EXPECT_EQ(history.damaged, c.damaged) << c.what;
        for (const auto& [call, exchange] : c.lookups)
            EXPECT_EQ(HistoryExchange(history, call), exchange) << c.what << ": " << call;
    }
}

// With no header line the columns are taken as call, then exchange. Only the call asked for is
// split: OK1ABC/P finds OK1ABC, but LZ3SF does not find the stored OK/LZ3SF. OK1AB and OK1ABCD
// show that near matches do not count.
TEST(CallHistoryParse, ASlashedCallFallsBackToItsLongestPart) {
    CallHistory history = ParseCallHistory("OK1ABC,BPZ\nOK/LZ3SF,APD\n");
    const std::pair<const char*, const char*> cases[] = {
        {"OK1ABC/P", "BPZ"}, {"ok1abc/p", "BPZ"}, {"OM/OK1ABC", "BPZ"}, {"OK/LZ3SF", "APD"},
        {"LZ3SF", ""},       {"OK1AB", ""},       {"OK1ABCD", ""},
    };
    for (const auto& [call, exchange] : cases) EXPECT_EQ(HistoryExchange(history, call), exchange) << call;
}

// LoadCallHistory reads from the contest directory, so these tests need the scratch directory
// ContestTest makes. The parse tests use plain TEST and must keep another suite name, since
// googletest refuses to mix the two kinds in one suite.
class CallHistoryTest : public ContestTest {};

TEST_F(CallHistoryTest, TheStartUpLineCountsTheCallsAndTheDamagedLines) {
    EXPECT_EQ(LoadCallHistory(), "No CALLHIST.TXT: call history off.");
    EXPECT_FALSE(callHistory.present);
    ReplaceFile("callhist.txt", "!!Order!!,Call,Exch1,\r\nOK1ABC,BPZ,\r\nOM3XY,BAA,\r\n,XX,\r\n");
    EXPECT_EQ(LoadCallHistory(), "Call history CALLHIST.TXT: 2 calls, 1 damaged lines skipped.");
    EXPECT_TRUE(callHistory.present);
    EXPECT_EQ(HistoryExchange(callHistory, "OM3XY"), "BAA");
    // The readable file has to go first, or the next load could pick it instead of the link that
    // fails.
    std::remove((FileDirectory() + "/callhist.txt").c_str());
    // A file whose every read fails (EIO), as a failing disk gives.
    ASSERT_EQ(symlink("/proc/self/mem", (FileDirectory() + "/CallHist.txt").c_str()), 0);
    // Address 0 of the process is not mapped, so the first read of the link fails. The load before
    // this one set present to true, so the check after it shows that a failed load clears it.
    EXPECT_EQ(LoadCallHistory(), "CALLHIST.TXT cannot be read: call history off.") << "and the start goes on";
    EXPECT_FALSE(callHistory.present);
}

// The log's exchanges over the file's: the newest of a call wins, serials are no history,
// the file's other columns, comments and damaged rows stay, and the text reads back.
TEST_F(CallHistoryTest, TheLogMergesIntoTheHistoryAndTheNewestExchangeWins) {
    CallHistory file = ParseCallHistory(
        "# club file 2026\r\n!!Order!!,Call,Name,Exch1,\r\nOK1ABC,JAN,BPZ,\r\nOK2XY,PETR,APA,\r\nBAD CALL,X,Y,\r\n");
    // Of these five only two reach the history: GZL replaces BPZ and the later BAB beats BAA,
    // while the serial 005 and the empty exchange are passed over.
    const std::pair<const char*, const char*> contacts[] = {
        {"OK1ABC", "GZL"}, {"DL1ABC", "005"}, {"OM3XY", "BAA"}, {"OM3XY", "BAB"}, {"OK1DEF", ""},
    };
    int n = 0;
    for (const auto& [call, nrr] : contacts) {
        QsoRecord& record = RecordAt(++n);
        record.call.Set(call);
        record.nrr.Set(nrr);
    }
    // The fixture left nextQso at 1, which stands for an empty log; 6 puts it one past the last
    // record filled.
    qsoLog.nextQso = static_cast<uint16_t>(n + 1);
    CallHistory merged = MergeLogIntoHistory(file);
    const std::string text = RenderCallHistory(merged);
    // A call new to the file gets an empty Name so that its exchange stays in the third column.
    // The damaged row moves behind the good ones and is not in the count of 3.
    EXPECT_EQ(text,
              "# Call history written by VARNO: 3 calls\r\n"
              "# club file 2026\r\n"
              "!!Order!!,Call,Name,Exch1,\r\n"
              "OK1ABC,JAN,GZL,\r\n"
              "OK2XY,PETR,APA,\r\n"
              "OM3XY,,BAB,\r\n"
              "BAD CALL,X,Y,\r\n");
    CallHistory again = ParseCallHistory(text);
    EXPECT_EQ(again.rows.size(), 3u);
    EXPECT_EQ(again.damaged, 1) << "the damaged row is kept for the operator to put right";
    // This also needs the count line replaced and not kept as one more comment, or each write
    // would add another.
    EXPECT_EQ(RenderCallHistory(MergeLogIntoHistory(again)), text) << "a second merge changes nothing";
    // With no file to take columns from, the header falls back to Call and Exch1.
    EXPECT_EQ(RenderCallHistory(MergeLogIntoHistory(CallHistory{})),
              "# Call history written by VARNO: 2 calls\r\n!!Order!!,Call,Exch1,\r\nOK1ABC,GZL,\r\nOM3XY,BAB,\r\n");
}

}  // namespace
