// The " GMT OK? " window that sets the program clock, the clock correction file that keeps
// it across restarts, and the time edit of one contact.
#pragma once
#include <cstdint>
#include <string>

// The " GMT OK? " window: sets the program clock's time and date as typed, shows beside
// the time how far it stands from the PC's clock while a correction is in force, and
// writes the correction to VARNO.CLK when it changed (a bar says when the disk refuses).
void CheckClock();
// Start-up: the program clock takes the correction kept in VARNO.CLK, when there is one.
// A file without a number of seconds throws RunTimeError.
void LoadClockCorrection();
// The correction as the window shows it: "" under a second, "+01:30:00", "-00:00:05",
// "+2d03:04" from a day on.
std::string CorrectionText(int64_t micros);
// Alt-F: the time and date of the contact on the entry line edited in a small window;
// its log line shows the new values at once.
void EditContactTime();
