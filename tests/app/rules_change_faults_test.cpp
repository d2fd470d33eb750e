// The RULES command against a disk that refuses, or a run that dies, at each of its file
// calls in turn: whatever step it is, the run goes on with nothing in memory lost, and the
// next start scores the log by the edition its .RUL names (as UPD, which scores from
// nothing, would).
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/logging_fixture.h"
#include "log/log_file.h"
#include "log/rules_edition.h"
#include "platform/file_faults.h"

namespace {

// A classic contest of an OK station with a district: the 2024 rules can be chosen.
class RulesChangeFaultsTest : public LoggingTest {
protected:
    void SetUp() override {
        LoggingTest::SetUp();
        WriteBytes("TEST.PAR", SetupText("OK1XYZ", "APA"));
        QsoRecord ok = MakeRecord(3, "OK2ABC", "20 ", "1010", 0, "");
        ok.nrr.Set("BPZ");
        WriteBytes("TEST.LOG", LogOf(2) + RecordBytes(ok) + RecordBytes(MakeRecord(4, "K1ABC", "40 ", "1020", 3, "K1")));
    }
    void TearDown() override {
        StopWatchingFileCalls();
        rulesEdition = RulesEdition::classic;
        LoggingTest::TearDown();
    }

    // The edition and each record's points as a start leaves them in memory.
    struct Loaded {
        RulesEdition edition = RulesEdition::classic;
        std::vector<int> points;
        bool operator==(const Loaded&) const = default;
    };
    Loaded Start(bool upd) {
        StopWatchingFileCalls();
        Loaded loaded;
        PushAction([&] {
            loaded.edition = rulesEdition;
            for (int n = 1; n < qsoLog.nextQso; ++n) loaded.points.push_back(RecordAt(n).points);
        });
        EXPECT_EQ(upd ? Run({"TEST", "UPD"}) : Run({"TEST"}), scriptEndedStatus) << LastEndReport();
        return loaded;
    }
};

TEST_F(RulesChangeFaultsTest, NoRefusedCallOrDeathAtAnyStepLeavesTheLogAndTheRulFileDisagreeing) {
    const Loaded classic = Start(false);
    EXPECT_EQ(classic, Start(true)) << "the stored points are the classic rules' own";
    // The calls the change makes, counted by a watched run that changes the edition.
    int calls = 0;
    WatchFileCalls();
    PushKeys("RULES\r");
    PushAction([&] { fileFaults.onCall = [&](const NotedCall&) { ++calls; }; });
    PushKeys("1\r");
    PushAction([] { fileFaults.onCall = nullptr; });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus);
    EXPECT_EQ(rulesEdition, RulesEdition::edition2024);
    ASSERT_GT(calls, 8) << "the .RUL twice and the log: opens, writes, syncs, renames";
    const Loaded changed = Start(false);
    EXPECT_EQ(changed.edition, RulesEdition::edition2024);
    EXPECT_NE(changed.points, classic.points) << "the 2024 rules give other points";
    enum class Fault { refused, death };
    for (Fault fault : {Fault::refused, Fault::death}) {
        for (int at = 0; at < calls; ++at) {
            SCOPED_TRACE((fault == Fault::refused ? "refused call " : "death at call ") + std::to_string(at));
            SetUp();
            WatchFileCalls();
            std::string bar;
            int logged = 0, seen = 0;
            PushKeys("RULES\r");
            PushAction([&, at, fault] {
                if (fault == Fault::refused) {
                    FailFileCall({FileCall::open, FileCall::write, FileCall::fsync, FileCall::close, FileCall::rename},
                                 at, EIO);
                    return;
                }
                fileFaults.onCall = [&seen, at](const NotedCall&) {
                    if (seen++ == at) throw KeyScriptEnded{};  // the run ends inside the call
                };
            });
            PushKeys("1\r");
            PushAction([&] {
                FailFileCall({}, -1);
                fileFaults.onCall = nullptr;
                bar = ScreenText(2, 18, 59);
                logged = qsoLog.nextQso - 1;
            });
            EXPECT_EQ(Run({"TEST"}), scriptEndedStatus) << "never an end by error: " << LastEndReport();
            if (fault == Fault::refused) {
                EXPECT_EQ(logged, 4) << "nothing in memory lost";
                if (rulesEdition == RulesEdition::classic) {
                    EXPECT_NE(bar.find("RULES NOT CHANGED"), std::string::npos) << bar;
                }
            }
            const Loaded plain = Start(false);
            const Loaded rescored = Start(true);
            EXPECT_EQ(plain, rescored) << "the log's points are those of the edition the .RUL names";
            EXPECT_EQ(plain.points.size(), 4u);
            EXPECT_TRUE(plain == classic || plain == changed);
            EXPECT_EQ(ListFiles("*.tmp~"), std::vector<std::string>{}) << "a restart clears what the death left";
            TearDown();
        }
    }
}

// A read-only .RUL refuses the change before anything is written: the bar says so, the
// log keeps its points, the run goes on; and a start finds it, as it finds a read-only log.
TEST_F(RulesChangeFaultsTest, AReadOnlyRulFileRefusesTheChangeAndTheStart) {
    WriteBytes("TEST.RUL", "CLASSIC\r\n");
    const std::string log = ReadBytes("TEST.LOG");
    ASSERT_EQ(chmod(PathOf("TEST.RUL").c_str(), 0644), 0);
    std::string bar;
    PushAction([] { chmod(PathOf("TEST.RUL").c_str(), 0444); });
    PushKeys("RULES\r1\r");
    PushAction([&] { bar = ScreenText(2, 18, 59); });
    EXPECT_EQ(Run({"TEST"}), scriptEndedStatus) << LastEndReport();
    EXPECT_NE(bar.find("RULES NOT CHANGED - TEST.RUL: it is read-only"), std::string::npos) << bar;
    EXPECT_EQ(rulesEdition, RulesEdition::classic);
    EXPECT_EQ(ReadBytes("TEST.LOG"), log);
    EXPECT_EQ(Run({"TEST"}), 1);
    EXPECT_NE(LastEndReport().find("TEST.RUL: it is read-only"), std::string::npos) << LastEndReport();
}

// A full disk under the log's rewrite: the change is said, the contact held only in memory
// stays, the run goes on, and the quit writes it all once there is room.
TEST_F(RulesChangeFaultsTest, AFullDiskUnderTheRewriteLosesNothingAndTheQuitFinishesTheChange) {
    WatchFileCalls();
    PushAction([] { FailFileCall({FileCall::pwrite}, 0, ENOSPC); });
    PushKeys("DL9ABC\r\r\r5\r");  // held only in memory
    PushAction([] {
        fileFaults.counted = {FileCall::write};
        fileFaults.failAt = 1;  // the .RUL's temporary file is written; the log's is not
        fileFaults.seen = 0;
    });
    PushKeys("RULES\r1\r");
    std::string bar;
    PushAction([&] {
        bar = ScreenText(2, 18, 59);
        FailFileCall({}, -1);
    });
    PushKey(keyAltX);
    PushKeys("Y");
    EXPECT_EQ(Run({"TEST"}), 0) << LastEndReport();
    EXPECT_NE(bar.find("RE-SCORED, NOT SAVED - TEST.LOG: No space left on device"), std::string::npos) << bar;
    EXPECT_EQ(ReadBytes("TEST.LOG").size(), 5u * 61) << "the contact of memory is on the disk";
    EXPECT_EQ(ReadBytes("TEST.RUL"), "2024\r\n") << "the quit took the mark away";
    const Loaded plain = Start(false);
    EXPECT_EQ(plain, Start(true));
    EXPECT_EQ(plain.edition, RulesEdition::edition2024);
}

}  // namespace
