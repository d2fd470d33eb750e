// The console layer over cell memory: a current window, a cursor relative to it, a
// current text attribute, and cursor output with wrap and scroll inside the window, as the
// PC console library gave them. Key input and waiting go through the platform operations.
#pragma once
#include <cstdint>
#include <string_view>

struct ConsoleState {
    // Current window, absolute and 0-based, inclusive corners.
    int windowLeft = 0, windowTop = 0, windowRight = 79, windowBottom = 24;
    // Cursor, absolute and 0-based (kept inside the window).
    int cursorColumn = 0, cursorRow = 0;
    uint8_t textAttr = 7;
};

extern ConsoleState console;

constexpr uint8_t normalAttr = 7;

// Resets window, cursor and attribute to the whole screen in light grey.
void ResetConsole();
// Current window from absolute 1-based corners; the cursor goes to its top-left. A
// rectangle that does not fit on the screen is ignored.
void SetWindow(int x1, int y1, int x2, int y2);
// Cursor to a window-relative 1-based position; a position outside the window is ignored.
void MoveCursor(int x, int y);
int CursorColumn();  // window-relative, from 1
int CursorRow();     // window-relative, from 1
// Foreground 0-15 (plus 128 for blink) and background 0-7 of the current attribute.
void SetTextColor(int colour);
void SetBackground(int colour);  // the foreground and the blink stay
// Text colour 7 on black: the attribute of a freshly started screen.
void NormalVideo();
// Clears the window to blanks in the current attribute; cursor to 1, 1.
void ClearWindow();
// Writes at the cursor with wrap and scroll inside the window. CR, LF, BS and BEL act as
// controls; every other byte is a character.
void WriteText(std::string_view text);
// Ends the line: cursor to column 1 of the next row, scrolling at the bottom.
void EndLine();
// Clears from the cursor to the end of the window's line.
void ClearToLineEnd();

// A key byte is waiting (the screen is put on the terminal first, at most every 20 ms).
bool KeyPending();
// The next key byte, waiting for it (blocking); an extended key comes as 0 and its scan code.
uint8_t ReadKeyByte();
// Waits until a key byte is pending (true) or a worker has posted news (false); a reader
// that takes news calls it before ReadKeyByte. Keys come first when both wait.
bool WaitKeyOrNews();
// Waits ms milliseconds with the screen kept up to date.
void SleepMs(uint32_t ms);
// The cursor's shape by its scan lines, and the tone (0 = silence), as the platform shows
// and sounds them.
void SetPlatformCursor(uint8_t startLine, uint8_t endLine);
void SetPlatformTone(uint16_t hz);
