// The suite's server on PostgreSQL, on the run's private cluster: log-in with
// the user's own password, schema tables closed until the role is enabled
// with its password (checked by the server), each session's own rows and
// state, the same demo rows and routine results as the embedded server, and
// a read that keeps its snapshot while another session writes.

#include "PgTestCluster.h"

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/server/Admin.h"
#include "platform/server/Server.h"
#include "platform/server/SessionState.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <QRegularExpression>
#include <optional>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

using pgtest::rows;

namespace {

TEST(PgServer, UsersLogInWithTheirOwnPasswordOnly)
{
    const core::DeploymentSettings demo = pgtest::settings(QStringLiteral("notaentrada.ini"));
    const core::DeploymentSettings compras = pgtest::settings(QStringLiteral("users/COMPRAS.ini"));
    const std::pair<QString, QString> refused[] = {
        {demo.user, demo.password + QStringLiteral("X")},
        {demo.user, compras.password},
        {QStringLiteral("NINGUEM"), demo.password},
        {demo.user, QString()},
    };
    for (const auto& [user, password] : refused) {
        try {
            server::pg::connectSession(demo.server, user, password);
            ADD_FAILURE() << "logged in as " << user.toStdString();
        } catch (const core::DatabaseError& e) {
            EXPECT_EQ(e.code(), QStringLiteral("ORA-01017")) << e.message().toStdString();
        }
    }
    auto s = pgtest::session(QStringLiteral("users/COMPRAS.ini"));
    EXPECT_EQ(rows(*s.driver, QStringLiteral("SELECT korva_user()")).at(0).at(0).toText(), QStringLiteral("COMPRAS"));
}

TEST(PgServer, SchemaTablesOpenOnlyOnceTheRoleIsEnabledWithItsPassword)
{
    auto s = pgtest::session();
    db::Driver& d = *s.driver;
    // Writes are refused; reads see no row at all (a refusal that depended on
    // the rows would tell which exist).
    const QString refused[] = {
        QStringLiteral("INSERT INTO \"KORVA_GER\".\"OBJETO_CUSTO\" (\"CODIGO_OBJETO_CUSTO\", \"DESCRICAO\") VALUES (-1, 'x')"),
        QStringLiteral("DELETE FROM \"KORVA_FIS\".\"EMPRESA\" WHERE \"CODIGO_EMPRESA\" = 999"),
        QStringLiteral("UPDATE \"KORVA_MAT\".\"NOTA_ENTRADA\" SET \"OBSERVACAO\" = 'x' WHERE \"SEQUENCIAL_NOTA_ENTRADA\" < 0"),
    };
    const QString hidden[] = {
        QStringLiteral("SELECT count(*) FROM \"KORVA_MAT\".\"NOTA_ENTRADA\""),
        QStringLiteral("SELECT count(*) FROM \"KORVA_MAT\".\"NOTA_ENTRADA\" WHERE \"SEQUENCIAL_NOTA_ENTRADA\" = 1"),
        QStringLiteral("SELECT count(*) FROM \"KORVA\".\"EMPRESAS_PERMITIDAS\""),
        QStringLiteral("SELECT count(*) FROM \"KORVA_FIN\".\"V_TITULO_PAGAR\""),
    };
    auto expectClosed = [&](const char* when) {
        for (const QString& sql : refused)
            EXPECT_EQ(pgtest::errorCode(d, sql), QStringLiteral("ORA-00942")) << when << ": " << sql.toStdString();
        for (const QString& sql : hidden)
            EXPECT_EQ(rows(d, sql).at(0).at(0).toDouble(), 0.0) << when << ": " << sql.toStdString();
    };
    expectClosed("before");
    // A table of the session's own under the mark's name is no mark.
    d.run(QStringLiteral("CREATE TEMP TABLE korva_papel_habilitado (papel text)"));
    expectClosed("own table");
    d.run(QStringLiteral("DROP TABLE pg_temp.korva_papel_habilitado"));
    // Nor are tables of its own named like the catalog's, which the session's
    // temporary schema would put ahead of them in an unqualified name's search.
    d.run(QStringLiteral("CREATE TEMP TABLE pg_class (relnamespace oid, relname name, relowner oid); "
                         "INSERT INTO pg_temp.pg_class VALUES (pg_my_temp_schema(), 'korva_papel_habilitado', 'korva_owner'::regrole); "
                         "CREATE TEMP TABLE pg_roles (rolname name, rolsuper boolean); "
                         "INSERT INTO pg_temp.pg_roles VALUES (session_user, true)"));
    expectClosed("catalog look-alikes");
    EXPECT_EQ(pgtest::errorCode(d, QStringLiteral("SELECT korva_custo_total_nota(1)")), QStringLiteral("ORA-00942"));
    d.run(QStringLiteral("DROP TABLE pg_temp.pg_class; DROP TABLE pg_temp.pg_roles"));
    auto refusedWith = [&](const std::function<void()>& attempt) {
        try {
            attempt();
        } catch (const core::DatabaseError& e) {
            return e.code();
        }
        return QString();
    };
    EXPECT_EQ(refusedWith([&] { pgtest::proveRole(d, QStringLiteral("ERRADA")); }), QStringLiteral("ORA-01979"));
    EXPECT_EQ(refusedWith([&] { pgtest::proveRole(d, QStringLiteral("X"), QStringLiteral("OUTRO")); }), QStringLiteral("ORA-01919"));
    EXPECT_EQ(pgtest::errorCode(d, QStringLiteral("SELECT korva_papel_prova('KORVA_USER', NULL, NULL)")), QStringLiteral("ORA-01979"));
    // The statement holding a proof that worked, run again, enables nothing:
    // its nonce was the server's for that one answer of that session.
    pgtest::RoleExchange seen;
    {
        auto earlier = pgtest::session();
        seen = pgtest::proveRole(*earlier.driver, pgtest::settings(QStringLiteral("notaentrada.ini")).rolePassword);
    }
    EXPECT_EQ(pgtest::errorCode(d, seen.proofText), QStringLiteral("ORA-01979")) << "replayed in another session";
    rows(d, seen.challengeText);
    EXPECT_EQ(pgtest::errorCode(d, seen.proofText), QStringLiteral("ORA-01979")) << "replayed after the same challenge";
    EXPECT_NE(pgtest::errorCode(d, QStringLiteral("DROP TABLE pg_temp.korva_papel_desafio")), QString()) << "the server's table is not the user's";
    expectClosed("wrong password, replayed proofs");

    pgtest::enableRole(d);
    EXPECT_EQ(rows(d, hidden[0]).at(0).at(0).toDouble(), double(pgtest::clusterInvoices));
    EXPECT_EQ(rows(d, hidden[2]).at(0).at(0).toDouble(), 4.0);
    EXPECT_EQ(pgtest::errorCode(d, refused[1]), QString());
    // The keys stay closed, role or not; the mark cannot be dropped by the user.
    EXPECT_EQ(pgtest::errorCode(d, QStringLiteral("SELECT * FROM korva_auth.papel")), QStringLiteral("ORA-01031"));
    EXPECT_EQ(pgtest::errorCode(d, QStringLiteral("DROP TABLE pg_temp.korva_papel_habilitado")), QStringLiteral("ORA-01031"));
    // Another session of the same user does not share it.
    auto other = pgtest::session();
    EXPECT_EQ(rows(*other.driver, hidden[0]).at(0).at(0).toDouble(), 0.0);
    EXPECT_EQ(pgtest::errorCode(*other.driver, refused[0]), QStringLiteral("ORA-00942"));

    rows(d, QStringLiteral("SELECT korva_papel_nenhum()"));
    expectClosed("after SET ROLE NONE");
}

// What the client sends to enable the role, read off the wire (libpq's
// trace of every message): never the password, and the statements it sent,
// sent again by anyone in any session, enable nothing.
TEST(PgServer, EnablingTheRoleSendsAProofNeverThePassword)
{
    const core::DeploymentSettings demo = pgtest::settings(QStringLiteral("notaentrada.ini"));
    testsupport::TempDir tmp;
    const QString tracePath = tmp.filePath(QStringLiteral("wire.txt"));
    {
        db::Session session;
        db::Database database(session);
        database.adopt(session.addConnection(server::pg::connect(demo.server, demo.user, demo.password)));
        std::FILE* trace = std::fopen(QFile::encodeName(tracePath).constData(), "w");
        ASSERT_NE(trace, nullptr);
        PQtrace(db::pgHandle(database.connection()), trace);
        db::Query q;
        q.setDatabase(&database);
        q.setSqlText(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"%1\"").arg(demo.rolePassword));
        q.execSQL();
        db::Query count;
        count.setDatabase(&database);
        count.setSqlText(QStringLiteral("SELECT COUNT(*) N FROM KORVA_MAT.NOTA_ENTRADA"));
        count.open();
        EXPECT_EQ(count.fieldByName(QStringLiteral("N")).value().toDouble(), double(pgtest::clusterInvoices));
        count.close();
        PQuntrace(db::pgHandle(database.connection()));
        std::fclose(trace);
    }
    QFile f(tracePath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray wire = f.readAll();
    ASSERT_TRUE(wire.contains("PAPEL_DESAFIO") || wire.contains("papel_desafio")) << "the trace holds the exchange";
    EXPECT_FALSE(wire.contains(demo.rolePassword.toUtf8()));
    EXPECT_FALSE(wire.contains(demo.rolePassword.toLower().toUtf8()));
    // The proof as it went over the wire: 64 hexadecimal digits after the nonce.
    static const QRegularExpression sent(QStringLiteral("([0-9a-f]{48}).{0,80}?([0-9a-f]{64})"));
    const auto m = sent.match(QString::fromLatin1(wire.mid(wire.indexOf("prova"))));
    ASSERT_TRUE(m.hasMatch()) << wire.right(2000).toStdString();
    auto other = pgtest::session();
    EXPECT_EQ(pgtest::errorCode(*other.driver,
                                QStringLiteral("SELECT korva_papel_prova('KORVA_USER', '%1', '%2')").arg(m.captured(1), m.captured(2))),
              QStringLiteral("ORA-01979"));
    EXPECT_EQ(pgtest::rows(*other.driver, QStringLiteral("SELECT count(*) FROM \"KORVA_MAT\".\"NOTA_ENTRADA\"")).at(0).at(0).toDouble(), 0.0);
}

// Under the role's policy the planner still takes each table at its size: one
// it read as keeping half the rows would see a join of several tables as a
// small fraction of its rows, and plan the reports' joins and sorts for that.
TEST(PgServer, ThePlannerTakesTheTablesUnderThePolicyAtTheirSize)
{
    auto s = pgtest::session();
    pgtest::enableRole(*s.driver);
    // EXPLAIN is no query the driver opens a cursor on: asked of the connection itself.
    PGresult* res = PQexec(static_cast<db::PgDriver&>(*s.driver).handle(), "EXPLAIN SELECT * FROM \"KORVA_MAT\".\"NOTA_ENTRADA\" n "
                                               "JOIN \"KORVA_MAT\".\"FORNECEDOR\" f ON f.\"CODIGO_FORNECEDOR\" = n.\"CODIGO_FORNECEDOR\"");
    ASSERT_EQ(PQresultStatus(res), PGRES_TUPLES_OK) << PQresultErrorMessage(res);
    const QString top = QString::fromUtf8(PQgetvalue(res, 0, 0));
    PQclear(res);
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(" rows=(\\d+) ")).match(top);
    ASSERT_TRUE(m.hasMatch()) << top.toStdString();
    EXPECT_GE(m.captured(1).toDouble(), 0.9 * pgtest::clusterInvoices) << top.toStdString();
}

TEST(PgServer, EachSessionKeepsItsOwnRowsCompanyAndSettings)
{
    auto a = pgtest::session();
    auto b = pgtest::session();
    for (auto* s : {&a, &b})
        pgtest::enableRole(*s->driver);
    a.driver->run(QStringLiteral("INSERT INTO pg_temp.\"CLAUSULA_IN\" (\"CHAVE\", \"NUMERO\") VALUES (1, 10), (1, 20)"));
    a.driver->run(QStringLiteral("INSERT INTO pg_temp.\"KORVA_SESSION\" (\"NAME\", \"C_VALUE\", \"N_VALUE\") VALUES ('*BDE*LANGUAGE', '3', 1)"));
    b.driver->run(QStringLiteral("INSERT INTO pg_temp.\"CLAUSULA_IN\" (\"CHAVE\", \"NUMERO\") VALUES (1, 99)"));
    rows(*a.driver, QStringLiteral("SELECT korva_set_empresa(2), korva_set_nls_parameters()"));
    EXPECT_EQ(rows(*a.driver, QStringLiteral("SELECT sum(\"NUMERO\") FROM pg_temp.\"CLAUSULA_IN\"")).at(0).at(0).toDouble(), 30.0);
    EXPECT_EQ(rows(*b.driver, QStringLiteral("SELECT sum(\"NUMERO\") FROM pg_temp.\"CLAUSULA_IN\"")).at(0).at(0).toDouble(), 99.0);
    EXPECT_EQ(rows(*b.driver, QStringLiteral("SELECT count(*) FROM pg_temp.\"KORVA_SESSION\"")).at(0).at(0).toDouble(), 0.0);
    EXPECT_EQ(rows(*a.driver, QStringLiteral("SELECT korva_get_empresa()")).at(0).at(0).toDouble(), 2.0);
    EXPECT_TRUE(rows(*b.driver, QStringLiteral("SELECT korva_get_empresa()")).at(0).at(0).isNull());
    EXPECT_EQ(rows(*a.driver, QStringLiteral("SELECT current_setting('korva.nls_date_format', true)")).at(0).at(0).toText(), QStringLiteral("DD/MM/YYYY"));
    EXPECT_TRUE(rows(*b.driver, QStringLiteral("SELECT current_setting('korva.nls_date_format', true)")).at(0).at(0).isNull());
    // The catalog names the session's own tables.
    EXPECT_EQ(a.catalog.find(QStringLiteral("KORVA.CLAUSULA_IN"))->sqlRef, QStringLiteral("pg_temp.\"CLAUSULA_IN\""));
    EXPECT_EQ(a.catalog.find(QStringLiteral("KORVA_MAT.NOTA_ENTRADA"))->sqlRef, QStringLiteral("\"KORVA_MAT\".\"NOTA_ENTRADA\""));
    EXPECT_EQ(a.catalog.find(QStringLiteral("KORVA_MAT.NOTA_ENTRADA"))->key, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
    EXPECT_EQ(a.catalog.find(QStringLiteral("KORVA.USUARIO")), nullptr);
}

// Every row of every table as text, in key order: numbers as numbers, dates
// as ISO text, bytes in hex.
QStringList sqliteRows(sqlite3* db, const QString& schema, const QString& table)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral("SELECT * FROM \"%1\".\"%2\" ORDER BY 1, 2").arg(schema, table).toUtf8();
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), SQLITE_OK) << sql.constData();
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_NULL: row << QStringLiteral("-"); break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT: row << QString::number(sqlite3_column_double(st, i), 'g', 17); break;
            case SQLITE_BLOB:
                row << QString::fromLatin1(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)).toHex());
                break;
            default: row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            }
        }
        out << row.join(QLatin1Char('|'));
    }
    sqlite3_finalize(st);
    return out;
}

QStringList pgRows(db::Driver& d, const QString& schema, const QString& table)
{
    QStringList out;
    for (const pgtest::Row& r : rows(d, QStringLiteral("SELECT * FROM \"%1\".\"%2\" ORDER BY 1, 2").arg(schema, table))) {
        QStringList row;
        for (const core::Any& v : r) {
            if (v.isNull())
                row << QStringLiteral("-");
            else if (v.kind() == core::Any::Kind::Double || v.kind() == core::Any::Kind::Int64)
                row << QString::number(v.toDouble(), 'g', 17);
            else if (v.kind() == core::Any::Kind::DateTime)
                row << v.toDateTime().toIso();
            else if (v.kind() == core::Any::Kind::Bytes)
                row << QString::fromLatin1(v.toBytes().toHex());
            else
                row << v.toText();
        }
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

TEST(PgServer, TheSameSeedGivesTheSameRowsOnBothServers)
{
    testsupport::TempDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("db"));
    pgtest::createEmbeddedTwin(dir);
    server::AdminSession sqlite(dir);
    auto pg = pgtest::admin();
    int tables = 0;
    for (const auto& t : rows(*pg, QStringLiteral("SELECT table_schema::text, table_name::text FROM information_schema.tables "
                                                   "WHERE table_schema LIKE 'KORVA%' AND table_type = 'BASE TABLE' ORDER BY 1, 2"))) {
        const QString schema = t.at(0).toText(), table = t.at(1).toText();
        if (table == QLatin1String("USUARIO_EMPRESA") || table == QLatin1String("PARAMETRO_SERVIDOR"))
            continue; // users and creation notes, not demo rows
        SCOPED_TRACE((schema + QLatin1Char('.') + table).toStdString());
        const QStringList expected = sqliteRows(sqlite.handle(), schema, table);
        const QStringList got = pgRows(*pg, schema, table);
        ASSERT_EQ(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i].toStdString(), expected[i].toStdString()) << "row " << i;
        ++tables;
    }
    EXPECT_GE(tables, 15);
}

TEST(PgServer, TheSuitesRoutinesAnswerAsOnTheEmbeddedServer)
{
    testsupport::TempDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("db"));
    const core::DeploymentSettings local = pgtest::createEmbeddedTwin(dir);
    auto embedded = server::connect(dir, local.user, local.password);
    auto oracle = [&](const QString& text) {
        return rows(embedded->driver(), embedded->translate(text, {}));
    };
    pgtest::proveRole(embedded->driver(), local.rolePassword);
    const auto expected = oracle(QStringLiteral("SELECT SEQUENCIAL_NOTA_ENTRADA, KORVA_MAT.CUSTO_TOTAL_NOTA(SEQUENCIAL_NOTA_ENTRADA) "
                                                "FROM KORVA_MAT.NOTA_ENTRADA ORDER BY 1"));
    auto s = pgtest::session();
    pgtest::enableRole(*s.driver);
    const auto got = rows(*s.driver, QStringLiteral("SELECT \"SEQUENCIAL_NOTA_ENTRADA\", korva_custo_total_nota(\"SEQUENCIAL_NOTA_ENTRADA\") "
                                                    "FROM \"KORVA_MAT\".\"NOTA_ENTRADA\" ORDER BY 1"));
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i][0].toDouble(), expected[i][0].toDouble());
        EXPECT_EQ(got[i][1].toDouble(), expected[i][1].toDouble()) << "invoice " << got[i][0].toDouble();
    }

    // Through the dialect, as the reports ask it: written into the statement
    // when its argument is a column or a constant, called otherwise; the same
    // figures, the same refusal without the role, null for null.
    const core::DeploymentSettings user = pgtest::settings(QStringLiteral("notaentrada.ini"));
    auto postgres = server::connect(pgtest::clusterDir(), user.user, user.password);
    auto translated = [&](const QString& text) { return postgres->translate(text, {}); };
    const QString byColumn = translated(QStringLiteral("SELECT KORVA_MAT.CUSTO_TOTAL_NOTA(N.SEQUENCIAL_NOTA_ENTRADA) FROM KORVA_MAT.NOTA_ENTRADA N"));
    const QString byExpression = translated(QStringLiteral("SELECT KORVA_MAT.CUSTO_TOTAL_NOTA(SEQUENCIAL_NOTA_ENTRADA + 0) FROM KORVA_MAT.NOTA_ENTRADA"));
    EXPECT_FALSE(byColumn.contains(QLatin1String("korva_custo_total_nota("))) << byColumn.toStdString();
    EXPECT_TRUE(byExpression.contains(QLatin1String("korva_custo_total_nota("))) << byExpression.toStdString();
    EXPECT_EQ(pgtest::errorCode(postgres->driver(), translated(QStringLiteral("SELECT KORVA_MAT.CUSTO_TOTAL_NOTA(1) FROM DUAL"))),
              QStringLiteral("ORA-00942"));
    pgtest::proveRole(postgres->driver(), user.rolePassword);
    const auto both = rows(postgres->driver(), translated(QStringLiteral(
        "SELECT SEQUENCIAL_NOTA_ENTRADA, KORVA_MAT.CUSTO_TOTAL_NOTA(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA), "
        "KORVA_MAT.CUSTO_TOTAL_NOTA(SEQUENCIAL_NOTA_ENTRADA + 0), KORVA_MAT.CUSTO_TOTAL_NOTA(SEQUENCIAL_NOTA_ENTRADA) "
        "FROM KORVA_MAT.NOTA_ENTRADA ORDER BY 1")));
    ASSERT_EQ(both.size(), expected.size());
    for (size_t i = 0; i < both.size(); ++i) {
        EXPECT_EQ(both[i][1].toDouble(), expected[i][1].toDouble()) << "invoice " << both[i][0].toDouble();
        EXPECT_EQ(both[i][2].toDouble(), expected[i][1].toDouble()) << "invoice " << both[i][0].toDouble();
        EXPECT_EQ(both[i][3].toDouble(), expected[i][1].toDouble()) << "invoice " << both[i][0].toDouble();
    }
    // Worked out beside the rows of its tables: in a grouping query, inside
    // an aggregate, and beside a join that gives each invoice several rows;
    // the same figures as the embedded server's.
    const QString perRow[] = {
        QStringLiteral("SELECT N.SEQUENCIAL_NOTA_ENTRADA, COUNT(*), KORVA_MAT.CUSTO_TOTAL_NOTA(N.SEQUENCIAL_NOTA_ENTRADA) "
                       "FROM KORVA_MAT.NOTA_ENTRADA N INNER JOIN KORVA_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA "
                       "GROUP BY N.SEQUENCIAL_NOTA_ENTRADA ORDER BY 1"),
        QStringLiteral("SELECT N.CODIGO_FORNECEDOR, SUM(KORVA_MAT.CUSTO_TOTAL_NOTA(N.SEQUENCIAL_NOTA_ENTRADA)), "
                       "MAX(KORVA_MAT.CUSTO_TOTAL_NOTA(N.SEQUENCIAL_NOTA_ENTRADA)) FROM KORVA_MAT.NOTA_ENTRADA N GROUP BY N.CODIGO_FORNECEDOR ORDER BY 1"),
        QStringLiteral("SELECT I.SEQUENCIAL_ITEM_ENTRADA, NVL(KORVA_MAT.CUSTO_TOTAL_NOTA(N.SEQUENCIAL_NOTA_ENTRADA), -1) + 1 "
                       "FROM KORVA_MAT.NOTA_ENTRADA N LEFT JOIN KORVA_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA "
                       "ORDER BY 1, 2"),
    };
    for (const QString& text : perRow) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(translated(text).contains(QLatin1String("LATERAL"))) << translated(text).toStdString();
        const auto want = oracle(text);
        const auto have = rows(postgres->driver(), translated(text));
        ASSERT_EQ(have.size(), want.size());
        ASSERT_GT(have.size(), 10u);
        for (size_t i = 0; i < have.size(); ++i)
            for (size_t k = 0; k < have[i].size(); ++k)
                EXPECT_NEAR(have[i][k].toDouble(), want[i][k].toDouble(), 0.005) << "row " << i << " column " << k;
    }
    const auto edges = rows(postgres->driver(), translated(QStringLiteral(
        "SELECT KORVA_MAT.CUSTO_TOTAL_NOTA(NULL), KORVA_MAT.CUSTO_TOTAL_NOTA(TO_NUMBER(NULL)), KORVA_MAT.CUSTO_TOTAL_NOTA(999999999) FROM DUAL")));
    EXPECT_TRUE(edges.at(0).at(0).isNullOrEmpty());
    EXPECT_TRUE(edges.at(0).at(1).isNullOrEmpty());
    EXPECT_EQ(edges.at(0).at(2).toDouble(), 0.0);

    const QString messages[] = {
        QStringLiteral("ORA-01476: divisor is equal to zero"),
        QStringLiteral("ORA-20001: Lançamento sem conta contábil\nORA-06512: at \"KORVA_FIS.PKG\", line 10"),
        QStringLiteral("ORA-00942: table or view does not exist"),
        QStringLiteral("ORA-12345: algo sem tradução"),
        QStringLiteral("texto sem código"),
    };
    for (const QString& m : messages) {
        const auto r = rows(*s.driver, QStringLiteral("SELECT korva_mensagem_erro(:T)"), [&](db::DriverStatement& st) { st.bindText(0, m); });
        EXPECT_EQ(r.at(0).at(0).toText(), server::mensagemErro(m)) << m.toStdString();
    }

    auto compras = pgtest::session(QStringLiteral("users/COMPRAS.ini"));
    for (const auto& [empresa, allowed] : std::vector<std::pair<int, double>>{{1, 1.0}, {2, 1.0}, {3, 0.0}, {9, 0.0}}) {
        const auto r = rows(*compras.driver, QStringLiteral("SELECT korva_permissao_empresa(:E)"),
                            [&, e = empresa](db::DriverStatement& st) { st.bindInteger(0, e); });
        EXPECT_EQ(r.at(0).at(0).toDouble(), allowed) << empresa;
    }
}

// A grouping query's lookup of one row over its grouped columns (the items
// report's nature of operation) is worked out beside the rows of its tables,
// where the server keeps its value for the rows of one invoice, not once per
// group; the rows are the embedded server's.
TEST(PgServer, AGroupsLookupOfOneRowIsWorkedOutBesideItsTablesRows)
{
    testsupport::TempDir tmp;
    const core::DeploymentSettings local = pgtest::createEmbeddedTwin(tmp.filePath(QStringLiteral("db")));
    auto embedded = server::connect(tmp.filePath(QStringLiteral("db")), local.user, local.password);
    const core::DeploymentSettings user = pgtest::settings(QStringLiteral("notaentrada.ini"));
    auto postgres = server::connect(pgtest::clusterDir(), user.user, user.password);
    // The same challenge and proof on both servers.
    pgtest::proveRole(embedded->driver(), local.rolePassword);
    pgtest::proveRole(postgres->driver(), user.rolePassword);

    const QString text = QStringLiteral(
        "SELECT N.SEQUENCIAL_NOTA_ENTRADA, I.CODIGO_MATERIAL, SUM(I.QUANTIDADE), "
        "(SELECT TE.SEQUENCIAL_NOTA_ENTRADA FROM KORVA_MAT.TRIBUTACAO_ENTRADA TE WHERE TE.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA "
        "AND TE.CODIGO_NATUREZA_OPERACAO IN (SELECT NOP.CODIGO_NATUREZA_OPERACAO FROM KORVA_MAT.NATUREZA_OPERACAO NOP) AND ROWNUM <= 1) "
        "FROM KORVA_MAT.NOTA_ENTRADA N JOIN KORVA_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA "
        "GROUP BY N.SEQUENCIAL_NOTA_ENTRADA, I.CODIGO_MATERIAL ORDER BY 1, 2");
    const QString translated = postgres->translate(text, {});
    EXPECT_TRUE(translated.contains(QLatin1String("min(korva_lateral.korva_v1)"))) << translated.toStdString();
    const auto want = rows(embedded->driver(), embedded->translate(text, {}));
    const auto have = rows(postgres->driver(), translated);
    ASSERT_EQ(have.size(), want.size());
    ASSERT_GT(have.size(), 300u);
    int withoutLookup = 0;
    for (size_t i = 0; i < have.size(); ++i) {
        for (size_t k = 0; k < have[i].size(); ++k)
            EXPECT_EQ(have[i][k].toDouble(), want[i][k].toDouble()) << "row " << i << " column " << k;
        withoutLookup += have[i][3].isNullOrEmpty() ? 1 : 0;
    }
    EXPECT_LT(withoutLookup, int(have.size()));
}

TEST(PgServer, AReadKeepsItsSnapshotWhileAnotherSessionWrites)
{
    auto s = pgtest::session();
    db::Driver& d = *s.driver;
    pgtest::enableRole(d);
    auto writer = pgtest::admin();
    const QString countItems = QStringLiteral("SELECT count(*) FROM \"KORVA_MAT\".\"ITEM_ENTRADA\"");
    const double before = rows(d, countItems).at(0).at(0).toDouble();
    ASSERT_GT(before, 500.0); // more than one page of the cursor

    auto read = d.prepare(QStringLiteral("SELECT \"SEQUENCIAL_ITEM_ENTRADA\" FROM \"KORVA_MAT\".\"ITEM_ENTRADA\" ORDER BY 1"));
    ASSERT_TRUE(read->step());
    writer->exec(QStringLiteral("INSERT INTO \"KORVA_MAT\".\"ITEM_ENTRADA\" (\"SEQUENCIAL_ITEM_ENTRADA\", \"SEQUENCIAL_NOTA_ENTRADA\") "
                                "SELECT 900000000 + g, -1 FROM generate_series(1, 700) g"));
    struct Cleanup {
        db::PgDriver& w;
        ~Cleanup() { w.exec(QStringLiteral("DELETE FROM \"KORVA_MAT\".\"ITEM_ENTRADA\" WHERE \"SEQUENCIAL_NOTA_ENTRADA\" = -1")); }
    } cleanup{*writer};
    double seen = 1;
    while (read->step()) {
        ++seen;
        // Other statements of the session run between the pages.
        if (int(seen) % 400 == 0) {
            EXPECT_EQ(rows(d, QStringLiteral("SELECT count(*) FROM \"KORVA_MAT\".\"NOTA_ENTRADA\" WHERE \"SEQUENCIAL_NOTA_ENTRADA\" = :N"),
                           [&](db::DriverStatement& st) { st.bindFloat(0, 1); }).size(), 1u);
        }
    }
    EXPECT_EQ(seen, before);
    read->reset();
    EXPECT_EQ(rows(d, countItems).at(0).at(0).toDouble(), before + 700);
}

} // namespace

namespace {

TEST(PgServer, ABlockThatOpensASavepointIsUndoneWholeWhenItFails)
{
    auto s = pgtest::session();
    db::Driver& d = *s.driver;
    d.run(QStringLiteral("CREATE TEMP TABLE bloco (id numeric PRIMARY KEY)"));
    // A block as the dialect writes it, outside any transaction.
    d.run(QStringLiteral("SAVEPOINT korva_block;\nINSERT INTO pg_temp.bloco VALUES (:A);\nINSERT INTO pg_temp.bloco VALUES (2);\n"
                         "RELEASE SAVEPOINT korva_block"),
          [](db::DriverStatement& st) {
              if (st.parameterCount() > 0)
                  st.bindInteger(0, 1);
          });
    EXPECT_THROW(d.run(QStringLiteral("SAVEPOINT korva_block;\nINSERT INTO pg_temp.bloco VALUES (3);\nINSERT INTO pg_temp.bloco VALUES (1);\n"
                                      "RELEASE SAVEPOINT korva_block")),
                 core::DatabaseError);
    EXPECT_FALSE(d.inTransaction());
    EXPECT_EQ(rows(d, QStringLiteral("SELECT string_agg(id::text, ',' ORDER BY id) FROM pg_temp.bloco")).at(0).at(0).toText(), QStringLiteral("1,2"));
}

// A report's cursor is open while the session writes and runs transactions of
// its own: their commit and rollback reach only their own work, the cursor
// reads on, and what was written outside them is kept (committed with the
// cursor's end, as the driver's own transaction ends).
TEST(PgServer, ATransactionWhileACursorIsOpenReachesOnlyItsOwnWork)
{
    auto s = pgtest::session();
    db::Driver& d = *s.driver;
    pgtest::enableRole(d);
    auto other = pgtest::session();
    pgtest::enableRole(*other.driver);
    auto admin = pgtest::admin();
    struct Cleanup {
        db::PgDriver& a;
        ~Cleanup() { a.exec(QStringLiteral("DELETE FROM \"KORVA_GER\".\"OBJETO_CUSTO\" WHERE \"CODIGO_OBJETO_CUSTO\" < 0")); }
    } cleanup{*admin};
    auto insert = [&](int code) {
        d.run(QStringLiteral("INSERT INTO \"KORVA_GER\".\"OBJETO_CUSTO\" (\"CODIGO_OBJETO_CUSTO\", \"DESCRICAO\") VALUES (:C, 'teste')"),
              [code](db::DriverStatement& st) { st.bindInteger(0, code); });
    };
    const QString written = QStringLiteral("SELECT coalesce(string_agg((-\"CODIGO_OBJETO_CUSTO\")::text, ',' ORDER BY 1), '') "
                                           "FROM \"KORVA_GER\".\"OBJETO_CUSTO\" WHERE \"CODIGO_OBJETO_CUSTO\" < 0");

    auto cursor = d.prepare(QStringLiteral("SELECT g FROM generate_series(1, 1200) g"));
    ASSERT_TRUE(cursor->step());
    int read = 1;
    insert(-1); // outside any transaction
    d.beginTransaction();
    insert(-2);
    d.rollback();
    d.beginTransaction();
    insert(-3);
    d.commit();
    EXPECT_FALSE(d.inTransaction());
    EXPECT_EQ(rows(d, written).at(0).at(0).toText(), QStringLiteral("1,3"));
    while (cursor->step())
        ++read;
    EXPECT_EQ(read, 1200);
    cursor->reset();
    // Once the cursor is done, what the session kept is everybody's.
    EXPECT_EQ(rows(*other.driver, written).at(0).at(0).toText(), QStringLiteral("1,3"));
}

} // namespace

namespace {

// A read fails on a later page while the session runs other statements and
// a second read between its rows: the failure is the read's own, met at the
// row that needs it, and the other statements and the second read go on.
TEST(PgServer, AReadFailingOnALaterPageFailsAloneWhereItsRowsEnd)
{
    auto s = pgtest::session();
    db::Driver& d = *s.driver;
    auto failing = d.prepare(QStringLiteral("SELECT g, 1 / (g - 1800) FROM generate_series(1, 2500) g"));
    auto other = d.prepare(QStringLiteral("SELECT g FROM generate_series(1, 3000) g"));
    int read = 0, otherRead = 0;
    std::optional<core::DatabaseError> failure;
    try {
        while (failing->step()) {
            ++read;
            ASSERT_TRUE(other->step());
            ++otherRead;
            EXPECT_EQ(rows(d, QStringLiteral("SELECT :N + 1"), [&](db::DriverStatement& st) { st.bindInteger(0, read); }).at(0).at(0).toDouble(),
                      read + 1.0);
        }
    } catch (const core::DatabaseError& e) {
        failure = e;
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code(), QStringLiteral("ORA-01476"));
    // The pages before the failing one, whole.
    EXPECT_EQ(read % 500, 0);
    EXPECT_LT(read, 1800);
    failing->reset();
    while (other->step())
        ++otherRead;
    EXPECT_EQ(otherRead, 3000);
    other->reset();
    EXPECT_EQ(rows(d, QStringLiteral("SELECT 1")).size(), 1u);
}

} // namespace
