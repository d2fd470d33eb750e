// Operator configurations: DEFAULT.SET at start-up, Ctrl-D, Ctrl-S, Ctrl-L.
#pragma once
#include <string_view>

#include "keyer/keyer.h"

// The nine fields of a .SET file's contents; a file of fewer lines or a number line without
// a number throws RunTimeError naming `file` and the line, and nothing is kept.
KeyerSettings ParseOperatorConfig(std::string_view contents, std::string_view file);

void LoadDefaultConfig();
void SaveDefaultConfig();
void SaveOperatorConfig();
void LoadOperatorConfig();
