// Small helpers: key codes, text and number conversion, bits, waiting, the name check
// and the falling-text screen saver.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// One key as a code: an ordinary key as its character (1-255), an extended key as its
// scan code * 256 (Up 4800h).
uint16_t ReadKeyCode();
void FlushKeys();
std::string StripChar(std::string_view text, char ch);
std::string UpperText(std::string_view text);
int CharPos(std::string_view text, char ch);
std::string RealToText(double value, int width, int decimals);
std::string HexText(uint32_t value);
bool IsValidName(std::string_view text);
// The one rule for every file name the operator types (the contest name on the command
// line and at the prompt, a configuration name for Ctrl-S): 1 to 8 characters, each a
// letter A-Z or a-z, a digit, "-" or "_" (the portable file name characters, which
// IsValidName takes too). What the name cannot keep whole (a letter of another alphabet or
// half of one, a control, "|", "&" or any other byte) refuses the name; nothing is dropped.
constexpr size_t typedNameLimit = 8;
bool IsFileNameCharacter(char c);
bool IsTypedFileName(std::string_view name);
bool BitTest(uint32_t value, int n);
uint32_t BitSet(uint32_t value, int n);
uint32_t BitClear(uint32_t value, int n);
void WaitMs(uint32_t ms);
void FallingText(std::string_view text);
// Number right-aligned in width columns (no cut), the usual panel and file format.
std::string PadNumber(long value, int width);
