// The QSO entry cycle: the main loop that edits record currentQso field by field,
// checks the call, completes and writes the contact, and moves the entry line on.
#pragma once
#include <string>
#include <string_view>

// The main loop: one turn per contact or edit, for the rest of the run; it ends only
// through the quit (ProgramEnd) or an end request.
[[noreturn]] void RunEntryCycle();
// The duplicate check of a call on a band as the operator meets it: the worked-before
// panel drawn (CheckDupe, ShowWorkedBefore) and, for a duplicate while the keyer is
// sending, CW message 9 sent instead (SendDupeMessage: one hold of the keyer lock); with
// `beepWhenIdle` a duplicate met with the keyer idle beeps once. Gives whether the call is
// a duplicate.
bool ShowDupeCheck(std::string_view call, std::string_view band, bool beepWhenIdle);
// Enter Sends Message on: what Enter would send from the call field of the fresh entry
// line with `call` typed, on the status panel (the call field's typing keys call it).
void ShowEnterSendsForCall(std::string_view call);
