#include "platform/core/Format.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace core {

namespace {

// Decimal digits of |value| rounded half away from zero at `decimals`:
// integer digits (at least "0") and exactly `decimals` fraction digits.
void roundedDigits(double value, int decimals, QString& intPart, QString& fracPart)
{
    value = std::fabs(value);
    // Shortest exact decimal form, so values like 1.005 round as written.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string s = res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0");
    std::string ip = s, fp;
    if (auto dot = s.find('.'); dot != std::string::npos) {
        ip = s.substr(0, dot);
        fp = s.substr(dot + 1);
    }
    bool roundUp = false;
    if (int(fp.size()) > decimals) {
        roundUp = fp[size_t(decimals)] >= '5';
        fp.resize(size_t(decimals));
    }
    while (int(fp.size()) < decimals)
        fp.push_back('0');
    if (roundUp) {
        std::string all = ip + fp;
        int i = int(all.size()) - 1;
        for (; i >= 0; --i) {
            if (all[size_t(i)] == '9') {
                all[size_t(i)] = '0';
            } else {
                ++all[size_t(i)];
                break;
            }
        }
        if (i < 0)
            all.insert(all.begin(), '1');
        ip = all.substr(0, all.size() - size_t(decimals));
        fp = all.substr(all.size() - size_t(decimals));
    }
    size_t nz = ip.find_first_not_of('0');
    ip = nz == std::string::npos ? std::string("0") : ip.substr(nz);
    intPart = QString::fromLatin1(ip.c_str());
    fracPart = QString::fromLatin1(fp.c_str());
}

// Splits a pattern into sections at ';' outside quotes.
std::vector<QString> sections(const QString& pattern)
{
    std::vector<QString> out(1);
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

struct Token {
    enum Kind { Digit0, DigitHash, Point, Literal } kind;
    QString text;
};

QString applySection(const QString& section, double value, bool withSign, const FormatSettings& fs)
{
    std::vector<Token> tokens;
    bool thousands = false;
    QChar quote;
    QString literal;
    auto flush = [&] {
        if (!literal.isEmpty()) {
            tokens.push_back({Token::Literal, literal});
            literal.clear();
        }
    };
    bool seenPoint = false;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                literal += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            flush();
            tokens.push_back({c == QLatin1Char('0') ? Token::Digit0 : Token::DigitHash, {}});
        } else if (c == QLatin1Char('.') && !seenPoint) {
            flush();
            seenPoint = true;
            tokens.push_back({Token::Point, {}});
        } else if (c == QLatin1Char(',')) {
            thousands = true;
        } else {
            literal += c;
        }
    }
    flush();

    // Placeholders before and after the point.
    int pointAt = -1;
    for (int i = 0; i < int(tokens.size()); ++i)
        if (tokens[size_t(i)].kind == Token::Point)
            pointAt = i;
    const int intEnd = pointAt < 0 ? int(tokens.size()) : pointAt;
    int intPlaces = 0, minInt = 0, maxDec = 0, minDec = 0;
    bool seenZero = false;
    for (int i = 0; i < intEnd; ++i) {
        const auto k = tokens[size_t(i)].kind;
        if (k == Token::Digit0 || k == Token::DigitHash) {
            ++intPlaces;
            if (k == Token::Digit0)
                seenZero = true;
            if (seenZero)
                ++minInt;
        }
    }
    if (pointAt >= 0) {
        for (int i = pointAt + 1; i < int(tokens.size()); ++i) {
            const auto k = tokens[size_t(i)].kind;
            if (k == Token::Digit0 || k == Token::DigitHash) {
                ++maxDec;
                if (k == Token::Digit0)
                    minDec = maxDec;
            }
        }
    }
    if (intPlaces == 0 && maxDec == 0) {
        // No digits at all: the section is literal text only.
        QString out;
        for (const auto& t : tokens)
            out += t.kind == Token::Point ? QString(fs.decimalSeparator) : t.text;
        return out;
    }

    QString intDigits, fracDigits;
    roundedDigits(value, maxDec, intDigits, fracDigits);
    while (fracDigits.size() > minDec && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);
    if (intDigits == QLatin1String("0") && minInt == 0)
        intDigits.clear();
    while (intDigits.size() < minInt)
        intDigits.prepend(QLatin1Char('0'));
    const bool negative = withSign && value < 0;
    bool roundedZero = true;
    for (QChar c : intDigits + fracDigits)
        if (c != QLatin1Char('0'))
            roundedZero = false;

    auto digitWithGroup = [&](int place, QChar digit) {
        QString s(digit);
        if (thousands && place > 0 && place % 3 == 0 && !fs.thousandSeparator.isNull())
            s += fs.thousandSeparator;
        return s;
    };

    QString out;
    int remaining = int(intDigits.size()); // integer digits not yet written
    int placesLeft = intPlaces;
    bool firstPlaceholder = true;
    int fracIndex = 0;
    bool afterPoint = false;
    for (const auto& t : tokens) {
        switch (t.kind) {
        case Token::Literal:
            out += t.text;
            break;
        case Token::Point:
            afterPoint = true;
            if (!fracDigits.isEmpty())
                out += fs.decimalSeparator;
            break;
        case Token::Digit0:
        case Token::DigitHash:
            if (afterPoint) {
                if (fracIndex < fracDigits.size())
                    out += fracDigits.at(fracIndex);
                ++fracIndex;
                break;
            }
            {
                // The first placeholder takes every digit beyond the placeholders.
                int take = firstPlaceholder ? std::max(1, remaining - (placesLeft - 1)) : 1;
                firstPlaceholder = false;
                --placesLeft;
                if (remaining > placesLeft) {
                    take = std::min(take, remaining - placesLeft);
                    for (int i = 0; i < take; ++i) {
                        const int pos = int(intDigits.size()) - remaining;
                        out += digitWithGroup(remaining - 1, intDigits.at(pos));
                        --remaining;
                    }
                }
            }
            break;
        }
    }
    if (negative && !roundedZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace

double roundHalfAway(double value, int decimals)
{
    QString ip, fp;
    roundedDigits(value, std::max(0, decimals), ip, fp);
    const double r = (ip + QLatin1Char('.') + fp).toDouble();
    return value < 0 ? -r : r;
}

QString formatFloat(const QString& pattern, double value, const FormatSettings& fs)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (pattern.isEmpty())
        return floatToText(value, fs);
    const auto secs = sections(pattern);
    if (value < 0 && secs.size() >= 2 && !secs[1].isEmpty())
        return applySection(secs[1], value, false, fs);
    if (value == 0 && secs.size() >= 3 && !secs[2].isEmpty())
        return applySection(secs[2], value, false, fs);
    return applySection(secs[0], value, true, fs);
}

QString floatToText(double value, const FormatSettings& fs)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    char buf[64];
    // Up to 15 significant digits, as the platform writes a double.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    QString s = QString::fromLatin1(buf, int(res.ptr - buf));
    if (s.contains(QLatin1Char('e'))) {
        s = s.toUpper();
    }
    s.replace(QLatin1Char('.'), fs.decimalSeparator);
    return s;
}

QString dateTimeToText(DateTime value, const FormatSettings& fs)
{
    QString s = formatDateTime(fs.shortDateFormat, value, fs);
    if (value.hasTime())
        s += QLatin1Char(' ') + formatDateTime(fs.longTimeFormat, value, fs);
    return s;
}

QString formatDateTime(const QString& pattern, DateTime value, const FormatSettings& fs)
{
    QDate d;
    QTime t;
    value.split(d, t);
    static const char* const monthsShort[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                              "jul", "ago", "set", "out", "nov", "dez"};
    static const char* const monthsLong[] = {"janeiro", "fevereiro", "março", "abril", "maio", "junho",
                                             "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"};
    static const char* const daysShort[] = {"seg", "ter", "qua", "qui", "sex", "sáb", "dom"};
    static const char* const daysLong[] = {"segunda-feira", "terça-feira", "quarta-feira", "quinta-feira",
                                           "sexta-feira", "sábado", "domingo"};
    QString out;
    bool lastWasHour = false;
    const int n = int(pattern.size());
    auto runOf = [&](int i) {
        const QChar c = pattern.at(i).toLower();
        int j = i;
        while (j < n && pattern.at(j).toLower() == c)
            ++j;
        return j - i;
    };
    auto pad = [](int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); };
    for (int i = 0; i < n;) {
        const QChar raw = pattern.at(i);
        const QChar c = raw.toLower();
        if (raw == QLatin1Char('"') || raw == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < n && pattern.at(j) != raw)
                out += pattern.at(j++);
            i = j + 1;
            continue;
        }
        const int len = runOf(i);
        if (c == QLatin1Char('d')) {
            if (len == 1 || len == 2)
                out += pad(d.day(), len);
            else if (len == 3)
                out += QString::fromUtf8(daysShort[d.dayOfWeek() - 1]);
            else if (len == 4)
                out += QString::fromUtf8(daysLong[d.dayOfWeek() - 1]);
            else
                out += formatDateTime(fs.shortDateFormat, value, fs);
            i += len;
            lastWasHour = false;
        } else if (c == QLatin1Char('m')) {
            if (lastWasHour && len <= 2) {
                out += pad(t.minute(), len);
            } else if (len <= 2) {
                out += pad(d.month(), len);
            } else if (len == 3) {
                out += QString::fromUtf8(monthsShort[d.month() - 1]);
            } else {
                out += QString::fromUtf8(monthsLong[d.month() - 1]);
            }
            i += len;
            lastWasHour = false;
        } else if (c == QLatin1Char('y')) {
            out += len <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
            i += len;
        } else if (c == QLatin1Char('h')) {
            out += pad(t.hour(), std::min(len, 2));
            i += len;
            lastWasHour = true;
            continue;
        } else if (c == QLatin1Char('n')) {
            out += pad(t.minute(), std::min(len, 2));
            i += len;
        } else if (c == QLatin1Char('s')) {
            out += pad(t.second(), std::min(len, 2));
            i += len;
        } else if (c == QLatin1Char('z')) {
            out += len >= 3 ? pad(t.msec(), 3) : QString::number(t.msec());
            i += len;
        } else if (c == QLatin1Char('c') ) {
            out += dateTimeToText(value, fs);
            i += 1;
        } else if (raw == QLatin1Char('/')) {
            out += fs.dateSeparator;
            ++i;
        } else if (raw == QLatin1Char(':')) {
            out += fs.timeSeparator;
            ++i;
        } else {
            out += raw;
            ++i;
        }
        if (c != QLatin1Char(' ') && c != QLatin1Char(':'))
            lastWasHour = false;
    }
    return out;
}

} // namespace core
