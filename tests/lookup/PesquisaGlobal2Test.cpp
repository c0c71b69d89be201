/*
 * Drives the TF_PesquisaGlobal2 lookup dialog with mouse and keys against the fixture database.
 * The dialog wraps the caller's statement in an outer SELECT and writes the condition and the
 * ordering as lines behind two marker comments, with the typed value as a literal. Open blocks
 * until the dialog closes, so a test first registers a handler with modal.whenModal, which
 * searches, notes what it sees and closes the dialog, and then calls Open and checks the notes.
 * Statement and rows are read inside the handler, while the query is still open.
 */
#include "module/lookup/TF_PesquisaGlobal2.h"

#include "LookupDb.h"
#include "LookupUtil.h"

#include "module/lookup/TGradePesquisa.h"
#include "platform/core/Errors.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <memory>

namespace {

using lookuptest::inteiros;
using lookuptest::LookupDb;

// Supplier codes in the order the unsorted statement gives them. The tests compare without
// sorting, so a supplier added to the fixture database has to be added here too.
const QList<qint64> todosFornecedores{10, 20, 30, 40, 50, 60, 70, 90};

// The quoted titles are also the entries of the column list, so position 1 is "Razão Social", 2
// "Código" and 3 "Fantasia".
const QString fornecedores = QStringLiteral(
    "SELECT razao_social \"Razão Social\", CODIGO_FORNECEDOR \"Código\", NOME_FANTASIA \"Fantasia\"\r\n"
    "  FROM KORVA_MAT.Fornecedor");

// The statement's lines as the dialog should leave them. Without arguments there are five, the
// caller's statement counting as one although it holds a line end. A condition lands at index 4,
// right behind its marker, and an ordering comes last.
QStringList layout(const QStringList& condicao = {}, const QStringList& ordenacao = {})
{
    return QStringList{QStringLiteral("SELECT * FROM ("), fornecedores, QStringLiteral(")"),
                       QStringLiteral("/* Clausula WHERE */")}
           + condicao + QStringList{QStringLiteral("/* Clausula ORDER BY */")} + ordenacao;
}

class PesquisaGlobal2Test : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::app();
        LookupDb::instance();
    }

    // A new dialog for each test, because the typed value and the case button outlast an Open and
    // would otherwise reach the next test.
    void SetUp() override { dlg = std::make_unique<TF_PesquisaGlobal2>(); }

    // Column index 1 is "Código". Data set columns count from 0, while the positions given to Open
    // count from 1. A closed query gives an empty list, the same as one without rows.
    QList<qint64> linhas() { return inteiros(dlg->Query, 1); }

    // Chooses column, comparison and case, types the value and searches.
    void pesquisa(const QString& coluna, const QString& operador, const QString& valor, QRadioButton* caso = nullptr)
    {
        // Choosing a text that is not in the list leaves a fixed combo box where it was, so the
        // choice is checked before going on.
        dlg->ComboBox1->setCurrentText(coluna);
        ASSERT_EQ(dlg->ComboBox1->currentText(), coluna);
        dlg->ComboBox2->setCurrentText(operador);
        ASSERT_EQ(dlg->ComboBox2->currentText(), operador);
        // Without a button the case choice of the previous search stays in force.
        if (caso)
            QTest::mouseClick(caso, Qt::LeftButton);
        lookuptest::digita(dlg->Word_Search, valor);
        testsupport::clickButton(dlg.get(), QStringLiteral("Pesquisar"));
    }

    testsupport::ModalDriver modal;
    std::unique_ptr<TF_PesquisaGlobal2> dlg;
};

// Open gets the result column, the search column, the comparison and the style. Column 3 presets
// "Fantasia" and comparison 5 presets "<", the fifth entry. The presets must not filter yet, so
// the first statement has no condition and all suppliers are listed.
TEST_F(PesquisaGlobal2Test, OpenWrapsTheStatementAndPresetsColumnAndComparison)
{
    QStringList sql, colunas, operadores;
    QString coluna, operador;
    QList<qint64> vistas;
    bool foco = false;
    modal.whenModal([&](QWidget* w) {
        sql = dlg->Query.sql();
        vistas = linhas();
        for (int i = 0; i < dlg->ComboBox1->count(); ++i)
            colunas << dlg->ComboBox1->itemText(i);
        for (int i = 0; i < dlg->ComboBox2->count(); ++i)
            operadores << dlg->ComboBox2->itemText(i);
        coluna = dlg->ComboBox1->currentText();
        operador = dlg->ComboBox2->currentText();
        // The cursor should wait in the word box, ready for typing.
        foco = QApplication::focusWidget() == dlg->Word_Search;
        testsupport::clickButton(w, QStringLiteral("Cancela"));
    });
    // Cancelling gives null, and the query is closed by the time Open returns.
    EXPECT_TRUE(dlg->Open(fornecedores, 2, 3, 5, pgWordSearch).isNull());
    EXPECT_EQ(sql, layout());
    EXPECT_EQ(vistas, todosFornecedores);
    EXPECT_EQ(colunas, (QStringList{QStringLiteral("Razão Social"), QStringLiteral("Código"), QStringLiteral("Fantasia")}));
    EXPECT_EQ(operadores, (QStringList{QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                                       QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                                       QStringLiteral(">="), QStringLiteral("<>")}));
    EXPECT_EQ(coluna, QStringLiteral("Fantasia"));
    EXPECT_EQ(operador, QStringLiteral("<"));
    EXPECT_TRUE(foco);
    EXPECT_FALSE(dlg->Query.active());
}

// A search replaces the condition and keeps the ordering, and a title click replaces the ordering
// and keeps the condition. The five snapshots follow that path: search, two clicks on one title,
// another search, a click on another title. Unlike OrdenaPorColuna, a second click on the same
// title does not turn the order round.
TEST_F(PesquisaGlobal2Test, SearchesReplaceTheConditionAndTitleClicksTheOrdering)
{
    // No case button was chosen, so this is the preset way: the column goes through Upper and the
    // value is written in capitals. The blank after the literal is part of the expected line.
    const QString alfa = QStringLiteral("WHERE Upper(\"Razão Social\") LIKE '%ALFA%' ");
    // "Epsilon Minusculo" is the one name without an A, so this search drops 70 and keeps the
    // other seven.
    const QString comA = QStringLiteral("WHERE Upper(\"Razão Social\") LIKE '%A%' ");
    QList<QStringList> textos;
    QList<QList<qint64>> vistas;
    modal.whenModal([&](QWidget* w) {
        pesquisa(QStringLiteral("Razão Social"), QStringLiteral("Contendo"), QStringLiteral("alfa"));
        textos << dlg->Query.sql();
        vistas << linhas();
        lookuptest::clicaTitulo(dlg->DBGrid1->horizontalHeader(), 0);
        textos << dlg->Query.sql();
        vistas << linhas();
        lookuptest::clicaTitulo(dlg->DBGrid1->horizontalHeader(), 0); // always ascending
        textos << dlg->Query.sql();
        vistas << linhas();
        pesquisa(QStringLiteral("Razão Social"), QStringLiteral("Contendo"), QStringLiteral("a"));
        textos << dlg->Query.sql();
        vistas << linhas();
        lookuptest::clicaTitulo(dlg->DBGrid1->horizontalHeader(), 1);
        textos << dlg->Query.sql();
        vistas << linhas();
        testsupport::clickButton(w, QStringLiteral("Cancela"));
    });
    dlg->Open(fornecedores, 2, 1, 1, pgWordSearch);
    // Stops here if the handler did not take all five snapshots, because at() below needs them.
    ASSERT_EQ(textos.size(), 5);
    const QString porRazao = QStringLiteral("ORDER BY \"Razão Social\"");
    EXPECT_EQ(textos.at(0), layout({alfa}));
    EXPECT_EQ(textos.at(1), layout({alfa}, {porRazao}));
    EXPECT_EQ(textos.at(2), layout({alfa}, {porRazao}));
    EXPECT_EQ(textos.at(3), layout({comA}, {porRazao}));
    EXPECT_EQ(textos.at(4), layout({comA}, {QStringLiteral("ORDER BY \"Código\"")}));
    EXPECT_EQ(vistas.at(0), (QList<qint64>{10, 50, 60}));
    EXPECT_EQ(vistas.at(1), (QList<qint64>{10, 50, 60}));
    EXPECT_EQ(vistas.at(2), (QList<qint64>{10, 50, 60}));
    // "KORVA" in supplier 90's name holds an A too.
    EXPECT_EQ(vistas.at(3), (QList<qint64>{10, 50, 20, 40, 30, 90, 60}));
    // The last click orders by code, with the condition of the second search still in place.
    EXPECT_EQ(vistas.at(4), (QList<qint64>{10, 20, 30, 40, 50, 60, 90}));
}

// Suppliers 20, 50 and 90 have no trade name. With an empty value the LIKE comparisons match any
// text but not null, which leaves 10, 30, 40, 60 and 70. Oracle treats an empty literal as null,
// so "=" and "<>" are true for no row.
TEST_F(PesquisaGlobal2Test, EmptyValueMatchesNonNullRowsWithLikeAndNothingWithASign)
{
    const QList<std::pair<QString, QList<qint64>>> casos{
        {QStringLiteral("Contendo"), {10, 30, 40, 60, 70}},
        {QStringLiteral("Iniciado"), {10, 30, 40, 60, 70}},
        {QStringLiteral("Finalizado"), {10, 30, 40, 60, 70}},
        {QStringLiteral("="), {}},
        {QStringLiteral("<>"), {}},
    };
    modal.whenModal([&](QWidget* w) {
        // All five searches run in one opening of the dialog, so each must also clear away the
        // condition of the one before.
        for (const auto& [operador, esperado] : casos) {
            pesquisa(QStringLiteral("Fantasia"), operador, QString());
            EXPECT_EQ(linhas(), esperado) << operador.toStdString();
        }
        testsupport::clickButton(w, QStringLiteral("Cancela"));
    });
    dlg->Open(fornecedores, 2, 3, 1, pgWordSearch);
}

// RadioMaiuscula and RadioMinuscula ignore case by converting column and value alike, while
// RadioIdentico compares as typed. So "epsilon minusculo" finds 70 with the first and nothing with
// the third. The names with an apostrophe show that the quote is doubled both with and without
// conversion.
TEST_F(PesquisaGlobal2Test, CaseButtonsDecideHowTheValueMatches)
{
    struct Caso {
        QRadioButton* botao;
        QString valor;
        QList<qint64> esperado;
    };
    // The button pointers belong to the dialog that SetUp has just made. Each case names its
    // button, since the choice stays from one search to the next.
    const QList<Caso> casos{
        {dlg->RadioMaiuscula, QStringLiteral("epsilon minusculo"), {70}},
        {dlg->RadioIdentico, QStringLiteral("epsilon minusculo"), {}},
        {dlg->RadioIdentico, QStringLiteral("Epsilon Minusculo"), {70}},
        {dlg->RadioMinuscula, QStringLiteral("EPSILON MINUSCULO"), {70}},
        {dlg->RadioMaiuscula, QStringLiteral("gama d'oeste"), {30}},
        {dlg->RadioIdentico, QStringLiteral("GAMA D'OESTE"), {30}},
    };
    modal.whenModal([&](QWidget* w) {
        for (const Caso& c : casos) {
            pesquisa(QStringLiteral("Razão Social"), QStringLiteral("Contendo"), c.valor, c.botao);
            EXPECT_EQ(linhas(), c.esperado) << c.botao->text().toStdString() << " " << c.valor.toStdString();
        }
        testsupport::clickButton(w, QStringLiteral("Cancela"));
    });
    dlg->Open(fornecedores, 2, 1, 1, pgWordSearch);
}

// Enter means two things. In the word box it searches and moves the focus to the grid, and in the
// grid it confirms the current row.
TEST_F(PesquisaGlobal2Test, EnterSearchesInThePanelAndConfirmsInTheGrid)
{
    bool gradeComFoco = false;
    QList<qint64> achados;
    modal.whenModal([&](QWidget*) {
        lookuptest::digita(dlg->Word_Search, QStringLiteral("omega"));
        lookuptest::tecla(dlg->Word_Search, Qt::Key_Return);
        achados = linhas();
        gradeComFoco = QApplication::focusWidget() == dlg->DBGrid1;
        // Confirming closes the dialog, so this handler needs no button click at the end.
        lookuptest::tecla(dlg->DBGrid1, Qt::Key_Return);
    });
    EXPECT_EQ(dlg->Open(fornecedores, 2, 1, 1, pgWordSearch).toInt64(), 60);
    EXPECT_EQ(achados, (QList<qint64>{60}));
    EXPECT_TRUE(gradeComFoco);
}

// F3 is pressed in the comparison box and Esc in the word box, so neither key depends on the grid
// having the focus. "beta" finds 20 by its first word and 50 by "ALFA_BETA". Esc gives null
// although rows are listed.
TEST_F(PesquisaGlobal2Test, F3AndEscActWhereverTheFocusIs)
{
    QList<qint64> depoisDoF3;
    modal.whenModal([&](QWidget*) {
        dlg->Word_Search->setText(QStringLiteral("beta"));
        lookuptest::tecla(dlg->ComboBox2, Qt::Key_F3);
        depoisDoF3 = linhas();
        lookuptest::tecla(dlg->Word_Search, Qt::Key_Escape);
    });
    EXPECT_TRUE(dlg->Open(fornecedores, 2, 1, 1, pgWordSearch).isNull());
    EXPECT_EQ(depoisDoF3, (QList<qint64>{20, 50}));
}

TEST_F(PesquisaGlobal2Test, DoubleClickConfirmsAndAnEmptyGridGivesNull)
{
    // Row 2 is the third row, supplier 30. The result position is 1 here, so Open gives the name
    // and not the code.
    modal.whenModal([&](QWidget*) { lookuptest::duploCliqueLinha(dlg->DBGrid1, 2); });
    EXPECT_EQ(dlg->Open(fornecedores, 1, 1, 1, pgWordSearch).toText(), QStringLiteral("GAMA D'OESTE LTDA"));
    modal.whenModal([&](QWidget* w) {
        // No supplier has this name. OK on an empty grid gives null just as a cancel does, so a
        // caller cannot tell the two apart.
        pesquisa(QStringLiteral("Razão Social"), QStringLiteral("="), QStringLiteral("ninguém"));
        EXPECT_TRUE(linhas().isEmpty());
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    EXPECT_TRUE(dlg->Open(fornecedores, 2, 1, 1, pgWordSearch).isNull());
}

// With pgSingle there is nothing to search with: the panel is hidden, the menu item is disabled
// and F3 leaves the statement alone. Sorting still works, and Enter then gives 10, the first
// supplier by name.
TEST_F(PesquisaGlobal2Test, SingleStyleHidesThePanelButTitlesStillSort)
{
    bool painel = true;
    bool menu = true;
    QStringList antesDoF3, depoisDoF3;
    QList<qint64> ordenadas;
    modal.whenModal([&](QWidget*) {
        // Read while the dialog is open, because a child of a closed window is not visible in any
        // case and the check would prove nothing.
        painel = dlg->Panel1->isVisible();
        menu = dlg->Pesquisar1->isEnabled();
        antesDoF3 = dlg->Query.sql();
        lookuptest::tecla(dlg->DBGrid1, Qt::Key_F3);
        depoisDoF3 = dlg->Query.sql();
        lookuptest::clicaTitulo(dlg->DBGrid1->horizontalHeader(), 0);
        ordenadas = linhas();
        lookuptest::tecla(dlg->DBGrid1, Qt::Key_Return);
    });
    EXPECT_EQ(dlg->Open(fornecedores, 2, 1, 1, pgSingle).toInt64(), 10);
    EXPECT_FALSE(painel);
    EXPECT_FALSE(menu);
    EXPECT_EQ(depoisDoF3, antesDoF3);
    EXPECT_EQ(ordenadas, (QList<qint64>{10, 50, 20, 40, 70, 30, 90, 60}));
}

// The typed word and the case button stay for the next opening, but the old condition does not.
// The comparison goes back to the one given to Open, so "Iniciado" becomes "Contendo" again.
TEST_F(PesquisaGlobal2Test, OpeningAgainListsEveryRowThoughTheValueStays)
{
    modal.whenModal([&](QWidget* w) {
        QTest::mouseClick(dlg->RadioIdentico, Qt::LeftButton);
        pesquisa(QStringLiteral("Razão Social"), QStringLiteral("Iniciado"), QStringLiteral("BETA"));
        EXPECT_EQ(linhas(), (QList<qint64>{20}));
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    EXPECT_EQ(dlg->Open(fornecedores, 2, 1, 1, pgWordSearch).toInt64(), 20);
    QString valor;
    bool identico = false;
    QList<qint64> vistas;
    QStringList sql;
    QString operador;
    modal.whenModal([&](QWidget* w) {
        valor = dlg->Word_Search->text();
        identico = dlg->RadioIdentico->isChecked();
        vistas = linhas();
        sql = dlg->Query.sql();
        operador = dlg->ComboBox2->currentText();
        testsupport::clickButton(w, QStringLiteral("Cancela"));
    });
    EXPECT_TRUE(dlg->Open(fornecedores, 2, 1, 1, pgWordSearch).isNull());
    EXPECT_EQ(valor, QStringLiteral("BETA"));
    EXPECT_TRUE(identico);
    EXPECT_EQ(vistas, todosFornecedores);
    EXPECT_EQ(sql, layout());
    EXPECT_EQ(operador, QStringLiteral("Contendo"));
}

// A failing search must not end the dialog. The error is shown in a box, the grid is empty, and
// the next search works with its own condition in place of the broken one.
TEST_F(PesquisaGlobal2Test, AFailedSearchShowsTheErrorEmptiesTheGridAndTheNextReplacesIt)
{
    QString erro;
    QList<qint64> depoisDaFalha;
    QStringList sqlDaFalha;
    QList<qint64> depoisDaProxima;
    // This handler is for the dialog and the next one for the error box, which opens in the middle
    // of the first search. They are registered in the order in which the windows appear.
    modal.whenModal([&](QWidget* w) {
        pesquisa(QStringLiteral("Código"), QStringLiteral("="), QStringLiteral("x'"), dlg->RadioIdentico);
        depoisDaFalha = linhas();
        sqlDaFalha = dlg->Query.sql();
        // No button is given, so RadioIdentico still applies. The codes from 60 up are 60, 70 and
        // 90, and OK then returns the first of them.
        pesquisa(QStringLiteral("Código"), QStringLiteral(">="), QStringLiteral("60"));
        depoisDaProxima = linhas();
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    // The plain error box of an error no handler took.
    modal.whenModal([&](QWidget* w) {
        erro = testsupport::messageText(w);
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    // A broken statement: the value entered as a literal, a comparison the
    // database cannot make.
    const QString sql = QStringLiteral("SELECT razao_social \"Razão Social\", CODIGO_FORNECEDOR \"Código\" FROM KORVA_MAT.Fornecedor");
    EXPECT_EQ(dlg->Open(sql, 2, 1, 1, pgWordSearch).toInt64(), 60);
    EXPECT_TRUE(erro.contains(QStringLiteral("ORA-01722"))) << erro.toStdString();
    EXPECT_TRUE(depoisDaFalha.isEmpty());
    // Five fixed lines and one condition, which makes index 4 the condition.
    ASSERT_EQ(sqlDaFalha.size(), 6);
    // The typed x' becomes 'x''' with its quote doubled, so the statement stays well formed. What
    // fails is turning that text into a number.
    EXPECT_EQ(sqlDaFalha.at(4), QStringLiteral("WHERE \"Código\" = 'x''' "));
    EXPECT_EQ(depoisDaProxima, (QList<qint64>{60, 70, 90}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Positions count from 1. With three columns and nine comparisons, 4, 0 and 10 each fall just
// outside their list. No handler is registered, because Open must refuse before it shows the
// dialog or opens the query.
TEST_F(PesquisaGlobal2Test, PositionsOutsideTheirListsAreRefused)
{
    EXPECT_THROW(dlg->Open(fornecedores, 4, 1, 1, pgWordSearch), core::Error);
    EXPECT_THROW(dlg->Open(fornecedores, 1, 0, 1, pgWordSearch), core::Error);
    EXPECT_THROW(dlg->Open(fornecedores, 1, 1, 10, pgWordSearch), core::Error);
    EXPECT_FALSE(dlg->Query.active());
    EXPECT_FALSE(dlg->isVisible());
}

// The value is written into the statement as a literal, so whatever is typed must stay inside the
// quotes and change nothing around them.
TEST_F(PesquisaGlobal2Test, TypedValueOnlyFillsItsLiteral)
{
    QStringList sql;
    // Starts at -1, so the 0 checked below can only come from the handler.
    int parametros = -1;
    QList<qint64> porIgual, porConteudo, todos;
    QStringList sqlDoMarcador;
    modal.whenModal([&](QWidget* w) {
        QTest::mouseClick(dlg->RadioIdentico, Qt::LeftButton);
        dlg->ComboBox1->setCurrentText(QStringLiteral("Razão Social"));
        dlg->ComboBox2->setCurrentText(QStringLiteral("="));
        // Set directly, so the box holds the name exactly as stored.
        dlg->Word_Search->setText(lookuptest::nomeInjecao());
        testsupport::clickButton(w, QStringLiteral("Pesquisar"));
        sql = dlg->Query.sql();
        parametros = dlg->Query.paramCount();
        porIgual = linhas();
        pesquisa(QStringLiteral("Razão Social"), QStringLiteral("Contendo"), QStringLiteral("'); DELETE FROM"),
                 dlg->RadioMaiuscula);
        porConteudo = linhas();
        // The markers' own text typed as a value stays inside the literal.
        pesquisa(QStringLiteral("Razão Social"), QStringLiteral("Contendo"),
                 QStringLiteral("/* Clausula WHERE */ /* Clausula ORDER BY */"), dlg->RadioIdentico);
        // The search before this one left the markers' text inside the condition line. If the
        // dialog took that for its own markers, remains of it would show in the layout checked
        // below.
        pesquisa(QStringLiteral("Razão Social"), QStringLiteral("Contendo"), QString(), dlg->RadioMaiuscula);
        sqlDoMarcador = dlg->Query.sql();
        todos = linhas();
        testsupport::clickButton(w, QStringLiteral("Cancela"));
    });
    dlg->Open(fornecedores, 2, 1, 1, pgWordSearch);
    // Builds the expected literal by doubling each quote in the name.
    QString literal = lookuptest::nomeInjecao();
    literal.replace(QStringLiteral("'"), QStringLiteral("''"));
    EXPECT_EQ(sql, layout({QStringLiteral("WHERE \"Razão Social\" = '") + literal + QStringLiteral("' ")}));
    EXPECT_EQ(parametros, 0);
    EXPECT_EQ(porIgual, (QList<qint64>{90}));
    EXPECT_EQ(porConteudo, (QList<qint64>{90}));
    EXPECT_EQ(sqlDoMarcador, layout({QStringLiteral("WHERE Upper(\"Razão Social\") LIKE '%%' ")}));
    // Each supplier has a corporate name, so '%%' lists all eight, which also shows that none was
    // removed by the earlier searches.
    EXPECT_EQ(todos, todosFornecedores);
}

} // namespace
