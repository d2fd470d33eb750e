// Operator configurations: DEFAULT.SET at start-up, Ctrl-D, Ctrl-S, Ctrl-L.
#pragma once

void LoadDefaultConfig();
void SaveDefaultConfig();
void SaveOperatorConfig();
void LoadOperatorConfig();
