// Small helpers: key codes, text and number conversion, bits, waiting, the name check
// and the falling-text screen saver.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// One key as a code: an ordinary key as its character (1-255), an extended key as its
// scan code * 256 (Up 4800h).
uint16_t ReadKeyCode();
// Drops every key typed ahead (nothing waits for a key).
void FlushKeys();
// The text without any `ch`.
std::string StripChar(std::string_view text, char ch);
// a-z as A-Z; every other byte as it is.
std::string UpperText(std::string_view text);
// The text without the blanks, tabs and line ends at either end.
std::string TrimmedText(std::string_view text);
// 1-based position of the first `ch`, 0 when there is none.
int CharPos(std::string_view text, char ch);
// The value with `decimals` decimals, right-aligned in `width` columns (a wider one is not cut).
std::string RealToText(double value, int width, int decimals);
// The value in upper-case hexadecimal digits, without leading zeros ("0" for 0).
std::string HexText(uint32_t value);
// A file name the system's own names follow: 1 to 8 characters, none of them a blank or
// one of ( ) * + , . / : ; < = > ? [ \ ].
bool IsValidName(std::string_view text);
// The one rule for every file name the operator types (the contest name on the command
// line and at the prompt, a configuration name for Ctrl-S): 1 to 8 characters, each a
// letter A-Z or a-z, a digit, "-" or "_" (the portable file name characters, which
// IsValidName takes too). What the name cannot keep whole (a letter of another alphabet or
// half of one, a control, "|", "&" or any other byte) refuses the name; nothing is dropped.
constexpr size_t typedNameLimit = 8;
bool IsFileNameCharacter(char c);
bool IsTypedFileName(std::string_view name);
// Bit n (0-31) of the value tested, set or cleared; another n changes nothing.
bool BitTest(uint32_t value, int n);
uint32_t BitSet(uint32_t value, int n);
uint32_t BitClear(uint32_t value, int n);
// Waits ms milliseconds; the screen goes on being put on the terminal meanwhile.
void WaitMs(uint32_t ms);
// The screen saver: the text falls down the whole screen, again and again, until a key is
// pressed (the key is not kept); the screen is put back as it was.
void FallingText(std::string_view text);
// Number right-aligned in width columns (no cut), the usual panel and file format.
std::string PadNumber(long value, int width);
