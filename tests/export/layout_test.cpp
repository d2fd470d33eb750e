// The export rules that the kept files show only once: the band and power words of the
// Cabrillo category, plain ASCII from station texts in code page 437, the claimed score
// from the log's own totals, and the result file's wide columns.
#include <algorithm>

#include "contest/rules.h"
#include "export/cabrillo.h"
#include "export/equipment.h"
#include "export/printed_log.h"
#include "export/result_file.h"
#include "export_fixture.h"
#include "log/rules_edition.h"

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

// Cabrillo 3.0: a tag with no value is left out (the committee's robot refuses an empty
// one), and the portable address, where the station was, is written.
TEST_F(LayoutTest, ACabrillo3TagWithoutAValueIsLeftOutAndThePortableAddressIsWritten) {
    struct Case {
        const char* emptied;
        void (*empty)();
        const char* tag;  // the line that goes
    };
    const Case cases[] = {
        {"club", [] { equipment.club.clear(); }, "CLUB: "},
        {"operators", [] { equipment.operators.clear(); }, "OPERATORS: "},
        {"rig", [] { equipment.rig.clear(); }, "SOAPBOX: RIG:"},
        {"antenna", [] { equipment.antenna = "   "; }, "SOAPBOX: ANT:"},
        {"operator name", [] { station.operatorName.clear(); }, "NAME: "},
        {"home address", [] { station.homeAddress.clear(); }, "ADDRESS: "},
        {"portable address", [] { station.portableAddress.clear(); }, "SOAPBOX: PORTABLE:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emptied);
        SetUp();
        UseRulesEdition(RulesEdition::edition2024);
        LoadLog({Worked("20 ", "DL1ABC")}, 4);
        std::vector<std::string> full = CabrilloLines();
        EXPECT_NE(std::find(full.begin(), full.end(), "SOAPBOX: PORTABLE:CHATA 2"), full.end());
        c.empty();
        std::vector<std::string> lines = CabrilloLines();
        EXPECT_EQ(lines.size() + 1, full.size());
        for (const std::string& line : lines) {
            EXPECT_FALSE(line.starts_with(c.tag)) << line;
            EXPECT_NE(line.back(), ' ') << "no tag ends without a value: " << line;
        }
        UseRulesEdition(RulesEdition::classic);
        TearDown();
    }
}

// A time corrected with Alt-F after the contact was logged: the QSO lines of both files go
// in time order (the checkers sort by time), same-minute contacts in log order; the 2.0
// file keeps its fourteen header lines, empty ones too.
TEST_F(LayoutTest, CabrilloQsoLinesAreInTimeOrderAfterATimeCorrection) {
    for (RulesEdition edition : {RulesEdition::classic, RulesEdition::edition2024}) {
        SCOPED_TRACE(edition == RulesEdition::classic ? "2.0" : "3.0");
        SetUp();
        UseRulesEdition(edition);
        equipment.club.clear();
        std::vector<Contact> log = {Worked("20 ", "DL1AAA"), Worked("20 ", "DL2BBB"), Worked("20 ", "DL3CCC"),
                                    Worked("20 ", "DL4DDD")};
        log[0].time = "1210";
        log[1].time = "1205";  // corrected to a time before contact 1
        log[2].time = "1210";
        log[3].date = "100526";
        log[3].time = "0001";  // the next day
        LoadLog(log, 4);
        std::vector<std::string> calls;
        size_t header = 0;
        for (const std::string& line : CabrilloLines()) {
            if (line.starts_with("QSO: ")) {
                calls.push_back(line.substr(55, 6));
            } else if (calls.empty()) {
                ++header;
            }
        }
        EXPECT_EQ(calls, (std::vector<std::string>{"DL2BBB", "DL1AAA", "DL3CCC", "DL4DDD"}));
        if (edition == RulesEdition::classic) {
            EXPECT_EQ(header, 14u) << "CLUB: stays, empty";
        }
        UseRulesEdition(RulesEdition::classic);
        TearDown();
    }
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
