/*
 * Checks how a supplier statement is re-sorted by a column title, first as plain text and then on
 * live data. The parameterised cases compare the exact text that OrdenaPorColunaTexto returns.
 * Since that function gets just a text and a title, the direction of the last click has to live in
 * the statement itself, and the expected result of one click serves as the input of the next. The
 * fixture tests call OrdenaPorColuna on an open query, a memory data set and a grid. They check
 * rows, bound word, cursor and recovery after an error, and need the application object and the
 * fixture database, which SetUpTestSuite sets up first.
 */
#include "module/lookup/OrdenaPorColuna.h"

#include "LookupDb.h"
#include "LookupUtil.h"

#include "module/lookup/PesquisasNotas.h"
#include "module/lookup/TGradePesquisa.h"
#include "platform/core/Errors.h"
#include "platform/db/Query.h"

#include <QMessageBox>

namespace {

using lookuptest::LookupDb;

// Follows each line of a statement when its list of lines becomes one text.
const QString CRLF = QStringLiteral("\r\n");
// The comment is part of the expected suffix, and the leading blank parts it from the quoted
// title.
const QString ASC = QStringLiteral(" ASC /* ORDER ASC */");
const QString DESC = QStringLiteral(" DESC /* ORDER DESC */");

// Puts CRLF after each line, the last one too, so "a" and "b" give "a\r\nb\r\n" and an empty list
// gives an empty text.
QString textoDe(const QStringList& linhas)
{
    QString t;
    for (const QString& l : linhas)
        t += l + CRLF;
    return t;
}

// The supplier statement as its caller writes it.
QString fornecedores()
{
    return textoDe(SqlPesquisaFornecedor());
}

// Its head and condition once re-sorted: the head keeps the blank before
// "WHERE" and gains the blank of " where ".
QString cabecaFornecedores(int cliques)
{
    // Each click leaves one more blank, because the rebuilt " where " is set behind a head that
    // already ends in one. With cliques = 3 there are three blanks and then the blank of " where".
    // The first two lines stay as they are, while the parameter is expected in lower case.
    return SqlPesquisaFornecedor().at(0) + CRLF + SqlPesquisaFornecedor().at(1) + CRLF + QString(cliques, QLatin1Char(' '))
           + QStringLiteral(" where razao_social like :wordsearch");
}

// One rewrite. nome becomes part of the test's name, so it must be unique and hold just letters
// and digits. campo is the title without quotes, and depois is the whole expected text.
struct CasoTexto {
    const char* nome;
    QString antes;
    QString campo;
    QString depois;
};

class OrdenaPorColunaTexto_ : public ::testing::TestWithParam<CasoTexto> {};

// Compares whole texts, so a lost blank or line end fails a case just as a wrong ordering does.
TEST_P(OrdenaPorColunaTexto_, RebuildsTheStatement)
{
    const CasoTexto& caso = GetParam();
    EXPECT_EQ(OrdenaPorColunaTexto(caso.antes, caso.campo), caso.depois);
}

// The title as the statement writes it. The function gets it without the quotes and has to add
// them.
const QString razao = QStringLiteral("\"Razão Social\"");
const QString codigo = QStringLiteral("\"Código\"");

// In WhereAndOrderByOnOneLine the keywords are found in any letter case. The head keeps its blank
// before WHERE, so two blanks precede "where", the condition is trimmed to "a > 1", and the old
// "Order By a" gives way to the clicked title. A statement with a condition loses the line end
// after it, while one without a condition keeps its CRLF before the ordering.
INSTANTIATE_TEST_SUITE_P(
    Casos, OrdenaPorColunaTexto_,
    ::testing::Values(
        CasoTexto{"FirstClickAscending", fornecedores(), QStringLiteral("Razão Social"),
                  cabecaFornecedores(1) + QStringLiteral(" order by ") + razao + ASC},
        CasoTexto{"SecondClickDescending", cabecaFornecedores(1) + QStringLiteral(" order by ") + razao + ASC + CRLF,
                  QStringLiteral("Razão Social"), cabecaFornecedores(2) + QStringLiteral(" order by ") + razao + DESC},
        CasoTexto{"ThirdClickAscendingAgain", cabecaFornecedores(2) + QStringLiteral(" order by ") + razao + DESC + CRLF,
                  QStringLiteral("Razão Social"), cabecaFornecedores(3) + QStringLiteral(" order by ") + razao + ASC},
        CasoTexto{"AnotherTitleAscending", cabecaFornecedores(1) + QStringLiteral(" order by ") + razao + ASC + CRLF,
                  QStringLiteral("Código"), cabecaFornecedores(2) + QStringLiteral(" order by ") + codigo + ASC},
        CasoTexto{"NoWhereGainsOnlyTheOrdering", QStringLiteral("SELECT a \"A\", b \"B\" FROM t") + CRLF,
                  QStringLiteral("B"), QStringLiteral("SELECT a \"A\", b \"B\" FROM t") + CRLF + QStringLiteral(" order by \"B\"") + ASC},
        CasoTexto{"ExistingOrderByReplaced", QStringLiteral("SELECT a \"A\", b \"B\" FROM t") + CRLF + QStringLiteral("ORDER BY b DESC") + CRLF,
                  QStringLiteral("A"), QStringLiteral("SELECT a \"A\", b \"B\" FROM t") + CRLF + QStringLiteral(" order by \"A\"") + ASC},
        CasoTexto{"WhereAndOrderByOnOneLine",
                  QStringLiteral("select a \"A\" from t WHERE  a > 1   Order By a") + CRLF, QStringLiteral("A"),
                  QStringLiteral("select a \"A\" from t  where a > 1 order by \"A\"") + ASC},
        CasoTexto{"QuotesInsideTheNameDoubled", QStringLiteral("SELECT a \"Diz \"\"oi\"\"\" FROM t") + CRLF,
                  QStringLiteral("Diz \"oi\""),
                  QStringLiteral("SELECT a \"Diz \"\"oi\"\"\" FROM t") + CRLF + QStringLiteral(" order by \"Diz \"\"oi\"\"\"") + ASC},
        // The statement's own ordering being exactly the quoted name leaves no ordering at all.
        CasoTexto{"OwnOrderingIsTheQuotedName", QStringLiteral("SELECT a \"A\" FROM t ORDER BY \"A\"") + CRLF,
                  QStringLiteral("A"), QStringLiteral("SELECT a \"A\" FROM t ")}),
    [](const ::testing::TestParamInfo<CasoTexto>& info) { return std::string(info.param.nome); });

// ---- on a query of the fixture database ---------------------------------

class OrdenaPorColunaQuery : public ::testing::Test {
protected:
    // The application object comes first, then the shared database is built if no earlier suite
    // has done so.
    static void SetUpTestSuite()
    {
        testsupport::app();
        LookupDb::instance();
    }

    // Gives each test a fresh open query on 10, 50 and 60, the suppliers with ALFA in their name.
    // The statement has to be set before its parameter can be looked up, and the word bound before
    // opening. The parameter is "WordSearch" here and "wordsearch" in the checks, so the tests
    // rely on its name being found in either case.
    void SetUp() override
    {
        query.setSql(SqlPesquisaFornecedor());
        query.paramByName(QStringLiteral("WordSearch")).setAsString(QStringLiteral("%ALFA%"));
        query.open();
    }

    db::Query query;
};

// By name the order is "ALFA MATERIAIS LTDA", "ALFA_BETA IND", "OMEGA ALFA", which makes 10, 50,
// 60 ascending and 60, 50, 10 descending. The code is the third column, index 2.
TEST_F(OrdenaPorColunaQuery, ThreeClicksSortAscendingDescendingAscendingKeepingTheWord)
{
    ASSERT_EQ(lookuptest::inteiros(query, 2), (QList<qint64>{10, 50, 60}));
    const QList<QList<qint64>> esperado{{10, 50, 60}, {60, 50, 10}, {10, 50, 60}};
    const QStringList marcas{ASC, DESC, ASC};
    for (int clique = 0; clique < 3; ++clique) {
        OrdenaPorColuna(&query, QStringLiteral("Razão Social"));
        ASSERT_TRUE(query.active());
        EXPECT_EQ(lookuptest::inteiros(query, 2), esperado.at(clique)) << "click " << clique + 1;
        // After the rewrite the statement is a single list item with line ends inside it, so
        // first() below is the whole text.
        ASSERT_EQ(query.sql().size(), 1);
        EXPECT_TRUE(query.sql().first().endsWith(QStringLiteral(" order by ") + razao + marcas.at(clique)));
        // Replacing the statement must not lose the bound word, or the reopened query would show
        // other rows.
        EXPECT_EQ(query.paramByName(QStringLiteral("wordsearch")).value().toText(), QStringLiteral("%ALFA%"));
    }
    // The last click left "Razão Social" ascending. If the direction were carried over to the new
    // title, this click would sort descending and give 60, 50, 10.
    OrdenaPorColuna(&query, QStringLiteral("Código"));
    EXPECT_EQ(lookuptest::inteiros(query, 2), (QList<qint64>{10, 50, 60}));
    EXPECT_TRUE(query.sql().first().endsWith(QStringLiteral(" order by ") + codigo + ASC));
}

// A memory data set has no statement to rewrite. The call must leave it open, raise nothing and
// leave no wait cursor behind.
TEST_F(OrdenaPorColunaQuery, NotAQueryDoesNothing)
{
    db::MemoryDataSet memoria;
    memoria.setColumns({{QStringLiteral("A"), db::FieldType::Integer}});
    memoria.appendRow({core::Any(qint64(1))});
    memoria.open();
    EXPECT_NO_THROW(OrdenaPorColuna(&memoria, QStringLiteral("A")));
    EXPECT_TRUE(memoria.active());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// When the rebuilt statement cannot be opened, the user gets one message, the caller gets
// SilentAbort, and the query is back on its old statement, rows and word.
TEST_F(OrdenaPorColunaQuery, FailingStatementIsRestoredAfterTheMessage)
{
    // "where" inside a literal cuts the statement where it cannot stand.
    const QStringList antes{QStringLiteral("SELECT 'anywhere' \"Texto\", razao_social \"Razão Social\", CODIGO_FORNECEDOR \"Código\""),
                            QStringLiteral("  FROM KORVA_MAT.Fornecedor WHERE razao_social like :wordsearch")};
    query.setSql(antes);
    query.paramByName(QStringLiteral("WordSearch")).setAsString(QStringLiteral("%ALFA%"));
    query.open();
    testsupport::ModalDriver modal;
    QString mensagem;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    bool esperaNoMeio = false;
    // Set before the call, which blocks while the message box is open. The values are taken
    // inside, since the box is gone once the call returns.
    modal.whenModal([&](QWidget* w) {
        mensagem = testsupport::messageText(w);
        icone = testsupport::messageIcon(w);
        esperaNoMeio = QGuiApplication::overrideCursor() != nullptr;
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    EXPECT_THROW(OrdenaPorColuna(&query, QStringLiteral("Texto")), core::SilentAbort);
    EXPECT_EQ(mensagem, QStringLiteral("Erro no filtro!"));
    EXPECT_EQ(icone, QMessageBox::Critical);
    EXPECT_FALSE(esperaNoMeio) << "the message must not show under the wait cursor";
    // The old statement comes back as its two separate lines, not joined into one text.
    EXPECT_EQ(query.sql(), antes);
    ASSERT_TRUE(query.active());
    // The same three rows show that the query was opened again with the word still bound.
    EXPECT_EQ(lookuptest::inteiros(query, 2), (QList<qint64>{10, 50, 60}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The grid overload gets a column position and finds the title from it. Column 0 shows "Razão
// Social", so the second call turns 10, 50, 60 into 60, 50, 10.
TEST_F(OrdenaPorColunaQuery, ClassicGridSortsByTheClickedColumnsField)
{
    TGradePesquisa grade;
    grade.setDataSet(&query);
    OrdenaPorColuna(static_cast<QTableView*>(&grade), 0);
    EXPECT_EQ(lookuptest::inteiros(query, 2), (QList<qint64>{10, 50, 60}));
    OrdenaPorColuna(static_cast<QTableView*>(&grade), 0);
    EXPECT_EQ(lookuptest::inteiros(query, 2), (QList<qint64>{60, 50, 10}));
    EXPECT_TRUE(query.sql().first().endsWith(QStringLiteral(" order by ") + razao + DESC));
    // The query belongs to the fixture and outlives the grid, so the grid lets go of it before
    // being destroyed.
    grade.setDataSet(nullptr);
}

} // namespace
