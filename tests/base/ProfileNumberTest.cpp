// Numbers in profile values.

#include <gtest/gtest.h>

#include <limits>

#include "ProfileNumber.h"

namespace vistrel {
namespace {

// None of the readable texts below parse to 251, so getting 251 back can only mean the text was
// refused.
constexpr int kDefault = 251;

// Hex may carry a 0x, $ or x prefix after an optional sign, and it wraps to 32 bits, so $FFFFFFFF
// gives -1 and $80000000 gives INT_MIN. Leading zeros beyond eight digits are allowed, but a ninth
// significant digit is refused. Decimal overflow is refused rather than wrapped. Leading spaces
// are skipped, while tabs, trailing spaces and an inner space are refused.
TEST(ProfileNumber, TextsAndTheNumbersTheyRead) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"0", 0}, {"42", 42}, {"007", 7}, {"+12", 12}, {"-12", -12}, {"  12", 12},
        {"0x1F", 31}, {"0X1f", 31}, {"$1F", 31}, {"$1f", 31}, {"x1F", 31}, {"X1F", 31},
        {"-$1F", -31}, {"-0x1F", -31}, {"+x10", 16}, {"0x1", 1},
        {"$FFFFFFFF", -1}, {"$7FFFFFFF", 2147483647}, {"$80000000", std::numeric_limits<int>::min()},
        {"$000000001F", 31},
        {"2147483647", 2147483647}, {"-2147483648", std::numeric_limits<int>::min()},
        // Not numbers: the default.
        {"", kDefault}, {"12abc", kDefault}, {"12 ", kDefault}, {"1 2", kDefault}, {"1e3", kDefault},
        {"0x", kDefault}, {"$", kDefault}, {"x", kDefault}, {"-", kDefault}, {"+", kDefault},
        {"--1", kDefault}, {"+-1", kDefault}, {"$-1F", kDefault}, {"0x-1", kDefault}, {"0x 1F", kDefault},
        {"$1G", kDefault}, {"$100000000", kDefault}, {"\t12", kDefault},
        {"\xEF\xBC\x91\xEF\xBC\x92", kDefault},  // full-width digits
        // Decimal numbers outside the signed 32-bit range.
        {"2147483648", kDefault}, {"-2147483649", kDefault}, {"99999999999999999999999", kDefault},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseProfileInteger(c.text, kDefault), c.expected) << '"' << c.text << '"';
    // The view is three bytes long and ends in a NUL, and the parser must refuse it. That shows it
    // reads the whole view and does not stop at the first zero byte.
    EXPECT_EQ(ParseProfileInteger(std::string_view("12\0", 3), kDefault), kDefault);
}

TEST(ProfileNumber, WrittenFormReadsBack) {
    for (int value : {0, 1, -1, 251, -10, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        const std::string text = FormatProfileInteger(value);
        // 12345 is not among the values tried, so a refused text cannot pass as a match.
        EXPECT_EQ(ParseProfileInteger(text, 12345), value) << text;
    }
    EXPECT_EQ(FormatProfileInteger(-3), "-3");
    EXPECT_EQ(FormatProfileInteger(40), "40");
}

TEST(ProfileNumber, LowByteIsTakenAsSigned) {
    const std::pair<int, int> cases[] = {{200, -56}, {256, 0}, {300, 44}, {-1, -1}, {127, 127},
                                         {128, -128}, {255, -1}, {-129, 127}, {0x12345678, 0x78}};
    // Only the low 8 bits count, read as a signed byte. For example, 200 is 0xC8, which gives -56;
    // -129 ends in 0x7F, which gives 127; 0x12345678 keeps 0x78.
    for (const auto& [stored, expected] : cases) EXPECT_EQ(LowByteSigned(stored), expected) << stored;
}

}  // namespace
}  // namespace vistrel
