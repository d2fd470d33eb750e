// The number-line reader that every text file uses: what it takes and what it refuses.
#include <gtest/gtest.h>

#include <optional>

#include "log/number_line.h"

namespace {

// One optional sign may precede the digits, and what follows them decides: "890 rest" is taken
// because a blank ends the number, while "12x" is refused.
TEST(NumberLine, AnIntegerLineIsBlanksASignTheDigitsAndABlankOrTheEnd) {
    struct Case {
        const char* line;
        std::optional<int64_t> value;
    };
    const Case cases[] = {
        {"890", 890},        {"  890", 890},      {"\t890", 890}, {"+890", 890}, {"890 rest", 890},
        {"-5", -5},          {"65535", 65535},    {"65536", std::nullopt},       {"", std::nullopt},
        {"   ", std::nullopt}, {"12x", std::nullopt}, {"LPT1", std::nullopt}, {"1.5", std::nullopt},
        {"+-5", std::nullopt}, {"--5", std::nullopt}, {"-70000", std::nullopt},
    };
    // The bounds themselves are allowed, so 65535 passes while 65536 and -70000 give no value.
    for (const Case& c : cases) EXPECT_EQ(IntegerOfLine(c.line, -65536, 65535), c.value) << c.line;
    EXPECT_EQ(IntegerOfLine("-1", 0, 65535), std::nullopt) << "below the range";
    // Twenty digits don't fit in 64 bits, so the line is refused rather than wrapped or clamped,
    // even with the widest range.
    EXPECT_EQ(IntegerOfLine("99999999999999999999", INT64_MIN, INT64_MAX), std::nullopt);
}

TEST(NumberLine, ARealLineIsFiniteAndEndsAtABlankOrTheEnd) {
    struct Case {
        const char* line;
        std::optional<double> value;
    };
    const Case cases[] = {
        {" 1.0000000000E+00", 1.0}, {"1.5", 1.5},           {"-2.5E-01", -0.25}, {"+3", 3.0},
        {"7 rest", 7.0},            {"one", std::nullopt}, {"", std::nullopt},   {"inf", std::nullopt},
        {"nan", std::nullopt},      {"1.5x", std::nullopt}, {"1e999", std::nullopt},
    };
    // The values are compared exactly, which works because each expected one is exact in binary.
    // 1e999 is refused as it overflows a double to infinity.
    for (const Case& c : cases) EXPECT_EQ(RealOfLine(c.line), c.value) << c.line;
}

}  // namespace
