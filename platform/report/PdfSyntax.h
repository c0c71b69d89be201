#pragma once

// Numbers, strings and dates as the PDF writer spells them.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cmath>
#include <cstdio>

namespace report::pdf {

// Appends v / 100 with at most two decimals ("12.5", "-0.05", "3").
inline void fixed2(QByteArray& out, qint64 hundredths)
{
    char buf[32];
    char* end = buf + sizeof buf;
    char* p = end;
    const bool negative = hundredths < 0;
    quint64 v = negative ? quint64(-hundredths) : quint64(hundredths);
    const unsigned frac = unsigned(v % 100);
    v /= 100;
    if (frac) {
        if (frac % 10) {
            *--p = char('0' + frac % 10);
            *--p = char('0' + frac / 10);
        } else {
            *--p = char('0' + frac / 10);
        }
        *--p = '.';
    }
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (negative)
        *--p = '-';
    out.append(p, end - p);
}

inline qint64 hundredths(double v)
{
    return qint64(std::llround(v * 100.0));
}

inline void number(QByteArray& out, double v)
{
    fixed2(out, hundredths(v));
}

inline void integer(QByteArray& out, qint64 v)
{
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    out.append(buf, n);
}

inline void ref(QByteArray& out, int object)
{
    integer(out, object);
    out.append(" 0 R", 4);
}

// A text string: UTF-16BE with its mark, in hexadecimal.
inline QByteArray textString(const QString& s)
{
    QByteArray out = "<FEFF";
    for (QChar c : s) {
        char buf[5];
        std::snprintf(buf, sizeof buf, "%04X", unsigned(c.unicode()));
        out += buf;
    }
    out += '>';
    return out;
}

// The offset from UTC of a moment, as "+HH", "MM" and a sign; zero is "Z".
struct ZoneOffset {
    bool utc;
    char sign;
    int hours, minutes;
};

inline ZoneOffset zoneOf(const QDateTime& when)
{
    const int offset = when.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return ZoneOffset{offset == 0, offset < 0 ? '-' : '+', minutes / 60, minutes % 60};
}

// A moment in a pattern, followed by its zone in zonePattern ("Z" for UTC).
inline QByteArray stamp(const QDateTime& when, const QString& pattern, const char* zonePattern)
{
    QByteArray out = when.toString(pattern).toLatin1();
    const ZoneOffset z = zoneOf(when);
    if (z.utc)
        return out + 'Z';
    char buf[16];
    std::snprintf(buf, sizeof buf, zonePattern, z.sign, z.hours, z.minutes);
    return out + buf;
}

// A date of the document information: (D:YYYYMMDDHHmmSS+HH'mm').
inline QByteArray date(const QDateTime& when)
{
    return "(D:" + stamp(when, QStringLiteral("yyyyMMddHHmmss"), "%c%02d'%02d'") + ')';
}

// The same moment as metadata writes it: YYYY-MM-DDTHH:mm:SS+HH:mm.
inline QByteArray xmpDate(const QDateTime& when)
{
    return stamp(when, QStringLiteral("yyyy-MM-ddTHH:mm:ss"), "%c%02d:%02d");
}

} // namespace report::pdf
