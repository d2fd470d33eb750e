// The number lines of the system's text files (the .PAR setup, the .SET configurations, the
// clock correction): blanks, an optional sign, the number, then a blank or the line's end;
// whatever follows is skipped. Every text format reads its numbers here, so that all of
// them take and refuse the same lines.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

// The integer on the line, or nothing when the line holds none in lowest..highest.
std::optional<int64_t> IntegerOfLine(std::string_view line, int64_t lowest, int64_t highest);
// The finite real on the line ("1.5", " 1.0000000000E+00"), or nothing.
std::optional<double> RealOfLine(std::string_view line);
