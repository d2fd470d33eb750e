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
bool BitTest(uint32_t value, int n);
uint32_t BitSet(uint32_t value, int n);
uint32_t BitClear(uint32_t value, int n);
void WaitMs(uint32_t ms);
void FallingText(std::string_view text);
// Number right-aligned in width columns (no cut), the usual panel and file format.
std::string PadNumber(long value, int width);
