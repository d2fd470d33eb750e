// Operator configurations: DEFAULT.SET at start-up, Ctrl-D, Ctrl-S, Ctrl-L.
#pragma once
#include <optional>
#include <string_view>

#include "keyer/keyer.h"

// The nine fields of a .SET file's contents; a file of fewer lines or a number line without
// a number throws RunTimeError naming `file` and the line, and nothing is kept.
KeyerSettings ParseOperatorConfig(std::string_view contents, std::string_view file);

// Enter Sends Message: set by --esm and by a .SET file's tenth line ("TRUE" on, any other
// text off; a file of nine lines leaves it as it is). Off by default: Enter walks the
// fields and Ins and "+" send the exchange and TU.
extern bool enterSendsMessage;
// The tenth line of a .SET file's contents: whether it turns ESM on or off (none: leaves it).
std::optional<bool> EsmOfOperatorConfig(std::string_view contents);

// Start-up: DEFAULT.SET, when there is one, applied to the keyer (ApplyKeyerSettings).
void LoadDefaultConfig();
// Ctrl-D: the keyer's nine fields to DEFAULT.SET (replaced whole), and a tenth "TRUE"
// while ESM is on; the bar says so.
void SaveDefaultConfig();
// Ctrl-S: asks for a name (the one rule for typed file names) and writes NAME.SET.
void SaveOperatorConfig();
// Ctrl-L: a menu of the directory's .SET files; the one picked is applied to the keyer and
// named on the status panel.
void LoadOperatorConfig();
