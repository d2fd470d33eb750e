// The commands typed into the call field, and the quit confirmation.
#pragma once
#include <optional>
#include <string_view>

#include "log/entry_category.h"
#include "log/rules_edition.h"

// True when the text was a command (the entry cycle then empties the call field).
bool RunCommand(std::string_view text);
// The quit question; on yes the setup and the log are written back and the orderly end
// follows (does not return). When no, or when either file cannot be written (a bar on the
// log window's edge then says which and why), the call field shows the entry record's
// call again and the cursor is put at its start.
void ConfirmQuit();
// The orderly end after a confirmed quit: keyer removed, screen cleared, setup and log
// written (once start-up has loaded them), records freed; throws ProgramEnd{0}.
[[noreturn]] void OrderlyEnd();
// The menu of the two rules editions in a window whose top left corner is (left, top):
// 2024 first, the bar on `shown`, Enter takes the edition under it; none for Esc.
std::optional<RulesEdition> AskRulesEdition(int left, int top, RulesEdition shown);
// The band and the power class of a single-operator entry under the current rules, in two
// menus whose top left corner is (left, top); Esc keeps the first item (all bands, high).
EntryCategory AskBandAndPower(int left, int top);
