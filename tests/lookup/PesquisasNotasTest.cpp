/*
 * Checks the ready-made lookups end to end, from the statement and preselected choices each one
 * sets to the value it hands back. The supplier and company lookups work on a dialog that the
 * caller owns and may use again, while the category and commitment lookups open a window of their
 * own. A choice comes back as text, as a number or as a list of texts, and a cancelled lookup as
 * nullopt or null. AcrescentaLinhas is tested apart, as plain text handling without a window.
 */
#include "module/lookup/PesquisasNotas.h"

#include "LookupDb.h"
#include "LookupUtil.h"

#include "module/lookup/TF_PesquisaGlobal.h"
#include "module/lookup/TF_PesquisaGlobal2.h"
#include "module/lookup/TF_PesquisaMultiplaSelecao.h"
#include "module/lookup/TGradePesquisa.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <memory>

namespace {

using lookuptest::inteiros;
using lookuptest::LookupDb;

class PesquisasNotasTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::app();
        LookupDb::instance();
    }

    testsupport::ModalDriver modal;
};

// The dialog arrives with another statement and ResultField 1, so the lookup must overwrite both
// and not rely on a fresh dialog.
TEST_F(PesquisasNotasTest, SupplierLookupGivesTheChosenCodeAsText)
{
    TF_PesquisaGlobal F_PesquisaGlobal;
    F_PesquisaGlobal.Query.setSql({QStringLiteral("SELECT 1 FROM DUAL")}); // a previous caller's statement
    F_PesquisaGlobal.ResultField = 1;
    QStringList sql;
    modal.whenModal([&](QWidget* w) {
        // Read before the search, while the :wordsearch placeholder is still to be seen in the
        // text.
        sql = F_PesquisaGlobal.Query.sql();
        lookuptest::digita(F_PesquisaGlobal.Word_Search, QStringLiteral("alfa"));
        testsupport::clickButton(w, QStringLiteral("Pesquisar"));
        // Index 2 counts from 0 and is the same "Código" column that ResultField later names as 3,
        // counting from 1.
        lookuptest::clicaLinha(F_PesquisaGlobal.DBGrid1, int(inteiros(F_PesquisaGlobal.Query, 2).indexOf(50)));
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    EXPECT_EQ(PesquisaFornecedor(F_PesquisaGlobal), std::optional<QString>(QStringLiteral("50")));
    EXPECT_EQ(sql, (QStringList{QStringLiteral("SELECT razao_social \"Razão Social\", CGC \"CGC\", CODIGO_FORNECEDOR \"Código\""),
                                QStringLiteral("  FROM KORVA_MAT.Fornecedor"),
                                QStringLiteral(" WHERE razao_social like :wordsearch ")}));
    EXPECT_EQ(F_PesquisaGlobal.ResultField, 3);
    EXPECT_TRUE(F_PesquisaGlobal.WordSearch);

    // The same dialog is used again after a successful choice; cancelling must give nullopt, not
    // the earlier code 50.
    modal.whenModal([&](QWidget* w) { testsupport::clickButton(w, QStringLiteral("Cancela")); });
    EXPECT_EQ(PesquisaFornecedor(F_PesquisaGlobal), std::nullopt);
}

// The companies are already listed before any search. The word "d'avila" contains a quote and must
// still find its row, leaving company 3 alone for OK to return as 3.0.
TEST_F(PesquisasNotasTest, CompanyLookupListsThePermittedCompaniesAndGivesTheCodeAsANumber)
{
    TF_PesquisaGlobal2 F_PesquisaGlobal2;
    QList<qint64> empresas;
    QString coluna, operador;
    QList<qint64> achadas;
    modal.whenModal([&](QWidget* w) {
        empresas = inteiros(F_PesquisaGlobal2.Query, 0);
        coluna = F_PesquisaGlobal2.ComboBox1->currentText();
        operador = F_PesquisaGlobal2.ComboBox2->currentText();
        lookuptest::digita(F_PesquisaGlobal2.Word_Search, QStringLiteral("d'avila"));
        testsupport::clickButton(w, QStringLiteral("Pesquisar"));
        achadas = inteiros(F_PesquisaGlobal2.Query, 0);
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    EXPECT_EQ(PesquisaEmpresa(F_PesquisaGlobal2), std::optional<double>(3.0));
    EXPECT_EQ(empresas, (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(coluna, QStringLiteral("Razão Social"));
    EXPECT_EQ(operador, QStringLiteral("Contendo"));
    EXPECT_EQ(achadas, (QList<qint64>{3}));

    // Closing the window counts as a cancel, just like the button.
    modal.whenModal([&](QWidget* w) { w->close(); });
    EXPECT_EQ(PesquisaEmpresa(F_PesquisaGlobal2), std::nullopt);
}

TEST_F(PesquisasNotasTest, CategoryLookupGivesThePickedNumbersAndReleasesItsWindow)
{
    // QPointer turns null when its object is destroyed, which lets the last check see that the
    // window is gone once the lookup has returned.
    QPointer<TF_PesquisaMultiplaSelecao> janela;
    QString texto, coluna, operador;
    modal.whenModal([&](QWidget* w) {
        janela = qobject_cast<TF_PesquisaMultiplaSelecao*>(w);
        ASSERT_NE(janela, nullptr);
        EXPECT_EQ(janela->parentWidget(), nullptr);
        // Element 2 is the lookup's own statement; the two elements before it are the wrapping
        // added by the dialog.
        texto = janela->QueryConsulta.sql().value(2);
        coluna = janela->ComboBox1->currentText();
        operador = janela->ComboBox2->currentText();
        // Positions are taken once and serve as grid rows for both ticks, which holds because
        // nothing sorts or filters the grid in between. The ticks go 12 then 3, yet the result
        // follows the grid: 3, 12.
        const QList<qint64> seq = inteiros(janela->QueryConsulta, 2);
        lookuptest::clicaMarca(janela->cxGrid1, int(seq.indexOf(12)));
        lookuptest::clicaMarca(janela->cxGrid1, int(seq.indexOf(3)));
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    const std::unique_ptr<QStringList> lista = PesquisaCategorias();
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(*lista, (QStringList{QStringLiteral("3"), QStringLiteral("12")}));
    EXPECT_EQ(texto, QStringLiteral("SELECT DESCRICAO \"Descrição\", SEQUENCIAL_CATEGORIA_ENTRADA \"Sequencial\"   FROM "
                                    "KORVA_MAT.Categoria_nota_entrada "));
    EXPECT_EQ(coluna, QStringLiteral("Sequencial"));
    EXPECT_EQ(operador, QStringLiteral("Finalizado"));
    EXPECT_TRUE(janela.isNull()) << "the lookup window outlived its use";
}

// Enter on a word that finds one row confirms by itself, so the handler has no OK click.
TEST_F(PesquisasNotasTest, CommitmentLookupConfirmsAtOnceOnASingleFind)
{
    QString texto;
    modal.whenModal([&](QWidget* w) {
        auto* janela = qobject_cast<TF_PesquisaMultiplaSelecao*>(w);
        ASSERT_NE(janela, nullptr);
        texto = janela->QueryConsulta.sql().value(2);
        lookuptest::digita(janela->Word_Search, QStringLiteral("305"));
        lookuptest::tecla(janela->Word_Search, Qt::Key_Return);
    });
    const std::unique_ptr<QStringList> lista = PesquisaContasContabeis();
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(*lista, QStringList{QStringLiteral("305")});
    EXPECT_EQ(texto, QStringLiteral("SELECT DESCRICAO \"Descrição\", Codigo_Empenho \"Código\"   FROM KORVA_GER.Empenho "));

    modal.whenModal([&](QWidget* w) { testsupport::clickButton(w, QStringLiteral("Cancela")); });
    EXPECT_EQ(PesquisaContasContabeis(), nullptr);
}

TEST_F(PesquisasNotasTest, PickedCodesAreAppendedAsNewLastLines)
{
    struct Caso {
        QString memo;
        QStringList valores;
        QString esperado;
    };
    // In order: an empty memo gets no blank first line, a code already present is added again, a
    // memo ending in a line break gains no blank line, and an empty list leaves the memo as it
    // was, including its blank middle line.
    const Caso casos[] = {
        {QString(), {QStringLiteral("3"), QStringLiteral("4")}, QStringLiteral("3\n4")},
        {QStringLiteral("3"), {QStringLiteral("3"), QStringLiteral("4")}, QStringLiteral("3\n3\n4")},
        {QStringLiteral("3\n"), {QStringLiteral("4")}, QStringLiteral("3\n4")},
        {QStringLiteral("5\n\n7"), {}, QStringLiteral("5\n\n7")},
    };
    // Prints the starting memo on failure, since the cases share this one check.
    for (const Caso& c : casos)
        EXPECT_EQ(AcrescentaLinhas(c.memo, c.valores), c.esperado) << c.memo.toStdString();
}

} // namespace
