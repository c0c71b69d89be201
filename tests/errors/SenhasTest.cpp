// No text the error window shows, keeps or copies, and no failure of the
// accounting flow, ever carries the user's or the role's password, even when
// the failing statement is the log-in or the role statement.

#include "ErrosFixture.h"

#include "module/data/U_KORVA.h"
#include "platform/server/Server.h"

namespace {

class SenhasTest : public ErrosTest {
protected:
    void SetUp() override
    {
        // The deployment settings are found beside the database, as SERVER NAME gives it.
        m_ambiente = qgetenv("NOTAS_SETTINGS");
        qunsetenv("NOTAS_SETTINGS");
        ErrosTest::SetUp();
    }
    void TearDown() override
    {
        server::registerDriver(db::Session::defaultSession());
        ErrosTest::TearDown();
        if (!m_ambiente.isEmpty())
            qputenv("NOTAS_SETTINGS", m_ambiente);
    }

    // The host's connection parameters, the user's password among them.
    void antesDaEntrega() override
    {
        addSessionRow(QStringLiteral("*BDE*SERVER NAME"), folder(), 1);
        addSessionRow(QStringLiteral("*BDE*USER NAME"), settings().user, 2);
        addSessionRow(QStringLiteral("*BDE*PASSWORD"), settings().password, 3);
        addSessionRow(QStringLiteral("*BDE*DEFAULT COMPANY"), QStringLiteral("1"), 4);
    }

    // What a careless driver or server might put into an error text.
    QString credenciais() const
    {
        return settings().user + QLatin1Char('/') + settings().password + QStringLiteral(" role ") + settings().rolePassword;
    }

    // The module opens its connection by itself (the host's is gone) through a
    // driver that fails as given.
    void reconectaCom(db::Session::DriverFactory driver)
    {
        db::Session::defaultSession().registerDriver(QStringLiteral("ORACLE"), std::move(driver));
        base().close();
    }

    static void semSenhas(const QString& texto, const std::string& onde)
    {
        for (const QString& senha : {settings().password, settings().rolePassword}) {
            ASSERT_FALSE(senha.isEmpty());
            EXPECT_FALSE(texto.contains(senha, Qt::CaseInsensitive)) << onde << ": " << texto.toStdString();
        }
    }

    static void semSenhas(const Exibicao& e, const std::string& caso)
    {
        ASSERT_TRUE(e.exibida) << caso;
        semSenhas(e.linhas.join(QLatin1Char('\n')), caso + " shown");
        semSenhas(e.tecnica, caso + " technical");
        semSenhas(e.copia, caso + " copied");
    }

    QByteArray m_ambiente;
};

} // namespace

TEST_F(SenhasTest, FailedLogInNeverShowsThePasswords)
{
    const QString dados = credenciais();
    reconectaCom([dados](const db::ParamList&) -> std::shared_ptr<db::Connection> {
        throw core::DatabaseError(QStringLiteral("ORA-01017"),
                                  QStringLiteral("ORA-01017: invalid username/password; logon denied\n") + dados);
    });
    const Exibicao e = exibe([&] { module().application()->guard([] { EmpresaAtual(); }); });
    semSenhas(e, "log-in");
    // The error itself is reported: the readable message could not be had either.
    EXPECT_TRUE(e.tecnica.startsWith(QStringLiteral("ORA-01017: invalid username/password"))) << e.tecnica.toStdString();
    EXPECT_TRUE(e.tecnica.contains(settings().user + QStringLiteral("/********"))) << e.tecnica.toStdString();
    EXPECT_EQ(e.linhas.join(QLatin1Char('\n')), e.tecnica);
}

TEST_F(SenhasTest, FailedRoleStatementNeverShowsThePasswords)
{
    const QString dados = credenciais();
    int conexoes = 0;
    reconectaCom([dados, &conexoes](const db::ParamList& p) {
        auto c = server::connect(p.value(QStringLiteral("SERVER NAME")), p.value(QStringLiteral("USER NAME")),
                                 p.value(QStringLiteral("PASSWORD")));
        ++conexoes;
        server::testing::failNextStatement(
            *c, QStringLiteral("ORA-01979: missing or invalid password for role 'KORVA_USER'\n") + dados,
            QStringLiteral("SET ROLE"));
        return c;
    });
    const Exibicao e = exibe([&] { module().application()->guard([] { EmpresaAtual(); }); });
    EXPECT_GE(conexoes, 1);
    semSenhas(e, "role");
    EXPECT_TRUE(e.tecnica.startsWith(QStringLiteral("ORA-01979"))) << e.tecnica.toStdString();
}

TEST_F(SenhasTest, ReadableMessageThatEchoesTheErrorNeverShowsThePasswords)
{
    // Application errors come back in their own words, so a password in the
    // error would come back too.
    const QString texto = QStringLiteral("ORA-20001: sessão de ") + settings().user + QLatin1Char('/')
                          + settings().password.toLower() + QStringLiteral(" com papel ") + settings().rolePassword;
    ASSERT_TRUE(hostScalar(QStringLiteral("select korva.pkg_erro.mensagem_erro(:1) from dual"), {{QStringLiteral("1"), texto}})
                    .contains(settings().rolePassword));
    server::testing::failNextStatement(hostConnection(), texto, QStringLiteral("Get_Empresa"));
    const Exibicao e = exibe([&] { module().application()->guard([] { EmpresaAtual(); }); });
    semSenhas(e, "statement");
    EXPECT_EQ(e.linhas, QStringList{QStringLiteral("sessão de ") + settings().user + QStringLiteral("/******** com papel ********")});
}

TEST_F(SenhasTest, FailureOfTheAccountingFlowNeverShowsThePasswords)
{
    const QString dados = credenciais();
    reconectaCom([dados](const db::ParamList& p) {
        auto c = server::connect(p.value(QStringLiteral("SERVER NAME")), p.value(QStringLiteral("USER NAME")),
                                 p.value(QStringLiteral("PASSWORD")));
        server::testing::failNextStatement(
            *c, QStringLiteral("ORA-01979: missing or invalid password for role 'KORVA_USER'\n") + dados,
            QStringLiteral("SET ROLE"));
        return c;
    });
    QString caixa;
    m_modal.whenModal([&](QWidget* w) {
        caixa = testsupport::messageText(w);
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    levanta(core::DatabaseError(QStringLiteral("ORA-20310"), server::testing::ctbOnlineMessage));
    EXPECT_TRUE(caixa.startsWith(QStringLiteral("ORA-01979"))) << caixa.toStdString();
    semSenhas(caixa, "accounting flow");
}
