// The commands typed into the call field, and the quit confirmation.
#pragma once
#include <string_view>

// True when the text was a command (the entry cycle then empties the call field).
bool RunCommand(std::string_view text);
// The quit question; on yes the orderly end (does not return), else the call field is
// blanked and the cursor put at its start.
void ConfirmQuit();
