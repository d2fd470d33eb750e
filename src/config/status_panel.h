// The status panel (rows 1-8), the clock and help corners, and the help window.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rig.h"

// Draws the panel and the corners; with a radio in use, its line too.
void DrawStatusPanel(std::string_view portName, std::string_view configName);

// The radio's line: inside the title box, right of the title (which ends at column 30), on
// screen row 2, columns 33-53; white on red, a warning in yellow on red. Connected, it reads
// "RIG ", the frequency in kHz (7 columns, 1 decimal), a space and "CW" on a contest band
// in CW; the mode and "!" in another mode; "NO BAND" outside the six bands. Otherwise
// "RIG CONNECTING" (no answer yet) or "RIG LOST" (the radio stopped answering or cannot
// be opened; it is opened again in the background).
constexpr int rigStatusColumn = 33, rigStatusRow = 2;
constexpr size_t rigStatusWidth = 21;
struct RigStatus {
    std::string text;
    bool warning = false;
};
RigStatus RigStatusOf(const RigReading& reading);
// Writes the radio's line straight into cell memory, whatever window is current.
void ShowRigStatus(const RigReading& reading);
// The rules edition on the title box's bottom edge, from column 7: " RULES 2024 " under the
// current rules; under the classic rules the plain edge, as the panel has always been.
// Leaves the panel window as DrawStatusPanel does.
void ShowRulesEdition();
// Enter Sends Message: what Enter sends now, right of the title box in columns 55-61,
// "ENTER:" on row 2 above the message on row 3 ("CQ", "EXCH", "TU", "CALL TU"; yellow on
// red); empty clears both rows. Straight into cell memory, whatever window is current.
constexpr int enterSendsColumn = 55, enterSendsRow = 2;
constexpr size_t enterSendsWidth = 7;
void ShowEnterSends(std::string_view message);
// The score board's last answer on the title box's bottom edge, screen row 3, columns
// 20-32 (between the rules edition and the tone): " POST OK ", " POST 401 ", ...; white on
// red, a warning in yellow on red. Kept, so that every later drawing of the panel shows it
// again; an empty text gives the plain edge back.
constexpr int scorePostColumn = 20, scorePostRow = 3;
constexpr size_t scorePostWidth = 13;
void ShowScorePostLine(std::string_view text, bool warning);
void ShowHelp();
// The CQ loop's value on the panel's row 8 from column 46: "OFF", "ON" while it repeats,
// "HELD" while a key holds it, with the pause in seconds.
std::string CqLoopValue(bool on, bool held, int32_t loopTicks);
// Foreground: row 8's loop value written again when the loop changed since it was last
// shown (the held loop after Ins, a message key, Esc, typing in the call field, "+"),
// the current window, colours and cursor kept.
void ShowCqLoopState();
// The 55 lines of the help window (index 0 is line 1).
const std::vector<std::string>& HelpText();
