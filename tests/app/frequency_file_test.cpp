// The contacts' frequencies beside the log: the band edges, the side file's entries written
// with their records and replaced with the log at quit, and what a missing, short, damaged
// or foreign side file gives back (the frequency not known).
#include <string>

#include "app/log_load.h"
#include "app/logging_fixture.h"
#include "contest/rules.h"
#include "log/contest_files.h"
#include "log/log_file.h"
#include "log/log_window.h"
#include "log/qso_frequency.h"

namespace {

TEST(BandEdges, EachFrequencyFallsInItsBandOrInNone) {
    struct Row { uint64_t hz; int band; };
    const Row rows[] = {
        {1'799'999, 0}, {1'800'000, 1}, {1'830'000, 1}, {2'000'000, 1}, {2'000'001, 0},
        {3'500'000, 2}, {4'000'000, 2}, {4'000'001, 0}, {6'999'999, 0}, {7'015'000, 3},
        {7'300'000, 3}, {7'300'001, 0}, {10'110'000, 0}, {14'025'000, 4}, {14'350'000, 4},
        {14'350'001, 0}, {21'000'000, 5}, {21'450'000, 5}, {27'999'999, 0}, {28'000'000, 6},
        {29'700'000, 6}, {29'700'001, 0}, {145'000'000, 0}, {0, 0},
    };
    for (const Row& row : rows) EXPECT_EQ(BandOfFrequency(row.hz), row.band) << row.hz;
    EXPECT_EQ(EdgesOfBand(4).lowHz, 14'000'000u);
    EXPECT_EQ(EdgesOfBand(7).highHz, 0u) << "no band 7";
}

class FrequencyFileTest : public LoggingTest {
protected:
    void SetUp() override {
        LoggingTest::SetUp();
        InitWindows();
        AllocateLog();
        contestName = "TEST";
        logFileName = "TEST.LOG";
        ClearScore();
        ParsePrefixFile(loggingPrefixFile);
        DrawLogWindow();
    }
    void TearDown() override {
        ClearQsoFrequencies();
        LoggingTest::TearDown();
    }
    // Records 1..count logged on 20 m, as the entry cycle leaves them.
    void Logged(int count) {
        for (int n = 1; n <= count; ++n) RecordAt(n) = MakeRecord(n, "DL" + std::to_string(n) + "X");
        qsoLog.nextQso = static_cast<uint16_t>(count + 1);
    }
    // The side file that the program writes for the records of LogOf with the given
    // frequencies; the slots and frequencies are left as they were.
    static std::string SideFileOf(std::initializer_list<uint32_t> hz) {
        std::string text;
        int n = 0;
        for (uint32_t frequency : hz) {
            ++n;
            QsoRecord kept = RecordAt(n);
            uint32_t keptHz = QsoFrequency(n);
            RecordAt(n) = MakeRecord(n, "DL" + std::to_string(n) + "X");
            SetQsoFrequency(n, frequency);
            text += FrequencyEntry(n);
            RecordAt(n) = kept;
            SetQsoFrequency(n, keptHz);
        }
        return text;
    }
};

TEST_F(FrequencyFileTest, AnEntryIsOneFixedLineNamingItsContact) {
    Logged(3);
    RecordAt(3).call.Set("DL/OK1ABCDEFGH");
    SetQsoFrequency(1, 14'025'000);
    EXPECT_EQ(FrequencyEntry(1), "0014025000 080526 1000 DL1X          \r\n");
    EXPECT_EQ(FrequencyEntry(2), "0000000000 080526 1000 DL2X          \r\n") << "not known";
    SetQsoFrequency(3, 1'830'500);
    EXPECT_EQ(FrequencyEntry(3), "0001830500 080526 1000 DL/OK1ABCDEFGH\r\n");
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(FrequencyEntry(n).size(), size_t{frequencyEntrySize});
}

TEST_F(FrequencyFileTest, EntriesAreWrittenWithTheirRecordsAtTheirPlace) {
    Logged(3);
    WriteLogRecord(1);
    EXPECT_FALSE(FileExists("TEST.FRQ")) << "no frequency known, no side file: the log alone, as before";
    SetQsoFrequency(2, 7'015'000);
    WriteLogRecord(2);
    std::string side = ReadBytes("TEST.FRQ");
    ASSERT_EQ(side.size(), 2u * frequencyEntrySize);
    EXPECT_EQ(side.substr(0, frequencyEntrySize), std::string(frequencyEntrySize, '\0'))
        << "before entry 2 the file holds nothing that reads as an entry";
    EXPECT_EQ(side.substr(frequencyEntrySize), FrequencyEntry(2));
    WriteLogRecord(3);  // not known, but the side file exists: its entry says so
    EXPECT_EQ(ReadBytes("TEST.FRQ").substr(2 * frequencyEntrySize), FrequencyEntry(3));
    EXPECT_EQ(ReadBytes("TEST.LOG").size(), 3u * qsoRecordSize) << "the log's records stay 61 bytes";
}

TEST_F(FrequencyFileTest, TheQuitRewriteKeepsTheSideFileInStepWithTheLog) {
    WriteBytes("TEST.FRQ", SideFileOf({14'001'000, 0, 14'003'000, 14'004'000, 14'005'000}));
    WriteBytes("TEST.LOG", LogOf(3));
    LoadLogFile();
    EXPECT_EQ(QsoFrequency(1), 14'001'000u);
    EXPECT_EQ(QsoFrequency(2), 0u);
    EXPECT_EQ(QsoFrequency(3), 14'003'000u);
    EXPECT_EQ(QsoFrequency(4), 0u) << "an entry beyond the log is not taken";
    RewriteLogFile();
    EXPECT_EQ(ReadBytes("TEST.FRQ"), SideFileOf({14'001'000, 0, 14'003'000}));

    ClearQsoFrequencies();
    std::remove(PathOf("TEST.FRQ").c_str());
    RewriteLogFile();
    EXPECT_FALSE(FileExists("TEST.FRQ")) << "nothing known and no side file: none is made";
}

TEST_F(FrequencyFileTest, AMissingShortDamagedOrForeignEntryLeavesTheFrequencyUnknown) {
    std::string side = SideFileOf({14'001'000, 14'002'000, 14'003'000, 14'004'000, 14'005'000, 14'006'000});
    side[2 * frequencyEntrySize + 4] = 'x';                 // entry 3: not a number
    side.replace(3 * frequencyEntrySize + 23, 4, "OK9Z");   // entry 4: another contact's call
    side.replace(4 * frequencyEntrySize + 37, 2, "\n\n");   // entry 5: not a line of its own
    side.resize(side.size() - 1);                           // entry 6: cut short
    WriteBytes("TEST.FRQ", side);
    WriteBytes("TEST.LOG", LogOf(7));
    LoadLogFile();
    const uint32_t expected[] = {0, 14'001'000, 14'002'000, 0, 0, 0, 0, 0};
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(QsoFrequency(n), expected[n]) << "QSO " << n;

    ClearQsoFrequencies();
    std::remove(PathOf("TEST.FRQ").c_str());
    LoadLogFile();
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(QsoFrequency(n), 0u) << "no side file, QSO " << n;
}

TEST_F(FrequencyFileTest, AFrequencyCountsOnlyInTheBandItsRecordNames) {
    Logged(2);
    SetQsoFrequency(1, 14'025'000);
    SetQsoFrequency(2, 14'025'000);
    RecordAt(2).band.Set("40 ");  // moved by a band key since
    EXPECT_EQ(QsoFrequencyInItsBand(1), 14'025'000u);
    EXPECT_EQ(QsoFrequencyInItsBand(2), 0u);
    EXPECT_EQ(QsoFrequency(2), 14'025'000u) << "the entry itself stays as written";
}

}  // namespace
