// The window toolkit: a stack of framed windows that save the cells they cover, direct
// cell writes clipped to the current window, the highlight bar and the menus built on it,
// line input, the double box, the named cursor shapes and the message bar.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video.h"

// Frame characters: top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
extern const char activeFrameChars[9];
extern const char inactiveFrameChars[9];

// Empties the window stack (before anything is drawn).
void InitWindows();
// Number of open windows (0 when none).
int OpenWindowCount();
// Pushes a framed window over (x1, y1)-(x2, y2) of the screen: the cells it covers, the
// current window, cursor and attribute are saved, the window below gets the inactive
// frame, the new frame and its title are drawn and its interior becomes the current window.
void OpenWindow(int x1, int y1, int x2, int y2, std::string_view title, uint8_t titleColour,
                uint8_t frameColour);
// Pops the top window: its cells, window, cursor and attribute as they were before it
// opened; the window below gets its active frame back. Nothing happens with none open.
void CloseWindow();
// The top window's frame redrawn as active (double) or inactive (single).
void RedrawTopFrame(bool active);
void DrawFrame(std::string_view title, const char* frameChars, uint8_t titleColour,
               uint8_t frameColour);
// The cells of the current window's rectangle (with its frame), and back.
std::vector<Cell> SaveCells();
void RestoreCells(const std::vector<Cell>& buffer);

// Direct cell writes at (x, y) of the current window (1-based), clipped to it; the cursor
// does not move. PutTextCurrent writes in the current attribute, PutChars `count` times one
// character, BlankField `count` blanks in the current attribute, InvertCells XORs the
// attributes of `count` cells with `mask` (the highlight bar).
void PutText(int x, int y, std::string_view text, uint8_t attr);
void PutTextCurrent(int x, int y, std::string_view text);
void PutChars(int x, int y, int count, char ch, uint8_t attr);
void BlankField(int x, int y, int count);
void InvertCells(int x, int y, int count, uint8_t mask);

// 0-based index of the row picked, 255 for Esc.
uint8_t PickItem(int x1, int y1, int x2, int y2, int initial, uint8_t mask, std::string_view hotKeys);
// As PickItem, but Esc gives back the initial index.
uint8_t PickItemKeep(int x1, int y1, int x2, int y2, int initial, uint8_t mask, std::string_view hotKeys);
// A line typed at (x, y) of the current window, at most `width` characters, starting from
// `initial` (a first Backspace takes its last character); Enter gives it, Esc gives empty.
std::string ReadLine(int x, int y, int width, std::string_view initial);
// The console's line read with echo at the cursor: keys of code 32 and above are echoed
// and kept up to maxLength (further ones are dropped), Backspace takes the last one back,
// Esc wipes the line, extended keys are ignored, Enter ends.
std::string ReadEchoLine(int maxLength);
// A double-line box on (x1, y1)-(x2, y2) of the current window in the colour on the
// current background; its interior is left as it is.
void DrawDoubleBox(int x1, int y1, int x2, int y2, uint8_t colour);

// The cursor's shape by its scan lines, and the five named shapes the terminal shows as
// hidden, block, underline or bar.
void SetCursorShape(uint8_t startLine, uint8_t endLine);
void CursorHidden();
void CursorNormal();
void CursorBlock();
void CursorUnderline();
void CursorHalfBlock();

// A one-line message from column 14 of the row, magenta, upper-cased; where a longer bar
// stood before, its tail gives back what it covered.
void ShowMessageBar(int row, std::string_view message);
// The bar below the log window (messageBarRow) said over whatever is being edited: the
// current window, colours and cursor stay as they were.
void SayOnMessageBar(std::string_view message);
// Replaces the file whole (temporary file, sync, rename). A failure leaves the earlier file
// as it was and is said on the message bar at `row` (the file and the system's reason);
// gives whether the file was written. The run goes on either way.
bool SaveFileOrSay(const std::string& name, std::string_view contents, int row);
// No bar is remembered any more (a new screen: InitWindows calls it).
void ForgetMessageBars();
