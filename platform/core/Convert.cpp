/*
 * Turns typed text into integers, floating point numbers and dates. The parsing sits in the
 * functions that return nothing on bad text; their throwing counterparts call them and raise
 * ConvertError with the text quoted. Both integer widths share one parser and differ in the bounds
 * they pass, while numbers and dates follow the separators and the date pattern of the given
 * settings.
 */
#include "platform/core/Convert.h"

#include "platform/core/Errors.h"

#include <QRegularExpression>
#include <limits>

namespace core {

namespace {
// Both bounds are inclusive. Spaces are skipped only in front, so "12 " is refused.
std::optional<qint64> parseInteger(const QString& text, qint64 min, qint64 max)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Refuses empty text, blanks alone and a sign with no digit after it.
    if (i >= n)
        return std::nullopt;
    // Accumulate as a negative number so the minimum fits.
    qint64 value = 0;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - '0';
        // Tested before multiplying, since signed overflow is undefined. With -922337203685477580
        // so far, a digit 8 gives exactly the minimum and passes; a 9 makes the bound
        // -922337203685477579 and is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so 9223372036854775808 without a minus ends
        // here.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

ConvertError notInteger(const QString& text)
{
    return ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}
} // namespace

std::optional<int> tryStrToInt(const QString& text)
{
    auto v = parseInteger(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!v)
        return std::nullopt;
    // The bounds passed above make this narrowing lossless.
    return int(*v);
}

int strToInt(const QString& text)
{
    auto v = tryStrToInt(text);
    if (!v)
        throw notInteger(text);
    return *v;
}

std::optional<qint64> tryStrToInt64(const QString& text)
{
    return parseInteger(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

qint64 strToInt64(const QString& text)
{
    auto v = tryStrToInt64(text);
    if (!v)
        throw notInteger(text);
    return *v;
}

std::optional<double> tryStrToFloat(const QString& text, const FormatSettings& fs)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QString normal;
    normal.reserve(t.size());
    for (QChar c : t) {
        if (c == fs.decimalSeparator)
            normal += QLatin1Char('.');
        else if (c == QLatin1Char('.') && fs.decimalSeparator != QLatin1Char('.'))
            return std::nullopt; // a foreign separator is no number here
        else
            normal += c;
    }
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!re.match(normal).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = normal.toDouble(&ok);
    // Well-formed text can still fail here by overflow, as "1e999" does.
    if (!ok)
        return std::nullopt;
    return v;
}

double strToFloat(const QString& text, const FormatSettings& fs)
{
    auto v = tryStrToFloat(text, fs);
    if (!v)
        throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return *v;
}

std::optional<DateTime> tryStrToDate(const QString& text, const FormatSettings& fs)
{
    // Order of day, month and year as the short date pattern has them.
    QString order;
    // The first appearance of each letter counts: "yyyy-mm-dd" gives "ymd".
    for (QChar c : fs.shortDateFormat.toLower()) {
        if ((c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) && !order.contains(c))
            order += c;
    }
    if (order.size() != 3)
        order = QStringLiteral("dmy");
    // Escaped because a separator such as "." would otherwise match any character.
    const QString sep = QRegularExpression::escape(QString(fs.dateSeparator));
    const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,4})%1(\\d{1,2})%1(\\d{1,4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$").arg(sep));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int parts[3] = {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QChar c = order.at(i);
        if (c == QLatin1Char('d'))
            day = parts[i];
        else if (c == QLatin1Char('m'))
            month = parts[i];
        else
            year = parts[i];
    }
    // The digits typed decide, not the number: "49" becomes 2049 and "50" becomes 1950, while
    // "0050" stays year 50. Captures count from 1, hence the added one.
    const int yearIndex = int(order.indexOf(QLatin1Char('y')));
    if (m.captured(yearIndex + 1).size() <= 2)
        year += year < 50 ? 2000 : 1900;
    const QDate date(year, month, day);
    // Catches days the pattern lets through, such as 31 February.
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    // Without a time the result is midnight; without seconds the empty capture converts to 0.
    if (!m.captured(4).isEmpty()) {
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!time.isValid())
            return std::nullopt;
    }
    return DateTime::fromQDateTime(QDateTime(date, time));
}

DateTime strToDate(const QString& text, const FormatSettings& fs)
{
    auto v = tryStrToDate(text, fs);
    if (!v)
        throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return *v;
}

} // namespace core
