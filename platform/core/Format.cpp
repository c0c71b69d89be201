/*
 * Turns numbers and date-times into text by pattern, and rounds numbers on their decimal digits.
 * For a number, formatFloat takes the parsed sections from a per-thread cache, picks one by the
 * value's sign, and applySection lays the digits from roundedDigits over its tokens. roundHalfAway
 * takes its digits from the same place, so a rounded value and its displayed text agree. Date
 * patterns are not cached: formatDateTime reads them letter by letter at each call, and it and
 * dateTimeToText call each other.
 */
#include "platform/core/Format.h"

#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace core {

namespace {

// Decimal digits of |value| rounded half away from zero at `decimals`, into
// digits: the integer digits (no leading zeros; "0" when there are none) and
// then exactly `decimals` fraction digits. Gives the count of integer digits.
int roundedDigits(double value, int decimals, std::string& digits)
{
    // The sign is dropped here; callers put it back from the original value.
    value = std::fabs(value);
    // Most amounts: scaled to whole units of the last decimal they are well
    // inside an integer's exact range and clearly away from a half, so every
    // decimal form of the value rounds alike and the scaled value can be
    // rounded directly. What is near a half goes the long way below.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    if (decimals >= 0 && decimals <= 12) {
        const double scaled = value * kPowers[decimals];
        if (scaled < 1e15) {
            const double whole = std::floor(scaled);
            const double part = scaled - whole;
            // The margin grows with the scaled value, as the error of the multiplication does.
            // 1.005 at 2 decimals scales to just under 100.5, inside the margin of about 4e-13, so
            // it goes the long way; 2.678 scales to 267.8 and becomes 268 here.
            if (std::fabs(part - 0.5) > 4e-15 * std::max(1.0, scaled)) {
                unsigned long long n = (unsigned long long)(whole) + (part > 0.5 ? 1u : 0u);
                char buf[24];
                int length = 0;
                do {
                    buf[length++] = char('0' + n % 10);
                    n /= 10;
                } while (n > 0);
                // Zeros on the left guarantee one integer digit: 0.05 at 2 decimals has n = 5, is
                // held reversed as "500", and gives "005" with an integer count of 1.
                while (length < decimals + 1)
                    buf[length++] = '0';
                digits.resize(size_t(length));
                for (int i = 0; i < length; ++i)
                    digits[size_t(i)] = buf[length - 1 - i];
                return length - decimals;
            }
        }
    }
    // Shortest exact decimal form, so values like 1.005 round as written.
    char buf[512];
    // Should the conversion fail, buf is set to "0" and end already points past that one
    // character.
    const char* end = buf + 1;
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec == std::errc())
        end = res.ptr;
    else
        buf[0] = '0';
    const char* begin = buf;
    const char* dot = std::find(begin, end, '.');
    const char* frac = dot == end ? end : dot + 1;
    const int fracLength = int(end - frac);
    digits.assign(begin, dot);
    bool roundUp = false;
    if (fracLength > decimals) {
        // The first dropped digit alone decides: "1.005" at 2 decimals keeps "100", drops the '5'
        // and becomes "101".
        roundUp = frac[decimals] >= '5';
        digits.append(frac, size_t(decimals));
    } else {
        digits.append(frac, size_t(fracLength));
        digits.append(size_t(decimals - fracLength), '0');
    }
    if (roundUp) {
        int i = int(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits[size_t(i)] == '9') {
                digits[size_t(i)] = '0';
            } else {
                ++digits[size_t(i)];
                break;
            }
        }
        // The carry ran through a row of nines, so the number gains a digit: 9.995 at 2 decimals
        // goes from "999" to "000" to "1000". The integer count below is taken from the new size,
        // which gives 10.00.
        if (i < 0)
            digits.insert(digits.begin(), '1');
    }
    const int intLength = int(digits.size()) - decimals;
    int zeros = 0;
    while (zeros < intLength - 1 && digits[size_t(zeros)] == '0')
        ++zeros;
    digits.erase(0, size_t(zeros));
    return intLength - zeros;
}

// One step of a section's output. text is filled for Literal only; a Digit0 place is written even
// for a padding zero, a DigitHash place may stay blank.
struct Token {
    enum Kind { Digit0, DigitHash, Point, Literal } kind;
    QString text;
};

// One section of a number pattern, parsed.
struct Section {
    std::vector<Token> tokens;
    bool empty = true;      // nothing written between its semicolons
    bool thousands = false;
    bool literalOnly = false; // no digit placeholder at all
    // For "#,##0.0#" these four are 4, 1, 2 and 1: places before the point, integer digits written
    // at least, decimals to round to, and decimals kept even when zero.
    int intPlaces = 0;
    int minInt = 0;
    int maxDec = 0;
    int minDec = 0;
};

// A number pattern split at ';' outside quotes, each section parsed.
struct NumberPattern {
    QString text;
    std::vector<Section> sections;
};

// Splits a pattern into sections at ';' outside quotes.
std::vector<QString> sections(const QString& pattern)
{
    // Starts with one section, so the result is never empty and formatFloat may read the first
    // without a check.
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
        // Quotes stay in the section's text, because parseSection needs them to tell a literal '0'
        // from a placeholder.
        out.back() += c;
    }
    return out;
}

// Plain characters gather in literal until a placeholder or the point flushes them, so the tokens
// keep the pattern's order. The counts are taken afterwards, once the place of the point is known.
Section parseSection(const QString& section)
{
    Section out;
    out.empty = section.isEmpty();
    std::vector<Token>& tokens = out.tokens;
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
            out.thousands = true;
        } else {
            // A second point also lands here and becomes plain text.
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
    bool seenZero = false;
    for (int i = 0; i < intEnd; ++i) {
        const auto k = tokens[size_t(i)].kind;
        if (k == Token::Digit0 || k == Token::DigitHash) {
            ++out.intPlaces;
            if (k == Token::Digit0)
                seenZero = true;
            // From the first '0' on, each integer place counts, a '#' too: "#0##" writes at least
            // three digits.
            if (seenZero)
                ++out.minInt;
        }
    }
    if (pointAt >= 0) {
        for (int i = pointAt + 1; i < int(tokens.size()); ++i) {
            const auto k = tokens[size_t(i)].kind;
            if (k == Token::Digit0 || k == Token::DigitHash) {
                ++out.maxDec;
                // The last '0' sets the minimum and covers any '#' before it: "0.#0" keeps two
                // decimals.
                if (k == Token::Digit0)
                    out.minDec = out.maxDec;
            }
        }
    }
    out.literalOnly = out.intPlaces == 0 && out.maxDec == 0;
    return out;
}

// Rounds first, then decides which digits show, then writes the tokens in order. withSign is false
// for the negative and zero sections, whose own text has to tell the sign.
QString applySection(const Section& section, double value, bool withSign, const FormatSettings& fs)
{
    if (section.literalOnly) {
        // No digits at all: the section is literal text only.
        QString out;
        for (const auto& t : section.tokens)
            out += t.kind == Token::Point ? QString(fs.decimalSeparator) : t.text;
        return out;
    }

    std::string digits;
    std::string intDigits;
    const int intLength = roundedDigits(value, section.maxDec, digits);
    // Points into digits, which must not change from here on.
    const char* frac = digits.data() + intLength;
    int fracLength = section.maxDec;
    while (fracLength > section.minDec && frac[fracLength - 1] == '0')
        --fracLength;
    int shownInt = intLength;
    // A lone zero before the point needs a '0' place to be shown: with a decimal comma, 0.5 gives
    // ",50" under "#.00" and "0,50" under "0.00".
    if (shownInt == 1 && digits[0] == '0' && section.minInt == 0)
        shownInt = 0;
    intDigits.assign(size_t(std::max(0, section.minInt - shownInt)), '0');
    intDigits.append(digits.data(), size_t(shownInt));
    const bool negative = withSign && value < 0;
    // The minus depends on the digits shown, not on the value: -0.004 under "0.00" is written
    // without one.
    bool roundedZero = true;
    for (char c : intDigits)
        roundedZero = roundedZero && c == '0';
    for (int i = 0; i < fracLength; ++i)
        roundedZero = roundedZero && frac[i] == '0';
    const bool group = section.thousands && !fs.thousandSeparator.isNull();
    const char16_t thousandSeparator = fs.thousandSeparator.unicode();

    QVarLengthArray<char16_t, 64> out;
    // The sign goes ahead of any leading literal: -5 under "R$ 0" gives "-R$ 5".
    if (negative && !roundedZero)
        out.append(u'-');
    const int intCount = int(intDigits.size());
    int remaining = intCount; // integer digits not yet written
    int placesLeft = section.intPlaces;
    bool firstPlaceholder = true;
    int fracIndex = 0;
    bool afterPoint = false;
    for (const auto& t : section.tokens) {
        switch (t.kind) {
        case Token::Literal:
            out.append(reinterpret_cast<const char16_t*>(t.text.utf16()), t.text.size());
            break;
        case Token::Point:
            afterPoint = true;
            // With no decimals left the point goes too: 3 under "0.##" is just "3".
            if (fracLength > 0)
                out.append(fs.decimalSeparator.unicode());
            break;
        case Token::Digit0:
        case Token::DigitHash:
            if (afterPoint) {
                if (fracIndex < fracLength)
                    out.append(char16_t(frac[fracIndex]));
                ++fracIndex;
                break;
            }
            {
                // The first placeholder takes every digit beyond the placeholders.
                int take = firstPlaceholder ? std::max(1, remaining - (placesLeft - 1)) : 1;
                firstPlaceholder = false;
                --placesLeft;
                // With fewer digits than places, the leading places write nothing: for 12 under
                // "#,##0" the first two stay blank and the last two write '1' and '2'.
                if (remaining > placesLeft) {
                    take = std::min(take, remaining - placesLeft);
                    for (int i = 0; i < take; ++i) {
                        out.append(char16_t(intDigits[size_t(intCount - remaining)]));
                        const int place = remaining - 1;
                        // place is the number of integer digits still to come, so separators fall
                        // before each full group of three and never after the last digit.
                        if (group && place > 0 && place % 3 == 0)
                            out.append(thousandSeparator);
                        --remaining;
                    }
                }
            }
            break;
        }
    }
    return QString(reinterpret_cast<const QChar*>(out.constData()), out.size());
}

// The pattern parsed, from a small cache of the patterns used lately: a report
// formats every amount with one of a few patterns.
const NumberPattern& parsedPattern(const QString& pattern)
{
    // Being thread_local, the cache needs no lock. A returned reference lasts only until a later
    // miss on the same thread replaces its entry, so use it before parsing another pattern.
    // Entries are held by pointer, so growth of the vector does not move them.
    constexpr size_t kSize = 16;
    thread_local std::vector<std::unique_ptr<NumberPattern>> cache;
    thread_local size_t next = 0;
    for (const auto& entry : cache) {
        if (entry->text == pattern)
            return *entry;
    }
    auto made = std::make_unique<NumberPattern>();
    made->text = QString(pattern.constData(), pattern.size()); // a copy of its own
    for (const QString& section : sections(pattern))
        made->sections.push_back(parseSection(section));
    if (cache.size() < kSize) {
        cache.push_back(std::move(made));
        return *cache.back();
    }
    // Slots are reused in turn, oldest entry first, however often an entry has been hit.
    cache[next] = std::move(made);
    const size_t at = next;
    next = (next + 1) % kSize;
    return *cache[at];
}

} // namespace

double roundHalfAway(double value, int decimals)
{
    std::string digits;
    // A negative count is treated as 0, since the digit counts in roundedDigits need a count of
    // zero or more.
    decimals = std::max(0, decimals);
    const int intLength = roundedDigits(value, decimals, digits);
    const QString text = QString::fromLatin1(digits.data(), intLength) + QLatin1Char('.')
                         + QString::fromLatin1(digits.data() + intLength, decimals);
    const double r = text.toDouble();
    return value < 0 ? -r : r;
}

QString formatFloat(const QString& pattern, double value, const FormatSettings& fs)
{
    // roundedDigits needs a finite value, so these are answered before any pattern is looked at.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (pattern.isEmpty())
        return floatToText(value, fs);
    const std::vector<Section>& secs = parsedPattern(pattern).sections;
    // An empty negative section falls back to the first one with a minus. The choice is made
    // before rounding: 0.004 under "0.00;;'-'" takes the first section and gives "0,00", while an
    // exact 0 gives "-".
    if (value < 0 && secs.size() >= 2 && !secs[1].empty)
        return applySection(secs[1], value, false, fs);
    if (value == 0 && secs.size() >= 3 && !secs[2].empty)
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
    // An exponent appears from 1e15 up and for very small values: 1e15 is written as "1E+15".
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

// Reads the pattern in runs of one letter, ignoring case, and the run's length picks the form.
// Since "c" and "ddddd" come back through the settings' formats, shortDateFormat must contain
// neither and longTimeFormat no "c", or the calls would never end.
QString formatDateTime(const QString& pattern, DateTime value, const FormatSettings& fs)
{
    QDate d;
    QTime t;
    value.split(d, t);
    static const char* const monthsShort[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                              "jul", "ago", "set", "out", "nov", "dez"};
    static const char* const monthsLong[] = {"janeiro", "fevereiro", "março", "abril", "maio", "junho",
                                             "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"};
    // QDate counts the days from Monday = 1, so both day tables start on Monday and are read at
    // dayOfWeek() - 1.
    static const char* const daysShort[] = {"seg", "ter", "qua", "qui", "sex", "sáb", "dom"};
    static const char* const daysLong[] = {"segunda-feira", "terça-feira", "quarta-feira", "quinta-feira",
                                           "sexta-feira", "sábado", "domingo"};
    QString out;
    // Tells minutes from months: "mm" is minutes in "hh:mm" but the month in "dd/mm".
    bool lastWasHour = false;
    const int n = int(pattern.size());
    auto runOf = [&](int i) {
        const QChar c = pattern.at(i).toLower();
        int j = i;
        while (j < n && pattern.at(j).toLower() == c)
            ++j;
        return j - i;
    };
    // The width is a minimum: 5 gives "5" or "05", while 15 under a single letter is still "15".
    auto pad = [](int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); };
    for (int i = 0; i < n;) {
        const QChar raw = pattern.at(i);
        const QChar c = raw.toLower();
        // Quoted text leaves lastWasHour as it was, so "hh'h'mm" still reads minutes. Without a
        // closing quote the text runs to the end of the pattern.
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
            // One or two letters give the last two digits, three or more the full year: 2024 is
            // "24" or "2024".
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
            // Fewer than three letters write the plain number: 7 ms is "7" under "z" and "007"
            // under "zzz".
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
        // Only a space or ':' may stand between the hour and its minutes; after "hh.", "mm" is the
        // month.
        if (c != QLatin1Char(' ') && c != QLatin1Char(':'))
            lastWasHour = false;
    }
    return out;
}

} // namespace core
