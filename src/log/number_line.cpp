// The one number-line reader of the text files.
#include "log/number_line.h"

#include <charconv>
#include <cmath>

// The number's text: blanks and a plus sign skipped (a minus sign stays for the parser).
static std::string_view NumberText(std::string_view line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    line.remove_prefix(start);
    if (!line.empty() && line.front() == '+') {
        line.remove_prefix(1);
        if (!line.empty() && line.front() == '-') return {};  // "+-5" is no number
    }
    return line;
}

// The number must fill the text up to a blank or the end.
static bool EndsWell(const char* end, std::string_view text) {
    return end == text.data() + text.size() || *end == ' ' || *end == '\t';
}

std::optional<int64_t> IntegerOfLine(std::string_view line, int64_t lowest, int64_t highest) {
    std::string_view text = NumberText(line);
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || !EndsWell(end, text) || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

std::optional<double> RealOfLine(std::string_view line) {
    std::string_view text = NumberText(line);
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || !EndsWell(end, text) || !std::isfinite(value)) return std::nullopt;
    return value;
}
