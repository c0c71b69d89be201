/*
 * Scans SQL text character by character to number its parameters, cut it into statements and judge
 * a statement by its first word. The scans lean on opaqueLength, which measures a literal, quoted
 * name, comment or dollar-quoted body so that a colon or semicolon inside one is passed over.
 * Nothing is parsed beyond that, and the functions keep no changing state between calls.
 */
#include "platform/db/drivers/PgStatementText.h"

namespace db::pg {

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// The length of what starts at i and must be copied untouched (a literal, a
// quoted name, a comment, a dollar-quoted body), or 0.
int opaqueLength(const QString& t, int i)
{
    const int n = int(t.size());
    const QChar c = t[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        // A doubled quote stands for one quote and does not close the piece: 'it''s' is a single
        // piece of 7 characters. Without a closing quote the piece runs to the end of the text.
        int j = i + 1;
        while (j < n) {
            if (t[j] == c) {
                if (j + 1 < n && t[j + 1] == c) {
                    j += 2;
                    continue;
                }
                return j + 1 - i;
            }
            ++j;
        }
        return n - i;
    }
    if (c == QLatin1Char('-') && i + 1 < n && t[i + 1] == QLatin1Char('-')) {
        // The line break is not counted, so the caller handles it as ordinary text.
        const int end = int(t.indexOf(QLatin1Char('\n'), i));
        return (end < 0 ? n : end) - i;
    }
    if (c == QLatin1Char('/') && i + 1 < n && t[i + 1] == QLatin1Char('*')) {
        const int end = int(t.indexOf(QLatin1String("*/"), i + 2));
        return (end < 0 ? n : end + 2) - i;
    }
    if (c == QLatin1Char('$')) {
        // $tag$ … $tag$ (a tag of letters, digits and _, or none).
        int j = i + 1;
        while (j < n && (t[j].isLetterOrNumber() || t[j] == QLatin1Char('_')))
            ++j;
        // A tag may not begin with a digit, which keeps "$1" from opening a body. For "$body$" the
        // whole tag, dollars included, is searched for again from the next character.
        if (j < n && t[j] == QLatin1Char('$') && (j == i + 1 || !t[i + 1].isDigit())) {
            const QString tag = t.mid(i, j - i + 1);
            const int end = int(t.indexOf(tag, j + 1));
            return (end < 0 ? n : end + int(tag.size())) - i;
        }
    }
    return 0;
}

} // namespace

NumberedText numberParameters(const QString& text, const std::function<QString(int)>& write)
{
    NumberedText out;
    out.text.reserve(text.size());
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        // Comes before the colon tests, so ':x' within quotes is copied as it stands.
        if (const int skip = opaqueLength(text, i)) {
            out.text += QStringView(text).mid(i, skip);
            i += skip;
            continue;
        }
        const QChar c = text[i];
        // Both colons are consumed together; otherwise the second one in "a::date" would start a
        // parameter named date.
        if (c == QLatin1Char(':') && i + 1 < n && text[i + 1] == QLatin1Char(':')) {
            out.text += QLatin1String("::");
            i += 2;
            continue;
        }
        // A digit may start a name too, so ":1" is a parameter; ":=" fails the test and is copied
        // as plain text.
        if (c == QLatin1Char(':') && i + 1 < n && (isNameStart(text[i + 1]) || text[i + 1].isDigit())) {
            int j = i + 1;
            while (j < n && isNamePart(text[j]))
                ++j;
            const QString name = text.mid(i + 1, j - i - 1);
            // Names match whatever their case, and the first spelling is kept: ":x, :Y, :X"
            // becomes "$1, $2, $1" with the names x and Y.
            int number = -1;
            for (int k = 0; k < out.names.size(); ++k)
                if (out.names[k].compare(name, Qt::CaseInsensitive) == 0)
                    number = k;
            if (number < 0) {
                out.names << name;
                number = int(out.names.size()) - 1;
            }
            out.text += write ? write(number) : QLatin1Char('$') + QString::number(number + 1);
            i = j;
            continue;
        }
        out.text += c;
        ++i;
    }
    return out;
}

QStringList splitStatements(const QString& text)
{
    QStringList out;
    const int n = int(text.size());
    int start = 0;
    int i = 0;
    // Reads start by reference, so each call cuts from the latest semicolon: "a; ;b" gives a and
    // b.
    auto flush = [&](int end) {
        const QString piece = text.mid(start, end - start).trimmed();
        if (!piece.isEmpty())
            out << piece;
    };
    while (i < n) {
        if (const int skip = opaqueLength(text, i)) {
            i += skip;
            continue;
        }
        if (text[i] == QLatin1Char(';')) {
            flush(i);
            start = i + 1;
        }
        ++i;
    }
    // The last statement needs no semicolon.
    flush(n);
    return out;
}

namespace {

QString firstWord(const QString& text)
{
    // The first word outside comments and parentheses.
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace() || c == QLatin1Char('(')) {
            ++i;
            continue;
        }
        // Only comments are skipped here; a lone minus or slash measures 0 and ends the loop,
        // which leaves an empty word.
        if ((c == QLatin1Char('-') || c == QLatin1Char('/')) && opaqueLength(text, i) > 0) {
            i += opaqueLength(text, i);
            continue;
        }
        break;
    }
    int j = i;
    while (j < n && text[j].isLetter())
        ++j;
    return text.mid(i, j - i).toUpper();
}

} // namespace

bool controlsTransaction(const QString& text)
{
    static const QStringList words = {QStringLiteral("BEGIN"), QStringLiteral("START"), QStringLiteral("COMMIT"), QStringLiteral("END"),
                                      QStringLiteral("ROLLBACK"), QStringLiteral("ABORT"), QStringLiteral("SAVEPOINT"),
                                      QStringLiteral("RELEASE")};
    return words.contains(firstWord(text));
}

// As firstWord passes over parentheses, "(select 1) union ..." counts as SELECT.
bool readsRows(const QString& text)
{
    const QString word = firstWord(text);
    return word == QLatin1String("SELECT") || word == QLatin1String("WITH") || word == QLatin1String("VALUES")
        || word == QLatin1String("TABLE");
}

} // namespace db::pg
