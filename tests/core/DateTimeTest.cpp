/*
 * Checks the day-number form of date and time, its ISO text and the replaceable clock.
 */
#include "platform/core/DateTime.h"

#include <gtest/gtest.h>

using namespace core;

TEST(DateTime, DaysSinceTheEpoch)
{
    EXPECT_DOUBLE_EQ(DateTime::fromParts(1899, 12, 30).days(), 0.0);
    EXPECT_DOUBLE_EQ(DateTime::fromParts(1900, 1, 1).days(), 2.0);
    // 18 of 24 hours are 0.75 of a day.
    EXPECT_DOUBLE_EQ(DateTime::fromParts(2026, 1, 1, 18).days(), 46023.75);
    EXPECT_EQ(DateTime(46023.75).toQDateTime(), QDateTime(QDate(2026, 1, 1), QTime(18, 0)));
    // Before the epoch the fraction is still the time of day.
    EXPECT_EQ(DateTime(-1.25).toQDateTime(), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
}

TEST(DateTime, IsoRoundTrip)
{
    DateTime dt;
    ASSERT_TRUE(DateTime::fromIso(QStringLiteral("2026-02-28 23:59:59"), dt));
    EXPECT_EQ(dt.toIso(), QStringLiteral("2026-02-28 23:59:59"));
    ASSERT_TRUE(DateTime::fromIso(QStringLiteral("2026-02-28"), dt));
    EXPECT_FALSE(dt.hasTime());
    // A day that does not exist is refused, as is the day-first text below.
    EXPECT_FALSE(DateTime::fromIso(QStringLiteral("2026-02-30"), dt));
    EXPECT_FALSE(DateTime::fromIso(QStringLiteral("28/02/2026"), dt));
}

TEST(DateTime, ClockCanBeSetByTests)
{
    DateTime::setClock([] { return DateTime(100.5); });
    EXPECT_DOUBLE_EQ(DateTime::now().days(), 100.5);
    // Without this the fixed time would leak into later tests of the same process.
    DateTime::resetClock();
    // Day 46000 is 9 December 2025, which the real clock has passed and the fixed 100.5 has not.
    EXPECT_GT(DateTime::now().days(), 46000.0);
}
