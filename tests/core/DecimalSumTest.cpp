/*
 * Checks that doubles are summed as the decimals they print as, free of binary rounding drift. A
 * table runs each list of values through a fresh sum and compares both the number and its printed
 * form; separate tests cover order, reset and the switch to binary addition when the digits no
 * longer fit.
 */
#include "platform/core/DecimalSum.h"
#include "platform/core/Format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <vector>

using namespace core;

namespace {

struct SumCase {
    const char* what;
    std::vector<double> values;
    int repeat;           // the values added this many times over
    const char* decimal;  // the exact sum
    const char* printed;  // the sum without a display format
};

class DecimalSumTable : public ::testing::TestWithParam<SumCase> {};

TEST_P(DecimalSumTable, AddsAsDecimalsAndPrintsTheDecimal)
{
    const SumCase& c = GetParam();
    DecimalSum sum;
    for (int r = 0; r < c.repeat; ++r)
        for (double v : c.values)
            sum.add(v);
    EXPECT_TRUE(sum.exact());
    // Compared for exact equality, not within a tolerance: the result must be the very double that
    // the decimal text parses to.
    EXPECT_EQ(sum.value(), std::strtod(c.decimal, nullptr)) << c.what;
    FormatSettings comma;
    comma.decimalSeparator = QLatin1Char(',');
    EXPECT_EQ(floatToText(sum.value(), comma).toStdString(), c.printed) << c.what;
}

// 0.1 + 0.2 is 0.30000000000000004 in binary but counts as 0.3, so adding 0.7 gives exactly 1. The
// sum 29999999999999.97 has 16 digits and prints rounded to 15, as 30000000000000, while the value
// itself keeps them. An empty list gives zero and still counts as exact.
INSTANTIATE_TEST_SUITE_P(
    Sums, DecimalSumTable,
    ::testing::Values(
        // 24 boxes of 3.337: added in binary the sum prints 80,0880000000001.
        SumCase{"box quantities", {3.337}, 24, "80.088", "80,088"},
        SumCase{"tenths", {0.1}, 10000, "1000", "1000"},
        SumCase{"a year of amounts", {1234.5678}, 3000, "3703703.4", "3703703,4"},
        SumCase{"mixed places", {1.5, 0.0001, 2.0, 40696875.0}, 1, "40696878.5001", "40696878,5001"},
        SumCase{"a reversal", {10.25, -10.25, 0.01}, 1, "0.01", "0,01"},
        SumCase{"negative amounts", {-0.1, -0.2}, 1, "-0.3", "-0,3"},
        SumCase{"a computed value counts as its decimal", {0.1 + 0.2, 0.7}, 1, "1", "1"},
        SumCase{"thirteen integer digits", {9999999999999.99, 9999999999999.99, 0.02}, 1, "20000000000000",
                "20000000000000"},
        SumCase{"beyond fifteen digits", {9999999999999.99}, 3, "29999999999999.97", "30000000000000"},
        SumCase{"nothing", {}, 1, "0", "0"},
        SumCase{"zeros", {0.0, -0.0}, 5, "0", "0"}));

TEST(DecimalSum, TheOrderOfTheValuesDoesNotMatter)
{
    const std::vector<double> values = {0.337, 1e6 + 0.001, 3.3, -7.125, 12345.6789, 0.0001, 99.99, 40696880.0};
    DecimalSum forward, backward;
    for (double v : values)
        forward.add(v);
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        backward.add(*it);
    EXPECT_EQ(forward.value(), backward.value());
    // Equal results could both be wrong, so the sum is also held against the true decimal total.
    EXPECT_EQ(forward.value(), std::strtod("41709322.182", nullptr));
}

TEST(DecimalSum, ResetStartsAgain)
{
    DecimalSum sum;
    sum.add(0.0001);
    sum.add(5.5);
    // Had the earlier 5.5001 survived, the result would be 7.7501.
    sum.reset();
    sum.add(2.25);
    EXPECT_EQ(sum.value(), 2.25);
}

TEST(DecimalSum, BeyondItsDigitsItGoesOnInBinary)
{
    DecimalSum sum;
    sum.add(1e30);
    sum.add(1e-10); // 40 digits apart: no whole unit holds both
    EXPECT_FALSE(sum.exact());
    // In a double, 1e30 is far too coarse for 1e-10 to change it.
    EXPECT_EQ(sum.value(), 1e30);
    // Adding must go on working after exactness is lost.
    sum.add(1e30);
    EXPECT_EQ(sum.value(), 2e30);

    DecimalSum infinite;
    // Infinity has no decimal digits to add, so it takes the binary path as well.
    infinite.add(std::numeric_limits<double>::infinity());
    infinite.add(1.0);
    EXPECT_FALSE(infinite.exact());
    EXPECT_EQ(infinite.value(), std::numeric_limits<double>::infinity());
}

} // namespace
