// Operator configurations: DEFAULT.SET at start-up, Ctrl-D, Ctrl-S, Ctrl-L.
#pragma once
#include <string_view>

#include "keyer/keyer.h"

// The nine fields of a .SET file's contents; a file of fewer lines or a number line without
// a number throws RunTimeError naming `file` and the line, and nothing is kept.
KeyerSettings ParseOperatorConfig(std::string_view contents, std::string_view file);

// Start-up: DEFAULT.SET, when there is one, applied to the keyer (ApplyKeyerSettings).
void LoadDefaultConfig();
// Ctrl-D: the keyer's nine fields to DEFAULT.SET (replaced whole); the bar says so.
void SaveDefaultConfig();
// Ctrl-S: asks for a name (the one rule for typed file names) and writes NAME.SET.
void SaveOperatorConfig();
// Ctrl-L: a menu of the directory's .SET files; the one picked is applied to the keyer and
// named on the status panel.
void LoadOperatorConfig();
