// Spot lines read by fields: human and skimmer spots in the layouts real nodes send, the
// lines that are not spots, and the bad lines that are counted, never guessed at.
#include <gtest/gtest.h>

#include <string>

#include "cluster/spot_line.h"

namespace {

struct LineCase {
    const char* line;
    SpotLineKind kind;
    const char* spotter = "";
    uint64_t hz = 0;
    const char* call = "";
    const char* comment = "";
    int minutes = -1;
    bool skimmer = false;
};

const LineCase lineCases[] = {
    // A human spot, padded the way DXSpider pads it.
    {"DX de OK1RR:     14025.0  OK2ABC       up 2                           1234Z",
     SpotLineKind::spot, "OK1RR", 14'025'000, "OK2ABC", "up 2", 12 * 60 + 34},
    // Skimmer names are long: every column moves, the fields stay.
    {"DX de KM3T-2-#: 14100.0 CS3B CW 24 dB 22 WPM NCDXF B 2259Z", SpotLineKind::spot,
     "KM3T-2-#", 14'100'000, "CS3B", "CW 24 dB 22 WPM NCDXF B", 22 * 60 + 59, true},
    {"DX de LZ3CB-#:   7018.20 RW1M  CW 10 dB 18 WPM CQ 2259Z", SpotLineKind::spot, "LZ3CB-#",
     7'018'200, "RW1M", "CW 10 dB 18 WPM CQ", 22 * 60 + 59, true},
    // A locator after the time; no comment at all; no time at all.
    {"DX de W3LPL:  3525.5 OM3ABC 599 TNX 0001Z FN20", SpotLineKind::spot, "W3LPL", 3'525'500,
     "OM3ABC", "599 TNX", 1},
    {"DX de G4ABC: 21010.0 DL1ABC 0930Z", SpotLineKind::spot, "G4ABC", 21'010'000, "DL1ABC", "",
     9 * 60 + 30},
    {"DX de G4ABC: 28010.3 dl1abc/p", SpotLineKind::spot, "G4ABC", 28'010'300, "DL1ABC/P", ""},
    // The frequency glued to the spotter's colon; three decimals kept exactly.
    {"DX de VERYLONGSKIMMER-1-#:1820.125 OK1AB 1200Z", SpotLineKind::spot, "VERYLONGSKIMMER-1-#",
     1'820'125, "OK1AB", "", 12 * 60, true},
    // Not spots: announcements, WWV, talk, prompts, the node's own echo.
    {"To ALL de OK0DXH: contest tonight", SpotLineKind::other},
    {"WWV de VE7CC <18>:   SFI=70, A=4, K=1, No Storms -> No Storms", SpotLineKind::other},
    {"login:", SpotLineKind::other},
    {"", SpotLineKind::other},
    {"DX de", SpotLineKind::other},
    {"DX de OK1RR 14025.0 OK2ABC 1234Z", SpotLineKind::other},
    // Spot lines with an impossible frequency or call.
    {"DX de OK1RR: 14O25.0 OK2ABC 1234Z", SpotLineKind::badFrequency},
    {"DX de OK1RR: 0.5 OK2ABC 1234Z", SpotLineKind::badFrequency},
    {"DX de OK1RR: 999999999 OK2ABC 1234Z", SpotLineKind::badFrequency},
    {"DX de OK1RR: 14025.0001 OK2ABC 1234Z", SpotLineKind::badFrequency},
    {"DX de OK1RR: -14025 OK2ABC 1234Z", SpotLineKind::badFrequency},
    {"DX de OK1RR:", SpotLineKind::badFrequency},
    {"DX de OK1RR: 14025.0", SpotLineKind::badCall},
    {"DX de OK1RR: 14025.0 OKABC 1234Z", SpotLineKind::badCall},
    {"DX de OK1RR: 14025.0 12345 1234Z", SpotLineKind::badCall},
    {"DX de OK1RR: 14025.0 OK2\xC1" "BC 1234Z", SpotLineKind::badCall},
    {"DX de OK1RR: 14025.0 /OK2ABC 1234Z", SpotLineKind::badCall},
    {"DX de OK1RR: 14025.0 OK2ABCDEFGHIJKLM 1234Z", SpotLineKind::badCall},
};

TEST(SpotLine, LinesAreReadByTheirFields) {
    for (const LineCase& c : lineCases) {
        SCOPED_TRACE(c.line);
        Spot spot;
        spot.call = "untouched";
        ASSERT_EQ(ParseSpotLine(c.line, spot), c.kind);
        if (c.kind != SpotLineKind::spot) {
            EXPECT_EQ(spot.call, "untouched");
            continue;
        }
        EXPECT_EQ(spot.spotter, c.spotter);
        EXPECT_EQ(spot.frequencyHz, c.hz);
        EXPECT_EQ(spot.call, c.call);
        EXPECT_EQ(spot.comment, c.comment);
        EXPECT_EQ(spot.timeMinutes, c.minutes);
        EXPECT_EQ(spot.skimmer, c.skimmer);
    }
}

TEST(SpotLine, AnOverLongLineIsRefusedAndALongCommentCut) {
    std::string line = "DX de OK1RR: 14025.0 OK2ABC ";
    std::string comment(longestClusterLine - line.size() - 6, 'x');
    Spot spot;
    ASSERT_EQ(ParseSpotLine(line + comment + " 1234Z", spot), SpotLineKind::spot);
    EXPECT_EQ(spot.comment, comment.substr(0, longestSpotComment));
    EXPECT_EQ(ParseSpotLine(line + comment + "x 1234Z", spot), SpotLineKind::tooLong);
}

TEST(SpotLine, FrequencyTextRoundsToTenthsOfKhz) {
    EXPECT_EQ(FrequencyKhzText(14'025'000), "14025.0");
    EXPECT_EQ(FrequencyKhzText(7'018'250), "7018.3");
    EXPECT_EQ(FrequencyKhzText(1'820'049), "1820.0");
    EXPECT_EQ(FrequencyKhzText(28'009'960), "28010.0");
}

}  // namespace
