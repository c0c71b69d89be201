#pragma once

#include "platform/core/Export.h"

#include <QDate>
#include <QDateTime>
#include <functional>

namespace core {

// Date and time as the platform counts it: days since 30 December 1899, the
// fraction being the time of day. Local time, no zone.
class KORVA_EXPORT DateTime {
public:
    constexpr DateTime() = default;
    constexpr explicit DateTime(double days) : m_days(days) {}

    static DateTime fromDate(const QDate& date);
    static DateTime fromQDateTime(const QDateTime& dateTime);
    static DateTime fromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);
    // "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS[.zzz]"; false when the text is not one.
    static bool fromIso(const QString& text, DateTime& out);

    constexpr double days() const { return m_days; }
    QDate date() const;
    QDateTime toQDateTime() const;
    // The calendar date and the time of day, without any time-zone work.
    void split(QDate& date, QTime& time) const;
    // "YYYY-MM-DD HH:MM:SS", the form dates are stored and bound in.
    QString toIso() const;
    bool hasTime() const;
    DateTime dateOnly() const;

    // The workstation's local clock. Tests replace it with setClock.
    static DateTime now();
    static void setClock(std::function<DateTime()> clock);
    static void resetClock();

    friend constexpr bool operator==(DateTime a, DateTime b) { return a.m_days == b.m_days; }
    friend constexpr auto operator<=>(DateTime a, DateTime b) { return a.m_days <=> b.m_days; }

private:
    double m_days = 0.0;
};

} // namespace core
