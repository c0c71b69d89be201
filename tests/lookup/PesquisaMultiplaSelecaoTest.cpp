/*
 * Drives the multiple-selection lookup dialog through real clicks and key presses and checks the
 * list that Open returns. A test first registers a handler with whenModal and then calls Open; the
 * handler runs while the dialog is up, and Open returns once it has closed it. The outcome has
 * three shapes: null after a cancel, an empty list when several rows or none were shown and
 * nothing was marked, and otherwise the texts of the result column. Row state is read from
 * QueryConsulta, whose column 0 holds the mark, so the caller's own columns start at index 1.
 */
#include "module/lookup/TF_PesquisaMultiplaSelecao.h"

#include "LookupDb.h"
#include "LookupUtil.h"

#include "module/lookup/PesquisasNotas.h"
#include "platform/core/Errors.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <memory>

namespace {

using lookuptest::inteiros;
using lookuptest::LookupDb;

// Builds the line list expected in QueryConsulta. The caller's statement stays one element at
// index 2, and the two clause comments are present even with no condition or ordering, so a search
// can swap its WHERE line without touching the ORDER BY line.
QStringList layout(const QString& sql, const QStringList& condicao = {}, const QStringList& ordenacao = {})
{
    return QStringList{QStringLiteral("SELECT 0 SEL, V.* FROM ("), QStringLiteral("SELECT * FROM ("), sql,
                       QStringLiteral(")) V"), QStringLiteral("/* Clausula WHERE */")}
           + condicao + QStringList{QStringLiteral("/* Clausula ORDER BY */")} + ordenacao;
}

class PesquisaMultiplaSelecaoTest : public ::testing::Test {
protected:
    // Runs once, before SetUp builds the first dialog, because Qt widgets need the application
    // object to exist already.
    static void SetUpTestSuite()
    {
        testsupport::app();
        LookupDb::instance();
    }

    void SetUp() override { dlg = std::make_unique<TF_PesquisaMultiplaSelecao>(); }

    // Categories the way the report dialog asks for them.
    std::unique_ptr<QStringList> categorias(const QString& ordem = QString())
    {
        // The three numbers count from 1: result column, preselected search column and preselected
        // operator. Here 2, 2, 2 returns "Sequencial", searches "Sequencial" and starts on
        // "Finalizado".
        return dlg->Open(SqlPesquisaCategorias(), 2, 2, 2, ordem);
    }

    // Sequence numbers of the rows fetched, in the data set's order.
    QList<qint64> sequenciais() { return inteiros(dlg->QueryConsulta, 2); }

    // Sequence numbers of the marked rows, in the data set's order.
    QList<qint64> marcados()
    {
        QList<qint64> result;
        // Both lists come from the same rows, so index i in one belongs to index i in the other. A
        // header sort or filter in the grid does not change this order.
        const QList<qint64> sel = inteiros(dlg->QueryConsulta, 0);
        const QList<qint64> seq = sequenciais();
        for (int i = 0; i < sel.size(); ++i)
            if (sel.at(i) == 1)
                result << seq.at(i);
        return result;
    }

    // Gives -1 when the number was not fetched. The result is a position in the data set, so it
    // matches a grid row only while the grid is neither sorted nor filtered.
    int linhaDe(qint64 sequencial) { return int(sequenciais().indexOf(sequencial)); }

    // Call it before any title click or column filter, since linhaDe counts rows in data set
    // order.
    void marca(qint64 sequencial) { lookuptest::clicaMarca(dlg->cxGrid1, linhaDe(sequencial)); }

    // Returns void because the ASSERT macro inside needs it; a failed assertion leaves only this
    // helper, and the calling handler carries on.
    void pesquisa(const QString& operador, const QString& valor)
    {
        dlg->ComboBox2->setCurrentText(operador);
        // Catches a misspelt operator: a non-editable combo box keeps its old choice when no entry
        // matches the text.
        ASSERT_EQ(dlg->ComboBox2->currentText(), operador);
        lookuptest::digita(dlg->Word_Search, valor);
        testsupport::clickButton(dlg.get(), QStringLiteral("Localizar"));
    }

    testsupport::ModalDriver modal;
    std::unique_ptr<TF_PesquisaMultiplaSelecao> dlg;
};

// Values are copied into locals while the dialog is open, because the query is no longer active
// once Open has returned.
TEST_F(PesquisaMultiplaSelecaoTest, OpenWrapsTheStatementAndBindsTheGrid)
{
    QStringList sql, colunas, operadores, titulos;
    QString coluna, operador;
    QList<qint64> vistas, marcas;
    bool caixa = false, localizaHabilitado = true, foco = false;
    int largura = 0;
    modal.whenModal([&](QWidget* w) {
        sql = dlg->QueryConsulta.sql();
        vistas = sequenciais();
        marcas = marcados();
        for (int i = 0; i < dlg->ComboBox1->count(); ++i)
            colunas << dlg->ComboBox1->itemText(i);
        for (int i = 0; i < dlg->ComboBox2->count(); ++i)
            operadores << dlg->ComboBox2->itemText(i);
        coluna = dlg->ComboBox1->currentText();
        operador = dlg->ComboBox2->currentText();
        for (int c = 0; c < dlg->cxGrid1->columnCount(); ++c)
            titulos << dlg->cxGrid1->model()->title(c);
        caixa = dlg->cxGrid1->columns().value(0).checkBox;
        largura = dlg->cxGrid1->columnWidth(0);
        localizaHabilitado = dlg->B_Localiza->isEnabled();
        foco = QApplication::focusWidget() == dlg->Word_Search;
        testsupport::clickButton(w, QStringLiteral("Cancela"));
    });
    EXPECT_EQ(categorias(), nullptr);
    EXPECT_EQ(sql, layout(SqlPesquisaCategorias()));
    EXPECT_EQ(vistas, (QList<qint64>{1, 2, 3, 12, 15}));
    EXPECT_TRUE(marcas.isEmpty());
    EXPECT_EQ(colunas, (QStringList{QStringLiteral("Descrição"), QStringLiteral("Sequencial")}));
    // The second of the two columns and, further down, the second of the nine operators, as the 2,
    // 2 passed by categorias() asks.
    EXPECT_EQ(coluna, QStringLiteral("Sequencial"));
    EXPECT_EQ(operadores, (QStringList{QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                                       QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                                       QStringLiteral(">="), QStringLiteral("<>")}));
    EXPECT_EQ(operador, QStringLiteral("Finalizado"));
    // The mark column is in the grid under an empty title but is not offered in ComboBox1, so grid
    // column 2 is the caller's column 1 counted from 0.
    EXPECT_EQ(titulos, (QStringList{QString(), QStringLiteral("Descrição"), QStringLiteral("Sequencial")}));
    EXPECT_TRUE(caixa);
    EXPECT_EQ(largura, 41);
    EXPECT_FALSE(localizaHabilitado);
    EXPECT_TRUE(foco);
    EXPECT_FALSE(dlg->QueryConsulta.active());
}

// The ordering name is passed with spaces around it and comes out trimmed and quoted. Each search
// must leave exactly one WHERE line: after "1" and then "2", only the '%2%' condition remains.
TEST_F(PesquisaMultiplaSelecaoTest, SearchesReplaceTheConditionAndKeepTheOrderingLine)
{
    QList<QStringList> textos;
    QList<QList<qint64>> vistas;
    modal.whenModal([&](QWidget* w) {
        vistas << sequenciais();
        pesquisa(QStringLiteral("Contendo"), QStringLiteral("1"));
        textos << dlg->QueryConsulta.sql();
        vistas << sequenciais();
        lookuptest::clicaTitulo(dlg->cxGrid1->header(), 2); // sorts in memory only
        pesquisa(QStringLiteral("Contendo"), QStringLiteral("2"));
        textos << dlg->QueryConsulta.sql();
        vistas << sequenciais();
        testsupport::clickButton(w, QStringLiteral("Cancela"));
    });
    EXPECT_EQ(categorias(QStringLiteral(" Descrição ")), nullptr);
    const QString ordem = QStringLiteral("ORDER BY V.\"Descrição\"");
    ASSERT_EQ(textos.size(), 2);
    EXPECT_EQ(textos.at(0), layout(SqlPesquisaCategorias(), {QStringLiteral("WHERE Upper(\"Sequencial\") LIKE '%1%' ")}, {ordem}));
    EXPECT_EQ(textos.at(1), layout(SqlPesquisaCategorias(), {QStringLiteral("WHERE Upper(\"Sequencial\") LIKE '%2%' ")}, {ordem}));
    EXPECT_EQ(vistas.at(0), (QList<qint64>{12, 1, 15, 2, 3}));
    EXPECT_EQ(vistas.at(1), (QList<qint64>{12, 1, 15}));
    // Still in description order, 12 before 2. Had the title click on "Sequencial" reached the
    // statement, the numbers would not come back this way round.
    EXPECT_EQ(vistas.at(2), (QList<qint64>{12, 2}));
}

// Shows that the returned order follows neither the ticking nor the data set, but the grid rows as
// displayed. One title click sorts by description, giving 12, 1, 3; a second click reverses it to
// 3, 1, 12.
TEST_F(PesquisaMultiplaSelecaoTest, MarkedTextsComeInTheGridsOrderAfterAHeaderSort)
{
    // Ticked as 3, 1, 12; returned as the grid stands.
    const QList<std::pair<int, QStringList>> casos{
        {1, {QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("3")}},
        {2, {QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("12")}},
    };
    for (const auto& [cliques, esperado] : casos) {
        // A new dialog for each case, so the sort from the previous case cannot carry over into
        // the click count.
        dlg = std::make_unique<TF_PesquisaMultiplaSelecao>();
        // The init capture gives the lambda its own variable, as C++17 does not let a lambda
        // capture a structured binding directly.
        modal.whenModal([&, cliques = cliques](QWidget* w) {
            marca(3);
            marca(1);
            marca(12);
            for (int i = 0; i < cliques; ++i)
                lookuptest::clicaTitulo(dlg->cxGrid1->header(), 1);
            // The data set keeps 1, 3, 12 after the sort, so the order checked below can only come
            // from the grid.
            EXPECT_EQ(marcados(), (QList<qint64>{1, 3, 12}));
            testsupport::clickButton(w, QStringLiteral("OK"));
        });
        const std::unique_ptr<QStringList> lista = categorias();
        ASSERT_NE(lista, nullptr);
        EXPECT_EQ(*lista, esperado) << cliques << " title clicks";
    }
}

// Callers tell the two results apart: null means cancelled, while an empty list means confirmed
// without a choice. Five rows are shown here, so the rule for a single row does not apply.
TEST_F(PesquisaMultiplaSelecaoTest, NothingMarkedGivesAnEmptyListNotNone)
{
    modal.whenModal([&](QWidget* w) { testsupport::clickButton(w, QStringLiteral("OK")); });
    const std::unique_ptr<QStringList> lista = categorias();
    ASSERT_NE(lista, nullptr);
    EXPECT_TRUE(lista->isEmpty());
}

// With exactly one row, OK takes it even without a mark. The added WHERE narrows the categories to
// number 3 to reach that case.
TEST_F(PesquisaMultiplaSelecaoTest, TheOnlyRowIsReturnedUnmarked)
{
    modal.whenModal([&](QWidget* w) {
        EXPECT_TRUE(marcados().isEmpty());
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    const std::unique_ptr<QStringList> lista =
        dlg->Open(SqlPesquisaCategorias() + QStringLiteral("WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 3"), 2, 2, 2, QString());
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(*lista, QStringList{QStringLiteral("3")});
}

// The operator stays at "Finalizado", so "99" matches none of 1, 2, 3, 12, 15 and the dialog
// remains open, while "15" matches one row and Enter closes it with that row as the result. The
// handler never clicks OK.
TEST_F(PesquisaMultiplaSelecaoTest, ASearchFindingOneRowConfirmsAtOnceAndOneFindingNoneStays)
{
    bool abertoSemNada = false;
    bool fechouComUma = false;
    modal.whenModal([&](QWidget* w) {
        lookuptest::digita(dlg->Word_Search, QStringLiteral("99"));
        lookuptest::tecla(dlg->Word_Search, Qt::Key_Return);
        abertoSemNada = w->isVisible() && sequenciais().isEmpty();
        lookuptest::digita(dlg->Word_Search, QStringLiteral("15"));
        lookuptest::tecla(dlg->Word_Search, Qt::Key_Return);
        fechouComUma = !w->isVisible();
    });
    const std::unique_ptr<QStringList> lista = categorias();
    EXPECT_TRUE(abertoSemNada);
    EXPECT_TRUE(fechouComUma);
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(*lista, QStringList{QStringLiteral("15")});
}

// Row 12 is marked first and then hidden by the filter, which leaves only 1 and 3 visible.
// Selecting all marks just those two.
TEST_F(PesquisaMultiplaSelecaoTest, RowsHiddenByAHeaderFilterAreNeitherMarkedNorReturned)
{
    QList<qint64> marcasComFiltro;
    modal.whenModal([&](QWidget* w) {
        marca(12);
        dlg->cxGrid1->setColumnFilter(1, {QStringLiteral("COMPRA"), QStringLiteral("SERVICO")});
        QTest::mouseClick(dlg->b_SelecionarTodos, Qt::LeftButton);
        marcasComFiltro = marcados();
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    const std::unique_ptr<QStringList> lista = categorias();
    // Row 12 keeps its mark in the data set although it is hidden; it drops out only when the
    // result is gathered, which is why the list below is shorter.
    EXPECT_EQ(marcasComFiltro, (QList<qint64>{1, 3, 12}));
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(*lista, (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
}

// A search runs the statement again, and its "SELECT 0 SEL" brings every row back unmarked. The
// empty word excludes nothing, so the same five rows return.
TEST_F(PesquisaMultiplaSelecaoTest, ASearchDiscardsTheMarksAndF3SearchesWithAnEmptyWord)
{
    QList<qint64> antes, depois, vistas;
    bool localiza = true;
    modal.whenModal([&](QWidget* w) {
        QTest::mouseClick(dlg->b_SelecionarTodos, Qt::LeftButton);
        antes = marcados();
        localiza = dlg->B_Localiza->isEnabled();
        // F3 searches from the grid even though B_Localiza is disabled while the word is empty.
        lookuptest::tecla(dlg->cxGrid1->view(), Qt::Key_F3);
        depois = marcados();
        vistas = sequenciais();
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    const std::unique_ptr<QStringList> lista = categorias();
    EXPECT_EQ(antes, (QList<qint64>{1, 2, 3, 12, 15}));
    EXPECT_FALSE(localiza);
    EXPECT_TRUE(depois.isEmpty());
    EXPECT_EQ(vistas, (QList<qint64>{1, 2, 3, 12, 15}));
    ASSERT_NE(lista, nullptr);
    EXPECT_TRUE(lista->isEmpty());
}

// No other row is visited between the tick and OK, so the tick has to count without the cursor
// leaving its row.
TEST_F(PesquisaMultiplaSelecaoTest, TickingTheLastRowAndConfirmingAtOnceCountsTheTick)
{
    modal.whenModal([&](QWidget* w) {
        marca(15);
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    const std::unique_ptr<QStringList> lista = categorias();
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(*lista, QStringList{QStringLiteral("15")});
}

TEST_F(PesquisaMultiplaSelecaoTest, InvertAndClearLeaveTheCurrentRowWhereItWas)
{
    QList<qint64> invertidos, limpos;
    int atualInvertido = -1, atualLimpo = -1;
    modal.whenModal([&](QWidget* w) {
        marca(1);
        // Makes row 2 current, counted from 0, which is category 3. Inverting and clearing both go
        // through all rows and must come back to this one.
        lookuptest::clicaLinha(dlg->cxGrid1->view(), 2, 1);
        QTest::mouseClick(dlg->b_InverterSelecao, Qt::LeftButton);
        invertidos = marcados();
        atualInvertido = dlg->cxGrid1->currentRow();
        QTest::mouseClick(dlg->b_DesmarcarTodos, Qt::LeftButton);
        limpos = marcados();
        atualLimpo = dlg->cxGrid1->currentRow();
        lookuptest::tecla(dlg->cxGrid1->view(), Qt::Key_Return); // Enter outside the word box confirms
    });
    const std::unique_ptr<QStringList> lista = categorias();
    // Only row 1 was marked, so inverting leaves the other four.
    EXPECT_EQ(invertidos, (QList<qint64>{2, 3, 12, 15}));
    EXPECT_TRUE(limpos.isEmpty());
    EXPECT_EQ(atualInvertido, 2);
    EXPECT_EQ(atualLimpo, 2);
    ASSERT_NE(lista, nullptr);
    EXPECT_TRUE(lista->isEmpty());
}

// Covers zero rows: the search for "99" leaves the dialog open, the three marking buttons have
// nothing to change, and OK gives an empty list, not null.
TEST_F(PesquisaMultiplaSelecaoTest, MarkingAnEmptyGridDoesNothing)
{
    bool aberto = false;
    modal.whenModal([&](QWidget* w) {
        pesquisa(QStringLiteral("="), QStringLiteral("99"));
        for (QToolButton* b : {dlg->b_SelecionarTodos, dlg->b_DesmarcarTodos, dlg->b_InverterSelecao})
            QTest::mouseClick(b, Qt::LeftButton);
        aberto = w->isVisible() && sequenciais().isEmpty();
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    const std::unique_ptr<QStringList> lista = categorias();
    EXPECT_TRUE(aberto);
    ASSERT_NE(lista, nullptr);
    EXPECT_TRUE(lista->isEmpty());
}

// Escape and the Cancela button both discard row 2's mark and give null, so a mark alone never
// produces a result.
TEST_F(PesquisaMultiplaSelecaoTest, CancelGivesNoList)
{
    modal.whenModal([&](QWidget*) {
        marca(2);
        lookuptest::tecla(dlg->Word_Search, Qt::Key_Escape);
    });
    EXPECT_EQ(categorias(), nullptr);
    dlg = std::make_unique<TF_PesquisaMultiplaSelecao>();
    modal.whenModal([&](QWidget* w) {
        marca(2);
        testsupport::clickButton(w, QStringLiteral("Cancela"));
    });
    EXPECT_EQ(categorias(), nullptr);
}

// Each refused call breaks one limit: ten columns, a column named "Sel" that clashes with the
// added mark column whatever its case, result column 3 of 2, search column 0, and operator 10 of
// 9. The query must stay closed and the dialog hidden after them.
TEST_F(PesquisaMultiplaSelecaoTest, StatementsItCannotShowAreRefusedBeforeShowing)
{
    QString dez = QStringLiteral("SELECT 1 \"C1\"");
    // arg replaces both %1 marks with the same number, so i = 2 appends: , 2 "C2".
    for (int i = 2; i <= 10; ++i)
        dez += QStringLiteral(", %1 \"C%1\"").arg(i);
    dez += QStringLiteral(" FROM DUAL");
    EXPECT_THROW(dlg->Open(dez, 1, 1, 1, QString()), core::Error);
    EXPECT_THROW(dlg->Open(QStringLiteral("SELECT 1 \"Sel\", 2 \"B\" FROM DUAL"), 1, 1, 1, QString()), core::Error);
    EXPECT_THROW(dlg->Open(SqlPesquisaCategorias(), 3, 1, 1, QString()), core::Error);
    EXPECT_THROW(dlg->Open(SqlPesquisaCategorias(), 1, 0, 1, QString()), core::Error);
    EXPECT_THROW(dlg->Open(SqlPesquisaCategorias(), 1, 1, 10, QString()), core::Error);
    EXPECT_FALSE(dlg->QueryConsulta.active());
    EXPECT_FALSE(dlg->isVisible());
    // Nine columns are fine.
    QString nove = QStringLiteral("SELECT 1 \"C1\"");
    for (int i = 2; i <= 9; ++i)
        nove += QStringLiteral(", %1 \"C%1\"").arg(i);
    nove += QStringLiteral(" FROM DUAL");
    // The statement gives a single row, so OK returns it unmarked, and result column 9 holds the
    // value 9.
    modal.whenModal([&](QWidget* w) { testsupport::clickButton(w, QStringLiteral("OK")); });
    const std::unique_ptr<QStringList> lista = dlg->Open(nove, 9, 1, 1, QString());
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(*lista, QStringList{QStringLiteral("9")});
}

// The typed word goes into the statement as text, not as a parameter, so its quotes must be
// doubled to keep the whole word inside one literal. Finding a single supplier closes the dialog
// without an OK click.
TEST_F(PesquisaMultiplaSelecaoTest, TypedValueOnlyFillsItsLiteral)
{
    const QString sql = QStringLiteral("SELECT razao_social \"Razão Social\", CODIGO_FORNECEDOR \"Código\" FROM KORVA_MAT.Fornecedor");
    QStringList texto;
    int parametros = -1;
    modal.whenModal([&](QWidget* w) {
        QTest::mouseClick(dlg->RadioIdentico, Qt::LeftButton);
        dlg->Word_Search->setText(lookuptest::nomeInjecao());
        testsupport::clickButton(w, QStringLiteral("Localizar"));
        texto = dlg->QueryConsulta.sql();
        parametros = dlg->QueryConsulta.paramCount();
    });
    const std::unique_ptr<QStringList> lista = dlg->Open(sql, 2, 1, 4, QString());
    // Builds the expected literal independently of the dialog; a word such as a'b would become
    // a''b.
    QString literal = lookuptest::nomeInjecao();
    literal.replace(QStringLiteral("'"), QStringLiteral("''"));
    EXPECT_EQ(texto, layout(sql, {QStringLiteral("WHERE \"Razão Social\" = '") + literal + QStringLiteral("' ")}));
    EXPECT_EQ(parametros, 0);
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(*lista, QStringList{QStringLiteral("90")});
    // Counts the suppliers after the search to show that running the typed word left the table's
    // eight rows in place.
    EXPECT_EQ(LookupDb::instance().coluna(QStringLiteral("SELECT COUNT(*) FROM KORVA_MAT.FORNECEDOR")),
              QStringList{QStringLiteral("8")});
}

} // namespace
