/*
 * Builds random SQL as a tree of typed pieces, so that a part can later be swapped for another of
 * the same kind and the text still fits together. next picks a table and a statement shape, then
 * number, text, date, condition and any call each other with a falling depth until they reach
 * literals or columns. m_table is the state they share: next sets it before building, and a null
 * table means literals only. The draws come from one seeded engine, so their order decides which
 * statements a seed gives.
 */
#include "tools/dialectcheck/StatementGenerator.h"

namespace dialectcheck {

namespace {

Piece leaf(Kind kind, const QString& text)
{
    Piece p;
    p.kind = kind;
    p.pieces = {text};
    return p;
}

// pieces around parts: op(kind, {"ROUND(", ", ", ")"}, {a, b}).
Piece op(Kind kind, const QStringList& pieces, std::vector<Piece> parts)
{
    // Nothing checks the counts here: pieces must hold one entry more than parts, with an empty
    // string where a part starts or ends the text.
    Piece p;
    p.kind = kind;
    p.pieces = pieces;
    p.parts = std::move(parts);
    return p;
}

// Doubles single quotes, as an SQL literal needs: it's becomes 'it''s'. Double quotes inside date
// formats pass unchanged.
QString quoted(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Order matters at the front: the DECODE in number() draws its search value from the first five
// entries, so those should stay plain and the list must not get shorter than five.
const QStringList kNumbers = {"0", "1", "2", "3", "7", "-1", "0.5", "1.005", "2.5", "-2.5", "12345678.9", "0.1", "1000000",
                              "99.995", "1234.5678", "9999999999999.99", "0.000123", "1.123456", "100", "-0.25"};
// Accents, outer blanks and LIKE wildcards are mixed with texts such as "100" and "3", which let
// TO_NUMBER succeed now and then.
const QStringList kTexts = {"Ação", "abc", " x ", "ÁÉÍÓÚ ç", "S.A.", "100", "1,5", "A_B%", "Zebra", "a-b", "MAIO", "3"};
// The leap day and the month ends exercise the end-of-month rules of ADD_MONTHS and LAST_DAY.
const QStringList kDates = {"2026-01-05", "2024-02-29", "2026-12-31", "2026-08-16", "2025-03-31", "2026-02-28"};
const QStringList kNumberFormats = {"999G999D99", "FM999990D00", "00000009", "9.9EEEE", "S999", "999MI", "990", "FM9", "9999",
                                    "FM0000", "999999999999999D99", "9.99EEEE", "FM9G999G999D99", "99D9S"};
const QStringList kDateFormats = {"DD/MM/YYYY", "YYYY-MM-DD HH24:MI:SS", "DD-MON-YYYY", "FMDD \"de\" FMMonth \"de\" YYYY", "Day", "DY",
                                  "Q", "J", "DDD", "HH12:MI AM", "fmdd/mm/rr", "Month", "MON-RR", "D", "YYYY", "YY", "Y", "YYY",
                                  "fmDay, dd \"de\" month", "DD.MM.YYYY HH24:MI"};
// Formats that read back what they write.
const QStringList kRoundTrips = {"DD/MM/YYYY", "YYYY-MM-DD HH24:MI:SS", "DD-MON-YYYY", "J", "DD/MM/RR", "DD.MM.YYYY HH24:MI", "FMDD/FMMM/YYYY"};
// Impossible days such as 31/04/2026 belong here: the servers must then agree on the error. The
// month names AGO and AUG depend on the session's date language.
const QStringList kDateTexts = {"29/02/2024", "31/04/2026", "15/03/26", "2026-02-29", "1/1/2026", "01012026", "15/03/2026",
                                "16-AGO-2026", "16-AUG-2026", "2461046", "5 de março de 2026", "31/12/2026 23:59"};
const QStringList kUnits = {"MM", "YYYY", "Q", "IW", "D", "DAY", "HH24", "MI", "DD", "WW", "W", "MON", "YEAR"};
const QStringList kComparisons = {"=", "<>", "<", "<=", ">", ">=", "!="};

} // namespace

// Alternates pieces and parts: {"ROUND(", ", 2)"} around the part 1.005 gives "ROUND(1.005, 2)".
// value() returns an empty string for an index past the end, so a missing piece adds nothing.
QString Piece::text() const
{
    QString out = pieces.value(0);
    for (size_t i = 0; i < parts.size(); ++i)
        out += parts[i].text() + pieces.value(qsizetype(i) + 1);
    return out;
}

int Piece::size() const
{
    int n = 1;
    for (const Piece& p : parts)
        n += p.size();
    return n;
}

StatementGenerator::StatementGenerator(quint64 seed) : m_random(seed)
{
}

// Gives 0 to n - 1; n must be above zero, being the divisor. Each call uses up one engine output,
// so adding or removing a draw changes what a seed yields from there on.
int StatementGenerator::pick(int n)
{
    return int(m_random() % quint64(n));
}

bool StatementGenerator::chance(int percent)
{
    return pick(100) < percent;
}

// The end point of shrinking. The checker compares a piece's text with this one to see whether it
// can still be simplified, so the result must be the same on each call.
Piece StatementGenerator::simplest(Kind kind)
{
    switch (kind) {
    case Kind::Number: return leaf(kind, QStringLiteral("1"));
    case Kind::Text: return leaf(kind, QStringLiteral("'a'"));
    case Kind::Date: return leaf(kind, QStringLiteral("DATE '2026-01-05'"));
    case Kind::Condition: return leaf(kind, QStringLiteral("1 = 1"));
    case Kind::Statement: break;
    }
    return leaf(Kind::Statement, QStringLiteral("SELECT 1 FROM DUAL"));
}

// Needs m_table to be set; the callers test it first.
Piece StatementGenerator::column(Kind kind)
{
    const std::vector<const char*>& list = kind == Kind::Number ? m_table->numbers : kind == Kind::Text ? m_table->texts : m_table->dates;
    // Only text and date have a literal to fall back on. Each table must therefore list at least
    // one number column, or a Number request would get a date literal.
    if (list.empty()) // the table has no column of the kind
        return kind == Kind::Text ? leaf(kind, quoted(kTexts[pick(int(kTexts.size()))]))
                                  : leaf(kind, QStringLiteral("DATE '%1'").arg(kDates[pick(int(kDates.size()))]));
    // A is the alias that next() gives the table in its FROM clause.
    return leaf(kind, QStringLiteral("A.") + QLatin1String(list[size_t(pick(int(list.size())))]));
}

Piece StatementGenerator::number(int depth)
{
    // Depth zero always ends in a leaf, which bounds the recursion; above it, 30 in 100 draws stop
    // early, so trees vary in height.
    if (depth <= 0 || chance(30)) {
        if (m_table && chance(60))
            return column(Kind::Number);
        return leaf(Kind::Number, kNumbers[pick(int(kNumbers.size()))]);
    }
    const int d = depth - 1;
    // The bound must equal the count of cases with the default. A case added without raising it
    // takes over the default's number, and a higher one is never drawn.
    switch (pick(22)) {
    case 0: return op(Kind::Number, {"(", " + ", ")"}, {number(d), number(d)});
    case 1: return op(Kind::Number, {"(", " - ", ")"}, {number(d), number(d)});
    case 2: return op(Kind::Number, {"(", " * ", ")"}, {number(d), number(d)});
    // The divisor may be 0. Both servers should then refuse with the same code, which run counts
    // as failed alike.
    case 3: return op(Kind::Number, {"(", " / ", ")"}, {number(d), number(d)});
    case 4:
        if (chance(50))
            return op(Kind::Number, {"ROUND(", ")"}, {number(d)});
        // Digits run from -2 to 4; a negative count rounds left of the decimal point, so
        // ROUND(1234.5678, -2) is 1200.
        return op(Kind::Number, {"ROUND(", QStringLiteral(", %1)").arg(pick(7) - 2)}, {number(d)});
    case 5:
        if (chance(50))
            return op(Kind::Number, {"TRUNC(", ")"}, {number(d)});
        return op(Kind::Number, {"TRUNC(", QStringLiteral(", %1)").arg(pick(7) - 2)}, {number(d)});
    case 6: return op(Kind::Number, {"MOD(", ", ", ")"}, {number(d), number(d)});
    case 7: {
        // The exponent is a literal from a short list, so a nested expression cannot make it huge.
        // Fractions can still meet a negative base, and -1 a zero one.
        static const QStringList powers = {"2", "0.5", "-1", "3", "0", "1.5"};
        return op(Kind::Number, {"POWER(", ", " + powers[pick(int(powers.size()))] + ")"}, {number(d)});
    }
    case 8: return op(Kind::Number, {"FLOOR(", ")"}, {number(d)});
    case 9: return op(Kind::Number, {"CEIL(", ")"}, {number(d)});
    case 10: return op(Kind::Number, {chance(50) ? "ABS(" : "SIGN(", ")"}, {number(d)});
    case 11: return op(Kind::Number, {"NVL(", ", ", ")"}, {number(d), number(d)});
    case 12: return op(Kind::Number, {"DECODE(", ", " + kNumbers[pick(5)] + ", ", ", ", ")"}, {number(d), number(d), number(d)});
    case 13: return op(Kind::Number, {"LENGTH(", ")"}, {text(d)});
    case 14: return op(Kind::Number, {"INSTR(", ", 'a')"}, {text(d)});
    // Writes the number and reads it back with the session's own decimal sign, so both directions
    // must follow the same national settings.
    case 15: return op(Kind::Number, {"TO_NUMBER(TO_CHAR(", "))"}, {number(d)});
    case 16: return op(Kind::Number, {"TO_NUMBER(", ")"}, {text(d)});
    case 17: return op(Kind::Number, {chance(50) ? "GREATEST(" : "LEAST(", ", ", ")"}, {number(d), number(d)});
    // Parts stand in the order of the text: the condition first, then the two results.
    case 18: return op(Kind::Number, {"CASE WHEN ", " THEN ", " ELSE ", " END"}, {condition(d), number(d), number(d)});
    // Oracle gives the difference of two dates in days: DATE '2026-02-28' - DATE '2026-01-05' is
    // 54.
    case 19: return op(Kind::Number, {"(", " - ", ")"}, {date(d), date(d)});
    case 20: return op(Kind::Number, {"(-", ")"}, {number(d)});
    default: return op(Kind::Number, {"(", " + ", ")"}, {number(d), leaf(Kind::Number, kNumbers[pick(int(kNumbers.size()))])});
    }
}

Piece StatementGenerator::text(int depth)
{
    if (depth <= 0 || chance(30)) {
        if (m_table && chance(60))
            return column(Kind::Text);
        return leaf(Kind::Text, quoted(kTexts[pick(int(kTexts.size()))]));
    }
    const int d = depth - 1;
    switch (pick(19)) {
    case 0: return op(Kind::Text, {"(", " || ", ")"}, {any(d), any(d)});
    // The start runs from -3 to 5. Oracle counts a negative start from the end and takes 0 as 1.
    case 1: return op(Kind::Text, {"SUBSTR(", QStringLiteral(", %1)").arg(pick(9) - 3)}, {text(d)});
    // The length runs from 0 to 4, and 0 gives NULL in Oracle. SUBSTR('Zebra', -3, 2) is 'br'.
    case 2: return op(Kind::Text, {"SUBSTR(", QStringLiteral(", %1, %2)").arg(pick(9) - 3).arg(pick(5))}, {text(d)});
    case 3: return op(Kind::Text, {chance(50) ? "UPPER(" : "LOWER(", ")"}, {text(d)});
    case 4: return op(Kind::Text, {"INITCAP(", ")"}, {text(d)});
    case 5: {
        static const QStringList trims = {"LTRIM(", "RTRIM(", "TRIM("};
        return op(Kind::Text, {trims[pick(3)], ")"}, {text(d)});
    }
    // Widths run from 0 to 12, so a text may be cut as well as filled: LPAD('abc', 5, '*') is
    // '**abc', with width 2 it is 'ab'.
    case 6: return op(Kind::Text, {chance(50) ? "LPAD(" : "RPAD(", QStringLiteral(", %1%2)").arg(pick(13)).arg(chance(50) ? ", '*'" : "")}, {text(d)});
    // With two arguments Oracle's REPLACE removes the search text instead of replacing it.
    case 7: return op(Kind::Text, {"REPLACE(", chance(50) ? ", 'a')" : ", 'a', 'xy')"}, {text(d)});
    case 8: return op(Kind::Text, {"TO_CHAR(", ")"}, {number(d)});
    case 9: return op(Kind::Text, {"TO_CHAR(", ", " + quoted(kNumberFormats[pick(int(kNumberFormats.size()))]) + ")"}, {number(d)});
    case 10: return op(Kind::Text, {"TO_CHAR(", ", " + quoted(kDateFormats[pick(int(kDateFormats.size()))]) + ")"}, {date(d)});
    case 11: return op(Kind::Text, {"TO_CHAR(", ")"}, {date(d)});
    case 12: return op(Kind::Text, {"NVL(", ", ", ")"}, {text(d), text(d)});
    case 13: return op(Kind::Text, {"DECODE(", ", 'abc', ", ", ", ")"}, {text(d), text(d), text(d)});
    // Codes 65 to 122, from A to z with the few signs that lie between the two alphabets.
    case 14: return leaf(Kind::Text, QStringLiteral("CHR(%1)").arg(65 + pick(58)));
    case 15: return op(Kind::Text, {"CONCAT(", ", ", ")"}, {text(d), text(d)});
    // No ELSE, so a condition that does not hold yields NULL.
    case 16: return op(Kind::Text, {"CASE WHEN ", " THEN ", " END"}, {condition(d), text(d)});
    // The number is joined without TO_CHAR, and in the default case the date too, which tests the
    // implicit conversions under the session's settings.
    case 17: return op(Kind::Text, {"(", " || ", ")"}, {text(d), number(d)});
    default: return op(Kind::Text, {"(", " || ", ")"}, {text(d), date(d)});
    }
}

Piece StatementGenerator::date(int depth)
{
    if (depth <= 0 || chance(30)) {
        if (m_table && chance(60))
            return column(Kind::Date);
        return leaf(Kind::Date, QStringLiteral("DATE '%1'").arg(kDates[pick(int(kDates.size()))]));
    }
    const int d = depth - 1;
    switch (pick(11)) {
    // The number counts days and may be a fraction: 0.5 adds twelve hours. A very large one leaves
    // the date range and ends in an error.
    case 0: return op(Kind::Date, {"(", " + ", ")"}, {date(d), number(d)});
    case 1: return op(Kind::Date, {"(", " - ", ")"}, {date(d), number(d)});
    // Shifts by -13 to 13 months, thus across a year's end both ways. Oracle keeps a month's last
    // day last: 2026-02-28 plus one month is 2026-03-31.
    case 2: return op(Kind::Date, {"ADD_MONTHS(", QStringLiteral(", %1)").arg(pick(27) - 13)}, {date(d)});
    case 3: return op(Kind::Date, {"LAST_DAY(", ")"}, {date(d)});
    case 4:
        if (chance(30))
            return op(Kind::Date, {"TRUNC(", ")"}, {date(d)});
        return op(Kind::Date, {"TRUNC(", ", " + quoted(kUnits[pick(int(kUnits.size()))]) + ")"}, {date(d)});
    case 5:
        if (chance(30))
            return op(Kind::Date, {"ROUND(", ")"}, {date(d)});
        return op(Kind::Date, {"ROUND(", ", " + quoted(kUnits[pick(int(kUnits.size()))]) + ")"}, {date(d)});
    case 6: {
        // Drawn once and used for writing and reading; two separate draws would not make a round
        // trip.
        const QString f = quoted(kRoundTrips[pick(int(kRoundTrips.size()))]);
        return op(Kind::Date, {"TO_DATE(TO_CHAR(", ", " + f + "), " + f + ")"}, {date(d)});
    }
    case 7: {
        static const QStringList formats = {"DD/MM/YYYY", "DD/MM/RR", "YYYY-MM-DD", "DDMMYYYY", "DD-MON-YYYY", "J",
                                            "DD \"de\" MONTH \"de\" YYYY", "DD/MM/YYYY HH24:MI", "YYYYMMDD"};
        // Text and format are drawn apart, so a pair may fit, be read leniently or be refused. It
        // is a leaf, so shrinking can only replace it whole.
        return leaf(Kind::Date, QStringLiteral("TO_DATE(%1, %2)").arg(quoted(kDateTexts[pick(int(kDateTexts.size()))]),
                                                                      quoted(formats[pick(int(formats.size()))])));
    }
    case 8: return op(Kind::Date, {"NVL(", ", ", ")"}, {date(d), date(d)});
    case 9: return op(Kind::Date, {chance(50) ? "GREATEST(" : "LEAST(", ", ", ")"}, {date(d), date(d)});
    default: return op(Kind::Date, {"TO_DATE(", ")"}, {text(d)});
    }
}

Piece StatementGenerator::any(int depth)
{
    switch (pick(3)) {
    case 0: return number(depth);
    case 1: return text(depth);
    default: return date(depth);
    }
}

Piece StatementGenerator::condition(int depth)
{
    const int d = std::max(depth - 1, 0);
    const QString cmp = QLatin1Char(' ') + kComparisons[pick(int(kComparisons.size()))] + QLatin1Char(' ');
    // At depth zero only the plain comparisons are open. AND, OR and NOT call condition() again
    // with a depth held at zero, so allowing them here would leave the nesting without a bound.
    switch (depth <= 0 ? pick(4) : pick(11)) {
    case 0: return op(Kind::Condition, {"", cmp, ""}, {number(d), number(d)});
    case 1: return op(Kind::Condition, {"", cmp, ""}, {text(d), text(d)});
    case 2: return op(Kind::Condition, {"", cmp, ""}, {date(d), date(d)});
    // Compares a number with a text on purpose: the server must convert one of them, and a text
    // such as 'abc' makes that fail.
    case 3: return op(Kind::Condition, {"", cmp, ""}, {number(d), text(d)});
    case 4: return op(Kind::Condition, {"", " BETWEEN ", " AND ", ""}, {number(d), number(d), number(d)});
    case 5: return op(Kind::Condition, {"", chance(50) ? " IS NULL" : " IS NOT NULL"}, {any(d)});
    case 6: {
        static const QStringList patterns = {"'A%'", "'%a_'", "'%.%'", "'_'", "'%'"};
        return op(Kind::Condition, {"", " LIKE " + patterns[pick(int(patterns.size()))]}, {text(d)});
    }
    case 7: return op(Kind::Condition, {"", " IN (", ", ", ")"}, {number(d), number(d), number(d)});
    case 8: return op(Kind::Condition, {"(", " AND ", ")"}, {condition(d), condition(d)});
    case 9: return op(Kind::Condition, {"(", " OR ", ")"}, {condition(d), condition(d)});
    default: return op(Kind::Condition, {"NOT (", ")"}, {condition(d)});
    }
}

Piece StatementGenerator::next()
{
    // Static because m_table keeps a pointer into this list after next() returns.
    static const std::vector<Table> tables = {
        {"KORVA_MAT.NOTA_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA",
         {"SEQUENCIAL_NOTA_ENTRADA", "CODIGO_EMPRESA", "NOTA_ENTRADA", "NUMERO_COMPLEMENTO", "CODIGO_FORNECEDOR", "ID_PROPRIEDADE_RURAL",
          "VALOR_TOTAL", "SEQUENCIAL_CATEGORIA_ENTRADA", "CODIGO_EMPENHO"},
         {"SERIE", "ORIGEM", "SITUACAO", "OBSERVACAO"},
         {"DATA_EMISSAO", "DATA_ENTRADA"}},
        {"KORVA_MAT.ITEM_ENTRADA", "SEQUENCIAL_ITEM_ENTRADA",
         {"SEQUENCIAL_ITEM_ENTRADA", "NUMERO_ITEM", "CODIGO_MATERIAL", "QUANTIDADE", "QUANTIDADE_CAIXA", "VALOR_UNITARIO",
          "VALOR_MERCADORIA", "VALOR_IPI", "VALOR_DESCONTO"},
         {},
         {}},
        {"KORVA_MAT.FORNECEDOR", "CODIGO_FORNECEDOR", {"CODIGO_FORNECEDOR"}, {"RAZAO_SOCIAL", "NOME_FANTASIA", "CGC", "CIDADE", "UF"}, {}},
        {"KORVA_FIN.TITULO_PAGAR", "SEQUENCIAL_TITULO_PAGAR", {"SEQUENCIAL_TITULO_PAGAR", "PARCELA", "VALOR", "VALOR_PAGO"},
         {"NUMERO_TITULO", "SITUACAO"}, {"DATA_EMISSAO", "DATA_VENCIMENTO", "DATA_PAGAMENTO"}},
        {"KORVA_MAT.TRIBUTACAO_ENTRADA", "SEQUENCIAL_TRIBUTACAO_ENTRADA",
         {"SEQUENCIAL_TRIBUTACAO_ENTRADA", "ALIQUOTA", "BASE_CALCULO", "IMPOSTO_CREDITADO", "CODIGO_TIPO_IMPOSTO"}, {}, {}},
    };
    // Of ten shapes, 0 and 1 select constants, 2 to 6 rows, 7 and 8 aggregates, and 9 groups.
    const int shape = pick(10);
    // Must come before the first piece is built, since the leaves read m_table; null also clears
    // the table of the previous statement.
    m_table = shape < 2 ? nullptr : &tables[size_t(pick(int(tables.size())))];
    const int depth = 1 + pick(3);
    auto item = [&]() { return any(depth); };
    if (!m_table) {
        // Constants: FROM DUAL.
        const int n = 1 + pick(3);
        // For two items the pieces are "SELECT ", ", " and " FROM DUAL": one more than the parts.
        QStringList pieces = {"SELECT "};
        std::vector<Piece> parts;
        for (int i = 0; i < n; ++i) {
            parts.push_back(item());
            pieces << (i + 1 < n ? ", " : " FROM DUAL");
        }
        return op(Kind::Statement, pieces, std::move(parts));
    }
    // The key limit of 1 to 25 sits in the fixed text, not in a part, so shrinking the condition
    // can't lift it. The trailing AND expects a condition as the next part.
    const QString from = QStringLiteral(" FROM %1 A WHERE A.%2 <= %3 AND ").arg(QLatin1String(m_table->name), QLatin1String(m_table->key)).arg(1 + pick(25));
    if (shape < 7) {
        // Rows.
        const int n = 1 + pick(3);
        // The key column is fixed text too, so each row keeps its key however far the other items
        // are cut down.
        QStringList pieces = {"SELECT A." + QLatin1String(m_table->key) + ", "};
        std::vector<Piece> parts;
        for (int i = 0; i < n; ++i) {
            parts.push_back(item());
            pieces << (i + 1 < n ? QStringLiteral(", ") : from);
        }
        parts.push_back(condition(depth));
        pieces << QString();
        return op(Kind::Statement, pieces, std::move(parts));
    }
    if (shape < 9) {
        // Aggregates.
        return op(Kind::Statement, {"SELECT COUNT(*), SUM(", "), MIN(", "), MAX(", ")" + from, ""},
                  {number(depth), any(depth), any(depth), condition(depth)});
    }
    // Groups.
    Piece group = any(depth - 1);
    // The same piece stands in the select list and after GROUP BY, because Oracle refuses a
    // selected expression that is not grouped.
    return op(Kind::Statement, {"SELECT ", ", COUNT(*), SUM(", ")" + from, " GROUP BY ", ""}, {group, number(depth), condition(depth), group});
}

} // namespace dialectcheck
