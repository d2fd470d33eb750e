// Code page 437 table: the characters the screens draw with, the whole table against the
// C library's own IBM437 converter, and typed Unicode back to the PC's bytes.
#include <gtest/gtest.h>

#include <iconv.h>

#include <set>
#include <string>

#include "platform/cp437.h"

namespace {

// The expected characters are written out by hand, so this test needs no converter on the machine.
// It is also the one that pins bytes 00h and 7Fh on the table side: the converter test below
// starts at 20h and skips 7Fh, because there the screen's form differs from the plain character
// code. The text in `what` appears only when a row fails.
TEST(CodePage437, CharactersTheScreensDrawWith) {
    struct Row {
        uint8_t byte;
        char32_t unicode;
        const char* what;
    };
    const Row rows[] = {
        {0xC9, U'╔', "double frame top left"},    {0xCD, U'═', "double frame line"},
        {0xBB, U'╗', "double frame top right"},   {0xBA, U'║', "double frame side"},
        {0xC8, U'╚', "double frame bottom left"}, {0xBC, U'╝', "double frame bottom right"},
        {0xDA, U'┌', "single frame top left"},    {0xC4, U'─', "single frame line"},
        {0xBF, U'┐', "single frame top right"},   {0xB3, U'│', "single frame side"},
        {0xC0, U'└', "single frame bottom left"}, {0xD9, U'┘', "single frame bottom right"},
        {0xDB, U'█', "full block (blanked fields, bars)"},
        {0x18, U'↑', "arrow up"},                 {0x19, U'↓', "arrow down"},
        {0x1A, U'→', "arrow right"},              {0x1B, U'←', "arrow left"},
        {0x0F, U'☼', "sun"},                      {0xE1, U'ß', "sharp s of the version text"},
        {0x00, U' ', "00h shows as a blank"},     {0xFF, U'\u00A0', "no-break space"},
        {0x7F, U'⌂', "house"},                    {0x84, U'ä', "a umlaut"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(cp437ToUnicode[row.byte], row.unicode) << row.what;
    }
}

TEST(CodePage437, GraphicSymbolsInTheControlRange) {
    // Position i holds the symbol of byte i + 1, since byte 0 has no symbol here. The up arrow,
    // for instance, stands at index 23 and belongs to byte 18h (24).
    const std::u32string symbols = U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    // An ASSERT, not an EXPECT: the loop reads indexes 0 to 30, so a string of another length must
    // stop the test before it is indexed.
    ASSERT_EQ(symbols.size(), 31u);
    for (int byte = 1; byte < 0x20; ++byte) {
        EXPECT_EQ(cp437ToUnicode[byte], symbols[static_cast<size_t>(byte - 1)]) << "byte " << byte;
    }
}

TEST(CodePage437, PrintableRangeAgreesWithTheSystemConverter) {
    iconv_t converter = iconv_open("UTF-32LE", "IBM437");
    // iconv_open returns -1 cast to its handle type when it doesn't know a name. A system without
    // this converter skips the test and doesn't fail it.
    if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter here";
    for (int byte = 0x20; byte < 256; ++byte) {
        if (byte == 0x7F) continue;  // DEL to the converter, the house symbol on the screen
        char in = static_cast<char>(byte);
        unsigned char outBytes[4] = {};
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(outBytes);
        // iconv advances both pointers and counts both lengths down, so all four are set up anew
        // for each byte. One input byte becomes one four-byte UTF-32 unit, which just fills
        // outBytes.
        size_t inLeft = 1, outLeft = sizeof outBytes;
        ASSERT_NE(iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1)) << byte;
        // Joined by hand from the low byte up, so the result doesn't depend on the machine's byte
        // order: 84h arrives as E4 00 00 00 and gives U+00E4.
        const char32_t expected = static_cast<char32_t>(outBytes[0] | outBytes[1] << 8 | outBytes[2] << 16 |
                                                        outBytes[3] << 24);
        EXPECT_EQ(cp437ToUnicode[byte], expected) << "byte " << byte;
    }
    iconv_close(converter);
}

TEST(CodePage437, EveryByteRoundTrips) {
    std::set<char32_t> forms;
    for (int byte = 0; byte < 256; ++byte) {
        forms.insert(cp437ToUnicode[byte]);
        const int expected = byte == 0 ? 0x20 : byte;  // 00h and 20h both show as a blank
        EXPECT_EQ(UnicodeToCp437(cp437ToUnicode[byte]), expected) << "byte " << byte;
    }
    // 256 bytes with one shared form, the blank of 00h and 20h, leave 255 different characters. A
    // smaller count means two other bytes look alike and the way back is ambiguous.
    EXPECT_EQ(forms.size(), 255u);
}

// Several typed characters may share one byte: sharp s and Greek beta both give E1h, the micro
// sign and Greek mu both E6h. What the code page lacks gives -1, as does 110000h, one past the
// last Unicode value.
TEST(CodePage437, TypedCharacters) {
    struct Row {
        char32_t typed;
        int byte;
    };
    const Row rows[] = {
        {U'A', 0x41},      {U'\r', 0x0D},     {U'\x7f', 0x7F}, {U'ä', 0x84},  {U'é', 0x82},
        {U'ß', 0xE1},      {U'β', 0xE1},      {U'µ', 0xE6},    {U'μ', 0xE6},  {U'\u2126', 0xEA},
        {U'€', -1},        {U'ě', -1},        {U'ł', -1},      {U'日', -1},   {U'\uFFFD', -1},
        {U'\U0001F600', -1}, {char32_t{0x110000}, -1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(UnicodeToCp437(row.typed), row.byte) << "U+" << std::hex << static_cast<uint32_t>(row.typed);
    }
    // ASCII goes through unchanged, controls included: a typed 01h is byte 01h, the same byte that
    // the smiley maps to in the round trip above. A typed 0 stays 0, although the table shows byte
    // 00h as a blank.
    for (char32_t ascii = 0; ascii < 0x80; ++ascii) EXPECT_EQ(UnicodeToCp437(ascii), static_cast<int>(ascii));
}

}  // namespace
