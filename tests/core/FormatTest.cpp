/*
 * Checks how numbers and dates are turned into text by display patterns and regional settings.
 * Number patterns run through a table of pattern, value and expected text; further tests cover
 * output without a pattern, malformed patterns, reuse of parsed patterns, date patterns and the
 * rounding helper. Most cases share the settings from brazil(), and a test that needs other
 * separators changes its own copy.
 */
#include "platform/core/Format.h"

#include <gtest/gtest.h>

using namespace core;

namespace {
// Sets the two number separators and no date format, so the date tests below that use it rely on
// the defaults for the rest.
FormatSettings brazil()
{
    FormatSettings s;
    s.decimalSeparator = QLatin1Char(',');
    s.thousandSeparator = QLatin1Char('.');
    return s;
}

struct FloatCase {
    const char* pattern;
    double value;
    const char* expected;
};
} // namespace

class FormatFloatTable : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FormatFloatTable, FormatsWithBrazilianSeparators)
{
    const auto& c = GetParam();
    EXPECT_EQ(formatFloat(QString::fromUtf8(c.pattern), c.value, brazil()).toStdString(), c.expected)
        << c.pattern << " " << c.value;
}

// Sections are split by semicolons into positive, negative and zero; with two sections, zero uses
// the first. A negative section writes its own sign, so -3 under "(#,##0.00)" gives "(3,00)"
// without a minus. "#" drops a digit that is not needed, which turns 0.5 under "#.##" into ",5".
// Digits fill the places from the right around literal text: 1234 under "00-00" gives "12-34". An
// empty pattern falls back to the general number format.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatFloatTable,
    ::testing::Values(
        FloatCase{"#,0.00;-#,0.00", 1234567.891, "1.234.567,89"},
        FloatCase{"#,0.00;-#,0.00", -1234.5, "-1.234,50"},
        FloatCase{"#,0.00;-#,0.00", 0, "0,00"},
        FloatCase{"#,0.00;-#,0.00", 0.005, "0,01"},   // half away from zero
        FloatCase{"#,0.00;-#,0.00", -0.005, "-0,01"},
        FloatCase{"#,0.00;-#,0.00", 1.005, "1,01"},   // shortest decimal form, not binary
        FloatCase{"#,0.00;-#,0.00", 999.995, "1.000,00"},
        FloatCase{"#,0.00;-#,0.00", 100, "100,00"},
        FloatCase{"#,0.0000;-#,0.000000", 1.23456, "1,2346"},
        FloatCase{"#,0.0000;-#,0.000000", -1.23456789, "-1,234568"}, // negative: six decimals
        FloatCase{"#,0.0000;-#,0.000000", 12345.5, "12.345,5000"},
        FloatCase{"###,###,##0.00", 1234567.5, "1.234.567,50"},
        FloatCase{"###,###,##0.00", 0.5, "0,50"},
        FloatCase{"###,###,##0.00", 123456789012.0, "123.456.789.012,00"}, // more digits than places
        FloatCase{"###,###,##0.00", -5, "-5,00"},
        FloatCase{"0", 41.5, "42"},
        FloatCase{"0", -41.5, "-42"},
        FloatCase{"0", 0.4, "0"},
        FloatCase{"0", -0.4, "0"}, // rounds to zero: no sign
        FloatCase{"Total:,0", 1234, "Total:1.234"},
        FloatCase{"Total:,0", 0, "Total:0"},
        FloatCase{"#.##", 0.5, ",5"},
        FloatCase{"#,##0.00;(#,##0.00);zero", -3, "(3,00)"},
        FloatCase{"#,##0.00;(#,##0.00);zero", 0, "zero"},
        FloatCase{"'R$ '#,0.00", 10, "R$ 10,00"},
        FloatCase{"00-00", 1234, "12-34"},
        FloatCase{"", 1.5, "1,5"}));

// Without a display format a value prints in the general number format: at
// most 15 significant digits, trailing zeros dropped.
TEST(FloatToText, GeneralNumberFormat)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {40696880.337, "40696880,337"}, {3603297.724, "3603297,724"}, {2.50, "2,5"},
        {0.1 + 0.2, "0,3"},             {1234567890.12345678, "1234567890,12346"}, {-8156191.6586, "-8156191,6586"},
        {100.0, "100"},
    };
    // 1234567890.12345678 keeps its 10 integer digits and 5 decimals, 15 in all, and the last one
    // rounds up to 6.
    for (const auto& c : cases)
        EXPECT_EQ(floatToText(c.value, brazil()).toStdString(), c.text) << c.value;
}

TEST(FormatFloat, MalformedPatternsDoNotCrash)
{
    const auto s = brazil();
    // The negative value selects the second section, which is empty in several of these patterns.
    // The output is dropped on purpose: returning at all is the test.
    for (const char* p : {";;;;", "'unterminated", "\"", ".", ",", "0.0.0", "#;", ";-0", "abc"}) {
        const QString out = formatFloat(QString::fromLatin1(p), -12.5, s);
        (void)out;
    }
    // A pattern without digit places prints as plain text and the value does not appear.
    EXPECT_EQ(formatFloat(QStringLiteral("abc"), 5, s), QStringLiteral("abc"));
    // Only the first point is the decimal point; a later one is literal text.
    EXPECT_EQ(formatFloat(QStringLiteral("0.0.0"), 5.25, s), QStringLiteral("5,2.5"));
}

TEST(FormatFloat, ParsedPatternsFollowTheTextAndTheSettings)
{
    // Patterns are parsed once and kept: the same text in place changed, more
    // patterns than are kept, and other settings must still come out right.
    FormatSettings s = brazil();
    QString pattern = QStringLiteral("#,0.00");
    EXPECT_EQ(formatFloat(pattern, 1234.5, s), QStringLiteral("1.234,50"));
    // Index 5 is the last "0", so the pattern becomes "#,0.0#" and the second decimal turns
    // optional. The length stays the same, which would expose a lookup that compares less than the
    // whole text.
    pattern[5] = QLatin1Char('#');
    EXPECT_EQ(formatFloat(pattern, 1234.5, s), QStringLiteral("1.234,5"));
    // i % 20 + 1 gives 2 to 20 and then 1, twice over: 20 different patterns, each used again
    // after the others. For i = 1 the pattern is "0.00" and 0.5 gives "0,50".
    for (int i = 1; i <= 40; ++i)
        EXPECT_EQ(formatFloat(QStringLiteral("0.") + QString(i % 20 + 1, QLatin1Char('0')), 0.5, s),
                  QStringLiteral("0,") + QStringLiteral("5").leftJustified(i % 20 + 1, QLatin1Char('0')));
    // The first pattern again, after the twenty others have been through.
    EXPECT_EQ(formatFloat(QStringLiteral("#,0.00"), 1234.5, s), QStringLiteral("1.234,50"));
    // Same pattern text, new separators: a kept pattern must not carry the old ones along.
    s.decimalSeparator = QLatin1Char('.');
    s.thousandSeparator = QLatin1Char(',');
    EXPECT_EQ(formatFloat(QStringLiteral("#,0.00"), -1234.5, s), QStringLiteral("-1,234.50"));
}

TEST(FormatDateTime, PatternsWithMinutesAsN)
{
    const auto s = brazil();
    // Single-digit parts show where a pattern pads with zeros; "d/m/yy" below does not.
    const DateTime dt = DateTime::fromParts(2026, 3, 7, 9, 5, 4);
    EXPECT_EQ(formatDateTime(QStringLiteral("dd/mm/yyyy"), dt, s), QStringLiteral("07/03/2026"));
    EXPECT_EQ(formatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), dt, s), QStringLiteral("07/03/2026 09:05"));
    EXPECT_EQ(formatDateTime(QStringLiteral("hh:mm"), dt, s), QStringLiteral("09:05")); // m after h is minutes
    EXPECT_EQ(formatDateTime(QStringLiteral("d/m/yy"), dt, s), QStringLiteral("7/3/26"));
    // The quotes keep the "d" of "dia" from being read as a day.
    EXPECT_EQ(formatDateTime(QStringLiteral("'dia' dd"), dt, s), QStringLiteral("dia 07"));
}

TEST(FormatDateTime, SeparatorsFollowSettings)
{
    FormatSettings s = brazil();
    // The "/" in a pattern stands for the date separator and is not printed literally.
    s.dateSeparator = QLatin1Char('-');
    EXPECT_EQ(formatDateTime(QStringLiteral("dd/mm/yyyy"), DateTime::fromParts(2026, 12, 31), s),
              QStringLiteral("31-12-2026"));
}

TEST(DateTimeText, TimeShownUnlessMidnight)
{
    const auto s = brazil();
    // At midnight the time is left out; the next case has one and prints it to the second.
    EXPECT_EQ(dateTimeToText(DateTime::fromParts(2026, 1, 2), s), QStringLiteral("02/01/2026"));
    EXPECT_EQ(dateTimeToText(DateTime::fromParts(2026, 1, 2, 13, 4, 5), s), QStringLiteral("02/01/2026 13:04:05"));
}

TEST(RoundHalfAway, Table)
{
    EXPECT_DOUBLE_EQ(roundHalfAway(1.23455, 4), 1.2346);
    EXPECT_DOUBLE_EQ(roundHalfAway(1.23451, 4), 1.2345);
    EXPECT_DOUBLE_EQ(roundHalfAway(1.23449, 4), 1.2345);
    EXPECT_DOUBLE_EQ(roundHalfAway(-2.5, 0), -3.0);
    // The double nearest to 2.675 lies slightly below it, so rounding the binary value would give
    // 2.67; the decimal form decides.
    EXPECT_DOUBLE_EQ(roundHalfAway(2.675, 2), 2.68);
}
