// The layout text pieces the exports share.
#include "export/export_file.h"

#include "screen/text_helpers.h"

// Cuts and pads text for the exports' columns. Copy turns its 1-based start into an offset and
// gives an empty text for a start of 0 or past the end, where substr could throw.
std::string Copy(std::string_view text, size_t start, size_t count) {
    if (start < 1 || start > text.size()) return {};
    return std::string(text.substr(start - 1, count));
}

std::string PadRight(std::string_view text, size_t width) {
    std::string padded(text);
    if (padded.size() < width) padded.append(width - padded.size(), ' ');
    return padded;
}

std::string PadLeft(std::string_view text, size_t width) {
    if (text.size() >= width) return std::string(text);
    return std::string(width - text.size(), ' ') + std::string(text);
}

std::string CutAndStrip(std::string_view text, size_t count) {
    return StripChar(text.substr(0, count), ' ');
}
