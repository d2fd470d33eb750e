// The MULT command: the current band's multipliers, sorted by their first two characters.
#pragma once

void ShowMultiplierList();
