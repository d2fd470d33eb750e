// The small text pieces the exports' fixed layouts are made of. Each export is built whole
// in memory and then replaces its file in one step (SaveFileOrSay, screen/windows.h), so a
// full disk or a crash leaves the earlier export as it was and a failure is told on the
// message bar while the run goes on.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Every line of an export ends with CR LF.
inline constexpr char lineEnd[] = "\r\n";
// The line that ends a page of the printed log: a form feed alone.
inline constexpr char formFeedLine[] = "\x0C\r\n";

// Record q as the exports write it: a control byte (below 32, or 127) in any of its texts
// would break a line of every format (a call holding CR LF splits a Cabrillo QSO line), so
// each is replaced by '?' and the record counted (CleanedRecordCount). The log itself is
// left as it is.
struct QsoRecord;
QsoRecord ExportRecord(int q);
// How many records ExportRecord had to change since ForgetCleanedRecords (each once).
size_t CleanedRecordCount();
void ForgetCleanedRecords();

// `count` characters of `text` from the 1-based `start`, as far as the text reaches.
std::string Copy(std::string_view text, size_t start, size_t count);
// The text followed (PadRight) or preceded (PadLeft) by spaces up to `width`; never cut.
std::string PadRight(std::string_view text, size_t width);
std::string PadLeft(std::string_view text, size_t width);
// The first `count` characters of `text` with every space removed.
std::string CutAndStrip(std::string_view text, size_t count);
