/*
 * Converts dates and numbers to and from text by Oracle's format models, with names, decimal and
 * group characters chosen by an Nls. dateElements() cuts a date format into pieces, which
 * formatDate() walks to write and parseDate() walks to read. Numbers to be rounded or printed pass
 * through Dec, a string of decimal digits with an exponent: toDec() makes it, roundAt() or
 * roundDigits() shortens it, and fromDec() or the formatters turn it into a double or text.
 * Working on decimal digits keeps binary fractions from disturbing the rounding. Formats and texts
 * that cannot be read raise ORA- errors, while fromIso() returns false.
 */
#include "platform/server/OracleText.h"

#include "platform/server/Decimal.h"
#include "platform/server/OraError.h"

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace server {

// With these settings one and a half is written 1,5 and a thousand may be grouped as 1.000. The
// date format is the one used when a caller passes an empty format.
Nls Nls::brazilian()
{
    Nls n;
    n.dateFormat = QStringLiteral("DD/MM/YYYY");
    n.decimal = QLatin1Char(',');
    n.group = QLatin1Char('.');
    n.portuguese = true;
    return n;
}

// ---- dates ----

namespace {

// Both characters must lie inside s, so callers check the length first. The result is 0 to 99, or
// -1 when either character is not a digit.
int twoDigits(const QString& s, int at)
{
    const int a = s[at].digitValue(), b = s[at + 1].digitValue();
    return (a < 0 || b < 0) ? -1 : a * 10 + b;
}

} // namespace

// Accepts two shapes, told apart by length: 2024-02-29 and 2024-02-29 13:05:00. out is written as
// the last step, so a caller keeps its old value when the result is false. valid() rejects
// well-shaped dates that do not exist, such as 2023-02-29.
bool DateParts::fromIso(const QString& text, DateParts& out)
{
    const int n = int(text.size());
    if (n != 10 && n != 19)
        return false;
    if (text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return false;
    DateParts d;
    const int y1 = twoDigits(text, 0), y2 = twoDigits(text, 2);
    d.month = twoDigits(text, 5);
    d.day = twoDigits(text, 8);
    if (y1 < 0 || y2 < 0 || d.month < 0 || d.day < 0)
        return false;
    d.year = y1 * 100 + y2;
    if (n == 19) {
        if (text[10] != QLatin1Char(' ') || text[13] != QLatin1Char(':') || text[16] != QLatin1Char(':'))
            return false;
        d.hour = twoDigits(text, 11);
        d.minute = twoDigits(text, 14);
        d.second = twoDigits(text, 17);
        if (d.hour < 0 || d.minute < 0 || d.second < 0)
            return false;
    }
    if (!d.valid())
        return false;
    out = d;
    return true;
}

// QDate also knows years below 1 and above 9999, hence the separate range check.
bool DateParts::valid() const
{
    return QDate::isValid(year, month, day) && year >= 1 && year <= 9999 && hour >= 0 && hour < 24 && minute >= 0
        && minute < 60 && second >= 0 && second < 60;
}

QString DateParts::toIso() const
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
}

// Counts seconds on the scale of Julian day numbers, so the difference of two results is the time
// between them and adding 86400 moves by one day. The day number is 64 bits wide, which keeps the
// product from overflowing an int.
qint64 DateParts::toSeconds() const
{
    return QDate(year, month, day).toJulianDay() * 86400 + hour * 3600 + minute * 60 + second;
}

DateParts DateParts::fromSeconds(qint64 seconds)
{
    qint64 day = seconds / 86400;
    qint64 rest = seconds % 86400;
    // Division rounds toward zero, so a negative count needs correcting to bring rest into 0 to
    // 86399: -1 gives day 0 and rest -1, which becomes day -1 and rest 86399, the last second of
    // the day before.
    if (rest < 0) {
        rest += 86400;
        --day;
    }
    const QDate date = QDate::fromJulianDay(day);
    DateParts d;
    d.year = date.year();
    d.month = date.month();
    d.day = date.day();
    d.hour = int(rest / 3600);
    d.minute = int(rest / 60 % 60);
    d.second = int(rest % 60);
    return d;
}

namespace {

// The names are upper-case UTF-8 text and have to stay so: applyCase() lowers letters but never
// raises them, and parseDate() compares them with upper-cased words.
const char* const kMonthsEn[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY", "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const kMonthsPt[] = {"JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO", "JULHO", "AGOSTO", "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
const char* const kMonAbbrEn[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const char* const kMonAbbrPt[] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN", "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
// Sunday first.
const char* const kDaysEn[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
const char* const kDaysPt[] = {"DOMINGO", "SEGUNDA-FEIRA", "TERÇA-FEIRA", "QUARTA-FEIRA", "QUINTA-FEIRA", "SEXTA-FEIRA", "SÁBADO"};
const char* const kDyEn[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
const char* const kDyPt[] = {"DOM", "SEG", "TER", "QUA", "QUI", "SEX", "SÁB"};

// m counts from 1 to 12 and is not checked here, so the caller has to ensure the range.
QString monthName(int m, bool pt) { return QString::fromUtf8(pt ? kMonthsPt[m - 1] : kMonthsEn[m - 1]); }
QString monthAbbr(int m, bool pt) { return QString::fromUtf8(pt ? kMonAbbrPt[m - 1] : kMonAbbrEn[m - 1]); }

enum class Elem { Literal, FM, YYYY, YYY, YY, Y, RRRR, RR, MONTH, MON, MM, DDD, DD, D, DAY, DY, HH24, HH12, MI, SS, AM, AMDOT, Q, J };

struct Piece {
    Elem e;
    QString text; // literal text, or the element as written (for letter case)
};

// Cuts the format from left to right: DD/MM/YYYY gives DD, /, MM, /, YYYY. Quoted text becomes one
// literal without its quotes, and other punctuation or blanks become one literal per character. An
// unquoted digit, an unknown letter or an unclosed quote raises ORA-01821.
std::vector<Piece> dateElements(const QString& fmt)
{
    // The first matching row wins, so a longer word must stand before its own beginnings: YYYY
    // before YYY, YY and Y, MONTH before MON, and DAY, DY, DDD and DD before D. With D first, DD
    // would be read as two weekday numbers.
    static const std::pair<const char*, Elem> table[] = {
        {"YYYY", Elem::YYYY}, {"RRRR", Elem::RRRR}, {"MONTH", Elem::MONTH}, {"HH24", Elem::HH24},
        {"HH12", Elem::HH12}, {"A.M.", Elem::AMDOT}, {"P.M.", Elem::AMDOT}, {"YYY", Elem::YYY},
        {"DDD", Elem::DDD}, {"DAY", Elem::DAY}, {"MON", Elem::MON}, {"RR", Elem::RR}, {"YY", Elem::YY},
        {"MM", Elem::MM}, {"DD", Elem::DD}, {"DY", Elem::DY}, {"HH", Elem::HH12}, {"MI", Elem::MI},
        {"SS", Elem::SS}, {"AM", Elem::AM}, {"PM", Elem::AM}, {"FM", Elem::FM}, {"Q", Elem::Q},
        {"D", Elem::D}, {"Y", Elem::Y}, {"J", Elem::J},
    };
    std::vector<Piece> out;
    const QString up = fmt.toUpper();
    int i = 0;
    const int n = int(fmt.size());
    while (i < n) {
        const QChar c = fmt[i];
        if (c == QLatin1Char('"')) {
            const int end = fmt.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                oraRaise("ORA-01821", QStringLiteral("date format not recognized"));
            out.push_back(Piece{Elem::Literal, fmt.mid(i + 1, end - i - 1)});
            i = end + 1;
            continue;
        }
        if (!c.isLetter()) {
            if (c.isDigit())
                oraRaise("ORA-01821", QStringLiteral("date format not recognized"));
            out.push_back(Piece{Elem::Literal, QString(c)});
            ++i;
            continue;
        }
        bool matched = false;
        for (const auto& [word, elem] : table) {
            const int len = int(qstrlen(word));
            if (up.mid(i, len) == QLatin1String(word)) {
                out.push_back(Piece{elem, fmt.mid(i, len)});
                i += len;
                matched = true;
                break;
            }
        }
        if (!matched)
            oraRaise("ORA-01821", QStringLiteral("date format not recognized"));
    }
    return out;
}

// The first two characters of the element as written choose the form: month gives march, Month
// gives March, MONTH gives MARCH. The name must arrive in upper case, because the last case
// returns it untouched.
QString applyCase(const QString& name, const QString& as)
{
    if (as.isEmpty() || as[0].isLower())
        return name.toLower();
    if (as.size() > 1 && as[1].isLower())
        return name.left(1) + name.mid(1).toLower();
    return name;
}

QString pad2(int v, bool fm) { return fm ? QString::number(v) : QString::asprintf("%02d", v); }

} // namespace

// d has to be a valid date, since its month indexes the name tables without a check.
QString formatDate(const DateParts& d, const QString& format, const Nls& nls)
{
    const QString fmt = format.isEmpty() ? nls.dateFormat : format;
    const std::vector<Piece> pieces = dateElements(fmt);
    const QDate date(d.year, d.month, d.day);
    // Qt numbers the days from Monday 1 to Sunday 7; the remainder turns Sunday into 0 and leaves
    // the others, which matches the name tables.
    const int dow = date.dayOfWeek() % 7; // Sunday = 0
    QString out;
    bool fm = false;
    for (const Piece& p : pieces) {
        switch (p.e) {
        case Elem::Literal: out += p.text; break;
        // A switch that acts on the elements after it, so a second FM turns padding back on: for 5
        // March, FMDD/MM gives 5/3 and FMDD/FMMM gives 5/03.
        case Elem::FM: fm = !fm; break;
        case Elem::YYYY:
        case Elem::RRRR: out += fm ? QString::number(d.year) : QString::asprintf("%04d", d.year); break;
        case Elem::YYY: out += QString::asprintf("%03d", d.year % 1000); break;
        case Elem::YY:
        case Elem::RR: out += QString::asprintf("%02d", d.year % 100); break;
        case Elem::Y: out += QString::number(d.year % 10); break;
        case Elem::MONTH: {
            // Padded to 9 places, the length of SEPTEMBER and FEVEREIRO, so that columns line up.
            QString name = applyCase(monthName(d.month, nls.portuguese), p.text);
            if (!fm)
                name = name.leftJustified(9, QLatin1Char(' '));
            out += name;
            break;
        }
        case Elem::MON: out += applyCase(monthAbbr(d.month, nls.portuguese), p.text); break;
        case Elem::MM: out += pad2(d.month, fm); break;
        case Elem::DDD: out += fm ? QString::number(date.dayOfYear()) : QString::asprintf("%03d", date.dayOfYear()); break;
        case Elem::DD: out += pad2(d.day, fm); break;
        case Elem::D: out += QString::number(dow + 1); break;
        case Elem::DAY: {
            QString name = applyCase(QString::fromUtf8(nls.portuguese ? kDaysPt[dow] : kDaysEn[dow]), p.text);
            // The longest name sets the width: 13 for SEGUNDA-FEIRA, 9 for WEDNESDAY.
            if (!fm)
                name = name.leftJustified(nls.portuguese ? 13 : 9, QLatin1Char(' '));
            out += name;
            break;
        }
        case Elem::DY: out += applyCase(QString::fromUtf8(nls.portuguese ? kDyPt[dow] : kDyEn[dow]), p.text); break;
        case Elem::HH24: out += pad2(d.hour, fm); break;
        // Hours 0 and 12 both show as 12; hour 13 shows as 01, or as 1 under FM.
        case Elem::HH12: out += pad2(d.hour % 12 == 0 ? 12 : d.hour % 12, fm); break;
        case Elem::MI: out += pad2(d.minute, fm); break;
        case Elem::SS: out += pad2(d.second, fm); break;
        case Elem::AM: out += applyCase(d.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"), p.text); break;
        case Elem::AMDOT: out += applyCase(d.hour < 12 ? QStringLiteral("A.M.") : QStringLiteral("P.M."), p.text); break;
        // Integer division groups the months by three: May gives (5 - 1) / 3 + 1 = 2.
        case Elem::Q: out += QString::number((d.month - 1) / 3 + 1); break;
        case Elem::J: out += QString::number(date.toJulianDay()); break;
        }
    }
    return out;
}

// Walks the format pieces with pos as the reading place in the text, then fills in missing date
// parts and checks the ranges. The text may end before the format does: 05/03 under DD/MM/YYYY
// takes the year of now. Text left over after the last piece is an error.
DateParts parseDate(const QString& text, const QString& format, const Nls& nls, const DateParts& now)
{
    const QString fmt = format.isEmpty() ? nls.dateFormat : format;
    const std::vector<Piece> pieces = dateElements(fmt);
    const int n = int(text.size());
    int pos = 0;
    // -1 marks a date part that was not given; 0 could not, since 00 can be read from the text. A
    // missing time simply means midnight.
    int year = -1, month = -1, day = -1, hour = 0, minute = 0, second = 0;
    bool twelveHour = false, pm = false, hasMeridian = false;
    enum class YearKind { Full, YY, RR } yearKind = YearKind::Full;

    auto skipBlanks = [&]() {
        while (pos < n && text[pos].isSpace())
            ++pos;
    };
    // Stops after maxDigits digits, so unseparated text splits by the format: 01012026 gives 1, 1
    // and 2026 for DD, MM and YYYY. Fewer digits are accepted, but at least one is required. A
    // sign is refused, so a result is never negative and cannot be mistaken for the -1 mark.
    auto readNumber = [&](int maxDigits) {
        skipBlanks();
        int start = pos;
        if (pos < n && (text[pos] == QLatin1Char('-') || text[pos] == QLatin1Char('+')))
            oraRaise("ORA-01858", QStringLiteral("a non-numeric character was found where a numeric was expected"));
        while (pos < n && pos - start < maxDigits && text[pos].isDigit())
            ++pos;
        if (pos == start)
            oraRaise("ORA-01858", QStringLiteral("a non-numeric character was found where a numeric was expected"));
        return text.mid(start, pos - start).toInt();
    };
    auto readWord = [&]() {
        skipBlanks();
        int start = pos;
        // Letters; a hyphen or dot only inside a word ("SEGUNDA-FEIRA", "A.M.").
        while (pos < n && (text[pos].isLetter()
                           || ((text[pos] == QLatin1Char('-') || text[pos] == QLatin1Char('.')) && pos > start
                               && (pos + 1 >= n || text[pos + 1].isLetter() || text[pos] == QLatin1Char('.')))))
            ++pos;
        return text.mid(start, pos - start).toUpper();
    };

    // A text written without separators may leave out the format's ("01012026"
    // for DD/MM/YYYY); one with separators must have one where the format does.
    const bool hasSeparators = std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isLetterOrNumber() && !c.isSpace(); });
    for (const Piece& p : pieces) {
        if (pos >= n)
            break;
        switch (p.e) {
        case Elem::FM: break;
        case Elem::Literal:
            // One punctuation character in the format matches a run of any such characters, so
            // 01-01-2026 fits DD/MM/YYYY. In 0101/2026 the first separator is missing although the
            // text uses them, which raises ORA-01861.
            if (p.text.size() == 1 && !p.text[0].isLetterOrNumber()) {
                const int start = pos;
                while (pos < n && !text[pos].isLetterOrNumber())
                    ++pos;
                if (pos == start && hasSeparators)
                    oraRaise("ORA-01861", QStringLiteral("literal does not match format string"));
            } else {
                skipBlanks();
                if (text.mid(pos, p.text.size()).compare(p.text, Qt::CaseInsensitive) != 0)
                    oraRaise("ORA-01861", QStringLiteral("literal does not match format string"));
                pos += int(p.text.size());
            }
            break;
        case Elem::YYYY:
        case Elem::RRRR: {
            const int start = pos;
            year = readNumber(4);
            // One or two digits under RRRR get their century by the RR rule below; under YYYY they
            // are the year itself, so 26 means the year 26.
            if (p.e == Elem::RRRR && pos - start <= 2)
                yearKind = YearKind::RR;
            break;
        }
        case Elem::YY: year = readNumber(2); yearKind = YearKind::YY; break;
        case Elem::RR: {
            // Four digits under RR are the year itself.
            const int start = pos;
            year = readNumber(4);
            yearKind = pos - start > 2 ? YearKind::Full : YearKind::RR;
            break;
        }
        case Elem::MM: month = readNumber(2); break;
        case Elem::DD:
            day = readNumber(2);
            if (day < 1 || day > 31)
                oraRaise("ORA-01847", QStringLiteral("day of month must be between 1 and last day of month"));
            break;
        case Elem::HH24: hour = readNumber(2); break;
        case Elem::HH12: hour = readNumber(2); twelveHour = true; break;
        case Elem::MI: minute = readNumber(2); break;
        case Elem::SS: second = readNumber(2); break;
        // The weekday number is read past and dropped. Weekday names further down must be known
        // names, but they are not compared with the date either.
        case Elem::D: readNumber(1); break;
        case Elem::J: {
            const int julian = readNumber(7);
            if (julian < 1)
                oraRaise("ORA-01854", QStringLiteral("julian date must be between 1 and 5373484"));
            const QDate jd = QDate::fromJulianDay(julian);
            year = jd.year();
            month = jd.month();
            day = jd.day();
            break;
        }
        case Elem::MON:
        case Elem::MONTH: {
            const QString w = readWord();
            month = -1;
            // MON and MONTH both accept the short and the full name, in the language of nls.
            for (int m = 1; m <= 12 && month < 0; ++m)
                if (w == monthAbbr(m, nls.portuguese) || w == monthName(m, nls.portuguese))
                    month = m;
            if (month < 0)
                oraRaise("ORA-01843", QStringLiteral("not a valid month"));
            break;
        }
        case Elem::DAY:
        case Elem::DY: {
            const QString w = readWord();
            bool ok = false;
            for (int i = 0; i < 7; ++i)
                ok |= w == QString::fromUtf8(nls.portuguese ? kDaysPt[i] : kDaysEn[i])
                    || w == QString::fromUtf8(nls.portuguese ? kDyPt[i] : kDyEn[i]);
            if (!ok)
                oraRaise("ORA-01846", QStringLiteral("not a valid day of the week"));
            break;
        }
        case Elem::AM:
        case Elem::AMDOT: {
            const QString w = readWord().remove(QLatin1Char('.'));
            if (w != QLatin1String("AM") && w != QLatin1String("PM"))
                oraRaise("ORA-01855", QStringLiteral("AM/A.M. or PM/P.M. required"));
            hasMeridian = true;
            pm = w == QLatin1String("PM");
            break;
        }
        default:
            // Reached by YYY, Y, DDD and Q, which formatDate() can write but this function does
            // not read.
            oraRaise("ORA-01821", QStringLiteral("date format not recognized"));
        }
    }
    skipBlanks();
    if (pos < n)
        oraRaise("ORA-01830", QStringLiteral("date format picture ends before converting entire input string"));

    if (year < 0) {
        year = now.year;
    } else if (yearKind == YearKind::YY) {
        // Integer division cuts now to its century: 2026 / 100 * 100 is 2000, so 99 under YY
        // becomes 2099.
        year += now.year / 100 * 100;
    } else if (yearKind == YearKind::RR) {
        // RR may choose a neighbouring century. With now in 2026, 49 becomes 2049 and 50 becomes
        // 1950; with now in 1999, 05 becomes 2005 and 60 becomes 1960.
        const int century = now.year / 100 * 100;
        const int current = now.year % 100;
        if (current < 50)
            year += year < 50 ? century : century - 100;
        else
            year += year < 50 ? century + 100 : century;
    }
    // A missing month comes from now, but a missing day is the first: 2026 under YYYY, read in
    // March, gives 1 March 2026.
    if (month < 0)
        month = now.month;
    if (day < 0)
        day = 1;
    if (year < 1 || year > 9999)
        oraRaise("ORA-01841", QStringLiteral("(full) year must be between -4713 and +9999, and not be 0"));
    if (month < 1 || month > 12)
        oraRaise("ORA-01843", QStringLiteral("not a valid month"));
    if (day < 1 || day > 31)
        oraRaise("ORA-01847", QStringLiteral("day of month must be between 1 and last day of month"));
    // Must follow the year and month checks, because daysInMonth() needs a valid first day of the
    // month. 31/04 passes the check against 31 and fails here.
    if (day > QDate(year, month, 1).daysInMonth())
        oraRaise("ORA-01839", QStringLiteral("date not valid for month specified"));
    // An AM or PM mark demands an hour of 1 to 12 even under HH24. The remainder turns 12 into 0
    // before PM adds 12, so 12 AM is 0, 12 PM is 12 and 1 PM is 13.
    if (twelveHour || hasMeridian) {
        if (hour < 1 || hour > 12)
            oraRaise("ORA-01849", QStringLiteral("hour must be between 1 and 12"));
        hour = hour % 12 + (pm ? 12 : 0);
    } else if (hour > 23) {
        oraRaise("ORA-01850", QStringLiteral("hour must be between 0 and 23"));
    }
    if (minute > 59)
        oraRaise("ORA-01851", QStringLiteral("minutes must be between 0 and 59"));
    if (second > 59)
        oraRaise("ORA-01852", QStringLiteral("seconds must be between 0 and 59"));
    DateParts d;
    d.year = year;
    d.month = month;
    d.day = day;
    d.hour = hour;
    d.minute = minute;
    d.second = second;
    return d;
}

// ---- numbers ----

namespace {

// value = 0.digits x 10^exp, digits without leading or trailing zeros; empty for zero.
struct Dec {
    bool negative = false;
    // 123.45 is held as 12345 with exp 3, and 0.05 as 5 with exp -1.
    QString digits;
    int exp = 0;
};

// Zero, NaN and the infinities all give the empty Dec, so a caller that must tell them apart tests
// first. 123.45 is written as 1.2345e+02: without the point the digits are 12345, and the exponent
// 2 becomes 3 because the point moves in front of the first digit.
Dec toDec(double v)
{
    Dec d;
    if (v == 0.0 || !std::isfinite(v))
        return d;
    d.negative = v < 0;
    // The shortest digits that read back as v, as "d.ddde+XX"; this runs for
    // every rounded or formatted number, so no text classes on the way.
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const char* e = std::find(buf, written.ptr, 'e');
    char digits[40];
    int n = 0;
    for (const char* c = buf; c < e; ++c)
        if (*c != '.')
            digits[n++] = *c;
    int exponent = 0;
    const char* from = e + 1;
    // from_chars does not accept a leading plus, so it is stepped over; a minus is read as part of
    // the number.
    if (from < written.ptr && *from == '+')
        ++from;
    std::from_chars(from, written.ptr, exponent);
    d.exp = exponent + 1;
    int first = 0;
    while (first < n && digits[first] == '0') {
        ++first;
        --d.exp;
    }
    while (n > first && digits[n - 1] == '0')
        --n;
    d.digits = QString::fromLatin1(digits + first, n - first);
    return d;
}

// Keeps `keep` significant digits, rounding half away from zero.
Dec roundDigits(Dec d, int keep)
{
    if (keep < 0) {
        d.digits.clear();
        return d;
    }
    if (keep >= d.digits.size())
        return d;
    const bool up = d.digits[keep].digitValue() >= 5;
    d.digits.truncate(keep);
    if (up) {
        // The carry runs left through the nines. If it passes them all, a new leading 1 raises the
        // exponent: 9.996 kept to 3 digits goes from 999 to 1000, then drops its zeros and ends as
        // digits 1 with exp 2, which is 10.
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == QLatin1Char('9')) {
            d.digits[i] = QLatin1Char('0');
            --i;
        }
        if (i < 0) {
            d.digits.prepend(QLatin1Char('1'));
            ++d.exp;
        } else {
            d.digits[i] = QChar(d.digits[i].unicode() + 1);
        }
    }
    while (d.digits.endsWith(QLatin1Char('0')))
        d.digits.chop(1);
    return d;
}

// Rounds at `decimals` places after the decimal point.
Dec roundAt(const Dec& d, int decimals)
{
    if (d.digits.isEmpty())
        return d;
    // exp counts the digits before the decimal point, so 1234.567 at 2 places keeps 4 + 2 = 6
    // digits and gives 1234.57. Negative decimals round left of the point: 1250 at -2 keeps 2
    // digits and gives 1300.
    const int keep = d.exp + decimals;
    // The first digit lies at least two places below the last kept one, so the value is under half
    // a unit and gives zero, as 0.009 does at 1 place.
    if (keep < 0)
        return Dec{};
    if (keep == 0) {
        // Everything lies below the last kept place: it rounds to one unit or to zero.
        if (d.digits[0].digitValue() >= 5) {
            // 0.007 at 2 places has exp -2, so keep is 0; its 7 rounds up to one unit, digits 1
            // with exp -1, which is 0.01.
            Dec r;
            r.negative = d.negative;
            r.digits = QStringLiteral("1");
            r.exp = d.exp + 1;
            return r;
        }
        return Dec{};
    }
    Dec r = roundDigits(d, keep);
    if (r.digits.isEmpty())
        r.negative = false;
    return r;
}

double fromDec(const Dec& d)
{
    if (d.digits.isEmpty())
        return 0.0;
    // "0.<digits>e<exp>", read with correct rounding.
    char buf[96];
    char* out = buf;
    if (d.negative)
        *out++ = '-';
    *out++ = '0';
    *out++ = '.';
    // The cap keeps sign, point, digits and exponent inside buf.
    const int n = std::min(int(d.digits.size()), 64);
    for (int i = 0; i < n; ++i)
        *out++ = char(d.digits.at(i).unicode());
    *out++ = 'e';
    out = std::to_chars(out, buf + sizeof buf, d.exp).ptr;
    double value = 0.0;
    std::from_chars(buf, out, value);
    return value;
}

} // namespace

// Rounds the shortest decimal form of the value, not its binary one: 2.675, which a double stores
// slightly too low, gives 2.68 at 2 places. NaN and the infinities return early, since toDec()
// would turn them into zero.
double roundDecimal(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    return fromDec(roundAt(toDec(value), decimals));
}

// Drops digits without rounding, so the result moves toward zero: -1.29 at 1 place gives -1.2. If
// all digits lie below the last kept place, the result is 0.
double truncDecimal(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    Dec d = toDec(value);
    const int keep = d.exp + decimals;
    if (keep <= 0)
        return 0.0;
    if (keep < d.digits.size())
        d.digits.truncate(keep);
    return fromDec(d);
}

QString integerText(qint64 value)
{
    return QString::number(value);
}

QString numberText(double value, const Nls& nls)
{
    if (std::isnan(value))
        return QStringLiteral("Nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");
    // Fifteen significant digits hide the noise of binary arithmetic, so 0.1 + 0.2 prints the same
    // as 0.3.
    Dec d = roundDigits(toDec(value), 15);
    if (d.digits.isEmpty())
        return QStringLiteral("0");
    QString out = d.negative ? QStringLiteral("-") : QString();
    // 1e40 has exp 41 and prints as 1E+40, while 1e39 is still written out in full. The exponent
    // shown is one less than exp, because one digit stands before the decimal character.
    if (d.exp > 40 || d.exp < -39) {
        out += d.digits.left(1);
        if (d.digits.size() > 1)
            out += nls.decimal + d.digits.mid(1);
        const int e = d.exp - 1;
        out += QStringLiteral("E") + (e < 0 ? QStringLiteral("-") : QStringLiteral("+")) + QString::asprintf("%02d", std::abs(e));
        return out;
    }
    // The point falls before, after or inside the digits. With a decimal comma, 0.05 prints as ,05
    // without a leading zero, 1200 (digits 12, exp 4) gets its zeros back, and 12.5 prints as
    // 12,5.
    if (d.exp <= 0)
        out += nls.decimal + QString(-d.exp, QLatin1Char('0')) + d.digits;
    else if (d.exp >= d.digits.size())
        out += d.digits + QString(d.exp - d.digits.size(), QLatin1Char('0'));
    else
        out += d.digits.left(d.exp) + nls.decimal + d.digits.mid(d.exp);
    return out;
}

// Works in stages: cut FM, the sign element and EEEE off the ends of the format, count its digit
// places, round the value to its decimals, lay out the integer digits, and merge everything with
// the separators. The sign goes in last, once the first visible character is known.
QString formatNumber(double value, const QString& format, const Nls& nls)
{
    auto invalid = []() { oraRaise("ORA-01481", QStringLiteral("invalid number format model")); };
    QString f = format.toUpper();
    bool fm = false;
    if (f.startsWith(QLatin1String("FM"))) {
        fm = true;
        f = f.mid(2);
    }
    enum class Sign { Default, Leading, Trailing, Minus } sign = Sign::Default;
    if (f.startsWith(QLatin1Char('S'))) {
        sign = Sign::Leading;
        f = f.mid(1);
    } else if (f.endsWith(QLatin1String("MI"))) {
        sign = Sign::Minus;
        f.chop(2);
    } else if (f.endsWith(QLatin1Char('S'))) {
        sign = Sign::Trailing;
        f.chop(1);
    }
    const bool scientific = f.endsWith(QLatin1String("EEEE"));
    if (scientific)
        f.chop(4);
    if (f.isEmpty())
        invalid();
    int intDigits = 0, decDigits = 0, firstZero = -1;
    bool seenDecimal = false;
    for (const QChar c : f) {
        if (c == QLatin1Char('9') || c == QLatin1Char('0')) {
            if (seenDecimal) {
                ++decDigits;
            } else {
                // From this place on, unused integer places show 0 and not a blank. In 9099 it is
                // 1, so the value 5 fills the four places with a blank, 0, 0 and 5.
                if (c == QLatin1Char('0') && firstZero < 0)
                    firstZero = intDigits;
                ++intDigits;
            }
        } else if (c == QLatin1Char('.') || c == QLatin1Char('D')) {
            if (seenDecimal)
                invalid();
            seenDecimal = true;
        } else if ((c == QLatin1Char(',') || c == QLatin1Char('G')) && !scientific) {
            // A group separator needs a digit place before it and may not follow the decimal
            // character. In exponent form it falls to the last branch and is invalid.
            if (seenDecimal || intDigits == 0)
                invalid();
        } else {
            invalid();
        }
    }
    if (intDigits + decDigits == 0 || (scientific && (intDigits == 0 || sign != Sign::Default)))
        invalid();
    // A number that does not fit fills the field's width (digits,
    // separators, exponent and one place for the sign) with '#'.
    const int fieldWidth = int(f.size()) + (scientific ? 4 : 0) + 1;

    if (scientific) {
        // One digit before the decimal character, the exponent in two digits at least.
        Dec d = roundDigits(toDec(value), 1 + decDigits);
        const bool negative = d.negative && !d.digits.isEmpty();
        // Zero has exp 0, which would show as -1, so it is handled apart. 12345 under 9.99EEEE
        // keeps the digits 123 with exp 5 and prints as 1.23E+04 behind a blank for the sign.
        const int exponent = d.digits.isEmpty() ? 0 : d.exp - 1;
        const QString digits = d.digits.leftJustified(1 + decDigits, QLatin1Char('0'));
        QString out = negative ? QStringLiteral("-") : (sign == Sign::Leading ? QStringLiteral("+") : QString());
        if (!negative && sign == Sign::Default && !fm)
            out = QStringLiteral(" ");
        out += digits.left(1);
        if (seenDecimal)
            out += (f.contains(QLatin1Char('D')) ? nls.decimal : QLatin1Char('.')) + digits.mid(1);
        out += QStringLiteral("E") + (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+')) + QString::asprintf("%02d", std::abs(exponent));
        if (sign == Sign::Trailing)
            out += negative ? QLatin1Char('-') : QLatin1Char('+');
        else if (sign == Sign::Minus)
            out += negative ? QLatin1Char('-') : QLatin1Char(' ');
        return fm ? out.trimmed() : out;
    }

    // Rounding comes before the width check because it can add a digit: 999.6 under 999 becomes
    // 1000, no longer fits and gives ####.
    Dec d = roundAt(toDec(value), decDigits);
    QString intPart = d.exp > 0 ? d.digits.left(d.exp).leftJustified(d.exp, QLatin1Char('0')) : QString();
    QString fracPart;
    // A negative exp stands for zeros right after the point, so 0.05 with exp -1 gives 05.
    if (d.exp >= 0)
        fracPart = d.digits.mid(d.exp);
    else
        fracPart = QString(-d.exp, QLatin1Char('0')) + d.digits;
    // Brought to exactly decDigits characters, which the merging loop relies on when it indexes
    // fracPart.
    fracPart = fracPart.left(decDigits).leftJustified(decDigits, QLatin1Char('0'));
    const bool negative = d.negative && !d.digits.isEmpty();

    if (intPart.size() > intDigits)
        return QString(fieldWidth, QLatin1Char('#'));

    // Integer area, right to left.
    QString intOut(intDigits, QLatin1Char(' '));
    // k counts the value's digits from the units leftwards, and p is the matching place in the
    // format. Places beyond the value's digits stay blank unless they lie at or after firstZero.
    for (int k = 0; k < intDigits; ++k) {
        const int p = intDigits - 1 - k;
        if (k < intPart.size())
            intOut[p] = intPart[intPart.size() - 1 - k];
        else if (firstZero >= 0 && p >= firstZero)
            intOut[p] = QLatin1Char('0');
    }
    // Zero under 999 would come out blank, so the units place shows 0. A format with decimals gets
    // no such digit: 0.5 under 999.9 shows as .5 after blanks.
    if (intPart.isEmpty() && decDigits == 0 && intDigits > 0 && intOut.trimmed().isEmpty())
        intOut[intDigits - 1] = QLatin1Char('0');

    QString body;
    int intIndex = 0, fracIndex = 0;
    bool digitShown = false;
    seenDecimal = false;
    QList<int> nineFracPositions; // decimals written by '9' after the last '0'
    for (const QChar c : f) {
        if (c == QLatin1Char('9') || c == QLatin1Char('0')) {
            if (!seenDecimal) {
                const QChar out = intOut[intIndex++];
                if (out != QLatin1Char(' '))
                    digitShown = true;
                body += out;
            } else {
                if (c == QLatin1Char('9'))
                    nineFracPositions << int(body.size());
                else
                    nineFracPositions.clear();
                body += fracPart[fracIndex++];
            }
        } else if (c == QLatin1Char('.') || c == QLatin1Char('D')) {
            seenDecimal = true;
            body += c == QLatin1Char('D') ? nls.decimal : QLatin1Char('.');
        } else {
            // A separator left of the first visible digit becomes a blank: under 9,999 the value
            // 1234 shows its comma and 12 does not.
            body += digitShown ? (c == QLatin1Char('G') ? nls.group : QLatin1Char(',')) : QLatin1Char(' ');
        }
    }
    if (fm) {
        // Fill mode drops the trailing zeros that '9' decimals would show.
        for (int i = int(nineFracPositions.size()) - 1; i >= 0; --i) {
            // Runs backwards from the last decimal and stops at the first that is not zero: 1.5
            // under FM990.99 goes from 1.50 to 1.5. A 0 in the format has emptied the list, so
            // decimals up to it stay.
            const int p = nineFracPositions[i];
            if (p != body.size() - 1 || body[p] != QLatin1Char('0'))
                break;
            body.chop(1);
        }
    }

    QString out;
    int firstNonBlank = 0;
    // The sign stands directly before the first visible character, not at the left edge: -12 under
    // 9,999 gives three blanks and then -12. A positive number gets a blank there by default,
    // which keeps the widths equal.
    while (firstNonBlank < body.size() && body[firstNonBlank] == QLatin1Char(' '))
        ++firstNonBlank;
    switch (sign) {
    case Sign::Default:
        out = body.left(firstNonBlank) + (negative ? QLatin1Char('-') : QLatin1Char(' ')) + body.mid(firstNonBlank);
        break;
    case Sign::Leading:
        out = body.left(firstNonBlank) + (negative ? QLatin1Char('-') : QLatin1Char('+')) + body.mid(firstNonBlank);
        break;
    case Sign::Trailing: out = body + (negative ? QLatin1Char('-') : QLatin1Char('+')); break;
    case Sign::Minus: out = body + (negative ? QLatin1Char('-') : QLatin1Char(' ')); break;
    }
    if (fm) {
        out = out.trimmed();
        // Zero in fill mode keeps its units digit: "0," rather than ",".
        if (!negative && intPart.isEmpty() && intDigits > 0 && fracPart.count(QLatin1Char('0')) == fracPart.size()
            && (out.isEmpty() || !out[0].isDigit()))
            out.prepend(QLatin1Char('0'));
    }
    return out;
}

// Reads sign, digits, decimals and exponent, and rejects text with anything left over, such as an
// inner blank. A format selects the decimal and group characters and allows a trailing sign; its
// digit places are not enforced.
NumberValue parseNumber(const QString& text, const Nls& nls, const QString& format)
{
    auto invalid = []() -> NumberValue { oraRaise(ora::invalidNumber, QStringLiteral("invalid number")); };
    QString s = text.trimmed();
    QChar decimal = nls.decimal;
    if (!format.isEmpty()) {
        const QString f = format.toUpper();
        QChar group = QChar();
        if (f.contains(QLatin1Char('D')))
            decimal = nls.decimal;
        else if (f.contains(QLatin1Char('.')))
            decimal = QLatin1Char('.');
        if (f.contains(QLatin1Char('G')))
            group = nls.group;
        else if (f.contains(QLatin1Char(',')))
            group = QLatin1Char(',');
        // Group characters are removed wherever they stand: 1.234,56 under 9G999D99 with Brazilian
        // settings becomes 1234,56.
        if (!group.isNull())
            s.remove(group);
        // A trailing sign moves to the front, where the reading below expects it: 12- becomes -12.
        if (f.endsWith(QLatin1String("MI")) && s.endsWith(QLatin1Char('-')))
            s = QLatin1Char('-') + s.left(s.size() - 1).trimmed();
        if (f.endsWith(QLatin1Char('S')) && (s.endsWith(QLatin1Char('-')) || s.endsWith(QLatin1Char('+'))))
            s = s.right(1) + s.left(s.size() - 1).trimmed();
    }
    const int n = int(s.size());
    int i = 0;
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    QString intDigits, fracDigits;
    // isDigit() also accepts digits of other scripts; the comparison with 128 limits them to
    // ASCII.
    while (i < n && s[i].isDigit() && s[i].unicode() < 128)
        intDigits += s[i++];
    bool hasDecimal = false;
    if (i < n && s[i] == decimal) {
        hasDecimal = true;
        ++i;
        while (i < n && s[i].isDigit() && s[i].unicode() < 128)
            fracDigits += s[i++];
    }
    // With a decimal comma, both ,5 and 5, are numbers, but a lone comma or an empty text is not.
    if (intDigits.isEmpty() && fracDigits.isEmpty())
        return invalid();
    QString exponent;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            exponent += s[i++];
        const int start = i;
        while (i < n && s[i].isDigit() && s[i].unicode() < 128)
            exponent += s[i++];
        if (i == start)
            return invalid();
    }
    if (i != n)
        return invalid();
    NumberValue v;
    // The largest 64-bit integer has 19 digits. Some 19-digit numbers are still too big; fits is
    // false for them and they go on as a double.
    if (!hasDecimal && exponent.isEmpty() && intDigits.size() <= 19) {
        // Whole numbers that fit in 64 bits stay exact.
        bool fits = false;
        const qint64 whole = (negative ? QLatin1Char('-') + intDigits : intDigits).toLongLong(&fits);
        if (fits) {
            v.isInteger = true;
            v.integer = whole;
            return v;
        }
    }
    QString c = (negative ? QStringLiteral("-") : QString()) + (intDigits.isEmpty() ? QStringLiteral("0") : intDigits);
    if (!fracDigits.isEmpty())
        c += QLatin1Char('.') + fracDigits;
    if (!exponent.isEmpty())
        c += QLatin1Char('e') + exponent;
    bool ok = false;
    v.real = c.toDouble(&ok);
    // The text is a well-formed number: it can only fail beyond the range.
    if (!ok && std::isfinite(v.real) && std::fabs(v.real) < 1.0)
        v.real = 0.0;
    else if (!ok)
        oraRaise("ORA-01426", QStringLiteral("numeric overflow"));
    checkNumberRange(v.real);
    // A whole number that fits stays whole, as the server's numbers do.
    if (std::floor(v.real) == v.real && std::fabs(v.real) < 9.0e15) {
        // The limit lies just under 2 to the 53rd, up to which a double holds whole numbers
        // exactly, so the conversion loses nothing: 15,00 and 1,5e1 both become the integer 15.
        v.isInteger = true;
        v.integer = qint64(v.real);
    }
    return v;
}

} // namespace server
