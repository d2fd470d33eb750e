// The QSO entry cycle: the main loop that edits record currentQso field by field,
// checks the call, completes and writes the contact, and moves the entry line on.
#pragma once
#include <string>

[[noreturn]] void RunEntryCycle();
