// Length-prefixed text with a fixed maximum: one length byte, then the characters. The
// layout of the log record and the notebook record; a longer value is cut when stored.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <size_t maxLength>
struct ShortString {
    static_assert(maxLength <= 255);
    uint8_t length = 0;
    char chars[maxLength] = {};

    static constexpr size_t capacity = maxLength;

    std::string_view View() const { return {chars, std::min<size_t>(length, maxLength)}; }
    std::string Text() const { return std::string(View()); }
    bool Empty() const { return length == 0; }
    // Stores the value cut to the maximum; bytes behind the new length are zeroed.
    void Set(std::string_view value) {
        length = static_cast<uint8_t>(std::min(value.size(), maxLength));
        std::memset(chars, 0, maxLength);
        if (length > 0) std::memcpy(chars, value.data(), length);
    }
    void Clear() { Set({}); }
    bool operator==(std::string_view other) const { return View() == other; }
};
