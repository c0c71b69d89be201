/*
 * Converts between a count of days held in a double and Qt's dates and times. The whole part is a
 * signed number of days from the epoch and the size of the fraction is the time of day, also
 * before the epoch. Reading goes through splitDays, which rounds to the millisecond, so the
 * accessors agree on the day. The current time comes from a replaceable clock, or from the system
 * when none is set.
 */
#include "platform/core/DateTime.h"

#include <QRegularExpression>
#include <cmath>

namespace core {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

std::function<DateTime()>& clockOverride()
{
    static std::function<DateTime()> clock;
    return clock;
}

// Splits days into the whole day and the milliseconds of the day. Negative
// values keep the platform's rule: the fraction is the time whatever the sign.
void splitDays(double value, qint64& day, qint64& ms)
{
    // Truncates rather than floors: -1.25 is day -1 at 06:00, where flooring would give day -2 at
    // 18:00.
    double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    day = static_cast<qint64>(whole);
    ms = std::llround(frac * kMsPerDay);
    // Rounding can fill up the day: 1.999999999999 gives 86400000 ms, which becomes day 2 at
    // midnight. Negative values step away from zero.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        day += value < 0 ? -1 : 1;
    }
}
} // namespace

DateTime DateTime::fromDate(const QDate& date)
{
    return DateTime(static_cast<double>(kEpoch.daysTo(date)));
}

DateTime DateTime::fromQDateTime(const QDateTime& dt)
{
    const qint64 ms = dt.time().msecsSinceStartOfDay();
    double days = static_cast<double>(kEpoch.daysTo(dt.date()));
    double frac = static_cast<double>(ms) / kMsPerDay;
    // Before the epoch the time is subtracted, to match splitDays: day -1 at 06:00 is -1.25.
    // Adding would give -0.75, read back as day 0 at 18:00.
    return DateTime(days >= 0 ? days + frac : days - frac);
}

DateTime DateTime::fromParts(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return fromQDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)));
}

// On failure out keeps its former value.
bool DateTime::fromIso(const QString& text, DateTime& out)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return false;
    QTime time(0, 0);
    // Groups 4 and 5, hour and minute, come together; a date alone leaves the last index at 0.
    if (m.lastCapturedIndex() >= 5) {
        QString msText = m.captured(7);
        // The digits are a fraction: ".5" means 500 ms, not 5.
        while (!msText.isEmpty() && msText.size() < 3)
            msText += QLatin1Char('0');
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msText.toInt());
        if (!time.isValid())
            return false;
    }
    // Straight arithmetic: a local QDateTime would consult the time zone per value.
    out = DateTime(static_cast<double>(kEpoch.daysTo(date)) + static_cast<double>(time.msecsSinceStartOfDay()) / kMsPerDay);
    return true;
}

QDate DateTime::date() const
{
    qint64 day, ms;
    splitDays(m_days, day, ms);
    return kEpoch.addDays(day);
}

void DateTime::split(QDate& date, QTime& time) const
{
    qint64 day, ms;
    splitDays(m_days, day, ms);
    date = kEpoch.addDays(day);
    time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

QDateTime DateTime::toQDateTime() const
{
    qint64 day, ms;
    splitDays(m_days, day, ms);
    return QDateTime(kEpoch.addDays(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QString DateTime::toIso() const
{
    return toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool DateTime::hasTime() const
{
    qint64 day, ms;
    splitDays(m_days, day, ms);
    // Compared after rounding, so a fraction under half a millisecond counts as midnight.
    return ms != 0;
}

DateTime DateTime::dateOnly() const
{
    return fromDate(date());
}

DateTime DateTime::now()
{
    if (clockOverride())
        return clockOverride()();
    return fromQDateTime(QDateTime::currentDateTime());
}

void DateTime::setClock(std::function<DateTime()> clock)
{
    clockOverride() = std::move(clock);
}

void DateTime::resetClock()
{
    // An empty function tests false in now, which then reads the system clock.
    clockOverride() = nullptr;
}

} // namespace core
