// The QSO entry cycle: the main loop that edits record currentQso field by field,
// checks the call, completes and writes the contact, and moves the entry line on.
#pragma once
#include <string>

[[noreturn]] void RunEntryCycle();
// count beeps at the sidetone frequency: 40 ms tone, 60 ms silence.
void Beep(int count);
std::string DateText();  // DDMMYY of the program clock
std::string TimeText();  // HHMM of the program clock
