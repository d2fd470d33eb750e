// The main screen's fixed places and the PC text colours by name: the one place that says
// where the log window, the entry line's cells, the panels and the message bars stand.
// Columns and rows count from 1 on the 80 x 25 screen; entry-line columns count inside the
// log window's interior.
#pragma once
#include <string_view>
#include <cstdint>

// The 16 PC text colours; a cell attribute is background * 16 + foreground, bit 7 blinks.
enum PcColour : uint8_t {
    colourBlack = 0,
    colourBlue = 1,
    colourGreen = 2,
    colourCyan = 3,
    colourRed = 4,
    colourMagenta = 5,
    colourBrown = 6,
    colourLightGrey = 7,
    colourDarkGrey = 8,
    colourLightBlue = 9,
    colourLightGreen = 10,
    colourLightCyan = 11,
    colourLightRed = 12,
    colourLightMagenta = 13,
    colourYellow = 14,
    colourWhite = 15,
};

constexpr uint8_t Attribute(uint8_t background, uint8_t foreground) {
    return static_cast<uint8_t>(background * 16 + foreground);
}

// A rectangle of the screen, corners included.
struct ScreenRect {
    int left, top, right, bottom;
};

// The log window: its frame, and the interior that is the main screen's working area
// (white on green), eight rows of contacts.
constexpr ScreenRect logFrame{1, 9, 61, 18};
constexpr ScreenRect logInterior{2, 10, 60, 17};
constexpr int logRows = 8;

// The cells of the entry line (and of every log line), as columns of the log interior.
constexpr int numberColumn = 4, timeColumn = 9, callColumn = 14, bandColumn = 29;
constexpr int rstSentColumn = 33, rstRcvdColumn = 37, nrrColumn = 41, pointsColumn = 47;
constexpr int multiplierColumn = 52;
// The mark after the points of a contact made outside the contest period ("0!").
constexpr std::string_view periodMark = "!";
constexpr int callCellWidth = 14, multiplierCellWidth = 6;

// The panels around the log window.
constexpr ScreenRect statusPanel{1, 1, 61, 8};         // white on red, the settings
constexpr ScreenRect statisticsPanel{62, 2, 80, 23};   // on cyan, beside the log
constexpr ScreenRect workedBeforePanel{1, 19, 61, 25}; // on blue, below the log
constexpr ScreenRect lowerPanel{1, 19, 60, 25};        // the commands' area below the log

// The message bars below the log window, and the notice row at the bottom.
constexpr int messageBarRow = 19;
constexpr int secondMessageBarRow = 20;
constexpr int noticeRow = 25;

// The clock's eight characters in row 1.
constexpr int clockColumn = 71, clockRow = 1;
