// Code page 437 and Unicode: the 256 characters of the PC text screen as the terminal
// shows them, and typed Unicode characters back to the PC's bytes.
#pragma once
#include <cstdint>

extern const char32_t cp437ToUnicode[256];
// The code page 437 byte of a Unicode character, or -1 when the code page lacks it.
int UnicodeToCp437(char32_t character);
