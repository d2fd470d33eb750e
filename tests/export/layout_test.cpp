// The export rules that the kept files show only once: the band and power words of the
// Cabrillo category, plain ASCII from station texts in code page 437, the claimed score
// from the log's own totals, and the result file's wide columns.
#include "export/cabrillo.h"
#include "export/equipment.h"
#include "export/printed_log.h"
#include "export/result_file.h"
#include "export_fixture.h"

namespace {

class LayoutTest : public ExportTest {
protected:
    std::vector<std::string> CabrilloLines() {
        EXPECT_TRUE(WriteCabrilloLog("TEST"));
        return CrLfLines(FileBytes("TEST.CBR"));
    }
};

TEST_F(LayoutTest, TheCategoryNamesTheOneBandUsedOrAllAndThePowerClass) {
    struct Case {
        std::vector<const char*> bands;  // of the logged contacts
        int currentBand;
        uint16_t power;
        const char* category;
    };
    const Case cases[] = {
        {{"80 ", "80 "}, 2, 100, "CATEGORY: SINGLE-OP 80M  LOW"},
        {{"160"}, 1, 6, "CATEGORY: SINGLE-OP 160M LOW"},
        {{"10 "}, 6, 5, "CATEGORY: SINGLE-OP 10M  QRP"},
        {{"80 "}, 3, 101, "CATEGORY: SINGLE-OP ALL  HIGH"},  // the entry line's band counts
        {{}, 1, 1, "CATEGORY: SINGLE-OP 160M QRP"},
        {{"20 ", "15 "}, 4, 9999, "CATEGORY: SINGLE-OP ALL  HIGH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        SetUp();
        std::vector<Contact> log;
        for (const char* band : c.bands) log.push_back(Worked(band, "DL1ABC"));
        LoadLog(log, c.currentBand);
        equipment.power = c.power;
        ASSERT_TRUE(WritePrintedLog("TEST"));  // sets the band-used flags, as PRINTLOG does
        std::vector<std::string> lines = CabrilloLines();
        ASSERT_GE(lines.size(), 15u);
        EXPECT_EQ(lines[2], c.category);
        EXPECT_EQ(lines[11], "SOAPBOX: PWR:" + std::to_string(c.power));
        TearDown();
    }
}

TEST_F(LayoutTest, StationTextsInCodePage437ReachTheCabrilloFileAsPlainAscii) {
    LoadLog({Worked("20 ", "DL1ABC")}, 4);
    station.operatorName = "J\x81RGEN M\x9ALLER";   // ü, Ü
    station.homeAddress = "HAUPTSTRA\xE1" "E 1, K\x94LN";  // ß, ö
    equipment.rig = "FT-1000 \xC4\xC4 TS-850";  // box drawing
    equipment.club = "\x91RO CLUB";             // æ
    ASSERT_TRUE(WritePrintedLog("TEST"));
    std::vector<std::string> lines = CabrilloLines();
    ASSERT_GE(lines.size(), 15u);
    EXPECT_EQ(lines[4], "CLUB: aeRO CLUB");
    EXPECT_EQ(lines[6], "NAME: JuRGEN MULLER");
    EXPECT_EQ(lines[7], "ADDRESS: HAUPTSTRAssE 1, KoLN");
    EXPECT_EQ(lines[10], "SOAPBOX: RIG:FT-1000 ?? TS-850");
    for (const std::string& line : lines)
        for (char c : line) EXPECT_LT(static_cast<unsigned char>(c), 0x80u) << line;
    std::string printed = FileBytes("TEST.FIL");
    EXPECT_NE(printed.find("OPERATOR         :  J\x81RGEN M\x9ALLER"), std::string::npos)
        << "the printed log keeps the code page";
}

TEST_F(LayoutTest, TheClaimedScoreComesFromTheLogNotFromTheLastPanelDrawing) {
    LoadLog(MixedLog(), 5);
    // Totals as a panel drawn before the last contacts would have left them.
    score.totalMultipliers = 3;
    score.totalPoints = 4;
    std::vector<std::string> lines = CabrilloLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3], "CLAIMED-SCORE: 460") << "20 multipliers x 23 points";
    ASSERT_TRUE(WritePrintedLog("TEST"));
    std::string printed = FileBytes("TEST.FIL");
    EXPECT_NE(printed.find("CLAIMED SCORE    :  460\r\n"), std::string::npos);
    EXPECT_EQ(score.totalMultipliers, 3) << "the exports change nothing in memory";
}

TEST_F(LayoutTest, TheResultFileTurnsTheDateAndFillsItsWideColumns) {
    std::vector<Contact> log(1234, Worked("20 ", "DL1ABC"));
    log[0] = {"20 ", "DL/OK1ABCD/QRP", "050203", "1834", "599", "579", "001", "", 1};
    LoadLog(log, 4);
    ASSERT_TRUE(WriteResultFile("TEST"));
    std::vector<std::string> lines = CrLfLines(FileBytes("TEST.RES"));
    ASSERT_EQ(lines.size(), 1234u);
    EXPECT_EQ(lines[0], "02/05/03 1834    1 20  CW  DL/OK1ABCD/QRP 579");
    EXPECT_EQ(lines[1233].substr(14, 4), "1234") << "columns 15-18";
}

}  // namespace
