#pragma once

// How the server turns numbers and dates into text and back: the session's
// national settings, number and date format models. Failures raise
// core::DatabaseError with the server's own codes.

#include <QChar>
#include <QString>

namespace server {

struct Nls {
    QString dateFormat = QStringLiteral("DD-MON-RR");
    QChar decimal = QLatin1Char('.');
    QChar group = QLatin1Char(',');
    bool portuguese = false; // names of months and days

    // What KORVA.SET_NLS_PARAMETERS sets.
    static Nls brazilian();
};

// A date and time of day, to the second.
struct DateParts {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    // "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD"; false when the text is neither.
    static bool fromIso(const QString& text, DateParts& out);
    QString toIso() const;
    // Seconds since an epoch, and back; for date arithmetic.
    qint64 toSeconds() const;
    static DateParts fromSeconds(qint64 seconds);
    bool valid() const;
};

// A number as TO_CHAR writes it without a format: no exponent below 1E40,
// no leading zero before the decimal character, at most 15 significant digits.
QString numberText(double value, const Nls& nls);
QString integerText(qint64 value);

// TO_CHAR(number, format).
QString formatNumber(double value, const QString& format, const Nls& nls);

// Text to number with the session's decimal character (and an optional format
// whose G/D/,/. say which characters group and which separate decimals).
// ORA-01722 when the text is not a number.
struct NumberValue {
    bool isInteger = false;
    qint64 integer = 0;
    double real = 0.0;
    double asDouble() const { return isInteger ? double(integer) : real; }
};
NumberValue parseNumber(const QString& text, const Nls& nls, const QString& format = QString());

// TO_CHAR(date, format) and TO_DATE(text, format); an empty format means the
// session's date format. now supplies the year and month a format leaves out.
QString formatDate(const DateParts& date, const QString& format, const Nls& nls);
DateParts parseDate(const QString& text, const QString& format, const Nls& nls, const DateParts& now);

// Rounds half away from zero at decimals places (negative: to tens, hundreds...),
// working on the shortest decimal form of the value.
double roundDecimal(double value, int decimals);
double truncDecimal(double value, int decimals);

} // namespace server
