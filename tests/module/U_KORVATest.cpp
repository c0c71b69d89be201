/*
 * Exercises the module's data functions against the test database: company name and logo,
 * single-field lookup, current company, server time, and the value lists kept in
 * korva.clausula_in. SetUp hands the host's connection to the module, so both sides work in one
 * server session. That is why setCompany on the host side changes what EmpresaAtual and
 * LogotipoEmpresa see, and why clausula can read back rows the module wrote. Failures armed on the
 * host connection likewise hit the module's own statements.
 */
#include "ServerModuleFixture.h"

#include "module/data/TDataModule_Library.h"
#include "module/data/U_KORVA.h"
#include "platform/core/Errors.h"
#include "platform/core/FormatSettings.h"
#include "platform/server/Server.h"
#include "platform/server/Testing.h"

class U_KORVATest : public ServerModuleTest {
protected:
    void SetUp() override
    {
        ServerModuleTest::SetUp();
        // The regional settings are shared by the whole process, so they are saved here and put
        // back in TearDown. The defaults go in before the hand-over, so whatever it reads from
        // them is the same on every machine.
        m_regional = core::regionalSettings();
        core::regionalSettings() = core::FormatSettings{}; // dd/mm/yyyy, decimal comma
        handOver();
    }
    void TearDown() override
    {
        core::regionalSettings() = m_regional;
        ServerModuleTest::TearDown();
    }
    // Reads back the rows of one key as NUMERO|DATA|CARACTER, with "-" for a null column: the
    // number 7 comes out as "7|-|-". Sorting in the statement makes the result independent of
    // insertion order, and rows without a number come last.
    QStringList clausula(int chave)
    {
        auto q = hostQuery(QStringLiteral("select numero, to_char(data, 'DD/MM/YYYY HH24:MI:SS'), caracter "
                                          "from korva.clausula_in where chave = :c order by numero, data, caracter"),
                           {{QStringLiteral("c"), chave}});
        q->open();
        QStringList rows;
        for (; !q->eof(); q->next()) {
            QStringList cols;
            cols << (q->field(0).isNull() ? QStringLiteral("-") : QString::number(q->field(0).asFloat(), 'g', 15));
            for (int i = 1; i < 3; ++i)
                cols << (q->field(i).isNull() ? QStringLiteral("-") : q->field(i).asString());
            rows << cols.join(QLatin1Char('|'));
        }
        return rows;
    }

private:
    core::FormatSettings m_regional;
};

TEST_F(U_KORVATest, NomeEmpresa)
{
    // Only the plain letters are raised: ç and ú keep their lower case, while Á was already a
    // capital in the stored name.
    EXPECT_EQ(NomeEmpresa(1), QStringLiteral("COOPERATIVA ÁRVORE DE AçúCAR LTDA"));
    EXPECT_EQ(NomeEmpresa(2.0), QStringLiteral("EMPRESA SEM LOGOTIPO"));
    // An unknown code gives an empty name rather than an error.
    EXPECT_EQ(NomeEmpresa(99), QString());
}

TEST_F(U_KORVATest, NomeEmpresaOfZeroOrLessNeverReachesTheDatabase)
{
    // Every statement would fail now.
    server::testing::failNextStatement(hostConnection(), QStringLiteral("ORA-03113: end-of-file on communication channel"));
    // -0.5 is included to show that the sign decides, without the code first being cut to a whole
    // number.
    for (double code : {0.0, -1.0, -0.5})
        EXPECT_EQ(NomeEmpresa(code), QStringLiteral("<Todas>")) << code;
    // The armed failure is still unspent after the loop, so the first code above zero runs into
    // it. This proves the earlier calls sent no statement.
    EXPECT_THROW(NomeEmpresa(1), core::DatabaseError);
}

TEST_F(U_KORVATest, LogotipoEmpresaOfTheCurrentCompany)
{
    setCompany(1);
    const auto logo = LogotipoEmpresa();
    ASSERT_TRUE(logo.has_value());
    // Size and colour match what bitmapBytes drew, so the picture was really decoded and not just
    // found.
    EXPECT_EQ(logo->size(), QSize(6, 4));
    EXPECT_EQ(QColor(logo->pixel(0, 0)), QColor(10, 20, 200));

    // Each case ends in an empty result instead of an exception. Company 77 has no row at all, yet
    // it can still be set as the current one.
    const std::pair<int, const char*> nothing[] = {
        {2, "no logo"}, {3, "a PNG picture is not a bitmap"}, {4, "bytes of no picture"}, {77, "no such company"}};
    for (const auto& [company, why] : nothing) {
        setCompany(company);
        EXPECT_FALSE(LogotipoEmpresa().has_value()) << why;
    }
}

// Covers two different failures: a statement the server rejects, and a database object that is
// gone after LibExit. Both must look to the caller like a missing logo.
TEST_F(U_KORVATest, LogotipoEmpresaNeverFails)
{
    server::testing::failNextStatement(hostConnection(), QStringLiteral("ORA-00942: table or view does not exist"),
                                       QStringLiteral("LOGOTIPO"));
    EXPECT_FALSE(LogotipoEmpresa().has_value());
    module().LibExit(); // no "Data_Base" at all
    EXPECT_FALSE(LogotipoEmpresa().has_value());
}

TEST_F(U_KORVATest, BuscaCampo)
{
    const QString table = QStringLiteral("KORVA_FIS.Empresa");
    const QString column = QStringLiteral("Razao_Social");
    const QString key = QStringLiteral("Codigo_empresa");
    EXPECT_EQ(BuscaCampo(table, column, key, QString(), core::Any(2)).toText(), QStringLiteral("Empresa sem logotipo"));
    // The key travels as text.
    EXPECT_EQ(BuscaCampo(table, column, key, QString(), core::Any(QStringLiteral("3"))).toText(),
              QStringLiteral("Empresa com figura PNG"));
    EXPECT_TRUE(BuscaCampo(table, column, key, QString(), core::Any(55)).isNull());
    // The fourth argument narrows the search beyond the key. Company 3 is in SP and is found;
    // company 2 is in MG, so its row is left out and the result is null.
    EXPECT_EQ(BuscaCampo(table, column, key, QStringLiteral("UF = 'SP'"), core::Any(3)).toText(),
              QStringLiteral("Empresa com figura PNG"));
    EXPECT_TRUE(BuscaCampo(table, column, key, QStringLiteral("UF = 'SP'"), core::Any(2)).isNull());
    // A text typed by somebody can only be the key: the name of a table is no place for it.
    EXPECT_THROW(BuscaCampo(QStringLiteral("KORVA_FIS.EMPRESA WHERE 1=1 --"), column, key, QString(), core::Any(1)),
                 core::Error);
    // The key is a bound value: typed SQL is just a text that is no number.
    const QString typed = QStringLiteral("1' or '1'='1");
    // The quotes stay part of the bound value, so the server tries to read the whole text as a
    // number and answers ORA-01722. If the text had become part of the statement, the condition
    // would have matched rows instead.
    try {
        BuscaCampo(table, column, key, QString(), core::Any(typed));
        ADD_FAILURE() << "a text key matched a numeric key column";
    } catch (const core::DatabaseError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("ORA-01722"));
    }
    EXPECT_TRUE(BuscaCampo(QStringLiteral("KORVA_MAT.FORNECEDOR"), QStringLiteral("RAZAO_SOCIAL"),
                           QStringLiteral("CODIGO_FORNECEDOR"), QString(), core::Any(1)).isNull());
}

TEST_F(U_KORVATest, EmpresaAtualAndDataHoraServidor)
{
    setCompany(3);
    EXPECT_EQ(EmpresaAtual(), 3);
    hostExec(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(NULL); END;"));
    // With the company set to NULL on the server, the function reports 0 instead of failing.
    EXPECT_EQ(EmpresaAtual(), 0);

    const core::DateTime when = core::DateTime::fromParts(2026, 2, 28, 23, 59, 58);
    server::setClock([when] { return when; });
    EXPECT_EQ(DataHoraServidor(), when);
}

TEST_F(U_KORVATest, InsereClausulaInWritesTheColumnOfTheValuesKind)
{
    using K = core::Any::Kind;
    struct Case {
        core::Any value;
        QString row; // NUMERO|DATA|CARACTER
    };
    const Case cases[] = {
        {core::Any::ofKind(K::Int16, -12), QStringLiteral("-12|-|-")},
        {core::Any(123456), QStringLiteral("123456|-|-")},
        {core::Any::ofKind(K::UInt8, 200), QStringLiteral("200|-|-")},
        {core::Any::ofFloat(2.5f), QStringLiteral("2.5|-|-")},
        {core::Any(1234.75), QStringLiteral("1234.75|-|-")},
        {core::Any::ofCurrency(10.1234), QStringLiteral("10.1234|-|-")},
        {core::Any(core::DateTime::fromParts(2026, 3, 9)), QStringLiteral("-|09/03/2026 00:00:00|-")},
        {core::Any(QStringLiteral("Ação")), QStringLiteral("-|-|Ação")},
        {core::Any::ofString(QStringLiteral("abc")), QStringLiteral("-|-|abc")},
    };
    // Keys run from 101 to 109, one per case, so each comparison sees a single row and an earlier
    // value can't hide a wrong one.
    int chave = 100;
    for (const Case& c : cases) {
        ++chave;
        InsereClausulaIn(chave, c.value);
        EXPECT_EQ(clausula(chave), QStringList{c.row}) << core::kindName(c.value.kind());
    }
}

TEST_F(U_KORVATest, InsereClausulaInRefusesOtherKindsBeforeAnyStatement)
{
    using K = core::Any::Kind;
    // Refusal goes by the exact kind, not by whether the value would fit: qint64(1) is turned away
    // although an int of 1 is accepted, and an OleStr is refused where the other string kinds
    // pass.
    const core::Any refused[] = {
        core::Any(), core::Any::null(), core::Any(true), core::Any::ofKind(K::Int8, 1), core::Any::ofKind(K::UInt16, 1),
        core::Any::ofKind(K::UInt32, 1), core::Any(qint64(1)), core::Any::ofOleStr(QStringLiteral("x")),
        core::Any(QByteArray("x")),
    };
    for (const core::Any& value : refused) {
        try {
            InsereClausulaIn(1, value);
            ADD_FAILURE() << "accepted " << core::kindName(value.kind());
        } catch (const core::DatabaseError& e) {
            ADD_FAILURE() << "reached the database: " << e.what();
        } catch (const core::Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Tipo de dado inválido!"));
        }
    }
    EXPECT_TRUE(clausula(1).isEmpty());
}

TEST_F(U_KORVATest, LimpaClausulaInEmptiesOneKeyOnly)
{
    InsereClausulaIn(1, core::Any(7));
    InsereClausulaIn(1, core::Any(8));
    InsereClausulaIn(2, core::Any(70));
    InsereClausulaIn(2, core::Any(QStringLiteral("x")));
    LimpaClausulaIn(1);
    EXPECT_TRUE(clausula(1).isEmpty());
    // Inserted as 3, 1, 2 and read back as 1, 2, 3 by the helper's sorting. It also shows that a
    // cleared key can be filled again with nothing left of 7 and 8.
    for (int v : {3, 1, 2})
        InsereClausulaIn(1, core::Any(v));
    EXPECT_EQ(clausula(1), (QStringList{QStringLiteral("1|-|-"), QStringLiteral("2|-|-"), QStringLiteral("3|-|-")}));
    EXPECT_EQ(clausula(2), (QStringList{QStringLiteral("70|-|-"), QStringLiteral("-|-|x")}));
}

// Needs neither module nor database, hence no fixture. Even empty names are allowed, so the result
// does not depend on the arguments tried here.
TEST(PermiteAcao, AllowsEverything)
{
    EXPECT_TRUE(PermiteAcao(QStringLiteral("print"), QStringLiteral("F_Relatorio_Nota_Entrada")));
    EXPECT_TRUE(PermiteAcao(QString(), QString()));
}
