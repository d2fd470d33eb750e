// The terminal platform: the real program's display and keyboard. ncursesw sets the
// terminal up (modes, full-screen mode, its terminfo entry); the renderer puts the cells of
// cell memory that changed since the last present on it (code page 437 shown as Unicode,
// or through the terminal's line drawing outside UTF-8 locales; the PC colours; the cursor
// shapes as hidden, block, underline and bar), and the key read turns the terminal's bytes
// into PC key codes through the key decoder while keeping the display fresh. Keys wait
// while the terminal is too small to show the screen; a suspend (SIGTSTP) hands the
// terminal back and the resume draws everything again.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Starts on the controlling terminal (/dev/tty) with TERM from the environment, installs
// the signal handlers and the platform operations, and selects the sidetone backend of
// --tone. False with a message for the operator when there is no usable terminal.
bool StartTerminalPlatform(std::string& error);
// Starts the renderer on the given streams as terminal type `term` (the benchmark and the
// tests drive it into a file). When `out` is not a terminal the screen is `rows` x
// `columns`. The caller keeps the streams and closes them after StopTerminalPlatform.
bool StartTerminalPlatformOn(FILE* out, FILE* in, const char* term, int rows, int columns,
                             std::string& error);
// Puts the terminal back as it was (cursor style, keypad, modified keys, bracketed paste,
// normal screen) once the last frame has reached it; harmless when the platform is not
// running. The platform operations are left inert.
void StopTerminalPlatform();
bool TerminalPlatformActive();
// Takes a new terminal size as a resize would (for outputs that are not terminals): a
// size below 80 x 25 shows the notice, a big enough one redraws everything.
void ResizeTerminal(int rows, int columns);

// How one cell attribute is shown with the colours the terminal has.
struct CellLook {
    short foreground = -1;  // curses colour numbers (8-15 bright), -1 without colour
    short background = -1;
    bool bold = false, blink = false, reverse = false;
    bool operator==(const CellLook&) const = default;
};
// `colours` is the terminal's colour count: 16 or more shows bright foregrounds directly,
// 8 shows them bold, fewer than 8 maps the attribute to reverse and bold.
CellLook LookOfAttribute(uint8_t attr, int colours);

// How one PC cursor shape (start and end scan line) is shown.
struct CursorLook {
    int visibility = 1;  // as curs_set: 0 hidden, 1 normal, 2 very visible
    int style = 0;       // DECSCUSR parameter (2 block, 3 blinking underline, 4 underline,
                         // 6 bar); 0 for a hidden cursor
    bool operator==(const CursorLook&) const = default;
};
CursorLook LookOfCursorShape(uint8_t startLine, uint8_t endLine);
// Whether the terminal takes DECSCUSR (ESC [ n SP q): its terminfo entry says so, or TERM
// names a terminal known to take it (xterm, VTE, konsole, tmux and the like).
bool TermOffersCursorStyles(const char* term, bool hasStyleCapability);

// Code page 437 text as UTF-8, the way the terminal shows it (control codes as blanks).
std::string Utf8OfCp437(std::string_view text);
// Code page 437 text as plain ASCII (accents dropped, box pieces as + - |, blocks as #):
// what a display without UTF-8 shows where its line drawing and its locale cannot.
std::string AsciiOfCp437(std::string_view text);
// Code page 437 text in the character set of the locale the terminal ran in: UTF-8 or
// plain ASCII, for what is printed after the terminal is put back.
std::string TerminalTextOfCp437(std::string_view text);

// The plain notice shown while the terminal is smaller than the screen.
std::string TooSmallNotice(int columns, int rows);
