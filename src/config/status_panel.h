// The status panel (rows 1-8), the clock and help corners, and the help window.
#pragma once
#include <string>
#include <string_view>
#include <vector>

void DrawStatusPanel(std::string_view portName, std::string_view configName);
// The rules edition in the panel's title box, row 2 from column 36 ("RULES 2024" or
// "RULES CLASSIC"). Leaves the panel window as DrawStatusPanel does.
void ShowRulesEdition();
void ShowHelp();
// The 55 lines of the help window (index 0 is line 1).
const std::vector<std::string>& HelpText();
