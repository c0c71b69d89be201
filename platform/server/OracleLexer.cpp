// The lexer of Oracle SQL: names, quoted names, literals, parameters,
// operators; comments and blanks skipped.

#include "platform/server/OracleLexer.h"

#include "platform/server/OraError.h"

namespace server::sql {

namespace {

// The server's limits: names of at most 128 bytes, literals of at most 4,000.
constexpr int kMaxNameBytes = 128;
constexpr int kMaxLiteralBytes = 4000;

void checkName(const QString& name)
{
    // size() counts UTF-16 units, and one unit takes at most 3 bytes in UTF-8. A name of up to 42
    // units (128 / 3) is therefore at most 126 bytes and needs no conversion; from 43 units on the
    // bytes are counted.
    if (name.size() > kMaxNameBytes / 3 && name.toUtf8().size() > kMaxNameBytes)
        oraRaise("ORA-00972", QStringLiteral("identifier is too long"));
}

// Tests the characters after the first one. Digits pass here, so a caller that must not accept a
// leading digit has to check the first character itself, as lex does with isLetter.
bool identChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

} // namespace

// Reads the text once from left to right. Each turn of the loop skips a blank or comment, adds one
// token and moves i past it, or raises. The branches are tried in order, and several depend on
// coming before the operator branches.
std::vector<Tok> lex(const QString& s)
{
    std::vector<Tok> out;
    const int n = int(s.size());
    int i = 0;
    auto push = [&](T t, QString text, int pos) {
        Tok tok;
        tok.t = t;
        tok.text = std::move(text);
        tok.pos = pos;
        // Only an unquoted name gets its upper-case form; for the other kinds up stays empty, so a
        // quoted name or a string cannot match a keyword through it.
        if (t == T::Ident)
            tok.up = tok.text.toUpper();
        out.push_back(std::move(tok));
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Tested before the operators, which would otherwise read two minus signs. The newline is
        // left for the blank branch, and a comment on the last line may end with the text.
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int end = s.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                oraRaise("ORA-01742", QStringLiteral("comment not properly terminated"));
            i = end + 2;
            continue;
        }
        // Kept because i moves on while the token is read; pos then names the token's first
        // character, such as the N of N'...' or an opening quote.
        const int start = i;
        if (c.isLetter()) {
            // N'...' is a national string; q'[...]' alternative quoting is not offered.
            if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                const QChar u = c.toUpper();
                if (u == QLatin1Char('N')) {
                    // Puts i on the opening quote, where string_literal expects it.
                    ++i;
                    goto string_literal;
                }
                if (u == QLatin1Char('Q'))
                    oraRaise(ora::unimplemented, QStringLiteral("unimplemented feature: alternative quoting (q'...')"));
            }
            while (i < n && identChar(s[i]))
                ++i;
            push(T::Ident, s.mid(start, i - start), start);
            checkName(out.back().text);
            continue;
        }
        if (c == QLatin1Char('"')) {
            // The name runs to the next double quote; there is no doubled form inside it. Its case
            // is kept as written.
            const int end = s.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                oraRaise("ORA-01740", QStringLiteral("missing double quote in identifier"));
            if (end == i + 1)
                oraRaise("ORA-01741", QStringLiteral("illegal zero-length identifier"));
            push(T::QIdent, s.mid(i + 1, end - i - 1), start);
            checkName(out.back().text);
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('\'')) {
        string_literal:
            QString value;
            // Both ways in arrive with i on the opening quote, which is stepped over here.
            ++i;
            for (;;) {
                if (i >= n)
                    oraRaise("ORA-01756", QStringLiteral("quoted string not properly terminated"));
                if (s[i] == QLatin1Char('\'')) {
                    // Two quotes in a row stand for one: 'it''s' gives it's, and '''' gives a
                    // single quote. A quote with no second one after it ends the literal.
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                        value += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i++];
            }
            // The same shortcut as in checkName: 1,333 units are at most 3,999 bytes. The limit
            // applies to the decoded value, so a doubled quote counts once. An empty literal
            // passes and becomes a String token with empty text.
            if (value.size() > kMaxLiteralBytes / 3 && value.toUtf8().size() > kMaxLiteralBytes)
                oraRaise("ORA-01704", QStringLiteral("string literal too long"));
            push(T::String, value, start);
            continue;
        }
        // A number may start with its point, as in .5, so this has to come before the branch that
        // takes "." as an operator. A sign is not part of the token.
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            while (i < n && s[i].isDigit())
                ++i;
            if (i < n && s[i] == QLatin1Char('.') && !(i + 1 < n && s[i + 1] == QLatin1Char('.'))) {
                ++i;
                while (i < n && s[i].isDigit())
                    ++i;
            }
            // The exponent is taken only if a digit follows the letter and its optional sign; j
            // looks ahead while i stays. So 2e+3 is one number, while 2em gives the number 2 and
            // the name em.
            if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
                    ++j;
                if (j < n && s[j].isDigit()) {
                    i = j;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            push(T::Number, s.mid(start, i - start), start);
            continue;
        }
        if (c == QLatin1Char(':')) {
            // Assignment is tested first, since a colon without a name after it is an error below.
            if (i + 1 < n && s[i + 1] == QLatin1Char('=')) {
                push(T::Op, QStringLiteral(":="), start);
                i += 2;
                continue;
            }
            int j = i + 1;
            while (j < n && identChar(s[j]))
                ++j;
            if (j == i + 1)
                oraRaise(ora::invalidCharacter, QStringLiteral("invalid character"));
            // The text keeps its colon, but the length check leaves it out. The name may start
            // with a digit, as in :1.
            push(T::Param, s.mid(i, j - i), start);
            checkName(s.mid(i + 1, j - i - 1));
            i = j;
            continue;
        }
        // Pairs go before single characters, or "<=" would become "<" and "=". The characters !,
        // ^, ~ and | are valid only as part of a pair.
        static const char* twoChar[] = {"||", "<>", "!=", "^=", "~=", "<=", ">=", "=>"};
        bool matched = false;
        for (const char* op : twoChar) {
            if (i + 1 < n && s[i] == QLatin1Char(op[0]) && s[i + 1] == QLatin1Char(op[1])) {
                push(T::Op, QString::fromLatin1(op), start);
                i += 2;
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (QStringLiteral("(),.;+-*/=<>").contains(c)) {
            push(T::Op, QString(c), start);
            ++i;
            continue;
        }
        // Reached by a character that starts no token, such as a lone "|" or a name that begins
        // with an underscore.
        oraRaise(ora::invalidCharacter, QStringLiteral("invalid character"));
    }
    // The closing token means the result is never empty, and its pos is the length of the text, so
    // an error at the end still has a position.
    Tok end;
    end.t = T::End;
    end.pos = n;
    out.push_back(end);
    return out;
}

// Built on the first call and shared afterwards. The entries are upper case, so look up a token's
// up, not its text.
const QSet<QString>& reserved()
{
    static const QSet<QString> words = {
        QStringLiteral("ACCESS"), QStringLiteral("ADD"), QStringLiteral("ALL"), QStringLiteral("ALTER"),
        QStringLiteral("AND"), QStringLiteral("ANY"), QStringLiteral("AS"), QStringLiteral("ASC"),
        QStringLiteral("AUDIT"), QStringLiteral("BETWEEN"), QStringLiteral("BY"), QStringLiteral("CHECK"),
        QStringLiteral("CLUSTER"), QStringLiteral("COLUMN"), QStringLiteral("COMMENT"), QStringLiteral("COMPRESS"),
        QStringLiteral("CONNECT"), QStringLiteral("CREATE"), QStringLiteral("CURRENT"), QStringLiteral("DEFAULT"),
        QStringLiteral("DELETE"), QStringLiteral("DESC"), QStringLiteral("DISTINCT"), QStringLiteral("DROP"),
        QStringLiteral("ELSE"), QStringLiteral("EXCLUSIVE"), QStringLiteral("EXISTS"), QStringLiteral("FILE"),
        QStringLiteral("FOR"), QStringLiteral("FROM"), QStringLiteral("GRANT"), QStringLiteral("GROUP"),
        QStringLiteral("HAVING"), QStringLiteral("IDENTIFIED"), QStringLiteral("IMMEDIATE"), QStringLiteral("IN"),
        QStringLiteral("INCREMENT"), QStringLiteral("INDEX"), QStringLiteral("INITIAL"), QStringLiteral("INSERT"),
        QStringLiteral("INTERSECT"), QStringLiteral("INTO"), QStringLiteral("IS"), QStringLiteral("LEVEL"),
        QStringLiteral("LIKE"), QStringLiteral("LOCK"), QStringLiteral("MINUS"), QStringLiteral("MODE"),
        QStringLiteral("MODIFY"), QStringLiteral("NOAUDIT"), QStringLiteral("NOCOMPRESS"), QStringLiteral("NOT"),
        QStringLiteral("NOWAIT"), QStringLiteral("NULL"), QStringLiteral("OF"), QStringLiteral("OFFLINE"),
        QStringLiteral("ON"), QStringLiteral("ONLINE"), QStringLiteral("OPTION"), QStringLiteral("OR"),
        QStringLiteral("ORDER"), QStringLiteral("PCTFREE"), QStringLiteral("PRIOR"), QStringLiteral("PUBLIC"),
        QStringLiteral("RENAME"), QStringLiteral("RESOURCE"), QStringLiteral("REVOKE"), QStringLiteral("ROW"),
        QStringLiteral("ROWS"), QStringLiteral("SELECT"), QStringLiteral("SESSION"), QStringLiteral("SET"),
        QStringLiteral("SHARE"), QStringLiteral("SIZE"), QStringLiteral("START"), QStringLiteral("SUCCESSFUL"),
        QStringLiteral("SYNONYM"), QStringLiteral("TABLE"), QStringLiteral("THEN"), QStringLiteral("TO"),
        QStringLiteral("TRIGGER"), QStringLiteral("UNION"), QStringLiteral("UNIQUE"), QStringLiteral("UPDATE"),
        QStringLiteral("VALIDATE"), QStringLiteral("VALUES"), QStringLiteral("VIEW"), QStringLiteral("WHENEVER"),
        QStringLiteral("WHERE"), QStringLiteral("WITH"),
        // not reserved by the server, but they end an expression or a table reference here
        QStringLiteral("JOIN"), QStringLiteral("INNER"), QStringLiteral("LEFT"), QStringLiteral("RIGHT"),
        QStringLiteral("FULL"), QStringLiteral("OUTER"), QStringLiteral("CROSS"), QStringLiteral("NATURAL"),
        QStringLiteral("USING"), QStringLiteral("WHEN"), QStringLiteral("END"), QStringLiteral("CASE"),
        QStringLiteral("NULLS"), QStringLiteral("OVER"), QStringLiteral("ESCAPE"), QStringLiteral("FETCH"),
        QStringLiteral("OFFSET"), QStringLiteral("RETURNING"), QStringLiteral("PARTITION"),
    };
    return words;
}

} // namespace server::sql
