// The contacts' own frequencies in the exports: the Cabrillo frequency column in whole kHz
// where the radio gave it and the band's edge where not; the ADIF FREQ field in MHz only
// where it is known. A frequency outside the band its record names counts as not known.
#include "export/adif.h"
#include "export/cabrillo.h"
#include "export_fixture.h"
#include "log/qso_frequency.h"

namespace {

class FrequencyExportTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        ClearQsoFrequencies();
    }
    void TearDown() override {
        ClearQsoFrequencies();
        ExportTest::TearDown();
    }
};

TEST_F(FrequencyExportTest, TheKnownFrequencyReplacesTheBandEdge) {
    struct Row {
        const char* band;
        uint32_t hz;              // 0: not known
        const char* cabrillo;     // the line's first 13 columns
        const char* adifFreq;     // the FREQ field, "" for none
    };
    const Row rows[] = {
        {"20 ", 14'025'000, "QSO: 14025 CW", "<freq:9>14.025000 "},
        {"20 ", 14'025'999, "QSO: 14025 CW", "<freq:9>14.025999 "},  // whole kHz, cut down
        {"160", 1'830'500, "QSO:  1830 CW", "<freq:8>1.830500 "},
        {"10 ", 29'700'000, "QSO: 29700 CW", "<freq:9>29.700000 "},
        {"20 ", 0, "QSO: 14000 CW", ""},
        {"20 ", 7'015'000, "QSO: 14000 CW", ""},  // the record was moved to 20 m since
    };
    std::vector<Contact> log;
    for (const Row& row : rows) log.push_back(Worked(row.band, "DL1ABC"));
    LoadLog(log, 4);
    int q = 0;
    for (const Row& row : rows) SetQsoFrequency(++q, row.hz);

    ASSERT_TRUE(WriteCabrilloLog("TEST"));
    std::vector<std::string> lines = CrLfLines(FileBytes("TEST.CBR"));
    ASSERT_EQ(lines.size(), 14 + std::size(rows) + 1);
    ASSERT_TRUE(WriteAdifLog("TEST"));
    std::vector<std::string> adif = CrLfLines(FileBytes("TEST.ADI"));
    ASSERT_EQ(adif.size(), 1 + 2 * std::size(rows));
    q = 0;
    for (const Row& row : rows) {
        const std::string& line = lines[static_cast<size_t>(14 + q)];
        EXPECT_EQ(line.substr(0, 13), row.cabrillo) << "QSO " << q + 1;
        EXPECT_EQ(line.size(), 77u) << "the columns behind stay where they were: " << line;
        const std::string& first = adif[static_cast<size_t>(1 + 2 * q)];
        std::string band = first.substr(first.find("<band:"));
        EXPECT_EQ(band.substr(band.find(' ') + 1), row.adifFreq) << "QSO " << q + 1 << ": " << first;
        ++q;
    }
}

}  // namespace
