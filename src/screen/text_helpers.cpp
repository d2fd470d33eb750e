// The small helpers every screen shares: one key as one code, text and number conversion,
// single bits of 32-bit values, the millisecond wait, the file-name check and the
// falling-text screen saver.
#include "screen/text_helpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/console.h"
#include "platform/video.h"

// Turns raw key bytes, numbers and names into the forms the screens use, and runs one animation on
// the cell screen. RealToText and PadNumber both pad through AlignRight, the three bit functions
// share one mask table, and typed names pass IsValidName before a narrower test of each character.
// FallingText copies the whole screen, repaints it step by step through WriteFallingStep and
// SetCellAttrs until a key is pending, then writes the copy back.
uint16_t ReadKeyCode() {
    uint8_t byte = ReadKeyByte();
    if (byte != 0) return byte;
    // A zero byte means a scan code follows; left unread, it would pass for an ordinary key on the
    // next call.
    return static_cast<uint16_t>(ReadKeyByte() << 8);
}

void FlushKeys() {
    while (KeyPending()) ReadKeyByte();
}

std::string StripChar(std::string_view text, char ch) {
    std::string result;
    for (char c : text)
        if (c != ch) result += c;
    return result;
}

static char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperText(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = UpperChar(c);
    return result;
}

std::string TrimmedText(std::string_view text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    // Text of blanks alone ends here, since substr would throw on a start of npos.
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Only ch is upper-cased, so text must hold its letters in upper case: 'q' in "AQ" gives 2, but in
// "aq" gives 0.
int CharPos(std::string_view text, char ch) {
    size_t position = text.find(UpperChar(ch));
    return position == std::string_view::npos ? 0 : static_cast<int>(position) + 1;
}

// Right-aligned in width columns; a longer text is not cut.
static std::string AlignRight(std::string text, int width) {
    // The size is compared as int because a negative width converted to unsigned would become a
    // huge padding count.
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
    return text;
}

std::string RealToText(double value, int width, int decimals) {
    char buffer[64];
    // Decimals that reach a positive width select exponent form: width 10 with 10 decimals leaves
    // 3 digits, so 1.5 becomes " 1.500E+00".
    if (decimals < width || width <= 0) {
        // Rounding half away from zero, as the fixed-point conversion of the PC did.
        int places = std::max(decimals, 0);
        double scale = 1.0;
        for (int i = 0; i < places; ++i) scale *= 10.0;
        // With 0 decimals 2.5 gives 3, where printf alone rounds the tie to 2.
        double rounded = std::round(value * scale) / scale + 0.0;  // no "-0"
        std::snprintf(buffer, sizeof buffer, "%.*f", places, rounded);
    } else {
        // Exponent form: sign place, one digit, point, the digits that fit, E, sign, two digits.
        int digits = std::clamp(width - 7, 1, 15);
        std::snprintf(buffer, sizeof buffer, "%s%.*E", value < 0 ? "" : " ", digits, value);
    }
    return AlignRight(buffer, width);
}

std::string HexText(uint32_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (; value != 0; value >>= 4) text.insert(text.begin(), digits[value & 0xF]);
    return text;
}

bool IsValidName(std::string_view text) {
    static constexpr std::string_view refused = " ()*+,./:;<=>?[\\]";
    if (text.empty()) return false;
    std::string_view checked = text.substr(0, std::min<size_t>(text.size(), 12));
    return checked.find_first_of(refused) == std::string_view::npos;
}

bool IsFileNameCharacter(char c) {
    // Written-out ranges keep the answer independent of the locale, and bytes above 127 fail
    // whether char is signed or not.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool IsTypedFileName(std::string_view name) {
    if (name.empty() || name.size() > typedNameLimit || !IsValidName(name)) return false;
    for (char c : name)
        if (!IsFileNameCharacter(c)) return false;
    return true;
}

// The 32 single-bit masks; n outside 0..31 names no bit.
static constexpr std::array<uint32_t, 32> bitMasks = [] {
    std::array<uint32_t, 32> masks{};
    for (int n = 0; n < 32; ++n) masks[n] = uint32_t{1} << n;
    return masks;
}();

// The range check keeps n from indexing outside the table; a zero mask makes BitTest false and
// leaves the value unchanged in BitSet and BitClear.
static uint32_t BitMask(int n) { return n >= 0 && n < 32 ? bitMasks[n] : 0; }

bool BitTest(uint32_t value, int n) { return (value & BitMask(n)) != 0; }
uint32_t BitSet(uint32_t value, int n) { return value | BitMask(n); }
uint32_t BitClear(uint32_t value, int n) { return value & ~BitMask(n); }

// The platform keeps the screen fresh while it waits.
void WaitMs(uint32_t ms) { SleepMs(ms); }

std::string PadNumber(long value, int width) { return AlignRight(std::to_string(value), width); }

constexpr int screenCells = screenColumns * screenRows;

// Sets the attribute of cells first..last (numbered row * 80 + column) and keeps their
// characters.
static void SetCellAttrs(int first, int last, uint8_t attr) {
    for (int index = std::max(first, 0); index <= std::min(last, screenCells - 1); ++index) {
        Cell cell = ReadCell(index % screenColumns, index / screenColumns);
        cell.attr = attr;
        WriteCell(index % screenColumns, index / screenColumns, cell);
    }
}

// The text starts one cell after position, and attribute 0 blacks out all the others: position 5
// with three letters darkens cells 0-5, writes 6-8 and darkens the rest.
static void WriteFallingStep(std::string_view text, int position, uint8_t colour) {
    SetCellAttrs(0, position, 0);
    int length = static_cast<int>(text.size());
    for (int i = 0; i < length; ++i) {
        int index = position + 1 + i;
        if (index >= screenCells) break;
        WriteCell(index % screenColumns, index / screenColumns,
                  Cell{static_cast<uint8_t>(text[i]), colour});
    }
    SetCellAttrs(position + 1 + length, screenCells - 1, 0);
}

void FallingText(std::string_view text) {
    std::vector<Cell> saved(static_cast<size_t>(screenCells));
    for (int row = 0; row < screenRows; ++row)
        ReadCellRun(0, row, screenColumns, saved.data() + row * screenColumns);
    static std::minstd_rand generator{std::random_device{}()};
    int length = static_cast<int>(text.size());
    // The upper bound must not fall below 0, the lower one. A text of up to 78 characters ends by
    // column 79 of the top row; a longer one wraps.
    std::uniform_int_distribution<int> startColumn(0, std::max(78 - length, 0));
    std::uniform_int_distribution<int> startColour(0, 13);
    int position = startColumn(generator) + 1;
    // Colours run from 1 to 14, as 0 would be black on black.
    auto colour = static_cast<uint8_t>(startColour(generator) + 1);
    while (true) {
        WriteFallingStep(text, position, colour);
        // Position is at least 1, so the division is defined; the wait shrinks from 2640 ms at
        // position 1 to 170 ms at 81.
        WaitMs(static_cast<uint32_t>(2500 / position + 140));
        position += 80;
        if (KeyPending()) break;
        if (position > screenCells) {
            position = startColumn(generator) + 1;
            colour = static_cast<uint8_t>(startColour(generator) + 1);
        }
    }
    for (int row = 0; row < screenRows; ++row)
        WriteCellRun(0, row, screenColumns, saved.data() + row * screenColumns);
    // The attribute in force before the call is not brought back, so a caller with its own colour
    // must set it again.
    console.textAttr = normalAttr;
}
