// Code page 437 and Unicode: the 256 characters of the PC text screen as the terminal shows
// them (the renderer's table) and typed Unicode characters back to the PC's bytes.
#include "platform/cp437.h"

#include <iterator>

// 00h is shown as a blank (the PC's video adapter draws nothing for it); 01h-1Fh and 7Fh are
// the PC's graphic symbols, not controls, because cell memory holds characters only.
const char32_t cp437ToUnicode[256] = {
    // 00h-0Fh
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    // 10h-1Fh
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 20h-7Fh: ASCII, with the house at 7Fh
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 80h-9Fh: accented letters and currency
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    // A0h-AFh
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // B0h-DFh: shades, box drawing, blocks
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // E0h-FFh: Greek and mathematics; E1h is the German sharp s, FFh the no-break space
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

// Characters that keyboards and input methods produce in place of the code page's own form:
// the Greek letters E1h and E6h stand for, the ohm and n-ary sum signs, the bullet operator.
struct Cp437Alias {
    char32_t character;
    uint8_t byte;
};
static constexpr Cp437Alias cp437Aliases[] = {
    {U'β', 0xE1},       // Greek beta, drawn like the sharp s in the PC's font
    {U'μ', 0xE6},       // Greek mu (the table holds the micro sign)
    {U'\u2126', 0xEA},  // ohm sign
    {U'\u2211', 0xE4},  // n-ary summation
    {U'\u03D5', 0xED},  // phi symbol
    {U'\u2205', 0xED},  // empty set, drawn with the same glyph
    {U'\u2208', 0xEE},  // element of
};

int UnicodeToCp437(char32_t character) {
    if (character < 0x80) return static_cast<int>(character);
    for (int byte = 0x80; byte < 256; ++byte) {
        if (cp437ToUnicode[byte] == character) return byte;
    }
    for (int byte = 1; byte < 0x20; ++byte) {
        if (cp437ToUnicode[byte] == character) return byte;
    }
    if (character == cp437ToUnicode[0x7F]) return 0x7F;
    for (const Cp437Alias& alias : cp437Aliases) {
        if (alias.character == character) return alias.byte;
    }
    return -1;
}

static_assert(std::size(cp437ToUnicode) == 256);
