// Number and date text forms, and the mapping of SQLite's failures, as tables.

#include "platform/server/OracleText.h"
#include "platform/server/SessionState.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace server;

namespace {

// Each row goes through formatNumber with Brazilian settings, so only the format picks the
// separators: G and D give "." and ",", while a literal comma or dot in the format stays as
// written.
TEST(OracleText, NumberFormats)
{
    const Nls br = Nls::brazilian();
    struct Row {
        double value;
        const char* format;
        const char* expected;
    };
    // Without FM the text keeps one place for the sign, so 123 in eight positions gives nine
    // characters. 123456789 has nine digits for those eight positions and turns into nine "#"
    // instead of losing a digit. FM drops the padding, and a 9 after the point then leaves no zero
    // behind (1 gives "1."), while a 0 there keeps it ("1.50").
    const Row rows[] = {
        {123, "00000009", " 00000123"},
        {-5, "00000009", "-00000005"},
        {0, "00000009", " 00000000"},
        {123456789, "00000009", "#########"},
        {99999999, "00000009", " 99999999"},
        {1234.5, "9G999D99", " 1.234,50"},
        {1234.5, "9,999.99", " 1,234.50"},
        {0.5, "9.99", "  .50"},
        {0.5, "0.99", " 0.50"},
        {0, "999", "   0"},
        {-1.5, "999.9", "  -1.5"},
        {1.005, "0.00", " 1.01"},
        {1.5, "FM999.99", "1.5"},
        {1, "FM9.99", "1."},
        {1.5, "FM990.00", "1.50"},
        {12, "S999", " +12"},
        {12, "999MI", " 12 "},
        {-12, "999MI", " 12-"},
        {12, "999S", " 12+"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(formatNumber(r.value, QString::fromLatin1(r.format), br).toStdString(), r.expected) << r.value << " " << r.format;
    // A malformed format must throw rather than yield text: X is no format element here, and a
    // second decimal point is refused.
    EXPECT_THROW(formatNumber(1, QStringLiteral("9X9"), br), core::DatabaseError);
    EXPECT_THROW(formatNumber(1, QStringLiteral("9.9.9"), br), core::DatabaseError);
}

TEST(OracleText, NumbersWithoutFormat)
{
    const Nls br = Nls::brazilian();
    const Nls us;
    // Without a format the zero before the separator is dropped, no sign place is kept and no
    // grouping is added.
    EXPECT_EQ(numberText(0.5, br).toStdString(), ",5");
    EXPECT_EQ(numberText(-0.5, us).toStdString(), "-.5");
    EXPECT_EQ(numberText(1234.25, br).toStdString(), "1234,25");
    // The sum is 0.30000000000000004 as a double, so the text must be cut to fewer digits than the
    // double can show.
    EXPECT_EQ(numberText(0.1 + 0.2, us).toStdString(), ".3");
    EXPECT_EQ(numberText(100.0, us).toStdString(), "100");
    EXPECT_EQ(numberText(1e45, us).toStdString(), "1E+45");
}

TEST(OracleText, TextToNumber)
{
    const Nls br = Nls::brazilian();
    const Nls us;
    struct Row {
        const char* text;
        const Nls* nls;
        double expected;
    };
    // The rows hold pointers to br and us, so both must outlive the table.
    const Row good[] = {{"1,5", &br, 1.5}, {" 12 ", &br, 12}, {"-3", &br, -3}, {",5", &br, 0.5}, {"1.5", &us, 1.5}, {"1e3", &us, 1000}, {"+7", &us, 7}};
    for (const Row& r : good)
        EXPECT_DOUBLE_EQ(parseNumber(QString::fromLatin1(r.text), *r.nls).asDouble(), r.expected) << r.text;
    // With Brazilian settings the dot is not a decimal separator, and it is not skipped as
    // grouping either, so "1.5" throws instead of becoming 15. Grouping is accepted only when a
    // format with G is given, as in the "1.234,50" case.
    for (const char* bad : {"1.5", "x1", "", "1,", "1 2", "--1", "1,5,5"}) {
        if (QByteArray(bad) == "1,")
            continue; // "1," is a number with an empty fraction
        EXPECT_THROW(parseNumber(QString::fromLatin1(bad), br), core::DatabaseError) << bad;
    }
    EXPECT_DOUBLE_EQ(parseNumber(QStringLiteral("1.234,50"), br, QStringLiteral("9G999D99")).asDouble(), 1234.5);
    EXPECT_TRUE(parseNumber(QStringLiteral("42"), br).isInteger);
}

TEST(OracleText, DateFormats)
{
    const Nls br = Nls::brazilian();
    const Nls us;
    DateParts d;
    // ASSERT rather than EXPECT, because d is filled through the reference and the checks below
    // mean nothing if that failed.
    ASSERT_TRUE(DateParts::fromIso(QStringLiteral("2026-01-05 14:07:09"), d));
    // An empty format falls back to the date format of the Nls, so the same date reads differently
    // for br and us.
    EXPECT_EQ(formatDate(d, QString(), br).toStdString(), "05/01/2026");
    EXPECT_EQ(formatDate(d, QString(), us).toStdString(), "05-JAN-26");
    EXPECT_EQ(formatDate(d, QStringLiteral("DD/MM/YYYY HH24:MI:SS"), br).toStdString(), "05/01/2026 14:07:09");
    // Hour 14 becomes 02 with PM on the twelve-hour clock; MI is the minute, whereas MM would be
    // the month.
    EXPECT_EQ(formatDate(d, QStringLiteral("Mon DD, YYYY HH:MI AM"), us).toStdString(), "Jan 05, 2026 02:07 PM");
    // FM strips the zero from 05, and the quoted part is copied as it stands. Month names follow
    // the Nls language.
    EXPECT_EQ(formatDate(d, QStringLiteral("FMDD \"de\" Month"), br).toStdString(), "5 de Janeiro");
    EXPECT_EQ(formatDate(d, QStringLiteral("DY"), br).toStdString(), "SEG");
    EXPECT_THROW(formatDate(d, QStringLiteral("DD/QQ/XX"), br), core::DatabaseError);
}

TEST(OracleText, TextToDate)
{
    const Nls br = Nls::brazilian();
    const Nls us;
    // The current time is passed in as a fixed value, so the results do not depend on the day the
    // test runs.
    DateParts now;
    ASSERT_TRUE(DateParts::fromIso(QStringLiteral("2026-06-15 10:00:00"), now));
    struct Good {
        const char* text;
        const char* format;
        const Nls* nls;
        const char* iso;
    };
    // An empty format means the Nls default. Two-digit years are resolved to a century: 26 gives
    // 2026 but 99 gives 1999. Text that ends before the format does is accepted, and the missing
    // time becomes midnight.
    const Good good[] = {
        {"10/05/2024", "", &br, "2024-05-10 00:00:00"},
        {"1/5/2024", "", &br, "2024-05-01 00:00:00"},
        {"05-JAN-26", "", &us, "2026-01-05 00:00:00"},
        {"05-JAN-99", "", &us, "1999-01-05 00:00:00"},
        {"2024-05-10 13:45:00", "YYYY-MM-DD HH24:MI:SS", &br, "2024-05-10 13:45:00"},
        {"10/05/2024", "DD/MM/YYYY HH24:MI", &br, "2024-05-10 00:00:00"},
        {"10 MAI 2024", "DD MON YYYY", &br, "2024-05-10 00:00:00"},
    };
    for (const Good& g : good)
        EXPECT_EQ(parseDate(QString::fromLatin1(g.text), QString::fromLatin1(g.format), *g.nls, now).toIso().toStdString(), g.iso) << g.text;
    struct Bad {
        const char* text;
        const char* code;
    };
    // Each text breaks the default day/month/year format differently, and each has its own code: a
    // day the month lacks, a day above 31, month 13, text left over after the format, letters
    // where digits belong, and a layout that does not match.
    const Bad bad[] = {{"31/02/2024", "ORA-01839"}, {"32/01/2024", "ORA-01847"}, {"10/13/2024", "ORA-01843"},
                       {"10/05/2024 12:00", "ORA-01830"}, {"aa/05/2024", "ORA-01858"}, {"2024-05-10", "ORA-01861"}};
    for (const Bad& b : bad) {
        // A plain try block is used because EXPECT_THROW would check only the type, and the code
        // is what tells these failures apart.
        try {
            parseDate(QString::fromLatin1(b.text), QString(), br, now);
            ADD_FAILURE() << b.text;
        } catch (const core::DatabaseError& e) {
            EXPECT_EQ(e.code().toStdString(), b.code) << b.text;
        }
    }
}

TEST(OracleText, Rounding)
{
    // The double nearest 1.005 lies slightly below it, so scaling by 100 and rounding would give
    // 1.00. The rounding has to follow the decimal digits as written.
    EXPECT_DOUBLE_EQ(roundDecimal(1.005, 2), 1.01);
    EXPECT_DOUBLE_EQ(roundDecimal(2.5, 0), 3);
    // Halves move away from zero on both sides, so -2.5 gives -3 and not -2.
    EXPECT_DOUBLE_EQ(roundDecimal(-2.5, 0), -3);
    // A negative digit count rounds to the left of the decimal point, here to whole hundreds.
    EXPECT_DOUBLE_EQ(roundDecimal(1234.5678, -2), 1200);
    EXPECT_DOUBLE_EQ(roundDecimal(0.4, 0), 0);
    EXPECT_DOUBLE_EQ(roundDecimal(9.995, 2), 10);
    // Truncation goes towards zero; rounding down would give -2.
    EXPECT_DOUBLE_EQ(truncDecimal(-1.99, 0), -1);
    EXPECT_DOUBLE_EQ(truncDecimal(1.2399, 2), 1.23);
}

TEST(ErrorMapping, SqliteFailuresBecomeOracleCodes)
{
    struct Row {
        int code;
        const char* message;
        const char* expected;
    };
    // Names are taken out of SQLite's message text, so these rows depend on its exact wording. The
    // column and function rows also show the name being quoted part by part, and "bar" put in
    // upper case. A message that already starts with an ORA code passes through unchanged.
    const Row rows[] = {
        {SQLITE_ERROR, "no such table: KORVA_MAT.X", "ORA-00942: table or view does not exist"},
        {SQLITE_ERROR, "no such column: N.FOO", "ORA-00904: \"N\".\"FOO\": invalid identifier"},
        {SQLITE_ERROR, "no such function: bar", "ORA-00904: \"BAR\": invalid identifier"},
        {SQLITE_CONSTRAINT_PRIMARYKEY, "UNIQUE constraint failed: FORNECEDOR.CODIGO_FORNECEDOR", "ORA-00001: unique constraint (FORNECEDOR.CODIGO_FORNECEDOR) violated"},
        {SQLITE_CONSTRAINT_NOTNULL, "NOT NULL constraint failed: FORNECEDOR.RAZAO_SOCIAL", "ORA-01400: cannot insert NULL into (\"FORNECEDOR\".\"RAZAO_SOCIAL\")"},
        {SQLITE_BUSY, "database is locked", "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired"},
        {SQLITE_ERROR, "ambiguous column name: X", "ORA-00918: column ambiguously defined"},
        {SQLITE_ERROR, "ORA-01476: divisor is equal to zero", "ORA-01476: divisor is equal to zero"},
        {SQLITE_ERROR, "misuse of aggregate: sum()", "ORA-00934: group function is not allowed here"},
    };
    for (const Row& r : rows) {
        const core::DatabaseError e = mapSqliteError(r.code, QString::fromLatin1(r.message), nullptr);
        EXPECT_EQ(e.message().toStdString(), r.expected);
        // The code is the first nine characters of the message, such as "ORA-00942".
        EXPECT_EQ(e.code().toStdString(), QByteArray(r.expected).left(9).toStdString());
    }
}

TEST(ErrorMessages, ReadablePortugueseWords)
{
    EXPECT_EQ(mensagemErro(QStringLiteral("ORA-01722: invalid number")).toStdString(), "Número inválido.");
    // The code is found even after other text, and what stands before it is dropped.
    EXPECT_EQ(mensagemErro(QStringLiteral("Falhou: ORA-00942: table or view does not exist")).toStdString(),
              "Tabela ou visão inexistente, ou sem permissão de acesso.");
    // For ORA-20999 the raised text itself is shown, without its code and without the ORA-06512
    // stack line that follows.
    EXPECT_EQ(mensagemErro(QStringLiteral("ORA-20999: Período contábil fechado.\nORA-06512: at line 3")).toStdString(), "Período contábil fechado.");
    // A code with no Portuguese wording keeps its original text and loses only the prefix.
    EXPECT_EQ(mensagemErro(QStringLiteral("ORA-04068: existing state of packages has been discarded")).toStdString(),
              "existing state of packages has been discarded");
    EXPECT_EQ(mensagemErro(QStringLiteral("texto qualquer")).toStdString(), "texto qualquer");
}

} // namespace
