/*
 * Exercises how the module gets its database session from a host. The host writes parameters as
 * rows of korva_session whose names start with *BDE*; handOver() then makes the module adopt the
 * host's connection, consume those rows and set its parameter list and language from them. The
 * tests look at both sides, through data() for the module's state and through hostScalar and
 * hostQuery for the table as the host sees it. The second fixture covers the other way in, where
 * the first query opens a connection of the module's own from parameters and a settings file.
 */
#include "ServerModuleFixture.h"

#include "module/data/TDataModule_Library.h"
#include "module/data/U_KORVA.h"
#include "platform/core/Errors.h"
#include "platform/server/Server.h"
#include "platform/server/Testing.h"
#include "platform/ui/Application.h"
#include "platform/ui/LanguageDispatcher.h"

class SessionRowsTest : public ServerModuleTest {
protected:
    TDataModule_Library& data() { return *module().DataModule_Library; }
    QStringList paramLines() { return data().Database1.params().lines(); }
    int language() { return data().siLangDispatcher_Main->activeLanguage(); }
    // Counts through the host's connection, so a row the module has deleted is seen to be gone
    // from the host's side. The pattern is an SQL like: % is the wildcard, while * is an ordinary
    // character.
    int rowsNamed(const QString& pattern)
    {
        return hostScalar(QStringLiteral("select count(*) from korva.korva_session where name like :p"),
                          {{QStringLiteral("p"), pattern}}).toInt();
    }
};

TEST_F(SessionRowsTest, RowsComeInNValueOrderAndSetTheLanguage)
{
    // Written out of order: n_value decides.
    addSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 5);
    addSessionRow(QStringLiteral("*BDE*USER NAME"), QStringLiteral("x"), 1);
    handOver();
    // The prefix is cut off and the rest becomes a name=value line. USER NAME was written second
    // but has n_value 1, so it comes before LANGUAGE with 5.
    EXPECT_EQ(paramLines(), (QStringList{QStringLiteral("USER NAME=x"), QStringLiteral("LANGUAGE=3")}));
    EXPECT_EQ(language(), 3);
    EXPECT_EQ(data().siLangDispatcher_Main->activeLanguageName(), QStringLiteral("English"));
    EXPECT_EQ(data().Database1.state(), db::Database::State::Adopted);
    EXPECT_TRUE(module().application()->hasErrorHandler());
}

TEST_F(SessionRowsTest, ReadingTheRowsGivesTheirTextAndDeletesThem)
{
    struct Case {
        const char* name;
        std::vector<std::pair<QString, core::Any>> rows; // name, value; n_value = position
        QString text;
        QStringList linesAfterHandOver;
    };
    // Each row gives one line ended by CR LF. The prefix is removed wherever it occurs, so
    // *BDE*SQLQRY*BDE*MODE becomes SQLQRYMODE, and a null value leaves nothing after the equals
    // sign. A line break inside a value splits it: one row with ORCL, a break and LANGUAGE=2 ends
    // as two entries of the list.
    const Case cases[] = {
        {"same name twice",
         {{QStringLiteral("*BDE*USER NAME"), QStringLiteral("a")}, {QStringLiteral("*BDE*USER NAME"), QStringLiteral("b")}},
         QStringLiteral("USER NAME=a\r\nUSER NAME=b\r\n"),
         {QStringLiteral("USER NAME=a"), QStringLiteral("USER NAME=b")}},
        {"prefix twice",
         {{QStringLiteral("*BDE*SQLQRY*BDE*MODE"), QStringLiteral("SERVER")}},
         QStringLiteral("SQLQRYMODE=SERVER\r\n"),
         {QStringLiteral("SQLQRYMODE=SERVER")}},
        {"null value",
         {{QStringLiteral("*BDE*SCHEMA CACHE DIR"), core::Any::null()}},
         QStringLiteral("SCHEMA CACHE DIR=\r\n"),
         {QStringLiteral("SCHEMA CACHE DIR=")}},
        {"line break in a value",
         {{QStringLiteral("*BDE*SERVER NAME"), QStringLiteral("ORCL\r\nLANGUAGE=2")}},
         QStringLiteral("SERVER NAME=ORCL\r\nLANGUAGE=2\r\n"),
         {QStringLiteral("SERVER NAME=ORCL"), QStringLiteral("LANGUAGE=2")}},
        {"no rows", {}, QString(), {}},
    };
    for (const Case& c : cases) {
        int n = 0;
        for (const auto& [name, value] : c.rows)
            addSessionRow(name, value, ++n);
        // Through the module's own connection, as DBSync does.
        data().Database1.adopt(handle());
        EXPECT_EQ(data().LeParametrosSessao(), c.text) << c.name;
        EXPECT_EQ(rowsNamed(QStringLiteral("*BDE*%")), 0) << c.name;

        // The direct call has consumed the rows, so they are written again for the full hand-over.
        // n simply counts on, which keeps their order.
        for (const auto& [name, value] : c.rows)
            addSessionRow(name, value, ++n);
        handOver();
        EXPECT_EQ(paramLines(), c.linesAfterHandOver) << c.name;
    }
    // The first line of a name wins.
    addSessionRow(QStringLiteral("*BDE*USER NAME"), QStringLiteral("a"), 1);
    addSessionRow(QStringLiteral("*BDE*user name"), QStringLiteral("b"), 2);
    handOver();
    // The two rows and this lookup spell the name in three ways, so names are compared without
    // regard to case; the value with the lower n_value, a, is returned.
    EXPECT_EQ(data().Database1.params().value(QStringLiteral("User Name")), QStringLiteral("a"));
}

TEST_F(SessionRowsTest, LanguageIsOneUnlessAnIntegerOfTheDispatcher)
{
    // A leading blank is accepted, as " 3" shows, but trailing text is not: "3a" gives 1, not 3. 7
    // and 0 are whole numbers but not languages of the dispatcher, so they end at 1 as well, like
    // text and null.
    const std::pair<core::Any, int> cases[] = {
        {QStringLiteral("2"), 2}, {QStringLiteral("3"), 3}, {QStringLiteral(" 3"), 3}, {QStringLiteral("3a"), 1},
        {QStringLiteral("x"), 1}, {core::Any::null(), 1}, {QStringLiteral("7"), 1}, {QStringLiteral("0"), 1},
    };
    for (const auto& [value, expected] : cases) {
        // Start from another language, so "1" is a real change.
        addSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 1);
        handOver();
        ASSERT_EQ(language(), 2);
        if (expected == 2) // make the case itself a change as well
            data().siLangDispatcher_Main->setActiveLanguage(3);
        addSessionRow(QStringLiteral("*BDE*LANGUAGE"), value, 1);
        handOver();
        EXPECT_EQ(language(), expected) << value.toText().toStdString();
    }
}

TEST_F(SessionRowsTest, OtherRowsAreNeitherReadNorDeleted)
{
    addSessionRow(QStringLiteral("*BDE*USER NAME"), QStringLiteral("x"), 1);
    addSessionRow(QStringLiteral("COR_TELA"), QStringLiteral("azul"), 2);
    addSessionRow(QStringLiteral("*bde*LANGUAGE"), QStringLiteral("3"), 3); // the prefix is case-sensitive
    addSessionRow(QStringLiteral("X*BDE*LANGUAGE"), QStringLiteral("3"), 4);
    // One star short of the prefix, so this row stays. The row before it holds the whole prefix,
    // but not at the start of the name.
    addSessionRow(QStringLiteral("*BDE"), QStringLiteral("quase"), 5);
    handOver();
    EXPECT_EQ(paramLines(), QStringList{QStringLiteral("USER NAME=x")});
    EXPECT_EQ(language(), 1);
    EXPECT_EQ(rowsNamed(QStringLiteral("*BDE*%")), 0);
    auto q = hostQuery(QStringLiteral("select name, c_value, n_value from korva.korva_session order by n_value"));
    q->open();
    QStringList rest;
    // The position is part of the text, so a row that was kept but altered or renumbered would
    // show up just like a missing one.
    for (; !q->eof(); q->next())
        rest << q->field(0).asString() + QLatin1Char('=') + q->field(1).asString() + QLatin1Char('@') + q->field(2).asString();
    EXPECT_EQ(rest, (QStringList{QStringLiteral("COR_TELA=azul@2"), QStringLiteral("*bde*LANGUAGE=3@3"),
                                 QStringLiteral("X*BDE*LANGUAGE=3@4"), QStringLiteral("*BDE=quase@5")}));
}

// A hand-over replaces the parameter list instead of adding to it, and a missing LANGUAGE row
// means language 1, not the language set before.
TEST_F(SessionRowsTest, SecondHandOverWithoutNewRowsEmptiesTheListAndSetsLanguageOne)
{
    addSessionRow(QStringLiteral("*BDE*USER NAME"), QStringLiteral("x"), 1);
    addSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 2);
    handOver();
    ASSERT_EQ(language(), 2);
    handOver();
    EXPECT_TRUE(paramLines().isEmpty());
    EXPECT_EQ(language(), 1);
    EXPECT_EQ(data().Database1.state(), db::Database::State::Adopted);
}

TEST_F(SessionRowsTest, ModuleStatementsRunInTheHostsOwnSession)
{
    handOver();
    // Session-private state of the host's connection is the module's too.
    setCompany(4);
    EXPECT_EQ(EmpresaAtual(), 4);
    // The row is inserted on the host's connection and counted through the module's query; finding
    // exactly 1 shows that both statements run in the same session.
    hostExec(QStringLiteral("insert into korva.clausula_in (chave, numero) values (9, 42)"));
    db::Query q; // on "Data_Base"
    q.setSql({QStringLiteral("select count(*) N from korva.clausula_in where chave = 9")});
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);
    // The host's connection stays open when the module lets go of it.
    q.close();
    module().LibExit();
    EXPECT_EQ(hostScalar(QStringLiteral("select count(*) from korva.clausula_in where chave = 9")), QStringLiteral("1"));
}

TEST_F(SessionRowsTest, FailureReadingTheRowsKeepsTheListAndTheLanguage)
{
    addSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 1);
    handOver();
    const QStringList before = paramLines();
    // This row is written before the failure is armed, so that the module's own statement on
    // korva_session meets the error and not this insert.
    addSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1);
    server::testing::failNextStatement(hostConnection(), QStringLiteral("ORA-00942: table or view does not exist"),
                                       QStringLiteral("korva_session"));
    EXPECT_THROW(handOver(), core::DatabaseError);
    EXPECT_EQ(paramLines(), before);
    EXPECT_EQ(language(), 2);
    EXPECT_EQ(data().Database1.state(), db::Database::State::Adopted);
    EXPECT_TRUE(module().application()->hasErrorHandler());
    // The row for language 3 is still there: a failed read deletes nothing, and the list and
    // language of the earlier hand-over stay in force.
    EXPECT_EQ(rowsNamed(QStringLiteral("*BDE*%")), 1);
}

// Tests in which the module opens its own connection. NOTAS_SETTINGS names the settings file and
// belongs to the whole process, so TearDown removes it again; otherwise later tests would inherit
// it. SetUp runs the base part first and TearDown runs it last.
class OpenByItselfTest : public SessionRowsTest {
protected:
    void SetUp() override
    {
        SessionRowsTest::SetUp();
        m_settingsFile = folder() + QStringLiteral("/notaentrada.ini");
        qputenv("NOTAS_SETTINGS", m_settingsFile.toLocal8Bit());
    }
    void TearDown() override
    {
        qunsetenv("NOTAS_SETTINGS");
        SessionRowsTest::TearDown();
    }
    // The connection parameters the module would have had from the settings.
    void useOwnLogin(const QString& company)
    {
        // This is a reference to the module's live list, so the values take effect at the next
        // opening. The role password is not among them: it comes from the file that NOTAS_SETTINGS
        // names.
        db::ParamList& p = data().Database1.params();
        p.setValue(QStringLiteral("SERVER NAME"), settings().server);
        p.setValue(QStringLiteral("USER NAME"), settings().user);
        p.setValue(QStringLiteral("PASSWORD"), settings().password);
        p.setValue(QStringLiteral("DEFAULT COMPANY"), company);
    }
    QString m_settingsFile;
};

TEST_F(OpenByItselfTest, FirstQueryOpensWithRoleNationalSettingsAndDefaultCompany)
{
    // A company that is not a number, or is empty, falls back to 1.
    const std::pair<QString, int> cases[] = {{QStringLiteral("2"), 2}, {QStringLiteral("x"), 1}, {QString(), 1}};
    for (const auto& [company, expected] : cases) {
        // Without this the second pass would reuse the connection opened for the first, and the
        // new company would never be read.
        module().DataModule_Library->Database1.close();
        useOwnLogin(company);
        // The first statement on the closed database, so this call itself triggers the opening
        // with the parameters just set.
        EXPECT_EQ(EmpresaAtual(), expected) << company.toStdString();
        db::Database& own = data().Database1;
        EXPECT_EQ(own.state(), db::Database::State::Opened);
        EXPECT_TRUE(server::testing::roleEnabled(own.connection()));
        // SET_NLS_PARAMETERS ran: dates bound as text read in DD/MM/YYYY.
        db::Query q;
        // to_date has no format here, so the session's date format decides how the text is read.
        // 25/12/2026 can only be day 25 of month 12, since there is no month 25; a month-first
        // setting would fail instead of passing by chance.
        q.setSql({QStringLiteral("select to_char(to_date(:d), 'YYYY-MM-DD') X from dual")});
        q.paramByName(QStringLiteral("d")).setAsString(QStringLiteral("25/12/2026"));
        q.open();
        EXPECT_EQ(q.field(0).asString(), QStringLiteral("2026-12-25"));
    }
}

TEST_F(OpenByItselfTest, WrongRolePasswordFailsTheOpeningWithoutShowingIt)
{
    core::DeploymentSettings wrong = settings();
    wrong.rolePassword = QStringLiteral("WRTOO8BNSYHXBQ0ZY0VAB8MDUT280");
    const QString other = folder() + QStringLiteral("/wrong.ini");
    wrong.save(other);
    qputenv("NOTAS_SETTINGS", other.toLocal8Bit());
    useOwnLogin(QStringLiteral("1"));
    try {
        EmpresaAtual();
        ADD_FAILURE() << "the role was enabled with a wrong password";
    } catch (const core::DatabaseError& e) {
        // The search ignores case, so a copy of the password in other capitals would be found too.
        EXPECT_FALSE(e.message().contains(wrong.rolePassword, Qt::CaseInsensitive)) << e.what();
    }
    // The login itself was right, but a session without its role is not kept: the database goes
    // back to Closed.
    EXPECT_EQ(data().Database1.state(), db::Database::State::Closed);

    // A password that is not a plain word never reaches a statement.
    wrong.rolePassword = QStringLiteral("X; DROP TABLE Y");
    wrong.save(other);
    try {
        EmpresaAtual();
        ADD_FAILURE() << "a role password with blanks was used";
    } catch (const core::Error& e) {
        // Only a piece of the password is searched for, so that even a shortened copy of it in the
        // message fails the test.
        EXPECT_FALSE(e.message().contains(QStringLiteral("DROP"))) << e.what();
    }
}
