// The call history through the real program's entry cycle under the 2024 rules (whose
// received-number field takes districts): the exchange offered in the empty field, Enter,
// "+" and Space taking it, typing replacing it, a differing exchange noted and never
// refused, a row with the other country's district only a hint, the classic field offered
// nothing it cannot take, the HISTORY command merging the log into the file, and a start
// without the file.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/logging_fixture.h"
#include "contest/call_history.h"
#include "platform/keys.h"
#include "screen/field_edit.h"

namespace {

constexpr int nrrScreenColumn = 42;  // the NRR field, window column 41

class CallHistoryEntryTest : public LoggingTest {
protected:
    void SetUp() override {
        LoggingTest::SetUp();
        WriteBytes("CALLHIST.TXT", "#!!Order!!, Call, Exch1,\r\nOK1ABC,BPZ\r\nOK3RM,PAR\r\n");
    }
    // The NRR field of the entry row as shown, and whether its first cell is in the hint colour.
    struct Field {
        std::string text;
        bool hinted = false;
    };
    static Field NrrField() {
        int row = 9 + qsoLog.entryRow;
        return {ScreenText(nrrScreenColumn, row, 4), (ScreenAttr(nrrScreenColumn, row) & 0x0F) == hintColour};
    }
    static std::string Bar(int row = 19) { return Trimmed(ScreenText(15, row, 45)); }
    // TEST of OK1XYZ in district APA, under the 2024 rules.
    void MakeContest2024() {
        WriteBytes("TEST.PAR", SetupText("OK1XYZ", "APA"));
        WriteBytes("TEST.LOG", "");
        WriteBytes("TEST.RUL", "2024\r\n");
    }
};

TEST_F(CallHistoryEntryTest, TheHistoryExchangeIsOfferedAndEnterPlusOrSpaceTakesIt) {
    struct Case {
        const char* what;
        const char* keys;  // after the call and two Enters, in the empty NRR field
        const char* logged;
    };
    const Case cases[] = {
        {"Enter takes it", "\r", "BPZ"},
        {"+ takes it", "+", "BPZ"},
        {"Space takes it, Enter completes", " \r", "BPZ"},
        {"typing replaces it", "GZL\r", "GZL"},
        {"Backspace drops it", "\x08" "GZL\r", "GZL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        MakeContest2024();
        Field offered, afterFirstKey;
        PushKeys("OK1ABC\r\r\r");
        PushAction([&] { offered = NrrField(); });
        PushKeys(std::string(1, c.keys[0]));
        PushAction([&] { afterFirstKey = NrrField(); });
        PushKeys(c.keys + 1);
        std::string bar;
        PushAction([&] { bar = Bar(); });
        Run({"TEST"});
        EXPECT_EQ(offered.text, "BPZ ");
        EXPECT_TRUE(offered.hinted);
        EXPECT_FALSE(afterFirstKey.hinted) << "the hint is settled by the first key";
        ASSERT_EQ(qsoLog.nextQso, 2);
        EXPECT_EQ(RecordAt(1).nrr, c.logged);
        bool differs = std::string(c.logged) != "BPZ";
        EXPECT_EQ(bar == "OK1ABC WAS BPZ IN HISTORY", differs) << bar;
        TearDown();
    }
}

TEST_F(CallHistoryEntryTest, ACallWithoutHistoryGetsNoHintAndAPortableFormFindsItsCall) {
    MakeContest2024();
    Field unknown, portable;
    PushKeys("DL1ABC\r\r\r");
    PushAction([&] { unknown = NrrField(); });
    PushKeys("7\r");  // a serial from a DL station
    PushKeys("OK1ABC/P\r\r\r");
    PushAction([&] { portable = NrrField(); });
    PushKeys("\r");
    Run({"TEST"});
    EXPECT_EQ(unknown.text, "    ");
    EXPECT_FALSE(unknown.hinted);
    EXPECT_EQ(RecordAt(1).nrr, "007");
    EXPECT_EQ(portable.text, "BPZ ") << "a portable form finds its call";
    EXPECT_EQ(RecordAt(2).nrr, "BPZ");
}

// A CW message sent from the field (F2: the exchange) leaves the offer standing: the field
// is shown again with it, and Enter takes it.
TEST_F(CallHistoryEntryTest, AMessageKeyLeavesTheOfferStanding) {
    MakeContest2024();
    Field afterMessage;
    PushKeys("OK1ABC\r\r\r");
    PushKey(keyF2);
    PushAction([&] { afterMessage = NrrField(); });
    PushKeys("\r");
    Run({"TEST"});
    EXPECT_EQ(afterMessage.text, "BPZ ");
    EXPECT_TRUE(afterMessage.hinted);
    ASSERT_EQ(qsoLog.nextQso, 2);
    EXPECT_EQ(RecordAt(1).nrr, "BPZ");
}

// OK3RM's row gives an OM district: under the 2024 rules Enter takes it and the exchange
// check refuses it as it refuses any typed one; the operator puts it right and the contact
// is logged with a note.
TEST_F(CallHistoryEntryTest, AnOtherCountrysDistrictIsAHintOnly) {
    MakeContest2024();
    Field offered;
    std::string refusal, note;
    PushKeys("OK3RM\r\r\r");
    PushAction([&] { offered = NrrField(); });
    PushKeys("\r");
    PushAction([&] { refusal = Bar(); });
    PushKeys("\x08\x08\x08" "BPZ\r");
    PushAction([&] { note = Bar(); });
    Run({"TEST"});
    EXPECT_EQ(offered.text, "PAR ");
    EXPECT_EQ(refusal, "PAR IS AN OM DISTRICT, NOT OK");
    ASSERT_EQ(qsoLog.nextQso, 2);
    EXPECT_EQ(RecordAt(1).nrr, "BPZ");
    EXPECT_EQ(note, "OK3RM WAS PAR IN HISTORY");
}

// The classic rules' received-number field takes digits only: a district is not offered.
TEST_F(CallHistoryEntryTest, TheClassicFieldIsOfferedNothingItCannotTake) {
    MakeContest("");
    Field field;
    std::string bar;
    PushKeys("OK1ABC\r\r\r");
    PushAction([&] { field = NrrField(); });
    PushKeys("5\r");
    PushAction([&] { bar = Bar(); });
    Run({"TEST"});
    EXPECT_EQ(field.text, "    ");
    EXPECT_EQ(RecordAt(1).nrr, "005");
    EXPECT_EQ(bar.find("HISTORY"), std::string::npos) << bar;
}

TEST_F(CallHistoryEntryTest, TheHistoryCommandMergesTheLogIntoTheFile) {
    MakeContest2024();
    std::string bar;
    PushKeys("OK1ABC\r\r\rGZL\r");
    PushKeys("OM3XY\r\r\rBAA\r");
    PushKeys("DL1ABC\r\r\r5\r");
    PushKeys("HISTORY\r");
    PushAction([&] { bar = Bar(); });
    PushKeys("OK1ABC\r\r\r");
    Field offered;
    PushAction([&] { offered = NrrField(); });
    Run({"TEST"});
    EXPECT_EQ(bar, "CALLHIST.TXT OK: 3 CALLS");
    EXPECT_EQ(ReadBytes("CALLHIST.TXT"),
              "# Call history written by VARNO: 3 calls\r\n#!!Order!!, Call, Exch1,\r\n!!Order!!,Call,Exch1,\r\n"
              "OK1ABC,GZL,\r\nOK3RM,PAR,\r\nOM3XY,BAA,\r\n");
    EXPECT_EQ(offered.text, "GZL ") << "the merged history is the one offered from then on";
    EXPECT_EQ(qsoLog.nextQso, 4) << "the command is no contact";
}

// A history file whose reads fail (EIO, as a failing disk gives) is neither the end of the
// run nor written over without its rows: the start says it is off, HISTORY refuses.
TEST_F(CallHistoryEntryTest, AFileThatCannotBeReadIsLeftAloneAndTheRunGoesOn) {
    MakeContest2024();
    std::remove((directory + "/CALLHIST.TXT").c_str());
    ASSERT_EQ(symlink("/proc/self/mem", (directory + "/CALLHIST.TXT").c_str()), 0);
    std::string bar;
    PushKeys("HISTORY\r");
    PushAction([&] { bar = Bar(); });
    PushKeys("OK1ABC\r\r\rGZL\r");
    Run({"TEST"});
    EXPECT_EQ(bar, "CALLHIST.TXT CANNOT BE READ");
    char target[32] = {};
    EXPECT_EQ(readlink((directory + "/CALLHIST.TXT").c_str(), target, sizeof target - 1), 14) << "not replaced";
    ASSERT_EQ(qsoLog.nextQso, 2);
    EXPECT_EQ(RecordAt(1).nrr, "GZL");
}

TEST_F(CallHistoryEntryTest, WithoutTheFileTheFeatureIsOffAndSaidOnce) {
    std::remove((directory + "/CALLHIST.TXT").c_str());
    WriteBytes("MASTER.SCP", "OK1ABC\r\n");
    MakeContest2024();
    std::string atStart, later;
    PushAction([&] { atStart = Bar(20); });
    PushKeys("OK1ABC\r\r\r");
    Field field;
    PushAction([&] { field = NrrField(); });
    PushKeys("BPZ\r");
    Run({"TEST"});
    EXPECT_EQ(atStart, "NO CALLHIST.TXT: CALL HISTORY OFF");
    EXPECT_EQ(field.text, "    ");
    EXPECT_EQ(RecordAt(1).nrr, "BPZ");
}

}  // namespace
