// The log window: eight consecutive contacts with the entry line among them, and the
// navigation that moves the entry line over the log.
#pragma once
#include <string_view>

enum class Anchor { top, bottom };

void DrawLogWindow();
void FillLogWindow();
void RedrawLogWindow(Anchor anchor);
// Current window back to the log window's interior (columns 2-60, rows 10-17), green
// background, white text.
void UseLogWindow();
void ShowLogLine(int n, int row);
// A warning that stays on the frame's bottom edge (red, cut to the edge) until replaced;
// an empty text draws the plain edge again. The console's window and cursor stay.
void ShowLogWarning(std::string_view text);
// A warning stands on the bottom edge: nothing else is drawn there until it goes.
bool LogWarningShown();
// The warning while completed contacts are not on the disk ("LOG NOT WRITTEN: " the
// reason, and how many are only in memory); the plain edge once all are written.
void ShowLogWriteState();
void ShowCell(int column, int row, int width, std::string_view text);
void LineUp();
void LineDown();
void PageUp();
void PageDown();
void ScrollToFirst();
void ScrollToLast();
void JumpToFirst();
void JumpToLast();
void JumpToQso();
