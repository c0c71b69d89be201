// The query holder: statement texts, parameters, result columns and names.

#include "NotasDb.h"

#include "platform/core/Errors.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The sixteen sum columns, eight SUB_ and eight TOTAL_, that close the three tax statements. The
// expected lists are compared position by position, so the order here is part of what is tested.
QStringList somaColunas()
{
    return {
        QStringLiteral("SUB_BASE_CALCULO_ICMS"),   QStringLiteral("SUB_IMPOSTO_CREDITADA_ICMS"),
        QStringLiteral("SUB_ISENTAS_ICMS"),        QStringLiteral("SUB_OUTRAS_ICMS"),
        QStringLiteral("SUB_BASE_CALCULO_IPI"),    QStringLiteral("SUB_IMPOSTO_CREDITADO_IPI"),
        QStringLiteral("SUB_ISENTAS_IPI"),         QStringLiteral("SUB_OUTRAS_IPI"),
        QStringLiteral("TOTAL_BASE_CALCULO_ICMS"), QStringLiteral("TOTAL_IMPOSTO_CREDITADA_ICMS"),
        QStringLiteral("TOTAL_ISENTAS_ICMS"),      QStringLiteral("TOTAL_OUTRAS_ICMS"),
        QStringLiteral("TOTAL_BASE_CALCULO_IPI"),  QStringLiteral("TOTAL_IMPOSTO_CREDITADO_IPI"),
        QStringLiteral("TOTAL_ISENTAS_IPI"),       QStringLiteral("TOTAL_OUTRAS_IPI"),
    };
}

// These sit as one run just before the sums. Q_NotasItens does not use this list, because it has
// USUARIO among the invoice columns and the P_ names at its end.
const QStringList kLegendas = {QStringLiteral("USUARIO"),   QStringLiteral("P_EMPRESA"),   QStringLiteral("P_FORNECEDOR"),
                               QStringLiteral("P_NOTA"),    QStringLiteral("P_PERIODO"),   QStringLiteral("P_CATEGORIA"),
                               QStringLiteral("P_EMPENHO")};

// Joins the shared pieces in the order the named statement returns them. The name is matched
// exactly, case included, and an unknown one gives an empty list, so a name added to the
// instantiation below needs a branch here too.
QStringList colunasEsperadas(const QString& nome)
{
    const QStringList inicio = {QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), QStringLiteral("SERIE"), QStringLiteral("FORNECEDOR")};
    // Kept apart from inicio because Q_NotasData puts PROPRIEDADE_RURAL between the two, while
    // Q_NotasFornecedor has it after them. The lengths come to 3 + 1 + 14 + 7 + 16 = 41 columns
    // for the first and 3 + 14 + 4 + 7 + 16 = 44 for the second.
    const QStringList meio = {QStringLiteral("DATA_ENTRADA"),
                              QStringLiteral("TOTAL_NOTA"),
                              QStringLiteral("CATEGORIA"),
                              QStringLiteral("VALOR_TOTAL"),
                              QStringLiteral("CODIGO_EMPRESA"),
                              QStringLiteral("TIPO_IMPOSTO"),
                              QStringLiteral("NOTA_ENTRADA"),
                              QStringLiteral("NOTA_ENTRADA_COMPLEMENTO"),
                              QStringLiteral("CODIGO_NATUREZA_OPERACAO"),
                              QStringLiteral("ALIQUOTA"),
                              QStringLiteral("BASE_CALCULO"),
                              QStringLiteral("IMPOSTO_CREDITADO"),
                              QStringLiteral("ISENTAS"),
                              QStringLiteral("OUTRAS")};
    if (nome == QLatin1String("Q_NotasData"))
        return inicio + QStringList{QStringLiteral("PROPRIEDADE_RURAL")} + meio + kLegendas + somaColunas();
    if (nome == QLatin1String("Q_NotasFornecedor"))
        return inicio + meio
            + QStringList{QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("CGC"), QStringLiteral("ID_PROPRIEDADE_RURAL"),
                          QStringLiteral("PROPRIEDADE_RURAL")}
            + kLegendas + somaColunas();
    if (nome == QLatin1String("Q_NotasNota"))
        return inicio + meio + kLegendas + somaColunas();
    if (nome == QLatin1String("Q_NotasItens"))
        return {QStringLiteral("NOTA_ENTRADA"),
                QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"),
                QStringLiteral("SERIE"),
                QStringLiteral("FORNECEDOR"),
                QStringLiteral("DATA_ENTRADA"),
                QStringLiteral("DATA_EMISSAO"),
                QStringLiteral("CATEGORIA"),
                QStringLiteral("CODIGO_OBJETO_CUSTO"),
                QStringLiteral("CODIGO_EMPENHO"),
                QStringLiteral("USUARIO"),
                QStringLiteral("TOTAL_NOTA"),
                QStringLiteral("CGC_FORNECEDOR"),
                QStringLiteral("VALOR_TOTAL"),
                QStringLiteral("CODIGO_EMPRESA"),
                QStringLiteral("RAZAO_SOCIAL_EMPRESA"),
                QStringLiteral("CODIGO_MATERIAL"),
                QStringLiteral("NOME_MATERIAL"),
                QStringLiteral("CODIGO_UNIDADE_MEDIDA"),
                QStringLiteral("CODIGO_ALMOXARIFADO"),
                QStringLiteral("QUANTIDADE"),
                QStringLiteral("QUANTIDADE_CAIXA"),
                QStringLiteral("QUANTIDADE_CONFERIDA"),
                QStringLiteral("VALOR_UNITARIO"),
                QStringLiteral("VALOR_TOTAL_ITEM"),
                QStringLiteral("NATUREZA"),
                QStringLiteral("P_EMPRESA"),
                QStringLiteral("P_FORNECEDOR"),
                QStringLiteral("P_NOTA"),
                QStringLiteral("P_PERIODO"),
                QStringLiteral("P_CATEGORIA"),
                QStringLiteral("P_EMPENHO")};
    return {};
}

// Folds the case so that the comparison depends on the names and their order, not on how the
// statement or the driver spells them.
QStringList upper(const QStringList& list)
{
    QStringList out;
    for (const QString& s : list)
        out << s.toUpper();
    return out;
}

class RelatorioColunas : public ::testing::TestWithParam<const char*> {};

// No invoice is added, so the statement returns no rows. The column names must be there all the
// same, since they come from the open statement and not from a row.
TEST_P(RelatorioColunas, ReturnsTheLayoutColumnsInOrder)
{
    NotasDb db;
    db.basico();
    const QString nome = QString::fromLatin1(GetParam());
    auto holder = db.consultas();
    db::Query& q = holder->consulta(nome);
    // Binding comes before open(), as the statement has seven parameters waiting for values.
    NotasQueries::vinculaFiltros(q, NotasDb::anoTodo());
    q.open();
    EXPECT_TRUE(q.isEmpty());
    EXPECT_EQ(upper(q.fieldNames()), colunasEsperadas(nome));
}

// Works on the holder alone, without a database: the parameters are known from the statement text
// before anything is opened.
TEST_P(RelatorioColunas, TakesExactlyTheSevenFilterParameters)
{
    NotasQueries holder;
    db::Query& q = holder.consulta(QString::fromLatin1(GetParam()));
    QStringList nomes;
    for (const db::Param& p : q.params())
        nomes << p.name().toUpper();
    // Sorted because the order in which the parameters appear is not under test. A missing, extra
    // or repeated name still changes the list and fails.
    nomes.sort();
    // The parentheses around the list keep the preprocessor from taking the commas inside the
    // braces as separators of macro arguments.
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("CATEGORIA"), QStringLiteral("EMPENHO"), QStringLiteral("EMPRESA"),
                                  QStringLiteral("FINAL"), QStringLiteral("FORNECEDOR"), QStringLiteral("INICIAL"),
                                  QStringLiteral("NOTA")}));
}

// Runs both parameterised tests for the four names, eight tests in all. The strings have to match
// the ones colunasEsperadas compares against.
INSTANTIATE_TEST_SUITE_P(Relatorios, RelatorioColunas,
                         ::testing::Values("Q_NotasData", "Q_NotasFornecedor", "Q_NotasNota", "Q_NotasItens"));

TEST(NotasQueries, StatementsInTheModuleAreTheFilesOfTheSourceTree)
{
    for (const QString& nome : NotasQueries::nomes()) {
        // KORVA_SOURCE_DIR is a string literal given by the build and joined to the rest of the
        // path at compile time. The file is opened without the Text flag, so its line ends are
        // compared as stored.
        QFile file(QStringLiteral(KORVA_SOURCE_DIR "/module/invoices/sql/%1.sql").arg(nome));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << nome.toStdString();
        EXPECT_EQ(NotasQueries::textoSql(nome), QString::fromUtf8(file.readAll())) << nome.toStdString();
    }
    // The loop would pass over an empty list without checking anything; the count rules that out
    // and notices a statement added or dropped.
    EXPECT_EQ(NotasQueries::nomes().size(), 7);
}

TEST(NotasQueries, QueriesCarryTheirNamesAndTheModuleStatements)
{
    NotasQueries holder;
    for (const QString& nome : NotasQueries::nomes()) {
        db::Query& q = holder.consulta(nome);
        EXPECT_EQ(q.name(), nome);
        EXPECT_EQ(q.databaseName(), QStringLiteral("Data_Base"));
        // The query keeps the text as lines ended by CR LF.
        QString esperado = NotasQueries::textoSql(nome);
        // The module text is expected to end its lines with a bare LF: "a\nb" becomes "a\r\nb",
        // whereas a CR already present would be doubled.
        esperado.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        EXPECT_EQ(q.text(), esperado) << nome.toStdString();
    }
    // The lookup ignores case and returns the holder's own member, which is why addresses are
    // compared and not contents.
    EXPECT_EQ(&holder.consulta(QStringLiteral("q_notasitens")), &holder.Q_NotasItens);
}

TEST(NotasQueries, UnknownNamesAreRefused)
{
    NotasQueries holder;
    EXPECT_THROW(holder.consulta(QStringLiteral("Q_Outra")), core::Error);
    // A known name behind a path step must be refused as well, so the name has to match whole and
    // is not simply put into a path.
    EXPECT_THROW(NotasQueries::textoSql(QStringLiteral("../Q_NotasData")), core::Error);
}

// Addresses are compared throughout, because each link has to lead to this holder's own member and
// not to an equal query elsewhere.
TEST(NotasQueries, DataSourcesAndMasterLink)
{
    NotasQueries holder;
    EXPECT_EQ(holder.DS_NotasData.dataSet(), &holder.Q_NotasData);
    EXPECT_EQ(holder.DS_NotasFornecedor.dataSet(), &holder.Q_NotasFornecedor);
    EXPECT_EQ(holder.DS_NotasNota.dataSet(), &holder.Q_NotasNota);
    EXPECT_EQ(holder.DS_NotasItens.dataSet(), &holder.Q_NotasItens);
    EXPECT_EQ(holder.Ds_DadosPatrimonial.dataSet(), &holder.Q_DadosPatrimonial);
    EXPECT_EQ(holder.DS_Vencimentos.dataSet(), &holder.Q_Vencimentos);
    // The asset query is a detail of the items query: its four parameters, checked in the next
    // test, bear the names of columns in Q_NotasItens.
    EXPECT_EQ(holder.Q_DadosPatrimonial.masterSource(), &holder.DS_NotasItens);
    // The instalment query has no master, so its parameter is not filled by a link.
    EXPECT_EQ(holder.Q_Vencimentos.masterSource(), nullptr);
}

TEST(NotasQueries, DetailStatementParameters)
{
    NotasQueries holder;
    QStringList patrimonio;
    for (const db::Param& p : holder.Q_DadosPatrimonial.params())
        patrimonio << p.name().toUpper();
    patrimonio.sort();
    EXPECT_EQ(patrimonio, (QStringList{QStringLiteral("CODIGO_ALMOXARIFADO"), QStringLiteral("CODIGO_MATERIAL"),
                                       QStringLiteral("CODIGO_UNIDADE_MEDIDA"), QStringLiteral("VALOR_UNITARIO")}));
    // An assertion and not an expectation, since param(0) on the next line needs the one parameter
    // to exist.
    ASSERT_EQ(holder.Q_Vencimentos.paramCount(), 1);
    EXPECT_EQ(holder.Q_Vencimentos.param(0).name().toUpper(), QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
}

TEST(NotasQueries, BindingTheFilterClosesTheQueryAndSetsEveryParameter)
{
    NotasDb db;
    db.basico();
    db.nota({});
    auto holder = db.consultas();
    NotasQueries::vinculaFiltros(holder->Q_NotasNota, NotasDb::anoTodo());
    holder->Q_NotasNota.open();
    // Makes sure the query really is open, otherwise finding it closed after the second binding
    // would prove nothing.
    ASSERT_TRUE(holder->Q_NotasNota.active());

    // Five different numbers, so that two parameters bound the wrong way round would show.
    FiltroNotas f = NotasDb::anoTodo();
    f.empresa = 7;
    f.fornecedor = 8;
    f.nota = 9;
    f.categoria = 1;
    f.empenho = 2;
    NotasQueries::vinculaFiltros(holder->Q_NotasNota, f);
    EXPECT_FALSE(holder->Q_NotasNota.active());
    db::Query& q = holder->Q_NotasNota;
    EXPECT_EQ(q.paramByName(QStringLiteral("EMPRESA")).type(), db::ParamType::Integer);
    EXPECT_EQ(q.paramByName(QStringLiteral("EMPRESA")).value().toInt64(), 7);
    EXPECT_EQ(q.paramByName(QStringLiteral("FORNECEDOR")).value().toInt64(), 8);
    EXPECT_EQ(q.paramByName(QStringLiteral("NOTA")).value().toInt64(), 9);
    EXPECT_EQ(q.paramByName(QStringLiteral("CATEGORIA")).value().toInt64(), 1);
    EXPECT_EQ(q.paramByName(QStringLiteral("EMPENHO")).value().toInt64(), 2);
    // Both ends of the period are of type Date, even though the value of FINAL carries a time of
    // day.
    EXPECT_EQ(q.paramByName(QStringLiteral("INICIAL")).type(), db::ParamType::Date);
    EXPECT_EQ(q.paramByName(QStringLiteral("INICIAL")).value().toDateTime(), core::DateTime::fromParts(2026, 1, 1));
    EXPECT_EQ(q.paramByName(QStringLiteral("FINAL")).type(), db::ParamType::Date);
    // The last day whole: entries carry their time of day.
    EXPECT_EQ(q.paramByName(QStringLiteral("FINAL")).value().toDateTime(), core::DateTime::fromParts(2026, 12, 31, 23, 59, 59));
}

TEST(NotasQueries, StatementsFindTheDatabaseByName)
{
    // Without a database of its own a statement looks for "Data_Base" in the default session.
    NotasQueries holder;
    // Bound beforehand, so that an unset parameter cannot be the reason for the error expected
    // below.
    NotasQueries::vinculaFiltros(holder.Q_NotasData, NotasDb::anoTodo());
    // The default session is shared by the whole process. A database of this name left in it would
    // change what open() does, so the test stops here in that case.
    ASSERT_EQ(db::Session::defaultSession().findDatabase(QStringLiteral("Data_Base")), nullptr);
    EXPECT_THROW(holder.Q_NotasData.open(), core::Error);
    EXPECT_FALSE(holder.Q_NotasData.active());
}

} // namespace
