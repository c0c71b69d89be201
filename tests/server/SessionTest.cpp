// Server sessions: privacy of the session tables, log-in, the role, the
// session's company and national settings, the suite's routines and views,
// and the test hooks.

#include "Runner.h"
#include "fixtures/ServerFixture.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/RoleProof.h"
#include "platform/db/Query.h"
#include "platform/server/Server.h"
#include "platform/server/Testing.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using servertest::P;
using servertest::Runner;

namespace {

// Tests the server in-process against one small database built once for the suite. Most tests open
// a session from it, wrap it in a Runner, run statements and compare the answer with an exact
// string: columns joined by "|", rows by ";", NULL shown as "(null)". The fixture's login gives a
// bare session without the role, while connect gives one that can already read the schemas.
// Scratch tables, the current company, national settings and the role belong to one session, but
// ordinary tables are shared, so a change made there by one test is seen by those after it.
class SessionTest : public ::testing::Test {
protected:
    // Runs once, before the first test. Later rows point to earlier ones by number: the invoice
    // names supplier 10, and the item, tax lines and title name invoice 1. The expected strings of
    // several tests are derived from these values, so a row added or changed here can break them.
    static void SetUpTestSuite()
    {
        s_db = new fixtures::ServerDatabase();
        // Company 1 gets a logo and company 2 none; CurrentCompanyBelongsToTheSession tells the
        // two sessions apart by that.
        s_db->addCompany(1, QStringLiteral("Empresa Um"), fixtures::ServerDatabase::bitmap());
        s_db->addCompany(2, QStringLiteral("Empresa Dois"));
        // The closing false keeps this company from the suite's default user, who must see 1 and 2
        // but not 3. The user added next has company 3 alone.
        s_db->addCompany(3, QStringLiteral("Empresa Três"), QByteArray(), false);
        s_db->addUser(QStringLiteral("filial"), QStringLiteral("senha-filial"), {3});
        s_db->addSupplier(10, QStringLiteral("FORNECEDOR DEZ"));
        s_db->addCategory(1, QStringLiteral("Compra"));
        testsupport::InvoiceRow n;
        // The document number, not the key. Items, taxes and titles refer to the invoice by its
        // sequence number, which is 1 for the first one added.
        n.numero = 500;
        n.fornecedor = 10;
        n.emissao = n.entrada;
        // With the header total at zero, the cost of 179 that a later test expects can't have been
        // read from the header; it has to be worked out from the item and tax lines.
        n.valorTotal = 0.0;
        s_db->addInvoice(n);
        fixtures::Item item;
        item.nota = 1;
        item.mercadoria = 200.0;
        item.ipi = 20.0;
        item.acrescimo = 5.0;
        item.desconto = 10.0;
        s_db->addItem(item);
        fixtures::TaxLine credited;
        credited.nota = 1;
        credited.base = 200.0;
        credited.creditado = 36.0;
        s_db->addTaxLine(credited);
        // Copied from the credited line, so it differs in the tax type and the credit alone. If
        // its 99 counted, the invoice cost would be 215 - 36 - 99 = 80 instead of 179.
        fixtures::TaxLine exempt = credited;
        exempt.tipoTributacao = 2;
        exempt.creditado = 99.0; // not taxed: nothing credited counts
        s_db->addTaxLine(exempt);
        fixtures::Title t;
        t.nota = 1;
        // The item's 200 + 20 + 5 - 10, before any tax credit, so the title's value can't be
        // mistaken for the invoice cost.
        t.valor = 215.0;
        t.vencimento = QDate(2026, 4, 10);
        s_db->addTitle(t);
    }
    // The Runners are locals of the tests, so they are gone by the time the database is deleted
    // here.
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    // Static because GoogleTest makes a new fixture object for each test; a plain member would
    // mean a new database every time.
    static fixtures::ServerDatabase* s_db;
};

fixtures::ServerDatabase* SessionTest::s_db = nullptr;

// Covers three session tables in two ways: two are filled by plain inserts, the third by queueing
// an entry and letting the package routine write it.
TEST_F(SessionTest, ScratchRowsOfOneSessionAreInvisibleToAnother)
{
    Runner a(s_db->connect());
    Runner b(s_db->connect());
    a.exec(QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 42)"));
    a.exec(QStringLiteral("INSERT INTO korva.korva_session (name, c_value, n_value) VALUES ('*BDE*USER NAME', 'x', 1)"));
    server::testing::queueInconsistency(a.connection(), {1, core::DateTime::fromParts(2026, 1, 2), 7, QStringLiteral("NF"), QStringLiteral("123"), QStringLiteral("sem conta")});
    a.exec(QStringLiteral("BEGIN KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;"));

    // Three scalar subqueries give a single row, so one string compares the counts of all three
    // tables at once.
    const QString counts = QStringLiteral("SELECT (SELECT COUNT(*) FROM KORVA.CLAUSULA_IN), (SELECT COUNT(*) FROM korva.korva_session), "
                                          "(SELECT COUNT(*) FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO) FROM DUAL");
    EXPECT_EQ(a.rows(counts).toStdString(), "1|1|1");
    EXPECT_EQ(b.rows(counts).toStdString(), "0|0|0");
    // B's own rows do not reach A either, and B's deletion leaves A's rows.
    b.exec(QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 43)"));
    // The key is the same as that of A's row. Were the table shared, this delete would take A's 42
    // along with B's 43.
    b.exec(QStringLiteral("DELETE KORVA.CLAUSULA_IN WHERE CHAVE = 1"));
    EXPECT_EQ(a.rows(QStringLiteral("SELECT NUMERO FROM KORVA.CLAUSULA_IN")).toStdString(), "42");
}

// The loop tries a known user with a wrong password and an unknown user. Both must give ORA-01017,
// so the error doesn't tell whether the user exists.
TEST_F(SessionTest, WrongPasswordOrUserFailsWithoutEchoingIt)
{
    const QString wrong = QStringLiteral("errada-xyz-123");
    for (const QString& user : {s_db->settings().user, QStringLiteral("NINGUEM")}) {
        try {
            server::connect(s_db->dir(), user, wrong);
            FAIL() << "log-in accepted";
        } catch (const core::DatabaseError& e) {
            EXPECT_EQ(e.code().toStdString(), "ORA-01017");
            EXPECT_FALSE(e.message().contains(wrong));
        }
    }
    // A null password is refused like a wrong one, even for a user that exists.
    EXPECT_THROW(server::connect(s_db->dir(), s_db->settings().user, QString()), core::DatabaseError);
    // User names are not case-sensitive; passwords are.
    EXPECT_NO_THROW(server::connect(s_db->dir(), s_db->settings().user.toLower(), s_db->settings().password));
    // Proves something only while the fixture's password holds an upper-case letter; otherwise
    // toLower would give back the right password and the log-in would succeed.
    EXPECT_THROW(server::connect(s_db->dir(), s_db->settings().user, s_db->settings().password.toLower()), core::DatabaseError);
}

// The error is ORA-12154 and not ORA-01017, so a folder that isn't there is reported ahead of any
// check of the user and password.
TEST_F(SessionTest, MissingDatabaseIsNotResolved)
{
    try {
        server::connect(s_db->dir() + QStringLiteral("/nada"), QStringLiteral("X"), QStringLiteral("Y"));
        FAIL();
    } catch (const core::DatabaseError& e) {
        EXPECT_EQ(e.code().toStdString(), "ORA-12154");
    }
}

// Takes one session through the role's states: off after log-in, still off after a wrong password,
// on, and off again. The same SELECT serves as the probe before, during and after. Without the
// role the table is reported as missing, not as forbidden.
TEST_F(SessionTest, SchemasNeedTheRole)
{
    Runner r(s_db->login(s_db->settings().user, s_db->settings().password));
    const QString read = QStringLiteral("SELECT RAZAO_SOCIAL FROM KORVA_MAT.FORNECEDOR");
    EXPECT_TRUE(r.error(read).startsWith(QLatin1String("ORA-00942")));
    // What needs no privilege works without the role.
    EXPECT_EQ(r.rows(QStringLiteral("SELECT korva.pkg_erro.mensagem_erro(:1) mensagem FROM dual"), {{"1", QStringLiteral("ORA-01476: divisor is equal to zero")}}).toStdString(),
              "Divisão por zero.");
    EXPECT_TRUE(r.error(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ERRADA")).startsWith(QLatin1String("ORA-01979")));
    EXPECT_FALSE(server::testing::roleEnabled(r.connection()));
    // The quotes make the password an exact text in Oracle syntax, with its case kept.
    r.exec(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"%1\"").arg(s_db->settings().rolePassword));
    EXPECT_TRUE(server::testing::roleEnabled(r.connection()));
    EXPECT_EQ(r.rows(read).toStdString(), "FORNECEDOR DEZ");
    // The probe has just succeeded in this session with the same text, so the check that follows
    // also shows that an earlier success doesn't let a statement through once the role is off.
    r.exec(QStringLiteral("SET ROLE NONE"));
    EXPECT_TRUE(r.error(read).startsWith(QLatin1String("ORA-00942")));
}

// The role's password stays in the client: the server takes a proof that
// answers its challenge, once, in the session that asked for it.
TEST_F(SessionTest, TheRolesPasswordIsProvenNeverSent)
{
    const QString password = s_db->settings().rolePassword;
    Runner r(s_db->login(s_db->settings().user, s_db->settings().password));
    // As server text the statement is refused, and says nothing of the password.
    try {
        // SchemasNeedTheRole runs this statement successfully through Runner. Handed straight to
        // translate it must fail even though the password is right, with the code a wrong password
        // gets.
        r.connection().translate(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + password, {});
        // ADD_FAILURE records the failure and goes on, so the challenge and proof below are still
        // tested; FAIL would leave the test here.
        ADD_FAILURE() << "translated";
    } catch (const core::DatabaseError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("ORA-01979"));
        EXPECT_FALSE(e.message().contains(password));
    }
    // The exchange starts with a nonce of the client's. The server's reply must carry a longer
    // nonce that begins with it, and the proof is computed from the password, the role name and
    // that reply. What goes back is the combined nonce and the proof, not the password.
    const QString nonce = db::roleproof::clientNonce();
    const auto challenge = db::roleproof::parseChallenge(
        r.rows(QStringLiteral("SELECT KORVA.PAPEL_DESAFIO('KORVA_USER', :N) D FROM DUAL"), {{"N", nonce}}));
    // Must stop the test when the reply can't be parsed, since the lines below dereference the
    // optional.
    ASSERT_TRUE(challenge.has_value());
    EXPECT_TRUE(challenge->nonce.startsWith(nonce));
    EXPECT_GT(challenge->nonce.size(), nonce.size()) << "the server adds a nonce of its own";
    const QString proof = db::roleproof::clientProof(password.toUtf8(), QStringLiteral("KORVA_USER"), *challenge);
    const QString answer = QStringLiteral("BEGIN KORVA.PAPEL_PROVA('KORVA_USER', :N, :P); END;");
    // Kept in a variable because the very same answer is sent four times: twice in another
    // session, then twice in its own.
    const std::vector<P> sent = {{"N", challenge->nonce}, {"P", proof}};

    // The same answer in another session enables nothing, before or after its own challenge.
    Runner other(s_db->login(s_db->settings().user, s_db->settings().password));
    EXPECT_TRUE(other.error(answer, sent).startsWith(QLatin1String("ORA-01979")));
    // The other session asks with the same client nonce, yet the old answer still fails: repeating
    // the client's half isn't enough to make a proof fit another session's challenge.
    other.rows(QStringLiteral("SELECT KORVA.PAPEL_DESAFIO('KORVA_USER', :N) D FROM DUAL"), {{"N", nonce}});
    EXPECT_TRUE(other.error(answer, sent).startsWith(QLatin1String("ORA-01979")));
    EXPECT_FALSE(server::testing::roleEnabled(other.connection()));

    // In its own session it holds, once.
    r.exec(answer, sent);
    EXPECT_TRUE(server::testing::roleEnabled(r.connection()));
    // The role has to be dropped before the answer is replayed. Otherwise it would still be on
    // from the first use, and the last check couldn't show that the replay enabled nothing.
    r.exec(QStringLiteral("SET ROLE NONE"));
    EXPECT_TRUE(r.error(answer, sent).startsWith(QLatin1String("ORA-01979")));
    EXPECT_FALSE(server::testing::roleEnabled(r.connection()));
}

// Looks from two sides: through SQL, where even a session with the role is told the tables don't
// exist, and in the raw bytes of the schema files on disk.
TEST_F(SessionTest, PasswordKeysAreNeitherReadableNorStoredInClear)
{
    Runner r(s_db->connect());
    EXPECT_TRUE(r.error(QStringLiteral("SELECT * FROM KORVA.USUARIO")).startsWith(QLatin1String("ORA-00942")));
    EXPECT_TRUE(r.error(QStringLiteral("SELECT * FROM KORVA.PAPEL")).startsWith(QLatin1String("ORA-00942")));
    for (const QString& schema : server::schemaNames()) {
        QFile f(QDir(s_db->dir()).filePath(server::schemaFileName(schema)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        // Recent writes can still sit in the write-ahead log beside the database file, so its
        // bytes are searched too. The log need not exist, hence an if here where the main file has
        // an ASSERT.
        QFile wal(f.fileName() + QStringLiteral("-wal"));
        if (wal.open(QIODevice::ReadOnly))
            bytes += wal.readAll();
        EXPECT_FALSE(bytes.contains(s_db->settings().password.toUtf8())) << schema.toStdString();
        EXPECT_FALSE(bytes.contains(s_db->settings().rolePassword.toUtf8())) << schema.toStdString();
    }
}

TEST_F(SessionTest, CurrentCompanyBelongsToTheSession)
{
    // One session starts with company 2 and the other with none, which Get_Empresa reports as NULL
    // rather than 0.
    Runner a(s_db->connect(2));
    Runner b(s_db->connect(std::nullopt));
    const QString get = QStringLiteral("select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual");
    EXPECT_EQ(a.rows(get).toStdString(), "2");
    EXPECT_EQ(b.rows(get).toStdString(), "(null)");
    b.exec(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"), {{"empresa", 1.0}});
    EXPECT_EQ(b.rows(get).toStdString(), "1");
    // Read again after B's change: a company kept for the whole server would now show 1 here.
    EXPECT_EQ(a.rows(get).toStdString(), "2");
    EXPECT_EQ(server::testing::currentCompany(b.connection()), 1);
    // The logo of the session's company, as the module reads it.
    EXPECT_EQ(b.rows(QStringLiteral("SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA\r\n WHERE CODIGO_EMPRESA = KORVA.PKG_KORVA.GET_EMPRESA")).left(1).toStdString(), "<");
    // The same lookup gives NULL for company 2, which was added without a logo, so the logo read
    // by B came through B's own company.
    EXPECT_EQ(a.rows(QStringLiteral("SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = KORVA.PKG_KORVA.GET_EMPRESA")).toStdString(), "(null)");
}

// Starts from a bare log-in so that the server's default texts can be checked before the routine
// changes them.
TEST_F(SessionTest, NationalSettingsChangeTextForms)
{
    Runner r(s_db->login(s_db->settings().user, s_db->settings().password));
    // Covers an explicit conversion of a date and of a number, and the implicit one that joining a
    // date to a text causes. The three must change together.
    const QString sql = QStringLiteral("SELECT TO_CHAR(DATE '2026-01-05'), TO_CHAR(1.5), DATE '2026-01-05' || '' FROM DUAL");
    EXPECT_EQ(r.rows(sql).toStdString(), "05-JAN-26|1.5|05-JAN-26");
    EXPECT_EQ(r.rows(QStringLiteral("SELECT TO_NUMBER('1.5') FROM DUAL")).toStdString(), "1.5");
    r.exec(QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
    EXPECT_EQ(r.rows(sql).toStdString(), "05/01/2026|1,5|05/01/2026");
    // The other direction, text to value. 10/05 is read day first, as 10 May. Runner prints values
    // in a form of its own, so the number still shows a dot although the session's decimal mark is
    // now the comma.
    EXPECT_EQ(r.rows(QStringLiteral("SELECT TO_NUMBER('1,5'), TO_DATE('10/05/2024') FROM DUAL")).toStdString(), "1.5|2024-05-10 00:00:00");
    // This text converted a few lines above; with the comma as decimal mark it is no longer a
    // number.
    EXPECT_TRUE(r.error(QStringLiteral("SELECT TO_NUMBER('1.5') FROM DUAL")).startsWith(QLatin1String("ORA-01722")));
}

TEST_F(SessionTest, PermittedCompaniesFollowTheUser)
{
    Runner demo(s_db->connect());
    EXPECT_EQ(demo.rows(QStringLiteral("SELECT CODIGO_EMPRESA FROM KORVA.EMPRESAS_PERMITIDAS ORDER BY 1")).toStdString(), "1;2");
    // A company the user may not use gives 0, not an error, which lets the lookup below use the
    // function as a filter.
    EXPECT_EQ(demo.rows(QStringLiteral("SELECT korva.permissao_empresa(1), korva.permissao_empresa(3) FROM dual")).toStdString(), "1|0");
    // The company lookup's statement.
    EXPECT_EQ(demo.rows(QStringLiteral("select codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" from korva_fis.empresa  "
                                       "where korva.permissao_empresa(empresa.codigo_empresa) = 1 order by 1")).toStdString(),
              "1|Empresa Um;2|Empresa Dois");

    // The user was added in lower case and logs in here in upper case; USER reports the upper-case
    // form.
    auto filial = s_db->login(QStringLiteral("FILIAL"), QStringLiteral("senha-filial"));
    // Log-in leaves the role off, so the session is given the role's password and company 3 before
    // its first query.
    fixtures::prepareSession(*filial, s_db->settings().rolePassword, 3);
    Runner f(filial);
    EXPECT_EQ(f.rows(QStringLiteral("SELECT CODIGO_EMPRESA FROM KORVA.EMPRESAS_PERMITIDAS")).toStdString(), "3");
    EXPECT_EQ(f.rows(QStringLiteral("SELECT USER FROM DUAL")).toStdString(), "FILIAL");
}

// Also fixes the edge cases: an invoice number that doesn't exist costs 0, while a NULL number
// gives NULL.
TEST_F(SessionTest, InvoiceCostIsItemsLessCreditedTaxes)
{
    Runner r(s_db->connect());
    // 200 + 5 + 20 - 10 of the item, less the 36 credited on the taxed line.
    EXPECT_EQ(r.rows(QStringLiteral("SELECT KORVA_MAT.CUSTO_TOTAL_NOTA(1), KORVA_MAT.CUSTO_TOTAL_NOTA(999), KORVA_MAT.CUSTO_TOTAL_NOTA(NULL) FROM DUAL")).toStdString(),
              "179|0|(null)");
}

// The first column shows 1, the invoice's sequence number, and not its document number 500.
TEST_F(SessionTest, PayableTitleViewHasTheColumnsTheModuleReads)
{
    Runner r(s_db->connect());
    EXPECT_EQ(r.rows(QStringLiteral("SELECT SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR, VALOR, DATA_VENCIMENTO FROM KORVA_FIN.V_TITULO_PAGAR")).toStdString(),
              "1|1|215|2026-04-10 00:00:00");
}

TEST_F(SessionTest, InconsistenciesAreRecordedAndCleared)
{
    Runner r(s_db->connect());
    // The later date is queued first, so the order expected below has to come from the query's
    // ORDER BY and not from the order of queueing.
    server::testing::queueInconsistency(r.connection(), {1, core::DateTime::fromParts(2026, 2, 1), 2, QStringLiteral("NF"), QStringLiteral("10"), QStringLiteral("Conta sem centro de custo")});
    // 300 characters, more than the 250 the query cuts to, so the expected length is 250; the
    // other description has 25 characters and stays whole.
    server::testing::queueInconsistency(r.connection(), {1, core::DateTime::fromParts(2026, 1, 1), 1, QStringLiteral("DUP"), QStringLiteral("11"), QString(300, QLatin1Char('x'))});
    EXPECT_EQ(server::testing::pendingInconsistencies(r.connection()), 2);
    // The flow's own texts, joined without separators.
    r.exec(QStringLiteral("BEGIN") + QStringLiteral("  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") + QStringLiteral("END;"));
    EXPECT_EQ(r.rows(QStringLiteral("select i.CODIGO_EMPRESA, i.DATA, i.CHAVE, i.ESPECIE, i.DOCUMENTO, length(substr(i.descricao_erro, 1, 250)) descricao "
                                    "from korva_fis.inconsistencia_contabilizacao i order by i.data, i.especie")).toStdString(),
              "1|2026-01-01 00:00:00|1|DUP|11|250;1|2026-02-01 00:00:00|2|NF|10|25");
    // Two places need clearing: the routine empties the session's queue, and the DELETE removes
    // the rows already written.
    r.exec(QStringLiteral("BEGIN") + QStringLiteral("  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
           + QStringLiteral("  DELETE KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
    EXPECT_EQ(server::testing::pendingInconsistencies(r.connection()), 0);
    EXPECT_EQ(r.rows(QStringLiteral("SELECT COUNT(*) FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO")).toStdString(), "0");
    // Writing again with an empty queue must add nothing. If entries had survived the clearing,
    // they would come back as rows here.
    r.exec(QStringLiteral("BEGIN KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;"));
    EXPECT_EQ(r.rows(QStringLiteral("SELECT COUNT(*) FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO")).toStdString(), "0");
}

// The DELETE inside the block succeeds before the INSERT fails on a NULL key, so finding the 5
// again proves that the whole block was undone, not just its last statement.
TEST_F(SessionTest, FailingBlockUndoesItsStatements)
{
    Runner r(s_db->connect());
    r.exec(QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 5)"));
    const QString message = r.error(QStringLiteral("BEGIN DELETE KORVA.CLAUSULA_IN; INSERT INTO KORVA.CLAUSULA_IN (CHAVE) VALUES (NULL); END;"));
    EXPECT_TRUE(message.startsWith(QLatin1String("ORA-01400"))) << message.toStdString();
    EXPECT_EQ(r.rows(QStringLiteral("SELECT NUMERO FROM KORVA.CLAUSULA_IN")).toStdString(), "5");
    // The session goes on committing as before, and another session can write.
    r.exec(QStringLiteral("BEGIN DELETE KORVA.CLAUSULA_IN; INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (2, 6); END;"));
    EXPECT_EQ(r.rows(QStringLiteral("SELECT CHAVE, NUMERO FROM KORVA.CLAUSULA_IN")).toStdString(), "2|6");
    Runner other(s_db->connect());
    // Would fail if the broken block had left a transaction open that holds the write lock. The
    // new name stays in the shared database for later tests.
    other.exec(QStringLiteral("UPDATE KORVA_MAT.FORNECEDOR SET NOME_FANTASIA = 'DEZ' WHERE CODIGO_FORNECEDOR = 10"));
    // The first session sees the other's change without any explicit commit, unlike the scratch
    // rows, which stay private.
    EXPECT_EQ(r.rows(QStringLiteral("SELECT NOME_FANTASIA FROM KORVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = 10")).toStdString(), "DEZ");
}

TEST_F(SessionTest, ArmedFailureRaisesCtbOnlineOnce)
{
    Runner r(s_db->connect());
    // Arms one failure on this connection, for the next statement whose text contains the given
    // word.
    server::testing::failNextStatement(r.connection(), server::testing::ctbOnlineMessage, QStringLiteral("FORNECEDOR"));
    // A statement that does not match runs.
    EXPECT_EQ(r.rows(QStringLiteral("SELECT 1 FROM DUAL")).toStdString(), "1");
    try {
        r.rows(QStringLiteral("SELECT RAZAO_SOCIAL FROM KORVA_MAT.FORNECEDOR"));
        FAIL() << "no error";
    } catch (const core::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("CTB_ONLINE")));
        EXPECT_EQ(e.code().toStdString(), "ORA-20310");
    }
    // The statement that just failed now runs, so the failure disarmed itself when it fired.
    EXPECT_EQ(r.rows(QStringLiteral("SELECT RAZAO_SOCIAL FROM KORVA_MAT.FORNECEDOR")).toStdString(), "FORNECEDOR DEZ");
}

TEST_F(SessionTest, ReadableMessages)
{
    Runner r(s_db->connect());
    struct Row {
        QString input;
        QString expected;
    };
    // One row per rule: codes with a text of their own, an application error that loses its code
    // and the call-stack line after it, an unknown code that keeps the server's words without the
    // prefix, and a text with no code that passes unchanged.
    const std::vector<Row> rows = {
        {QStringLiteral("ORA-01476: divisor is equal to zero"), QStringLiteral("Divisão por zero.")},
        {QStringLiteral("ORA-00001: unique constraint (KORVA_MAT.PK) violated"), QStringLiteral("Já existe um registro com esta chave. O registro não foi gravado.")},
        {QStringLiteral("ORA-20001: Nota já contabilizada.\nORA-06512: at \"KORVA_MAT.PKG_NOTA\", line 10"), QStringLiteral("Nota já contabilizada.")},
        {QStringLiteral("ORA-12345: something odd happened"), QStringLiteral("something odd happened")},
        {QStringLiteral("Erro sem código"), QStringLiteral("Erro sem código")},
    };
    for (const Row& row : rows)
        EXPECT_EQ(r.rows(QStringLiteral("select korva.pkg_erro.mensagem_erro(:1) mensagem from dual"), {{"1", row.input}}).toStdString(),
                  row.expected.toStdString());
    EXPECT_EQ(r.rows(QStringLiteral("select korva.pkg_erro.mensagem_erro(NULL) mensagem from dual")).toStdString(), "(null)");
}

TEST_F(SessionTest, ServerClockFeedsSysdate)
{
    Runner r(s_db->connect());
    // The clock isn't tied to a connection, so it has to be reset before the test ends or later
    // tests would run in 2030. The check that follows is an EXPECT for that reason: an ASSERT
    // could leave before the reset.
    server::setClock([] { return core::DateTime::fromParts(2030, 7, 1, 8, 0, 0); });
    EXPECT_EQ(r.rows(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")).toStdString(), "2030-07-01 08:00:00");
    server::resetClock();
    const QString now = r.rows(QStringLiteral("SELECT SYSDATE FROM DUAL"));
    // Compares the year alone, the first four characters, so the result doesn't depend on the
    // moment the query ran.
    EXPECT_EQ(now.left(4).toInt(), QDate::currentDate().year());
}

// Goes through the db layer instead of Runner. Nothing here opens the database explicitly: opening
// the query does, and the after-connect hook has to finish before the query's own statement runs.
TEST_F(SessionTest, DriverOpensAndTheModuleStyleSetUpRuns)
{
    db::Session session;
    // The driver must be known to the session before the database is first opened.
    server::registerDriver(session);
    db::Database database(session);
    database.setDatabaseName(QStringLiteral("Data_Base"));
    database.params().setText(QStringLiteral("SERVER NAME=%1\nUSER NAME=%2\nPASSWORD=%3\n")
                                  .arg(s_db->dir(), s_db->settings().user, s_db->settings().password));
    const QString role = s_db->settings().rolePassword;
    // The outer query depends on this hook: it needs the role to read KORVA_FIS, and the company
    // for GET_EMPRESA to give 2. The hook's queries attach to the database passed in, the one
    // being opened.
    database.setAfterConnect([role](db::Database& d) {
        db::Query q;
        q.setDatabase(&d);
        q.setSqlText(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + role);
        q.execSQL();
        q.setSqlText(QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
        q.execSQL();
        q.setSqlText(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"));
        q.paramByName(QStringLiteral("empresa")).setAsFloat(2);
        q.execSQL();
    });
    db::Query q;
    q.setDatabase(&database);
    q.setSqlText(QStringLiteral("select RAZAO_SOCIAL NOME from KORVA_FIS.EMPRESA WHERE Codigo_Empresa=KORVA.PKG_KORVA.GET_EMPRESA"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOME")).asString().toStdString(), "Empresa Dois");
    q.close();
    database.close();
}

// Connects straight through the session, with the driver named "oracle", and expects the same code
// that server::connect gives for a wrong password.
TEST_F(SessionTest, DriverWithWrongParametersFails)
{
    db::Session session;
    server::registerDriver(session);
    db::ParamList params;
    params.setText(QStringLiteral("SERVER NAME=%1\nUSER NAME=%2\nPASSWORD=nope\n").arg(s_db->dir(), s_db->settings().user));
    try {
        session.connect(QStringLiteral("oracle"), params);
        FAIL();
    } catch (const core::DatabaseError& e) {
        EXPECT_EQ(e.code().toStdString(), "ORA-01017");
    }
}

} // namespace

// TO_CHAR keeps the text of each number per format; new national settings
// give new texts for the same numbers.
TEST_F(SessionTest, NumberTextsFollowTheNationalSettings)
{
    Runner r(s_db->login(s_db->settings().user, s_db->settings().password));
    const QString sql = QStringLiteral("SELECT TO_CHAR(:V, '9G999D99') FROM DUAL");
    struct Case {
        double value;
        const char* server;    // the server's default settings
        const char* brazilian; // after KORVA.SET_NLS_PARAMETERS
    };
    // G and D stand for the session's group and decimal marks. The format's eight positions plus
    // one for the sign make every text nine characters wide, and as it has no 0 digit, -0.25 shows
    // no zero before the mark.
    const Case cases[] = {{1234.5, " 1,234.50", " 1.234,50"}, {7, "     7.00", "     7,00"}, {-0.25, "     -.25", "     -,25"}};
    // The second round asks for the same numbers again, so texts already kept are compared as well
    // as newly made ones.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases)
            EXPECT_EQ(r.rows(sql, {{"V", c.value}}).toStdString(), c.server) << c.value;
    // Same session and same statement text from here on, so a text kept under the old settings
    // would show up as a wrong mark.
    r.exec(QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
    for (const Case& c : cases)
        EXPECT_EQ(r.rows(sql, {{"V", c.value}}).toStdString(), c.brazilian) << c.value;
}
