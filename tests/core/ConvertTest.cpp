/*
 * Pins down which texts the integer, float and date parsers accept, the values they give and the
 * error they raise for the rest.
 */
#include "platform/core/Convert.h"
#include "platform/core/Errors.h"

#include <gtest/gtest.h>

using namespace core;

TEST(StrToInt, AcceptsLeadingBlanksAndSign)
{
    EXPECT_EQ(strToInt(QStringLiteral("5")), 5);
    EXPECT_EQ(strToInt(QStringLiteral("  7")), 7);
    EXPECT_EQ(strToInt(QStringLiteral("-12")), -12);
    EXPECT_EQ(strToInt(QStringLiteral("+3")), 3);
    EXPECT_EQ(strToInt(QStringLiteral("2147483647")), 2147483647);
    // Written as a subtraction because 2147483648 alone does not fit an int.
    EXPECT_EQ(strToInt(QStringLiteral("-2147483648")), -2147483647 - 1);
}

TEST(StrToInt, RejectsEverythingElseWithExactMessage)
{
    // A trailing blank is refused although leading ones are accepted. 2147483648 is one past the
    // largest int, and the last entry is a full-width digit, which does not count as a digit here.
    for (const char* bad : {"9 ", "", " ", "x1", "1x", "1.5", "1,5", "--1", "+", "2147483648", "0x10", "１"}) {
        const QString text = QString::fromUtf8(bad);
        try {
            strToInt(text);
            // Reached when nothing was thrown; without it an accepted text would pass unnoticed.
            ADD_FAILURE() << "accepted " << bad;
        } catch (const ConvertError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
    }
}

TEST(StrToInt64, CoversTheWiderRange)
{
    EXPECT_EQ(strToInt64(QStringLiteral("9223372036854775807")), Q_INT64_C(9223372036854775807));
    // One past the maximum: the try form reports it with an empty optional instead of an
    // exception.
    EXPECT_FALSE(tryStrToInt64(QStringLiteral("9223372036854775808")).has_value());
}

TEST(StrToFloat, UsesTheDecimalSeparator)
{
    FormatSettings s;
    s.decimalSeparator = QLatin1Char(',');
    // Unlike the integers, a float may have blanks on both sides.
    EXPECT_DOUBLE_EQ(strToFloat(QStringLiteral(" 1,5 "), s), 1.5);
    EXPECT_DOUBLE_EQ(strToFloat(QStringLiteral("-2"), s), -2.0);
    // With a comma set, the point is an error and not a second way to write the decimals.
    EXPECT_THROW(strToFloat(QStringLiteral("1.5"), s), ConvertError);
    EXPECT_THROW(strToFloat(QStringLiteral("abc"), s), ConvertError);
    s.decimalSeparator = QLatin1Char('.');
    EXPECT_DOUBLE_EQ(strToFloat(QStringLiteral("1.5"), s), 1.5);
}

TEST(StrToDate, FollowsTheShortDatePattern)
{
    FormatSettings s;
    s.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    EXPECT_EQ(strToDate(QStringLiteral("31/01/2026"), s), DateTime::fromParts(2026, 1, 31));
    // Leading zeros may be missing, and the two-digit year 26 is read as 2026.
    EXPECT_EQ(strToDate(QStringLiteral("1/2/26"), s), DateTime::fromParts(2026, 2, 1));
    // A day the month does not have is an error; it does not roll over into March.
    EXPECT_THROW(strToDate(QStringLiteral("31/02/2026"), s), ConvertError);
    EXPECT_THROW(strToDate(QStringLiteral("  /  /    "), s), ConvertError);
    s.shortDateFormat = QStringLiteral("mm/dd/yyyy");
    EXPECT_EQ(strToDate(QStringLiteral("01/31/2026"), s), DateTime::fromParts(2026, 1, 31));
}
