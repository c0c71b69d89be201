// No text the error window shows, keeps or copies, and no failure of the
// accounting flow, ever carries the user's or the role's password, even when
// the failing statement is the log-in or the role statement: both keep the
// secret out at their source, so ordinary texts are shown as they are.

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
    // The driver's line that held the password is left out whole: no mask
    // tells where it stood or how long it is.
    EXPECT_EQ(e.tecnica, QStringLiteral("ORA-01017: invalid username/password; logon denied"));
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
            QStringLiteral("PAPEL_PROVA")); // the statement that enables the role
        return c;
    });
    const Exibicao e = exibe([&] { module().application()->guard([] { EmpresaAtual(); }); });
    EXPECT_GE(conexoes, 1);
    semSenhas(e, "role");
    // Oracle's own words, built from the code and the role alone.
    EXPECT_EQ(e.tecnica, QStringLiteral("ORA-01979: missing or invalid password for role 'KORVA_USER'"));
}

TEST_F(SenhasTest, OrdinaryTextsAreShownAndCopiedAsTheServerGaveThem)
{
    // Words of ordinary errors that happen to contain a password (a short one
    // is often a schema's name) are not rewritten: no statement but the
    // role's carries a secret, and that one never reaches an error text.
    const QString palavra = settings().password.toUpper();
    const QString texto = QStringLiteral("ORA-00942: table or view does not exist: ") + palavra + QStringLiteral("_MAT.NOTA_ENTRADA");
    server::testing::failNextStatement(hostConnection(), texto, QStringLiteral("Get_Empresa"));
    const Exibicao e = exibe([&] { module().application()->guard([] { EmpresaAtual(); }); });
    ASSERT_TRUE(e.exibida);
    EXPECT_EQ(e.tecnica, texto);
    EXPECT_TRUE(e.copia.endsWith(texto + QStringLiteral("\r\n"))) << e.copia.toStdString();
    EXPECT_FALSE(e.copia.contains(QStringLiteral("****_"))) << e.copia.toStdString();
}

TEST_F(SenhasTest, FailureOfTheAccountingFlowNeverShowsThePasswords)
{
    const QString dados = credenciais();
    reconectaCom([dados](const db::ParamList& p) {
        auto c = server::connect(p.value(QStringLiteral("SERVER NAME")), p.value(QStringLiteral("USER NAME")),
                                 p.value(QStringLiteral("PASSWORD")));
        server::testing::failNextStatement(
            *c, QStringLiteral("ORA-01979: missing or invalid password for role 'KORVA_USER'\n") + dados,
            QStringLiteral("PAPEL_PROVA")); // the statement that enables the role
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
