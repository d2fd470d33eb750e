// The log window: eight consecutive contacts with the entry line among them, and the
// navigation that moves the entry line over the log.
#pragma once
#include <string>
#include <string_view>

#include "log/qso_log.h"

// Where RedrawLogWindow puts the entry record: on the top row, or on the bottom row.
enum class Anchor { top, bottom };

// Draws the frame and its column header on the whole screen and clears the interior to
// the green working area; the bottom edge is plain again (a standing warning is gone).
void DrawLogWindow();
// After the log is loaded: the last seven contacts and the fresh entry record below them
// (the window scrolls as they are written); sets entryRow and currentQso = nextQso.
void FillLogWindow();
// The eight rows again from currentQso: on the top row (Anchor::top), or ending with it on
// the bottom row (Anchor::bottom, only when seven records precede it). Draws in the
// current window, which must be the log window's interior.
void RedrawLogWindow(Anchor anchor);
// Current window back to the log window's interior (columns 2-60, rows 10-17), green
// background, white text.
void UseLogWindow();
// Record n's cells on interior row `row` (a slot the log does not have: the row blanked).
void ShowLogLine(int n, int row);
// The points as a log line shows them: marked when the contact lies outside the contest
// period ("0!").
std::string PointsCellText(const QsoRecord& record);
// A warning that stays on the frame's bottom edge (red, cut to the edge) until replaced;
// an empty text draws the plain edge again. The console's window and cursor stay.
void ShowLogWarning(std::string_view text);
// A warning stands on the bottom edge: nothing else is drawn there until it goes.
bool LogWarningShown();
// The warning while completed contacts are not on the disk ("LOG NOT WRITTEN: " the
// reason, and how many are only in memory); the plain edge once all are written.
void ShowLogWriteState();
// The bar names the logged contact on the entry line, which the keys now edit, and the key
// back to the new one (after a find and after Alt-F). The log window is current after.
void SayEditedContact();
// Blanks width + 1 cells at (column, row) of the current window, writes the text from the
// first and leaves the cursor behind it.
void ShowCell(int column, int row, int width, std::string_view text);
// The navigation: the entry line one record up or down (the window scrolls at its edges),
// a page of eight up or down, to either end in one move (one step when a key was already
// waiting, which is dropped), straight to the first record or to the fresh one, or to a
// number asked for in a " JUMP TO " window (a number outside the log changes nothing).
// Each move draws the window at most once: it costs the eight lines, not the distance. Each changes currentQso and entryRow and draws
// the log window; none writes a file.
void LineUp();
void LineDown();
void PageUp();
void PageDown();
void ScrollToFirst();
void ScrollToLast();
void JumpToFirst();
void JumpToLast();
void JumpToQso();
