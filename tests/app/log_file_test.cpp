// The log file on its own: records written in place, the whole file rewritten, and the
// loader (numbers from the slots, incomplete tails, band counts, more records than slots).
#include <cstring>
#include <string>

#include "app/log_load.h"
#include "app/logging_fixture.h"
#include "contest/rules.h"
#include "log/log_file.h"
#include "log/log_window.h"

namespace {

// A fixture that drives the log file functions directly, without RunLogger: each test puts records
// into the slots with Logged or bytes into TEST.LOG, makes the calls under test, then compares the
// file, the slots or the screen with bytes built from MakeRecord.
class LogFileTest : public LoggingTest {
protected:
    // The base set-up must come first, since it makes the scratch directory and starts the
    // headless screen that the later steps rely on.
    void SetUp() override {
        LoggingTest::SetUp();
        InitWindows();
        AllocateLog();
        qsoLog.currentQso = qsoLog.nextQso = 1;
        qsoLog.entryRow = 1;
        qsoLog.currentBand = 4;
        logFileName = "TEST.LOG";
        recheckLog = false;
        ClearScore();
        ParsePrefixFile(loggingPrefixFile);
        DrawLogWindow();
    }
    // The log as the entry cycle leaves it: records 1..count logged.
    void Logged(int count) {
        // These are the same records that LogOf builds, so a file written from the slots can be
        // compared with LogOf byte for byte.
        for (int n = 1; n <= count; ++n) RecordAt(n) = MakeRecord(n, "DL" + std::to_string(n) + "X");
        // nextQso is one past the last logged record: after Logged(3) it is 4, and a rewrite holds
        // records 1 to 3.
        qsoLog.nextQso = static_cast<uint16_t>(count + 1);
    }
};

// No file exists at the start, so the first write has to create it with 61 bytes and the second
// has to extend it to 122.
TEST_F(LogFileTest, EachCompletedContactGrowsTheFileByOneRecord) {
    Logged(2);
    WriteLogRecord(1);
    EXPECT_EQ(ReadBytes("TEST.LOG"), RecordBytes(RecordAt(1)));
    WriteLogRecord(2);
    EXPECT_EQ(ReadBytes("TEST.LOG"), RecordBytes(RecordAt(1)) + RecordBytes(RecordAt(2)));
}

TEST_F(LogFileTest, RewritingOneRecordChangesOnlyItsBytes) {
    const std::string original = LogOf(20);
    WriteBytes("TEST.LOG", original);
    Logged(20);
    RecordAt(5).nrr.Set("999");
    WriteLogRecord(5);
    std::string after = ReadBytes("TEST.LOG");
    ASSERT_EQ(after.size(), original.size());
    // Record n starts at byte (n - 1) * 61, so record 5 covers bytes 244 to 304 and everything
    // outside that range must equal the original.
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_TRUE(after[i] == original[i] || (i >= 244 && i <= 304)) << "byte " << i;
    EXPECT_EQ(after.substr(244, 61), RecordBytes(RecordAt(5)));
}

TEST_F(LogFileTest, AWrittenRecordInAFileFoundInOtherCaseGoesToThatFile) {
    WriteBytes("test.log", LogOf(2));
    Logged(2);
    RecordAt(2).nrr.Set("777");
    WriteLogRecord(2);
    // A single name in the list shows that no second file TEST.LOG was made beside the one in
    // lower case.
    EXPECT_EQ(ListFiles("*.LOG"), std::vector<std::string>{"test.log"});
    EXPECT_EQ(ReadBytes("test.log").substr(61), RecordBytes(RecordAt(2)));
}

TEST_F(LogFileTest, TheRewriteHoldsExactlyTheLoggedRecords) {
    struct Case {
        int logged;
        size_t bytes;
    };
    for (Case c : {Case{0, 0}, Case{1, 61}, Case{3, 183}}) {
        SCOPED_TRACE(c.logged);
        // Ten records (610 bytes) lie in the file before each pass, so the rewrite has to shorten
        // it as well as write. With nothing logged, ReadBytes gives an empty string for an empty
        // file and for an absent one, so either passes.
        WriteBytes("TEST.LOG", LogOf(10));
        AllocateLog();
        logFileBytes.reset();  // a fresh run: the file has not been seen yet
        Logged(c.logged);
        RewriteLogFile();
        EXPECT_EQ(ReadBytes("TEST.LOG"), LogOf(10).substr(0, c.bytes));
    }
}

TEST_F(LogFileTest, LoadingTakesTheSlotNumbersAndRewritingGivesTheSameFileBack) {
    std::string file = LogOf(20);
    QsoRecord odd = MakeRecord(12, "DL12X");
    odd.number.Set("  99");
    // Record 12 starts at byte 11 * 61 = 671. It differs from the record LogOf put there only in
    // its number, which is why the rewrite can be compared with a plain LogOf(20).
    std::memcpy(file.data() + 11 * 61, &odd, sizeof odd);
    WriteBytes("TEST.LOG", file);
    LoadLogFile();
    EXPECT_EQ(qsoLog.nextQso, 21);
    EXPECT_EQ(RecordAt(12).number, "  12");
    EXPECT_EQ(DisplayNumber(RecordAt(12)), " 012");
    EXPECT_EQ(RecordAt(12).call, "DL12X");
    // Slot 21 is the next contact, not one from the file; the rewrite below must leave it out
    // although its reports are filled in.
    EXPECT_EQ(RecordAt(21).rstSent, "599") << "the fresh record gets its reports";
    EXPECT_EQ(RecordAt(21).rstRcvd, "599");
    RewriteLogFile();
    EXPECT_EQ(ReadBytes("TEST.LOG"), LogOf(20)) << "only the number field of record 12 changed";
}

TEST_F(LogFileTest, AnIncompleteTailIsNotLoadedAndDroppedByTheRewrite) {
    // 200 bytes are three whole records (183 bytes) and 17 bytes of a fourth, so nextQso must be 4
    // and slot 4 must stay without a call.
    WriteBytes("TEST.LOG", LogOf(4).substr(0, 200));
    LoadLogFile();
    EXPECT_EQ(qsoLog.nextQso, 4);
    EXPECT_TRUE(RecordAt(4).call.Empty());
    RewriteLogFile();
    EXPECT_EQ(ReadBytes("TEST.LOG"), LogOf(3));
}

TEST_F(LogFileTest, LoadingShowsTheCounterAndCountsEachRecordOnItsBand) {
    std::string file = RecordBytes(MakeRecord(1, "DL1A", "80 ", "1000", 1)) +
                       RecordBytes(MakeRecord(2, "DL2A", "XX ", "1000", 3)) +
                       RecordBytes(MakeRecord(3, "K1A", "40 ", "1000", 3)) +
                       RecordBytes(MakeRecord(4, "DL4A", "80 ", "1000", 1));
    WriteBytes("TEST.LOG", file);
    LoadLogFile();
    // The counter stands at column 31, over the colon that ends the label.
    EXPECT_EQ(Trimmed(LogRow(1)), "   QRX log checking  - QSO Nr 4");
    // Records 1 and 4 are on 80 m, band 2, with one point each; record 3 is on 40 m, band 3, with
    // three.
    EXPECT_EQ(score.band[2].qsoCount, 2);
    EXPECT_EQ(score.band[2].points, 2);
    EXPECT_EQ(score.band[3].qsoCount, 1);
    EXPECT_EQ(score.band[3].points, 3);
    // SetUp left currentBand at 4, so the 2 can only come from the load.
    EXPECT_EQ(qsoLog.currentBand, 2)
        << "the band of the last contact; a band text that is none counts nowhere";
    int counted = 0;
    for (int band = 1; band <= bandCount; ++band) counted += score.band[band].qsoCount;
    EXPECT_EQ(counted, 3);
    EXPECT_EQ(RecordAt(3).points, 3) << "without UPD the stored points stay";
}

TEST_F(LogFileTest, AStoredLengthBeyondItsFieldIsCutToTheField) {
    QsoRecord bad = MakeRecord(1, "DL1ABC");
    // The lengths are set directly in the record, past the 14 characters of the call and the 6 of
    // the multiplier, to get a file whose length bytes can't be taken as they stand.
    bad.call.length = 200;
    bad.multiplier.length = 7;
    WriteBytes("TEST.LOG", RecordBytes(bad));
    LoadLogFile();
    EXPECT_EQ(RecordAt(1).call.length, 14);
    EXPECT_EQ(RecordAt(1).multiplier.length, 6);
}

TEST_F(LogFileTest, AFileLongerThanTheLogLoadsTheFirstRecordsAndKeepsTheRestOnRewrite) {
    AllocateLog(1000);  // 10 slots
    const std::string original = LogOf(14);
    WriteBytes("TEST.LOG", original + "tail");
    LoadLogFile();
    // All ten slots are taken, so nextQso points one past the last slot.
    EXPECT_EQ(qsoLog.nextQso, 11);
    EXPECT_EQ(logRecordsNotLoaded, 4);
    EXPECT_EQ(RecordAt(10).call, "DL10X");
    RecordAt(10).nrr.Set("555");
    RewriteLogFile();
    std::string after = ReadBytes("TEST.LOG");
    // The four bytes of "tail" are no whole record and are dropped, while records 11 to 14, from
    // byte 610 on, stay in the file although they never had a slot.
    ASSERT_EQ(after.size(), 14u * 61);
    EXPECT_EQ(after.substr(9 * 61, 61), RecordBytes(RecordAt(10)));
    EXPECT_EQ(after.substr(10 * 61), original.substr(10 * 61));
}

}  // namespace
