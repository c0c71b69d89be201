/*
 * Checks the variant value type: which kind each constructor and factory gives, how values turn
 * into text under given settings, and how they convert to numbers.
 */
#include "platform/core/Any.h"
#include "platform/core/Errors.h"

#include <gtest/gtest.h>

using namespace core;

namespace {
// Sets just what these tests depend on, a decimal comma and day-first dates; other settings keep
// their defaults.
FormatSettings brazil()
{
    FormatSettings s;
    s.decimalSeparator = QLatin1Char(',');
    s.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    return s;
}
} // namespace

TEST(Any, KindsAreToldApart)
{
    EXPECT_EQ(Any().kind(), Any::Kind::Empty);
    EXPECT_EQ(Any::null().kind(), Any::Kind::Null);
    EXPECT_EQ(Any(5).kind(), Any::Kind::Int32);
    EXPECT_EQ(Any(qint64(5)).kind(), Any::Kind::Int64);
    EXPECT_EQ(Any(true).kind(), Any::Kind::Boolean);
    EXPECT_EQ(Any(1.5).kind(), Any::Kind::Double);
    EXPECT_EQ(Any::ofFloat(1.5f).kind(), Any::Kind::Float);
    // Takes the same literal as the Double above, so the kind has to come from the factory and not
    // from the argument.
    EXPECT_EQ(Any::ofCurrency(1.5).kind(), Any::Kind::Currency);
    EXPECT_EQ(Any(DateTime(1.0)).kind(), Any::Kind::DateTime);
    EXPECT_EQ(Any(QStringLiteral("x")).kind(), Any::Kind::UString);
    EXPECT_EQ(Any::ofString(QStringLiteral("x")).kind(), Any::Kind::String);
    EXPECT_EQ(Any::ofOleStr(QStringLiteral("x")).kind(), Any::Kind::OleStr);
    EXPECT_EQ(Any::ofKind(Any::Kind::UInt8, 300).toInt64(), 44); // wraps like the 8-bit kind it is
    // 70000 - 65536 = 4464, the low 16 bits.
    EXPECT_EQ(Any::ofKind(Any::Kind::Int16, 70000).toInt64(), 4464);
    EXPECT_TRUE(Any::ofOleStr(QStringLiteral("x")).isText());
}

TEST(Any, TextFormUsesRegionalSettings)
{
    const auto s = brazil();
    EXPECT_EQ(Any(1.5).toText(s), QStringLiteral("1,5"));
    EXPECT_EQ(Any(42.0).toText(s), QStringLiteral("42"));
    EXPECT_EQ(Any(-7).toText(s), QStringLiteral("-7"));
    // A date at midnight prints without a time; the next case has one and prints its seconds too.
    EXPECT_EQ(Any(DateTime::fromParts(2026, 5, 4)).toText(s), QStringLiteral("04/05/2026"));
    EXPECT_EQ(Any(DateTime::fromParts(2026, 5, 4, 10, 30)).toText(s), QStringLiteral("04/05/2026 10:30:00"));
    EXPECT_EQ(Any::null().toText(s), QString());
    EXPECT_EQ(Any().toText(s), QString());
    EXPECT_EQ(Any(true).toText(s), QStringLiteral("True"));
}

TEST(Any, NumericConversions)
{
    EXPECT_DOUBLE_EQ(Any(QStringLiteral("3")).toDouble(), 3.0);
    // Rounds to the nearest whole number; cutting off the fraction would give 2.
    EXPECT_EQ(Any(2.6).toInt64(), 3);
    EXPECT_EQ(Any::null().toInt64(), 0);
    EXPECT_THROW(Any(QStringLiteral("abc")).toDouble(), ConvertError);
}

// Whole numbers keep every digit: a double holds only 53 bits.
TEST(Any, WholeNumbersConvertExactly)
{
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. The smallest
    // value is written as a subtraction because its digits without the sign do not fit a qint64.
    for (const qint64 v : {Q_INT64_C(9223372036854775807), Q_INT64_C(9007199254740993), -Q_INT64_C(9223372036854775807) - 1})
        EXPECT_EQ(Any(v).toInt64(), v);
}
