/*
 * Drives the TF_PesquisaGlobal lookup dialog against the fixture database. The caller fills the
 * dialog's Query with its own statement and sets ResultField and WordSearch, and Open then shows
 * the dialog and returns that column of the confirmed row, or null. The typed word goes in as the
 * value of the wordsearch parameter, while title clicks rewrite the statement's ordering. Open
 * blocks, so each test sets the statement, registers a handler that acts as the user, calls Open
 * and then checks. The values of the last confirmed row can still be read with GetResults after
 * the query has closed.
 */
#include "module/lookup/TF_PesquisaGlobal.h"

#include "LookupDb.h"
#include "LookupUtil.h"

#include "module/lookup/PesquisasNotas.h"
#include "module/lookup/TGradePesquisa.h"
#include "platform/core/Errors.h"

#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <memory>

namespace {

using lookuptest::inteiros;
using lookuptest::LookupDb;

// In the order the supplier statement gives them without an ordering of its own; most tests
// compare without sorting.
const QList<qint64> todosFornecedores{10, 20, 30, 40, 50, 60, 70, 90};

class PesquisaGlobalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::app();
        LookupDb::instance();
    }

    // A new dialog for each test, so that no confirmed row or match mode is left over from
    // another.
    void SetUp() override { dlg = std::make_unique<TF_PesquisaGlobal>(); }

    // Clears the old lines first, because addSql appends and a second use would otherwise run two
    // statements together. resultField counts from 1. The query is not opened here, as that is
    // left to Open.
    void usa(const QStringList& linhas, int resultField, bool wordSearch)
    {
        dlg->Query.clearSql();
        for (const QString& l : linhas)
            dlg->Query.addSql(l);
        dlg->ResultField = resultField;
        dlg->WordSearch = wordSearch;
    }

    // The supplier statement of the report dialog: the code is column 3.
    void usaFornecedores() { usa(SqlPesquisaFornecedor(), 3, true); }

    // A statement over a column that may be null.
    void usaFantasia()
    {
        // NOME_FANTASIA is null for 20, 50 and 90, so LIKE leaves them out whatever the word. The
        // code is position 2 for Open and index 1 for linhas.
        usa({QStringLiteral("SELECT NOME_FANTASIA \"Fantasia\", CODIGO_FORNECEDOR \"Código\""),
             QStringLiteral("  FROM KORVA_MAT.Fornecedor"), QStringLiteral(" WHERE nome_fantasia like :WordSearch")},
            2, true);
    }

    // Counts columns from 0, unlike ResultField and GetResults. The supplier code is linhas(2) but
    // GetResults(3).
    QList<qint64> linhas(int column) { return inteiros(dlg->Query, column); }
    // The pattern the dialog has bound, with its percent signs, not the word as typed.
    QString padrao() { return dlg->Query.paramByName(QStringLiteral("wordsearch")).value().toText(); }

    void pesquisa(const QString& palavra)
    {
        lookuptest::digita(dlg->Word_Search, palavra);
        testsupport::clickButton(dlg.get(), QStringLiteral("Pesquisar"));
    }

    // Confirms the row with this supplier code through a real dialog.
    core::Any confirma(qint64 codigo)
    {
        // Looks the row up by its code, so callers do not depend on the order of the rows. It sets
        // the supplier statement and runs a whole Open itself, so it cannot be called from inside
        // another handler.
        usaFornecedores();
        modal.whenModal([&](QWidget* w) {
            const int linha = int(linhas(2).indexOf(codigo));
            ASSERT_GE(linha, 0);
            lookuptest::clicaLinha(dlg->DBGrid1, linha);
            testsupport::clickButton(w, QStringLiteral("OK"));
        });
        const core::Any valor = dlg->Open();
        return valor;
    }

    testsupport::ModalDriver modal;
    std::unique_ptr<TF_PesquisaGlobal> dlg;
};

// Opening already searches, with an empty word. The first mode puts a percent sign on both sides
// and binds "%%", and the other two bind "%". All three match any text but not null, so 20, 50 and
// 90 are missing.
TEST_F(PesquisaGlobalTest, EmptyWordListsEveryRowWithTheColumnNotNullInEachMode)
{
    usaFantasia();
    const QList<std::pair<QRadioButton*, QString>> modos{
        {dlg->RadioButton1, QStringLiteral("%%")}, {dlg->RadioButton2, QStringLiteral("%")}, {dlg->RadioButton3, QStringLiteral("%")}};
    for (const auto& [modo, esperado] : modos) {
        // Chosen before Open, because the first search runs before the handler gets its turn.
        modo->setChecked(true);
        QList<qint64> vistas;
        QString ligado;
        bool painel = false;
        modal.whenModal([&](QWidget* w) {
            vistas = linhas(1);
            ligado = padrao();
            painel = dlg->Panel1->isVisible();
            testsupport::clickButton(w, QStringLiteral("Cancela"));
        });
        EXPECT_TRUE(dlg->Open().isNull());
        EXPECT_EQ(vistas, (QList<qint64>{10, 30, 40, 60, 70})) << modo->text().toStdString();
        EXPECT_EQ(ligado, esperado);
        EXPECT_TRUE(painel);
        EXPECT_FALSE(dlg->Query.active());
    }
}

// The word loses its outer blanks and is put in capitals, so "  alfa  " is bound as "%ALFA%". The
// third row found is clicked, which makes 60 the result.
TEST_F(PesquisaGlobalTest, LowerCaseWordWithBlanksIsMatchedTrimmedInUpperCase)
{
    usaFornecedores();
    QList<qint64> achados;
    QString ligado;
    int atual = -1;
    modal.whenModal([&](QWidget* w) {
        pesquisa(QStringLiteral("  alfa  "));
        achados = linhas(2);
        ligado = padrao();
        // Read before the click below, which makes another row current.
        atual = dlg->DBGrid1->linhaAtual();
        lookuptest::clicaLinha(dlg->DBGrid1, 2);
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    const core::Any codigo = dlg->Open();
    EXPECT_EQ(achados, (QList<qint64>{10, 50, 60}));
    EXPECT_EQ(ligado, QStringLiteral("%ALFA%"));
    EXPECT_EQ(atual, 0) << "the first row is current after a search";
    EXPECT_EQ(codigo.toInt64(), 60);
    // Read after Open has returned and the query is closed, so the values come from what the
    // dialog kept of the confirmed row.
    EXPECT_EQ(dlg->GetResults(1).toText(), QStringLiteral("OMEGA ALFA"));
    EXPECT_EQ(dlg->GetResults(2).toText(), QStringLiteral("60.111.111/0001-60"));
    EXPECT_EQ(dlg->GetResults(3).toInt64(), 60);
    EXPECT_FALSE(dlg->Query.active());
}

// RadioButton2 matches the start of the name: "beta" finds 20 but not 50, "ALFA_BETA IND". The
// mode is still chosen at the next opening, while the word is emptied and all suppliers are listed
// again.
TEST_F(PesquisaGlobalTest, MatchModeIsKeptAndTheWordEmptiedOnTheNextUse)
{
    usaFornecedores();
    modal.whenModal([&](QWidget* w) {
        QTest::mouseClick(dlg->RadioButton2, Qt::LeftButton);
        pesquisa(QStringLiteral("beta"));
        EXPECT_EQ(linhas(2), (QList<qint64>{20}));
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    EXPECT_EQ(dlg->Open().toInt64(), 20);

    bool iniciado = false;
    // A text the dialog would not leave there, so the empty word checked below must have been read
    // by the handler.
    QString palavra = QStringLiteral("?");
    QList<qint64> vistas;
    QString ligado;
    modal.whenModal([&](QWidget* w) {
        iniciado = dlg->RadioButton2->isChecked();
        palavra = dlg->Word_Search->text();
        vistas = linhas(2);
        ligado = padrao();
        testsupport::clickButton(w, QStringLiteral("Cancela"));
    });
    EXPECT_TRUE(dlg->Open().isNull());
    EXPECT_TRUE(iniciado);
    EXPECT_EQ(palavra, QString());
    EXPECT_EQ(ligado, QStringLiteral("%"));
    EXPECT_EQ(vistas, todosFornecedores);
    // The second opening was cancelled, so the row confirmed in the first one is still there.
    EXPECT_EQ(dlg->GetResults(3).toInt64(), 20);
}

// Supplier 30 is confirmed first, so there is something to keep. Each way of cancelling must close
// the dialog, give null and leave those values as they were.
TEST_F(PesquisaGlobalTest, EveryWayOfCancellingReturnsNullAndKeepsTheResults)
{
    ASSERT_EQ(confirma(30).toInt64(), 30);
    const QList<std::pair<const char*, std::function<void(QWidget*)>>> maneiras{
        {"button", [](QWidget* w) { testsupport::clickButton(w, QStringLiteral("Cancela")); }},
        {"menu item", [this](QWidget*) { dlg->Cancela1->trigger(); }},
        {"Esc in the grid", [this](QWidget*) { lookuptest::tecla(dlg->DBGrid1, Qt::Key_Escape); }},
        {"Esc in the word box", [this](QWidget*) { lookuptest::tecla(dlg->Word_Search, Qt::Key_Escape); }},
        {"closing the window", [](QWidget* w) { w->close(); }},
    };
    for (const auto& [nome, cancela] : maneiras) {
        usaFornecedores();
        bool fechou = false;
        modal.whenModal([&](QWidget* w) {
            // Row 4 is supplier 50, not the confirmed 30. If cancelling stored the current row,
            // GetResults would show it.
            lookuptest::clicaLinha(dlg->DBGrid1, 4);
            cancela(w);
            // Taken right after the cancelling step, to show that this step closed the window.
            fechou = !w->isVisible();
        });
        EXPECT_TRUE(dlg->Open().isNull()) << nome;
        EXPECT_TRUE(fechou) << nome;
        EXPECT_EQ(dlg->GetResults(1).toText(), QStringLiteral("GAMA D'OESTE LTDA")) << nome;
        EXPECT_EQ(dlg->GetResults(3).toInt64(), 30) << nome;
        EXPECT_FALSE(dlg->Query.active()) << nome;
    }
}

// Enter in the word box searches and moves to the grid, F3 in the grid searches again, and Enter
// in the grid confirms. The word goes from "alfa" to "gama" between the two searches, so 30 can
// only come from the F3 search.
TEST_F(PesquisaGlobalTest, KeysActWhereTheirMenuBelongs)
{
    usaFornecedores();
    QList<qint64> depoisDoEnter;
    bool gradeComFoco = false;
    QList<qint64> depoisDoF3;
    bool abertoDepoisDoF3 = false;
    modal.whenModal([&](QWidget* w) {
        lookuptest::digita(dlg->Word_Search, QStringLiteral("alfa"));
        lookuptest::tecla(dlg->Word_Search, Qt::Key_Return);
        depoisDoEnter = linhas(2);
        gradeComFoco = QApplication::focusWidget() == dlg->DBGrid1;
        // F3 in the grid searches again with whatever the box holds now.
        dlg->Word_Search->setText(QStringLiteral("gama"));
        lookuptest::tecla(dlg->DBGrid1, Qt::Key_F3);
        depoisDoF3 = linhas(2);
        // Shows that F3 did not confirm, as Enter does from the same grid.
        abertoDepoisDoF3 = w->isVisible();
        lookuptest::tecla(dlg->DBGrid1, Qt::Key_Return);
    });
    EXPECT_EQ(dlg->Open().toInt64(), 30);
    EXPECT_EQ(depoisDoEnter, (QList<qint64>{10, 50, 60}));
    EXPECT_TRUE(gradeComFoco);
    EXPECT_EQ(depoisDoF3, (QList<qint64>{30}));
    EXPECT_TRUE(abertoDepoisDoF3);
}

// Row 3 is the fourth supplier, 40. A double click keeps the row's values for GetResults, as the
// OK button does.
TEST_F(PesquisaGlobalTest, DoubleClickReturnsThatRowsValue)
{
    usaFornecedores();
    modal.whenModal([&](QWidget*) { lookuptest::duploCliqueLinha(dlg->DBGrid1, 3); });
    EXPECT_EQ(dlg->Open().toInt64(), 40);
    EXPECT_EQ(dlg->GetResults(1).toText(), QStringLiteral("DELTA 100% SERVICOS"));
}

// The word is not escaped. "alfa%ltda" becomes "%ALFA%LTDA%", which fits 10 alone. "alfa_" needs
// one more character after ALFA, which 10 and 50 have, while 60 ends there. "100%" finds the names
// holding 100, those of 40 and 90.
TEST_F(PesquisaGlobalTest, PercentAndUnderscoreInTheWordAreWildcards)
{
    usaFornecedores();
    const QList<std::pair<QString, QList<qint64>>> casos{
        {QStringLiteral("alfa%ltda"), {10}},
        {QStringLiteral("alfa_"), {10, 50}},
        {QStringLiteral("100%"), {40, 90}},
    };
    modal.whenModal([&](QWidget* w) {
        for (const auto& [palavra, esperado] : casos) {
            pesquisa(palavra);
            EXPECT_EQ(linhas(2), esperado) << palavra.toStdString();
        }
        testsupport::clickButton(w, QStringLiteral("Cancela"));
    });
    EXPECT_TRUE(dlg->Open().isNull());
}

// OK on an empty grid gives null, like a cancel. It still counts as a confirmation, so GetResults
// gives null here, whereas it throws when nothing has been confirmed yet.
TEST_F(PesquisaGlobalTest, ConfirmingAnEmptyGridReturnsNull)
{
    usaFornecedores();
    modal.whenModal([&](QWidget* w) {
        pesquisa(QStringLiteral("nada assim"));
        EXPECT_TRUE(linhas(2).isEmpty());
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    EXPECT_TRUE(dlg->Open().isNull());
    EXPECT_TRUE(dlg->GetResults(3).isNull());
}

// This statement has no parameter, so WordSearch is false and there is nothing to search with.
// Enter after the sort gives 10, the first supplier by name.
TEST_F(PesquisaGlobalTest, WithoutWordSearchThePanelIsHiddenF3DoesNothingAndTitlesStillSort)
{
    usa({QStringLiteral("SELECT razao_social \"Razão Social\", CODIGO_FORNECEDOR \"Código\" FROM KORVA_MAT.Fornecedor")}, 2,
        false);
    // Kept before Open, to show that neither opening nor F3 changed the statement.
    const QStringList sql = dlg->Query.sql();
    bool painel = true;
    bool menu = true;
    QStringList depoisDoF3;
    QList<qint64> ordenadas;
    modal.whenModal([&](QWidget*) {
        painel = dlg->Panel1->isVisible();
        menu = dlg->Pesquisar1->isEnabled();
        lookuptest::tecla(dlg->DBGrid1, Qt::Key_F3);
        depoisDoF3 = dlg->Query.sql();
        lookuptest::clicaTitulo(dlg->DBGrid1->horizontalHeader(), 0);
        ordenadas = linhas(1);
        lookuptest::tecla(dlg->DBGrid1, Qt::Key_Return);
    });
    EXPECT_EQ(dlg->Open().toInt64(), 10);
    EXPECT_FALSE(painel);
    EXPECT_FALSE(menu);
    EXPECT_EQ(depoisDoF3, sql);
    EXPECT_EQ(ordenadas, (QList<qint64>{10, 50, 20, 40, 70, 30, 90, 60}));
}

// Here a second click on the same title does turn the order round. The word stays bound through
// all three clicks, so the rows remain those of the search.
TEST_F(PesquisaGlobalTest, TitleClicksSortAscendingDescendingAscendingKeepingTheSearch)
{
    usaFornecedores();
    QList<QList<qint64>> ordens;
    QStringList finais;
    QStringList palavras;
    modal.whenModal([&](QWidget* w) {
        pesquisa(QStringLiteral("alfa"));
        for (int i = 0; i < 3; ++i) {
            lookuptest::clicaTitulo(dlg->DBGrid1->horizontalHeader(), 0);
            ordens << linhas(2);
            // The last 40 characters are enough, as the longest ending checked below has 25, with
            // the line end that text() puts after the last line.
            finais << dlg->Query.text().right(40);
            palavras << padrao();
        }
        testsupport::clickButton(w, QStringLiteral("Cancela"));
    });
    EXPECT_TRUE(dlg->Open().isNull());
    EXPECT_EQ(ordens, (QList<QList<qint64>>{{10, 50, 60}, {60, 50, 10}, {10, 50, 60}}));
    ASSERT_EQ(finais.size(), 3);
    EXPECT_TRUE(finais.at(0).endsWith(QStringLiteral("\" ASC /* ORDER ASC */\r\n"))) << finais.at(0).toStdString();
    EXPECT_TRUE(finais.at(1).endsWith(QStringLiteral("\" DESC /* ORDER DESC */\r\n"))) << finais.at(1).toStdString();
    EXPECT_TRUE(finais.at(2).endsWith(QStringLiteral("\" ASC /* ORDER ASC */\r\n"))) << finais.at(2).toStdString();
    EXPECT_EQ(palavras, QStringList(3, QStringLiteral("%ALFA%")));
}

// The click on "Texto" builds a statement that cannot run. After the message the dialog is still
// open, on its old statement and rows, and can be used: row 1 is then confirmed as 50.
TEST_F(PesquisaGlobalTest, FailedReSortSaysErroNoFiltroAndRestoresTheRows)
{
    const QStringList sql{QStringLiteral("SELECT 'anywhere' \"Texto\", razao_social \"Razão Social\", CODIGO_FORNECEDOR \"Código\""),
                          QStringLiteral("  FROM KORVA_MAT.Fornecedor WHERE razao_social like :wordsearch")};
    usa(sql, 3, true);
    QStringList depois;
    QList<qint64> vistas;
    bool aberto = false;
    QString mensagem;
    // The first handler works the dialog. The one registered after it answers the message box,
    // which opens during the title click.
    modal.whenModal([&](QWidget* w) {
        pesquisa(QStringLiteral("alfa"));
        lookuptest::clicaTitulo(dlg->DBGrid1->horizontalHeader(), 0);
        depois = dlg->Query.sql();
        vistas = linhas(2);
        aberto = w->isVisible();
        lookuptest::clicaLinha(dlg->DBGrid1, 1);
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    modal.whenModal([&](QWidget* w) {
        mensagem = testsupport::messageText(w);
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    EXPECT_EQ(dlg->Open().toInt64(), 50);
    EXPECT_EQ(mensagem, QStringLiteral("Erro no filtro!"));
    EXPECT_EQ(depois, sql);
    EXPECT_EQ(vistas, (QList<qint64>{10, 50, 60}));
    EXPECT_TRUE(aberto);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Unlike a failed re-sort, a failed search closes the dialog, and Open passes the database error
// on to its caller.
TEST_F(PesquisaGlobalTest, AFailingSearchEndsTheLookupWithItsError)
{
    // Divides by zero for a three-character pattern only.
    usa({QStringLiteral("SELECT razao_social \"Razão Social\", CODIGO_FORNECEDOR \"Código\" FROM KORVA_MAT.Fornecedor"),
         QStringLiteral(" WHERE razao_social like :wordsearch AND 1 / (LENGTH(:wordsearch) - 3) <> 0")},
        2, true);
    bool fechou = false;
    // The opening binds "%%", two characters, so 1 / (2 - 3) is -1 and all rows pass. Typing "a"
    // binds "%A%", three characters, and 1 / (3 - 3) raises the error.
    modal.whenModal([&](QWidget* w) {
        // No ordering fixes these rows, so they are sorted before comparing.
        EXPECT_EQ(lookuptest::ordenado(linhas(1)), todosFornecedores);
        pesquisa(QStringLiteral("a"));
        fechou = !w->isVisible();
    });
    try {
        dlg->Open();
        // Reached only if Open returned normally, which would mean the error was swallowed.
        ADD_FAILURE() << "the search's error did not reach the caller";
    } catch (const core::DatabaseError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("ORA-01476"));
    }
    EXPECT_TRUE(fechou);
    EXPECT_FALSE(dlg->Query.active());
}

// WordSearch is true but the statement has no parameter to take the word. Open must refuse before
// it shows anything, so no handler is registered.
TEST_F(PesquisaGlobalTest, AStatementWithoutTheWordSearchParameterFailsBeforeShowing)
{
    usa({QStringLiteral("SELECT razao_social \"Razão Social\" FROM KORVA_MAT.Fornecedor")}, 1, true);
    EXPECT_THROW(dlg->Open(), core::Error);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->Query.active());
}

// Both positions count from 1, and the supplier statement has three columns, so 0 and 4 are just
// outside. GetResults also refuses any position until a row has been confirmed.
TEST_F(PesquisaGlobalTest, PositionsOutsideTheColumnsAreRefused)
{
    usaFornecedores();
    dlg->ResultField = 4;
    EXPECT_THROW(dlg->Open(), core::Error);
    dlg->ResultField = 0;
    EXPECT_THROW(dlg->Open(), core::Error);
    EXPECT_FALSE(dlg->Query.active());
    EXPECT_THROW(dlg->GetResults(1), core::Error) << "nothing confirmed yet";
    // confirma sets the supplier statement again, and with it ResultField back to 3.
    ASSERT_EQ(confirma(10).toInt64(), 10);
    EXPECT_THROW(dlg->GetResults(0), core::Error);
    EXPECT_THROW(dlg->GetResults(4), core::Error);
}

// The statement must be the same after the search as before it, with its one parameter, because
// the text goes in as a bound value and not as part of the SQL.
TEST_F(PesquisaGlobalTest, TypedTextIsBoundAsTheParameterAndNeverWritten)
{
    usaFornecedores();
    QStringList sql;
    int parametros = 0;
    QList<qint64> achados;
    QList<qint64> todos;
    modal.whenModal([&](QWidget* w) {
        // Set directly, so the box holds the name exactly as stored.
        dlg->Word_Search->setText(lookuptest::nomeInjecao());
        testsupport::clickButton(w, QStringLiteral("Pesquisar"));
        sql = dlg->Query.sql();
        parametros = dlg->Query.paramCount();
        achados = linhas(2);
        pesquisa(QString());
        todos = linhas(2);
        testsupport::clickButton(w, QStringLiteral("Cancela"));
    });
    EXPECT_TRUE(dlg->Open().isNull());
    EXPECT_EQ(sql, SqlPesquisaFornecedor());
    EXPECT_EQ(parametros, 1);
    EXPECT_EQ(achados, (QList<qint64>{90}));
    // An empty word after that search still lists all eight suppliers, so the typed text changed
    // no data.
    EXPECT_EQ(todos, todosFornecedores);
}

} // namespace
