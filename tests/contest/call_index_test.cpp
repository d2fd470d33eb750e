// The index of the log's calls under the duplicate check: whatever is written straight
// into a record slot (a correction, a shorter call over a longer one, a log freed and
// allocated again) is what the next check finds, and only the records before the entry
// line count.
#include <string>
#include <vector>

#include "contest/rules.h"
#include "contest_fixture.h"

namespace {

std::vector<int> EarlierOf(std::string_view call, std::string_view band) {
    std::vector<int> numbers;
    for (const EarlierContact& contact : CheckDupe(call, band).earlier) numbers.push_back(contact.qso);
    return numbers;
}

TEST_F(RulesTest, TheDuplicateCheckFindsWhatTheRecordsHoldNow) {
    AddLogged("OK1ABC", "80 ");
    AddLogged("DL1ABC", "40 ");
    AddLogged("OK1ABC/P", "40 ");
    AddLogged("W1AW", "20 ");
    struct Step {
        const char* what;
        void (*change)();
        const char* call;
        std::vector<int> earlier;
    };
    const Step steps[] = {
        {"as logged", [] {}, "OK1ABC", {1, 3}},
        {"record 1 corrected", [] { RecordAt(1).call.Set("OK1ABD"); }, "OK1ABC", {3}},
        {"the corrected call", [] {}, "OK1ABD", {1}},
        {"record 3 cut shorter", [] { RecordAt(3).call.Set("OK1AB"); }, "OK1AB", {3}},
        {"the longer call left it", [] {}, "OK1ABC", {}},
        {"record 2 given a slashed call", [] { RecordAt(2).call.Set("OK1AB/P"); }, "OK1AB", {2, 3}},
        {"the entry line on record 3", [] { qsoLog.currentQso = 3; }, "OK1AB", {2}},
        {"back on the fresh record", [] { qsoLog.currentQso = qsoLog.nextQso; }, "OK1AB", {2, 3}},
        {"a contact logged after", [] { AddLogged("OK1AB", "80 "); }, "OK1AB", {2, 3, 5}},
        {"the log freed and filled anew", [] {
             FreeLog();
             AllocateLog();
             qsoLog.nextQso = qsoLog.currentQso = 1;
             AddLogged("W1AW", "20 ");
             AddLogged("OK1AB", "40 ");
         }, "OK1AB", {2}},
        {"nothing of the old log stays", [] {}, "OK1ABD", {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(EarlierOf(step.call, "40 "), step.earlier) << step.call;
    }
    // The duplicate status comes with it: record 2 (OK1AB on 40 m) is repeated on 40 m.
    EXPECT_TRUE(CheckDupe("OK1AB/P", "40 ").isDupe);
    RecordAt(2).call.Set("OK2AB");
    EXPECT_FALSE(CheckDupe("OK1AB/P", "40 ").isDupe);
    EXPECT_TRUE(CheckDupe("OK2AB", "40 ").isDupe);
}

}  // namespace
