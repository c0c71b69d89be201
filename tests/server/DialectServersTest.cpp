// The dialect rules on both engines: one table, each Oracle text with the
// result the embedded SQLite server gives and the one PostgreSQL gives (the
// same unless the row says otherwise), run on a fresh session of each.
// PostgreSQL runs as a private cluster of this test program, with the
// adapter's runtime functions loaded and a catalog of DUAL and the session's
// IN-list table.

#include "PgCluster.h"
#include "Runner.h"
#include "fixtures/ServerFixture.h"
#include "platform/server/Dialect.h"

#include <QDate>
#include <gtest/gtest.h>
#include <libpq-fe.h>

using servertest::P;
using servertest::PgCluster;
using servertest::Runner;

namespace {

struct Case {
    const char* name;
    QStringList setup; // statements run first, on the same session, with the case's parameters
    QString sql;
    std::vector<P> params;
    QString sqlite;                 // rendered rows, or the start of the expected ORA- error
    const char* postgres = nullptr; // when PostgreSQL differs: its rows, or "!" and the start of its error
    QString expected(server::Target t) const
    {
        return t == server::Target::Postgres && postgres ? QString::fromUtf8(postgres) : sqlite;
    }
};

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.name;
}

const char* const kView = "(SELECT 1 N FROM DUAL UNION ALL SELECT 2 FROM DUAL UNION ALL SELECT 3 FROM DUAL)";

const std::vector<Case>& cases()
{
    static const QString view = QString::fromLatin1(kView);
    static const std::vector<Case> all = {
        // DECODE, NVL, GREATEST.
        {"DecodeNullMatchesNull", {}, "SELECT DECODE(NULL, NULL, 'igual', 'diferente') FROM DUAL", {}, "igual"},
        {"DecodePairsAndDefault", {}, "SELECT DECODE(2, 1, 'um', 2, 'dois', 'outro'), DECODE(9, 1, 'um', 'outro'), DECODE(9, 1, 'um') FROM DUAL", {}, "dois|outro|(null)"},
        {"DecodeResultTakesFirstResultType", {}, "SELECT DECODE(:NOTA, 0, '< Todas >', 123) FROM DUAL", {{"NOTA", 5}}, "123"},
        {"DecodeComparesInTypeOfFirstSearch", {}, "SELECT DECODE('1', 1, 'numero', 'texto') FROM DUAL", {}, "numero"},
        {"Nvl", {}, "SELECT NVL(NULL, 5), NVL('', 'vazio'), NVL(3, 5) FROM DUAL", {}, "5|vazio|3"},
        {"NvlOfWindowSum", {},
         "SELECT NVL(SUM(DECODE(X, 'ICMS', V)) OVER (), 0), NVL(SUM(DECODE(X, 'ISS', V)) OVER (), 0) FROM "
         "(SELECT 'ICMS' X, 10.5 V FROM DUAL UNION ALL SELECT 'IPI', 3 FROM DUAL) WHERE X = 'IPI'", {}, "0|0"},
        {"GreatestIsNullWithANull", {}, "SELECT GREATEST(1, 3, 2), LEAST(1, NULL) FROM DUAL", {}, "3|(null)"},
        // TO_CHAR, TO_NUMBER, TO_DATE in the session's national settings.
        {"ToCharEightDigits", {}, "SELECT TO_CHAR(123,'00000009'), TO_CHAR(-5,'00000009'), TO_CHAR(123456789,'00000009') FROM DUAL", {}, " 00000123|-00000005|#########"},
        {"ToCharGroupsAndDecimals", {}, "SELECT TO_CHAR(1234.5, '9G999D99'), TO_CHAR(0.5, '990D00'), TO_CHAR(12, 'FM999') FROM DUAL", {}, " 1.234,50|   0,50|12"},
        {"ToCharWithoutFormat", {}, "SELECT TO_CHAR(0.5), TO_CHAR(-1234.25), TO_CHAR(7) FROM DUAL", {}, ",5|-1234,25|7"},
        {"ToCharOfDate", {}, "SELECT TO_CHAR(DATE '2026-01-05', 'DD/MM/YYYY'), TO_CHAR(DATE '2026-01-05', 'YYYY-MM-DD HH24:MI') FROM DUAL", {}, "05/01/2026|2026-01-05 00:00"},
        {"ToCharBadFormat", {}, "SELECT TO_CHAR(5, '99X9') FROM DUAL", {}, "ORA-01481"},
        {"ToNumberWithSessionDecimal", {}, "SELECT TO_NUMBER('1,5') * 2, TO_NUMBER(' 7 ') FROM DUAL", {}, "3|7"},
        {"ToNumberRefusesText", {}, "SELECT TO_NUMBER('x1') FROM DUAL", {}, "ORA-01722"},
        {"ToDateInSessionFormat", {}, "SELECT TO_DATE('05/01/2026'), TO_DATE('2026-02-03 10:11', 'YYYY-MM-DD HH24:MI') FROM DUAL", {}, "2026-01-05 00:00:00|2026-02-03 10:11:00"},
        {"BoundDatesAsTextInSessionFormat", {}, "SELECT (:INICIAL || ' à ' || :FINAL) FROM DUAL",
         {{"INICIAL", QDate(2026, 1, 1)}, {"FINAL", QDate(2026, 1, 31)}}, "01/01/2026 à 31/01/2026"},
        // CHR, ROUND, TRUNC, SUBSTR.
        {"Chr", {}, "SELECT CHR(65) || CHR(66), LENGTH('a' || CHR(13) || 'b') FROM DUAL", {}, "AB|3"},
        {"RoundHalfAwayFromZero", {}, "SELECT ROUND(1.005, 2), ROUND(2.5), ROUND(-2.5), ROUND(1234.5678, -2), ROUND(1.23449, 4) FROM DUAL", {}, "1.01|3|-3|1200|1.2345"},
        {"TruncOfNumbers", {}, "SELECT TRUNC(-2.7), TRUNC(1.239, 2), MOD(7, 0), MOD(-7, 3) FROM DUAL", {}, "-2|1.23|7|-1"},
        {"TruncAndRoundOfDates", {},
         "SELECT TRUNC(TO_DATE('15/05/2026 13:45', 'DD/MM/YYYY HH24:MI'), 'MM'), ROUND(TO_DATE('15/05/2026 13:45', 'DD/MM/YYYY HH24:MI')), "
         "TRUNC(TO_DATE('15/05/2026 13:45', 'DD/MM/YYYY HH24:MI')) FROM DUAL", {}, "2026-05-01 00:00:00|2026-05-16 00:00:00|2026-05-15 00:00:00"},
        {"Substr", {}, "SELECT SUBSTR('abcdef', 2, 3), SUBSTR('abcdef', 0, 2), SUBSTR('abcdef', -2), SUBSTR('abc', 5) FROM DUAL", {}, "bcd|ab|ef|(null)"},
        // Concatenation and the empty text.
        {"ConcatenationSkipsNull", {}, "SELECT 'a' || NULL || 'b', NULL || NULL, 10 || '-' || 2.5 FROM DUAL", {}, "ab|(null)|10-2,5"},
        {"EmptyLiteralIsNull", {}, "SELECT (SELECT COUNT(*) FROM DUAL WHERE '' IS NULL), (SELECT COUNT(*) FROM DUAL WHERE '' = '') FROM DUAL", {}, "1|0"},
        {"EmptyTextBoundIsNull", {}, "SELECT NVL(:T, 'nulo') FROM DUAL", {{"T", QString()}}, "nulo"},
        {"LikeIsCaseSensitive", {}, "SELECT COUNT(*) FROM DUAL WHERE 'Abc' LIKE 'a%'", {}, "0"},
        // Arithmetic: decimal numbers, dates in days.
        {"DivisionIsDecimal", {}, "SELECT 1/4, 7/2, 0.1 + 0.2 FROM DUAL", {}, "0.25|3.5|0.3"},
        // The driver maps PostgreSQL's error to ORA-01476; here it is seen unmapped.
        {"DivisionByZero", {}, "SELECT 1/0 FROM DUAL", {}, "ORA-01476", "!division by zero"},
        {"DateArithmeticInDays", {}, "SELECT DATE '2026-01-05' + 1.5, DATE '2026-01-05' - DATE '2026-01-01', DATE '2026-03-01' - 1 FROM DUAL", {},
         "2026-01-06 12:00:00|4|2026-02-28 00:00:00"},
        {"DateMinusNumberIsRefusedTheOtherWay", {}, "SELECT 1 - DATE '2026-01-05' FROM DUAL", {}, "ORA-00932"},
        // ROWNUM, windows, WM_CONCAT.
        {"RownumLimits", {}, "SELECT COUNT(*) FROM (SELECT N FROM " + view + " WHERE ROWNUM <= 2)", {}, "2"},
        {"RownumParameter", {}, "SELECT COUNT(*) FROM (SELECT N FROM " + view + " WHERE ROWNUM <= :N)", {{"N", 1}}, "1"},
        {"RownumEqualsTwoIsNever", {}, "SELECT COUNT(*) FROM (SELECT N FROM " + view + " WHERE ROWNUM = 2)", {}, "0"},
        {"RownumInSelectList", {}, "SELECT ROWNUM R, X FROM (SELECT 'a' X FROM DUAL UNION ALL SELECT 'b' FROM DUAL)", {}, "1|a;2|b"},
        {"RownumWithOrderByIsRefused", {}, "SELECT N FROM " + view + " WHERE ROWNUM <= 2 ORDER BY 1", {}, "ORA-03001"},
        {"WindowFunctions", {}, "SELECT N, SUM(N) OVER (), ROW_NUMBER() OVER (ORDER BY N DESC) FROM " + view + " ORDER BY N", {}, "1|6|3;2|6|2;3|6|1"},
        {"WmConcat", {}, "SELECT WM_CONCAT(N), (SELECT LENGTH(WM_CONCAT(N)) FROM " + view + ") FROM (SELECT 7 N FROM DUAL)", {}, "7|5"},
        // Refused alike.
        {"GroupingCheck", {}, "SELECT N, COUNT(*) FROM (SELECT 1 N, 2 M FROM DUAL) GROUP BY M", {}, "ORA-00979"},
        {"SequencesAreNotKnown", {}, "SELECT KORVA.SEQ_NOTA.NEXTVAL FROM DUAL", {}, "ORA-00904"},
        {"UnknownTable", {}, "SELECT * FROM KORVA.NADA", {}, "ORA-00942"},
        // The IN-list table: texts bound into numbers and dates in the session's settings.
        {"ScratchTableConvertsBoundText",
         {"INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, :DADOS)", "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, DATA) VALUES (2, :DIA)",
          "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (3, '')", "DELETE KORVA.CLAUSULA_IN WHERE CHAVE = 3"},
         "SELECT CHAVE, NUMERO, DATA FROM KORVA.CLAUSULA_IN ORDER BY CHAVE", {{"DADOS", QStringLiteral("2,5")}, {"DIA", QStringLiteral("05/01/2026")}},
         "1|2.5|(null);2|(null)|2026-01-05 00:00:00"},
        {"BlockOfDml", {"INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 5)", "BEGIN DELETE KORVA.CLAUSULA_IN WHERE CHAVE = 1; NULL; END;"},
         "SELECT COUNT(*) FROM KORVA.CLAUSULA_IN", {}, "0"},
    };
    return all;
}

// ---- PostgreSQL ----

server::Catalog postgresCatalog()
{
    using VK = server::ValueKind;
    server::Catalog catalog;
    server::CatalogTable dual;
    dual.sqlRef = QStringLiteral("\"KORVA\".\"DUAL\"");
    dual.isView = true;
    dual.columns.push_back({QStringLiteral("DUMMY"), VK::Text});
    catalog.tables.insert(QStringLiteral("DUAL"), dual);
    server::CatalogTable in;
    in.sqlRef = QStringLiteral("pg_temp.\"CLAUSULA_IN\"");
    in.columns = {{QStringLiteral("CHAVE"), VK::Number}, {QStringLiteral("NUMERO"), VK::Number},
                  {QStringLiteral("DATA"), VK::Date}, {QStringLiteral("CARACTER"), VK::Text}};
    catalog.tables.insert(QStringLiteral("KORVA.CLAUSULA_IN"), in);
    return catalog;
}

// A session as the host leaves it: the national settings set, its own IN-list table.
class PgSession {
public:
    explicit PgSession(const PgCluster& cluster) : m_conn(cluster.connect())
    {
        PgCluster::exec(m_conn,
                        QStringLiteral("SET korva.nls_date_format = 'DD/MM/YYYY'; SET korva.nls_numeric_characters = ',.';"
                                       "SET korva.nls_language = 'BRAZILIAN PORTUGUESE';"
                                       "CREATE TEMP TABLE \"CLAUSULA_IN\" (\"CHAVE\" numeric, \"NUMERO\" numeric, \"DATA\" timestamp(0), \"CARACTER\" varchar(4000))"));
    }
    ~PgSession() { PQfinish(m_conn); }
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    // Rendered rows as the SQLite runner renders them; throws core::Error.
    QString run(const QString& oracle, const std::vector<P>& params)
    {
        QHash<QString, db::ParamType> types;
        for (const P& p : params) {
            const int t = p.value.typeId();
            types.insert(p.name.toUpper(), t == QMetaType::Int || t == QMetaType::LongLong ? db::ParamType::Integer
                                               : t == QMetaType::Double                    ? db::ParamType::Float
                                               : t == QMetaType::QDate                     ? db::ParamType::Date
                                                                                           : db::ParamType::Text);
        }
        static const server::Catalog catalog = postgresCatalog();
        const QString text = server::translate(oracle, types, catalog, server::Target::Postgres);
        // A block's statements run inside a savepoint: the access layer runs
        // them in a transaction when none is open, as here.
        const bool block = text.startsWith(QLatin1String("SAVEPOINT korva_block"));
        if (block)
            runOne(QStringLiteral("BEGIN"), {});
        QString out;
        try {
            for (const QString& statement : text.split(QStringLiteral(";\n")))
                out = runOne(statement, params);
        } catch (...) {
            if (block)
                runOne(QStringLiteral("ROLLBACK"), {});
            throw;
        }
        if (block)
            runOne(QStringLiteral("COMMIT"), {});
        return out;
    }

private:
    // ":NAME" outside literals and quoted names becomes "$n".
    static QString numbered(const QString& sql, const std::vector<P>& params, std::vector<QByteArray>& values, std::vector<bool>& nulls)
    {
        QString out;
        QStringList order;
        for (qsizetype i = 0; i < sql.size(); ++i) {
            const QChar c = sql[i];
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                const qsizetype end = sql.indexOf(c, i + 1);
                out += sql.mid(i, end - i + 1);
                i = end;
                continue;
            }
            if (c == QLatin1Char(':') && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
                qsizetype j = i + 1;
                while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                    ++j;
                const QString name = sql.mid(i + 1, j - i - 1).toUpper();
                if (!order.contains(name))
                    order << name;
                out += QStringLiteral("$%1").arg(order.indexOf(name) + 1);
                i = j - 1;
                continue;
            }
            out += c;
        }
        for (const QString& name : order) {
            const P* p = nullptr;
            for (const P& candidate : params)
                if (candidate.name.toUpper() == name)
                    p = &candidate;
            if (!p)
                throw core::Error(QStringLiteral("parameter %1 not bound").arg(name));
            const QVariant& v = p->value;
            const bool isNull = !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
            nulls.push_back(isNull);
            if (v.typeId() == QMetaType::QDate)
                values.push_back(v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8());
            else
                values.push_back(v.toString().toUtf8());
        }
        return out;
    }

    QString runOne(const QString& statement, const std::vector<P>& params)
    {
        std::vector<QByteArray> values;
        std::vector<bool> nulls;
        const QByteArray sql = numbered(statement, params, values, nulls).toUtf8();
        std::vector<const char*> pointers;
        for (size_t i = 0; i < values.size(); ++i)
            pointers.push_back(nulls[i] ? nullptr : values[i].constData());
        PGresult* r = PQexecParams(m_conn, sql.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const QString message = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
            PQclear(r);
            throw core::Error(message + QStringLiteral("\n(PostgreSQL text: ") + QString::fromUtf8(sql) + QLatin1Char(')'));
        }
        QStringList rows;
        for (int row = 0; row < PQntuples(r); ++row) {
            QStringList cols;
            for (int col = 0; col < PQnfields(r); ++col) {
                if (PQgetisnull(r, row, col)) {
                    cols << QStringLiteral("(null)");
                    continue;
                }
                QString v = QString::fromUtf8(PQgetvalue(r, row, col));
                if (PQftype(r, col) == 1700 && v.contains(QLatin1Char('.'))) { // numeric: no trailing zeros
                    while (v.endsWith(QLatin1Char('0')))
                        v.chop(1);
                    if (v.endsWith(QLatin1Char('.')))
                        v.chop(1);
                }
                cols << v;
            }
            rows << cols.join(QLatin1Char('|'));
        }
        PQclear(r);
        return rows.join(QLatin1Char(';'));
    }

    pg_conn* m_conn;
};

// ---- the test ----

class DialectServersTest : public ::testing::TestWithParam<Case> {
public:
    static void SetUpTestSuite()
    {
        s_db = new fixtures::ServerDatabase;
        s_pg = new PgCluster; // fails the suite when the server cannot start
        pg_conn* c = s_pg->connect();
        PgCluster::exec(c, QStringLiteral("CREATE SCHEMA \"KORVA\"; CREATE VIEW \"KORVA\".\"DUAL\" AS SELECT CAST('X' AS varchar(1)) AS \"DUMMY\""));
        PQfinish(c);
    }
    static void TearDownTestSuite()
    {
        delete s_pg;
        s_pg = nullptr;
        delete s_db;
        s_db = nullptr;
    }

protected:
    static fixtures::ServerDatabase* s_db;
    static PgCluster* s_pg;
};

fixtures::ServerDatabase* DialectServersTest::s_db = nullptr;
PgCluster* DialectServersTest::s_pg = nullptr;

// The parameters a statement names: the access layer refuses others.
std::vector<P> paramsOf(const QString& sql, const std::vector<P>& params)
{
    std::vector<P> out;
    for (const P& p : params)
        if (sql.contains(QLatin1Char(':') + p.name, Qt::CaseInsensitive))
            out.push_back(p);
    return out;
}

void check(const Case& c, server::Target target, const QString& result, bool failed)
{
    const QString expected = c.expected(target);
    const char* engine = target == server::Target::Postgres ? "PostgreSQL" : "SQLite";
    const bool wantsError = expected.startsWith(QLatin1String("ORA-")) || expected.startsWith(QLatin1Char('!'));
    if (wantsError || failed) {
        const QString error = expected.startsWith(QLatin1Char('!')) ? expected.mid(1) : expected;
        EXPECT_TRUE(wantsError && failed && result.startsWith(error)) << engine << ": " << c.sql.toStdString() << "\nexpected " << expected.toStdString()
                                                           << "\ngot " << (failed ? "error " : "") << result.toStdString();
        return;
    }
    EXPECT_EQ(result.toStdString(), expected.toStdString()) << engine << ": " << c.sql.toStdString();
}

TEST_P(DialectServersTest, SameMeaningOnBothEngines)
{
    const Case& c = GetParam();
    ASSERT_NE(s_pg, nullptr);
    {
        Runner runner(s_db->connect());
        QString result;
        bool failed = false;
        try {
            for (const QString& s : c.setup)
                runner.exec(s, paramsOf(s, c.params));
            result = runner.rows(c.sql, paramsOf(c.sql, c.params));
        } catch (const core::Error& e) {
            failed = true;
            result = e.message();
        }
        check(c, server::Target::Sqlite, result, failed);
    }
    {
        PgSession session(*s_pg);
        QString result;
        bool failed = false;
        try {
            for (const QString& s : c.setup)
                session.run(s, paramsOf(s, c.params));
            result = session.run(c.sql, c.params);
        } catch (const core::Error& e) {
            failed = true;
            result = e.message();
        }
        check(c, server::Target::Postgres, result, failed);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, DialectServersTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
