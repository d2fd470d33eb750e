// What the four exports share: each is built whole in memory and then replaces its file
// in one step (temporary file, sync, rename), so a full disk or a crash leaves the earlier
// export as it was; a failure is told on the message bar and the run goes on. Also the
// small text pieces their fixed layouts are made of.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Every line of an export ends with CR LF.
inline constexpr char lineEnd[] = "\r\n";
// The line that ends a page of the printed log: a form feed alone.
inline constexpr char formFeedLine[] = "\x0C\r\n";

// Replaces `name` in the contest directory by `contents`. When that fails, the message bar
// on `row` shows the file and the system's reason, the earlier file is untouched, and the
// result is false.
bool SaveExport(const std::string& name, std::string_view contents, int row);

// `count` characters of `text` from the 1-based `start`, as far as the text reaches.
std::string Copy(std::string_view text, size_t start, size_t count);
// The text followed (PadRight) or preceded (PadLeft) by spaces up to `width`; never cut.
std::string PadRight(std::string_view text, size_t width);
std::string PadLeft(std::string_view text, size_t width);
// The first `count` characters of `text` with every space removed.
std::string CutAndStrip(std::string_view text, size_t count);
