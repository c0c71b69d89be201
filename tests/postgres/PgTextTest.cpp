// What the PostgreSQL driver does to statement text and to the server's
// errors, without a server: ":NAME" to "$n" (never inside literals, quoted
// names, comments or casts), statements cut at ";", SQLSTATEs to Oracle codes.

#include "platform/db/drivers/PgErrors.h"
#include "platform/db/drivers/PgStatementText.h"

#include <gtest/gtest.h>

namespace {

// Each test hands literal text straight to the driver's helper functions and compares what comes
// back. Statement text is checked for its rewritten form, the order of its parameter names, the
// places where it is cut, and whether it counts as reading rows. Server failures are built by hand
// as a SQLSTATE and a message, and connection failures as a bare message. The tests share no
// fixture or state, so they can run in any order, and a new case is usually one more row in a
// table.
TEST(PgStatementText, NamedParametersBecomeNumbersOutsideLiteralsNamesCommentsAndCasts)
{
    struct Case {
        const char* in;
        const char* out;
        // One name for each number, in order of first appearance: the name at index i belongs to
        // $i+1. Three occurrences of two names therefore give just {"P", "Q"}.
        QStringList names;
    };
    const Case cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :B", "SELECT * FROM T WHERE A = $1 AND B = $2", {"A", "B"}},
        // Every occurrence of one name takes one number, whatever its letter case.
        {"WHERE (:P IS NULL OR C = :p) AND D = :Q", "WHERE ($1 IS NULL OR C = $1) AND D = $2", {"P", "Q"}},
        {"SELECT ':A', \":B\" FROM T -- :C\n WHERE X = :D /* :E */", "SELECT ':A', \":B\" FROM T -- :C\n WHERE X = $1 /* :E */", {"D"}},
        {"SELECT 'it''s :X' || :Y", "SELECT 'it''s :X' || $1", {"Y"}},
        {"SELECT :V::numeric, $$ :W $$, $t$ :Z $t$", "SELECT $1::numeric, $$ :W $$, $t$ :Z $t$", {"V"}},
        {"SELECT :1 FROM DUAL", "SELECT $1 FROM DUAL", {"1"}},
    };
    for (const Case& c : cases) {
        const db::pg::NumberedText n = db::pg::numberParameters(QString::fromUtf8(c.in));
        EXPECT_EQ(n.text.toStdString(), c.out) << c.in;
        // Joining the names checks their count and order at once. The upper-casing leaves open
        // which spelling is kept when :P and :p share a number.
        EXPECT_EQ(n.names.join(QLatin1Char(',')).toUpper(), c.names.join(QLatin1Char(','))) << c.in;
    }
}

TEST(PgStatementText, TextsAreCutIntoStatementsAtTopLevelSemicolons)
{
    // Of the six semicolons, those in the literal, the comment and the $$ body do not cut. The
    // other three leave four pieces, and the blank one is dropped. The comment stays at the head
    // of the statement after it.
    EXPECT_EQ(db::pg::splitStatements(QStringLiteral("INSERT INTO T VALUES ('a;b'); -- x;y\nDO $$BEGIN NULL; END$$ ;  ; SELECT 1")),
              (QStringList{QStringLiteral("INSERT INTO T VALUES ('a;b')"), QStringLiteral("-- x;y\nDO $$BEGIN NULL; END$$"),
                           QStringLiteral("SELECT 1")}));
    // A leading comment or parenthesis must not hide the query, and keywords count in either case.
    // An INSERT fed by a SELECT still returns no rows.
    EXPECT_TRUE(db::pg::readsRows(QStringLiteral(" /* c */ (SELECT 1)")));
    EXPECT_TRUE(db::pg::readsRows(QStringLiteral("with x as (select 1) select * from x")));
    EXPECT_FALSE(db::pg::readsRows(QStringLiteral("INSERT INTO T SELECT 1")));
}

TEST(PgErrors, ServerErrorsCarryTheOracleCodesTheModuleShows)
{
    struct Case {
        const char* state;
        const char* message;
        const char* code;
    };
    // The SQLSTATE alone does not always settle the code: 42883 gives ORA-00904 for a missing
    // function but ORA-00932 for a missing operator, so the message matters too. A state with no
    // mapping, such as XX999, ends as ORA-00600.
    const Case cases[] = {
        {"23505", "duplicate key value violates unique constraint \"contrato_pkey\"", "ORA-00001"},
        {"23502", "null value in column \"r\" violates not-null constraint", "ORA-01400"},
        {"42P01", "relation \"nao_existe\" does not exist", "ORA-00942"},
        {"42703", "column \"nao_existe\" does not exist", "ORA-00904"},
        {"42883", "function korva_nada(numeric) does not exist", "ORA-00904"},
        {"42883", "operator does not exist: numeric = text", "ORA-00932"},
        {"22012", "division by zero", "ORA-01476"},
        {"42501", "permission denied for table nota_entrada", "ORA-01031"},
        {"22P02", "invalid input syntax for type numeric: \"x1\"", "ORA-01722"},
        {"21000", "more than one row returned by a subquery used as an expression", "ORA-01427"},
        {"57P01", "terminating connection due to administrator command", "ORA-03113"},
        {"08006", "server closed the connection unexpectedly", "ORA-03113"},
        {"42601", "syntax error at or near \"SELEC\"", "ORA-00900"},
        // The server's own routines raise Oracle's words themselves.
        {"P0001", "ORA-01979: missing or invalid password for role 'KORVA_USER'", "ORA-01979"},
        {"XX999", "something else", "ORA-00600"},
    };
    for (const Case& c : cases) {
        db::PgFailure f;
        f.sqlState = QString::fromLatin1(c.state);
        f.message = QString::fromUtf8(c.message);
        const core::DatabaseError e = db::pgErrorAsOracle(f);
        EXPECT_EQ(e.code().toStdString(), c.code) << c.message;
        EXPECT_TRUE(e.message().startsWith(e.code() + QLatin1Char(':'))) << e.message().toStdString();
    }
    // For an unknown column the message is rebuilt in Oracle's wording, with the name taken from
    // the server's quotes and upper-cased.
    db::PgFailure column;
    column.sqlState = QStringLiteral("42703");
    column.message = QStringLiteral("column \"nao_existe\" does not exist");
    EXPECT_EQ(db::pgErrorAsOracle(column).message(), QStringLiteral("ORA-00904: \"NAO_EXISTE\": invalid identifier"));
    // A failed connection is given as text without a SQLSTATE, so the wording has to tell a
    // refused password from a server that is not there.
    EXPECT_EQ(db::pgConnectErrorAsOracle(QStringLiteral("FATAL:  password authentication failed for user \"X\"")).code(), QStringLiteral("ORA-01017"));
    EXPECT_EQ(db::pgConnectErrorAsOracle(QStringLiteral("connection to server on socket \"/x/.s.PGSQL.5432\" failed: No such file or directory")).code(),
              QStringLiteral("ORA-12541"));
}

} // namespace
