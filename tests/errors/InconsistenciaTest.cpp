/*
 * Runs the accounting-inconsistency flow from end to end: rows are queued on the server, an
 * accounting error is thrown inside a guarded handler, and the window that opens is read, printed
 * from and closed by modal handlers. The flow records the rows, lists them, shows the window and
 * then clears them; traced statements, the table's row count and the rows still pending tell how
 * far it got. Handlers and forced failures have to be set up before contabilizacaoFalha(), which
 * returns only when the windows are closed. A failure of the flow itself is expected in a plain
 * message box, with F_Erro left untouched.
 */
#include "ErrosFixture.h"

#include "platform/report/Archive.h"
#include "platform/server/Server.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ToolBar.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest/QTest>
#include <cmath>
#include <optional>

namespace {

using server::testing::Inconsistency;

// Compared exactly with both the window's field and the printed header, so the mix of upper and
// lower case matters.
const QString kEmpresa = QStringLiteral("COOPERATIVA ÁRVORE DE AçúCAR LTDA");
// Both ends are the day of the fixed clock in SetUp. The rows are dated January and February, so a
// period taken from them would not match.
const QString kPeriodo = QStringLiteral("15/03/2026 a 15/03/2026");

// Sixty words, an empty line in the middle: longer than the grid's 250.
QString descricaoLonga()
{
    // Each word has 10 characters, so a half has 30 * 10 + 29 = 329 and the whole text 329 + 2 +
    // 329 = 660. The first 250 end inside the 23rd word, well before the empty line.
    QStringList antes, depois;
    for (int i = 1; i <= 30; ++i)
        antes << QStringLiteral("palavra%1").arg(i, 3, 10, QLatin1Char('0'));
    for (int i = 31; i <= 60; ++i)
        depois << QStringLiteral("palavra%1").arg(i, 3, 10, QLatin1Char('0'));
    return antes.join(QLatin1Char(' ')) + QStringLiteral("\n\n") + depois.join(QLatin1Char(' '));
}

// Positions are sums of decimal fractions read back from an archive, so they are compared with a
// tolerance and not with ==.
bool perto(double a, double b)
{
    return std::abs(a - b) < 0.01;
}

// The rows a grid shows, each as the texts of its columns.
QList<QStringList> linhasDaGrade(ui::DataGrid& grade)
{
    QList<QStringList> linhas;
    for (int viewRow = 0; viewRow < grade.viewRowCount(); ++viewRow) {
        // A group row is only a heading in the view and stands for no record, so it adds nothing
        // to the list.
        if (grade.isGroupRow(viewRow))
            continue;
        QStringList textos;
        // dataSetRow turns the position on screen into the record's row; the two differ once the
        // grid is sorted, grouped or filtered.
        for (int c = 0; c < grade.columnCount(); ++c)
            textos << grade.model()->displayText(grade.dataSetRow(viewRow), c);
        linhas << textos;
    }
    return linhas;
}

// Fills the engine's print dialog for an archive file and confirms it.
void imprimeEmArquivo(QWidget* dialogo, const QString& arquivo)
{
    auto* paraArquivo = dialogo->findChild<QCheckBox*>(QStringLiteral("printToFile"));
    auto* tipo = dialogo->findChild<QComboBox*>(QStringLiteral("fileType"));
    auto* nome = dialogo->findChild<QLineEdit*>(QStringLiteral("fileName"));
    ASSERT_TRUE(paraArquivo && tipo && nome) << testsupport::describe(dialogo).toStdString();
    // The report's own defaults are offered first.
    EXPECT_EQ(tipo->currentText(), QStringLiteral("PDF"));
    EXPECT_TRUE(nome->text().endsWith(QStringLiteral("/Report.pdf"))) << nome->text().toStdString();
    paraArquivo->setChecked(true);
    // Matched by its beginning, so whatever follows the name in the list entry does not matter.
    const int arquivoDeRelatorio = tipo->findText(QStringLiteral("Arquivo de relatório"), Qt::MatchStartsWith);
    ASSERT_GE(arquivoDeRelatorio, 0);
    tipo->setCurrentIndex(arquivoDeRelatorio);
    EXPECT_TRUE(nome->text().endsWith(QStringLiteral("/ReportArchive.raf"))) << nome->text().toStdString();
    // Set last, because choosing the type replaces the suggested name, as the check above shows,
    // and would discard a name typed earlier.
    nome->setText(arquivo);
    testsupport::clickButton(dialogo, QStringLiteral("OK"));
}

// Holds copies of a page's size and texts, so it can be used after the archive's page source is
// gone.
struct Pagina {
    double largura = 0, altura = 0;
    std::vector<report::TextRun> textos;
};

std::vector<Pagina> lePaginas(const QString& arquivo)
{
    std::vector<Pagina> paginas;
    std::unique_ptr<report::PageSource> fonte = report::readArchive(arquivo);
    // page(i) gives null past the last page, which ends the loop; the number of pages need not be
    // known beforehand.
    for (int i = 0; const report::Page* p = fonte->page(i); ++i)
        paginas.push_back({p->width(), p->height(), p->texts()});
    return paginas;
}

// Finds the first run whose whole text equals conteudo, so "Empresa" does not match the label
// "Empresa:". The pointer leads into the page's own vector and is valid only as long as that
// vector is unchanged; null means the text is not on the page.
const report::TextRun* texto(const Pagina& pagina, const QString& conteudo)
{
    for (const report::TextRun& t : pagina.textos)
        if (t.text == conteudo)
            return &t;
    return nullptr;
}

} // namespace

// Adds a fixed server clock and the steps the tests share: queue rows, raise the accounting error,
// count what is left in the table.
class InconsistenciaTest : public ErrosTest {
protected:
    void SetUp() override
    {
        ErrosTest::SetUp();
        // Fixes the day from which the expected period, kPeriodo, follows.
        server::setClock([] { return core::DateTime::fromParts(2026, 3, 15, 10, 30); });
    }

    // Queued rows are pending and not yet in the table. Recording puts them there, and clearing
    // empties both: where clearing fails, one row is left in each.
    void enfileira(const QList<Inconsistency>& lista)
    {
        for (const Inconsistency& i : lista)
            server::testing::queueInconsistency(hostConnection(), i);
    }

    // An error of the on-line accounting escaping a handler.
    void contabilizacaoFalha()
    {
        levanta(core::DatabaseError(QStringLiteral("ORA-20310"), server::testing::ctbOnlineMessage));
    }

    // The count comes back as text, hence the comparisons with "0" and "3" as strings.
    QString linhasNaTabela()
    {
        return hostScalar(QStringLiteral("SELECT COUNT(*) FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO"));
    }

    // Schedules reading the plain error box the application shows and closing it.
    void aoExibirCaixa(QString& texto)
    {
        // The handler keeps a reference to texto, so the caller's string has to live until the box
        // has been closed.
        m_modal.whenModal([&texto](QWidget* w) {
            EXPECT_EQ(qobject_cast<TF_Erro*>(w), nullptr) << "the error window showed a failure of the flow";
            texto = testsupport::messageText(w);
            testsupport::clickButton(w, QStringLiteral("OK"));
        });
    }

    // Returns null for any other window, after noting the failure, so callers test the result
    // before using it. EXPECT is used because a fatal ASSERT cannot stand in a function that
    // returns a value.
    static TF_ProcessarContabilizacaoInconsistencia* janelaDe(QWidget* w)
    {
        auto* janela = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w);
        EXPECT_NE(janela, nullptr) << testsupport::describe(w).toStdString();
        return janela;
    }
};

TEST_F(InconsistenciaTest, NoRowsAfterRecordingShowsNothingAndClearsOnce)
{
    // Created after SetUp, so only statements caused by the error are counted. conta adds up
    // occurrences of the text, so a statement that holds it twice counts as two.
    RastreioSql rastreio(hostConnection());
    contabilizacaoFalha();
    EXPECT_EQ(rastreio.conta(QStringLiteral("korva_grava_inconsistencia")), 1);
    EXPECT_EQ(rastreio.conta(QStringLiteral("korva_zera_inconsistencia")), 1);
    // The window was created (its query ran) and is released once the event is over.
    // (the server runs SUBSTR as korva_substr: only that statement uses it here)
    EXPECT_EQ(rastreio.conta(QStringLiteral("korva_substr(")), 2);
    // The window is deleted by a deferred event, and no event loop runs here to deliver it;
    // without this call the window would still be counted.
    processaLiberacoes();
    EXPECT_EQ(janelasDeInconsistencia(), 0);
    // The error window was not shown and keeps what it had.
    EXPECT_TRUE(erro().isHidden());
    EXPECT_TRUE(erro().sMensagemTecnica.isEmpty());
    // No modal window of any kind came up, not even a plain message box.
    EXPECT_EQ(m_modal.handled(), 0);
}

TEST_F(InconsistenciaTest, RowsAreListedByDateThenKindCountedAndGoneAfterClosing)
{
    const QString longa = descricaoLonga();
    // Queued neither by date nor by kind, so the order seen in the grid has to come from the
    // listing.
    enfileira({
        {1, core::DateTime::fromParts(2026, 2, 1), 3, QStringLiteral("NF"), QStringLiteral("300"), QStringLiteral("Conta contábil sem centro de custo")},
        {1, core::DateTime::fromParts(2026, 1, 15), 2, QStringLiteral("NF"), QStringLiteral("200"), QStringLiteral("Fornecedor sem conta")},
        {2, core::DateTime::fromParts(2026, 1, 15), 1, QStringLiteral("DUP"), QStringLiteral("100"), longa},
    });

    // Filled by the handler while the window is open and checked after it is closed, when the rows
    // are gone from the table.
    QList<QStringList> linhas;
    QStringList titulos;
    QList<Qt::Alignment> alinhamentos;
    QList<int> larguras;
    QString rodape, titulo, empresa, periodo, linhasEnquantoAberta;
    QSize tamanho;
    bool caixaDeAgrupamento = false;
    QString imprime, dicaImprime;
    RastreioSql rastreio(hostConnection());
    m_modal.whenModal([&](QWidget* w) {
        TF_ProcessarContabilizacaoInconsistencia* janela = janelaDe(w);
        if (!janela)
            return;
        titulo = janela->windowTitle();
        tamanho = janela->size();
        empresa = janela->sEmpresaContabil;
        periodo = janela->sPeriodoContabil;
        ui::DataGrid& grade = *janela->cxGrid1;
        linhas = linhasDaGrade(grade);
        for (const ui::GridColumn& c : grade.columns()) {
            titulos << c.title;
            alinhamentos << c.titleAlignment;
        }
        // Only the first five columns have a fixed width; the description takes what is left of
        // the grid.
        for (int c = 0; c < 5; ++c)
            larguras << grade.columnWidth(c);
        rodape = grade.footerText(0);
        caixaDeAgrupamento = grade.groupByBoxVisible() && grade.groupByBox()->isVisible();
        imprime = janela->B_Imprime->text();
        dicaImprime = janela->B_Imprime->toolTip();
        // Taken before closing: the recorded rows have to stay in the table as long as the window
        // is up, and the count after closing has to be 0.
        linhasEnquantoAberta = linhasNaTabela();
        janela->B_Sair->click();
    });
    contabilizacaoFalha();

    EXPECT_EQ(titulo, QStringLiteral("Inconsistências Contábeis"));
    EXPECT_EQ(tamanho, QSize(885, 560));
    EXPECT_EQ(empresa, kEmpresa);
    EXPECT_EQ(periodo, kPeriodo);
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("Empresa"), QStringLiteral("Data"), QStringLiteral("Chave"),
                                    QStringLiteral("Espécie"), QStringLiteral("Documento"), QStringLiteral("Descrição")}));
    for (Qt::Alignment a : alinhamentos)
        EXPECT_EQ(a, Qt::AlignCenter);
    EXPECT_EQ(larguras, (QList<int>{76, 74, 69, 126, 146}));
    EXPECT_TRUE(caixaDeAgrupamento);
    // The ampersand marks the shortcut letter and is part of what text() returns, though it is not
    // drawn as such.
    EXPECT_EQ(imprime, QStringLiteral("&Imprime"));
    EXPECT_EQ(dicaImprime, QStringLiteral("Imprimir o relatório"));

    // Queued as documents 300, 200, 100 and expected as 100, 200, 300. 15/01 comes before 01/02,
    // and within 15/01 DUP comes before NF, which puts company 2 ahead of company 1.
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_EQ(linhas[0].mid(0, 5), (QStringList{QStringLiteral("2"), QStringLiteral("15/01/2026"), QStringLiteral("1"),
                                                QStringLiteral("DUP"), QStringLiteral("100")}));
    EXPECT_EQ(linhas[1].mid(0, 5), (QStringList{QStringLiteral("1"), QStringLiteral("15/01/2026"), QStringLiteral("2"),
                                                QStringLiteral("NF"), QStringLiteral("200")}));
    EXPECT_EQ(linhas[2].mid(0, 5), (QStringList{QStringLiteral("1"), QStringLiteral("01/02/2026"), QStringLiteral("3"),
                                                QStringLiteral("NF"), QStringLiteral("300")}));
    // The grid shows the first 250 characters of a longer description.
    EXPECT_EQ(linhas[0][5], longa.left(250));
    EXPECT_EQ(linhas[1][5], QStringLiteral("Fornecedor sem conta"));
    EXPECT_EQ(rodape, QStringLiteral("Total:3"));

    EXPECT_EQ(linhasEnquantoAberta, QStringLiteral("3"));
    // Closing the window has cleared the table, and the next check finds nothing pending on the
    // server either.
    EXPECT_EQ(linhasNaTabela(), QStringLiteral("0"));
    EXPECT_EQ(server::testing::pendingInconsistencies(hostConnection()), 0);
    EXPECT_EQ(rastreio.conta(QStringLiteral("korva_zera_inconsistencia")), 1);
    EXPECT_EQ(janelasDeInconsistencia(), 1); // released, not yet gone
    processaLiberacoes();
    EXPECT_EQ(janelasDeInconsistencia(), 0);
    EXPECT_TRUE(erro().isHidden());
}

TEST_F(InconsistenciaTest, GridGroupsSortsAndFiltersByItsHeadersAndCountsWhatItShows)
{
    enfileira({
        {1, core::DateTime::fromParts(2026, 1, 10), 5, QStringLiteral("NF"), QStringLiteral("1"), QStringLiteral("a")},
        {1, core::DateTime::fromParts(2026, 1, 11), 7, QStringLiteral("DUP"), QStringLiteral("2"), QStringLiteral("b")},
        {1, core::DateTime::fromParts(2026, 1, 12), 6, QStringLiteral("NF"), QStringLiteral("3"), QStringLiteral("c")},
    });
    QStringList chavesDecrescentes;
    int gruposAposAgrupar = 0;
    QString rodapeFiltrado;
    int linhasFiltradas = 0;
    m_modal.whenModal([&](QWidget* w) {
        TF_ProcessarContabilizacaoInconsistencia* janela = janelaDe(w);
        if (!janela)
            return;
        ui::DataGrid& grade = *janela->cxGrid1;
        EXPECT_TRUE(grade.headerSorting());
        EXPECT_TRUE(grade.headerFiltering());
        // The keys are 5, 7, 6 by date, so 7, 6, 5 can come only from sorting on the key: neither
        // the date order nor its reverse gives it.
        grade.sortByColumn(2, Qt::DescendingOrder);
        for (const QStringList& l : linhasDaGrade(grade))
            chavesDecrescentes << l[2];
        // Back to the listing's own order, so that grouping is tried without a sort left over.
        grade.clearSort();
        grade.groupBy(3);
        // Three rows of two kinds, NF and DUP, give two group rows.
        for (int r = 0; r < grade.viewRowCount(); ++r)
            gruposAposAgrupar += grade.isGroupRow(r) ? 1 : 0;
        // -1 takes the grouping away, so the filter is tried on plain rows.
        grade.groupBy(-1);
        // Leaves the two NF rows. The footer has to follow what is shown and fall from 3 to 2.
        grade.setColumnFilter(3, {QStringLiteral("NF")});
        linhasFiltradas = int(linhasDaGrade(grade).size());
        rodapeFiltrado = grade.footerText(0);
        // Closes the window by keyboard instead of B_Sair; the table has to be cleared all the
        // same.
        QTest::keyClick(janela, Qt::Key_Escape);
    });
    contabilizacaoFalha();
    EXPECT_EQ(chavesDecrescentes, (QStringList{QStringLiteral("7"), QStringLiteral("6"), QStringLiteral("5")}));
    EXPECT_EQ(gruposAposAgrupar, 2);
    EXPECT_EQ(linhasFiltradas, 2);
    EXPECT_EQ(rodapeFiltrado, QStringLiteral("Total:2"));
    EXPECT_EQ(linhasNaTabela(), QStringLiteral("0"));
}

TEST_F(InconsistenciaTest, ReportPrintsWholeDescriptionsWithTheSameHeaderEveryTime)
{
    const QString longa = descricaoLonga();
    QList<Inconsistency> lista;
    // Dated 1 January, while the other rows get days 2 to 21 from 2 + i % 20, so this one is
    // listed first and its text is looked for on the first page.
    lista << Inconsistency{2, core::DateTime::fromParts(2026, 1, 1), 1, QStringLiteral("DUP"), QStringLiteral("100"), longa};
    // Enough further rows for more than one page.
    for (int i = 0; i < 70; ++i)
        lista << Inconsistency{1, core::DateTime::fromParts(2026, 1, 2 + i % 20), 10 + i, QStringLiteral("NF"),
                               QString::number(1000 + i), QStringLiteral("Linha %1").arg(i)};
    enfileira(lista);

    testsupport::TempDir pasta;
    const QString primeira = pasta.filePath(QStringLiteral("primeira.raf"));
    const QString segunda = pasta.filePath(QStringLiteral("segunda.raf"));
    QString naGrade;
    m_modal.whenModal([&](QWidget* w) {
        TF_ProcessarContabilizacaoInconsistencia* janela = janelaDe(w);
        if (!janela)
            return;
        // value() gives an empty string when the row or column is missing, so an empty grid fails
        // the comparison below instead of reading out of range.
        naGrade = linhasDaGrade(*janela->cxGrid1).value(0).value(5);
        // Printed twice from the same window to show that the first print leaves the header's
        // labels as they were. Each click returns only when its print dialog is closed.
        janela->B_Imprime->click();
        janela->B_Imprime->click();
        janela->B_Sair->click();
    });
    // These two serve the print dialogs in the order of the clicks, so primeira holds the first
    // print and segunda the second.
    m_modal.whenModal([&](QWidget* w) { imprimeEmArquivo(w, primeira); });
    m_modal.whenModal([&](QWidget* w) { imprimeEmArquivo(w, segunda); });
    contabilizacaoFalha();
    EXPECT_EQ(naGrade, longa.left(250));

    const std::vector<Pagina> um = lePaginas(primeira);
    const std::vector<Pagina> dois = lePaginas(segunda);
    // A single page would prove nothing about headers and footers being repeated.
    ASSERT_GE(um.size(), 2u);
    // Fatal, because the loop below uses the same index for both prints.
    ASSERT_EQ(um.size(), dois.size());

    // Left and top margins; the expected positions below are offsets added to them.
    const double esquerda = 6.35, topo = 6.35;
    // 6.35 + 38.1 = 44.45: a text that starts above this belongs to the header, one below it to
    // the rows or the footer.
    const double fimDoCabecalho = topo + 38.1;
    for (size_t i = 0; i < um.size(); ++i) {
        const Pagina& p = um[i];
        EXPECT_TRUE(perto(p.largura, 210.079));
        EXPECT_TRUE(perto(p.altura, 296.863));
        // Header with both labels filled in, on every page.
        const report::TextRun* titulo = texto(p, QStringLiteral("Relação Inconsistências Contabilização"));
        ASSERT_NE(titulo, nullptr) << "page " << i + 1;
        // Checked by its right edge, 6.35 + 99.748 + 97.102 = 203.2, which does not depend on the
        // measured width of the text. The page number in the footer ends at the same 203.2.
        EXPECT_TRUE(perto(titulo->x + titulo->w, esquerda + 99.748 + 97.102));
        EXPECT_TRUE(titulo->font.bold);
        EXPECT_EQ(titulo->font.size, 14);
        const report::TextRun* empresa = texto(p, kEmpresa);
        ASSERT_NE(empresa, nullptr);
        EXPECT_TRUE(perto(empresa->x, esquerda + 15.61));
        EXPECT_TRUE(perto(empresa->y, topo + 20.638));
        EXPECT_TRUE(empresa->font.italic);
        const report::TextRun* periodo = texto(p, kPeriodo);
        ASSERT_NE(periodo, nullptr);
        EXPECT_TRUE(perto(periodo->y, topo + 25.4));
        for (const char* cabecalho : {"Empresa:", "Período:", "Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"})
            EXPECT_NE(texto(p, QString::fromUtf8(cabecalho)), nullptr) << cabecalho;

        // Footer at the foot of every page, numbered.
        const double rodape = p.altura - 19.05 - 5.027;
        // On a page 296.863 high, rodape is about 272.79 and this text starts near 273.32. It is
        // measured from the foot of the page, so a last page with few rows has to give the same
        // place.
        const report::TextRun* korva = texto(p, QStringLiteral("Korva - Sistemas Corporativos - RB"));
        ASSERT_NE(korva, nullptr) << "page " << i + 1;
        EXPECT_TRUE(perto(korva->y, rodape + 0.529)) << korva->y;
        EXPECT_TRUE(perto(korva->x, esquerda));
        const report::TextRun* emissao = texto(p, QStringLiteral("Emissão:"));
        ASSERT_NE(emissao, nullptr);
        EXPECT_TRUE(perto(emissao->x, esquerda + 138.377));
        // The date of issue is the machine's current date, not the day fixed by server::setClock.
        EXPECT_NE(texto(p, QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))), nullptr);
        ASSERT_NE(texto(p, QStringLiteral("Pag.:")), nullptr);
        // A bare "1" or "2" also occurs among the rows, as a company for instance, so only a run
        // below the top of the footer counts as the page number.
        const report::TextRun* numero = nullptr;
        for (const report::TextRun& t : p.textos)
            if (t.text == QString::number(i + 1) && t.y > rodape)
                numero = &t;
        ASSERT_NE(numero, nullptr) << "page " << i + 1;
        EXPECT_TRUE(perto(numero->x + numero->w, esquerda + 194.998 + 1.852));
        EXPECT_TRUE(perto(numero->y, rodape + 0.529));

        // The second print: the very same header.
        auto cabecalhoDe = [&](const Pagina& pagina) {
            // Gathers the header's texts in the order they stand on the page, so a missing,
            // changed or reordered text makes the two prints differ.
            QStringList textos;
            for (const report::TextRun& t : pagina.textos)
                if (t.y < fimDoCabecalho)
                    textos << t.text;
            return textos;
        };
        EXPECT_EQ(cabecalhoDe(p), cabecalhoDe(dois[i])) << "page " << i + 1;
    }

    // The whole description, wrapped at words in its column, the empty line kept.
    std::vector<report::TextRun> memo;
    // The description's lines are told apart by their left edge, 6.35 + 107.95 = 114.3, and by
    // their first word, as wrapping happens between words.
    for (const report::TextRun& t : um[0].textos)
        if (perto(t.x, esquerda + 107.95) && t.y > fimDoCabecalho && t.text.startsWith(QStringLiteral("palavra")))
            memo.push_back(t);
    // The steps below read the first two lines and look for a gap further down, so a few lines
    // have to be there.
    ASSERT_GE(memo.size(), 4u);
    QStringList partes;
    for (const report::TextRun& t : memo)
        partes << t.text;
    // Joining the lines with spaces has to give the text back with its empty line turned into one
    // space. A word lost, repeated or split by the wrapping would show here.
    EXPECT_EQ(partes.join(QLatin1Char(' ')), QString(longa).replace(QStringLiteral("\n\n"), QStringLiteral(" ")));
    // The distance between the first two lines is the normal line step. An empty line makes a
    // distance of two steps, and the limit of 1.5 lies halfway between the two cases.
    double passo = memo[1].y - memo[0].y;
    int lacuna = -1;
    for (size_t i = 1; i < memo.size(); ++i)
        if (memo[i].y - memo[i - 1].y > passo * 1.5)
            lacuna = int(i);
    ASSERT_GT(lacuna, 0) << "no empty line between the two paragraphs";
    // palavra031 opens the second half of the text, so the gap is where the empty line was and
    // nowhere else.
    EXPECT_TRUE(memo[size_t(lacuna)].text.startsWith(QStringLiteral("palavra031")));
    EXPECT_NEAR(memo[size_t(lacuna)].y - memo[size_t(lacuna) - 1].y, 2 * passo, 0.01);
    // The row grew: the next row starts below the description's last line.
    const report::TextRun* seguinte = texto(um[0], QStringLiteral("Linha 0"));
    ASSERT_NE(seguinte, nullptr);
    // Half a step of room is asked for, so a row that merely overlaps the last line does not pass.
    EXPECT_GT(seguinte->y, memo.back().y + passo / 2);

    EXPECT_EQ(linhasNaTabela(), QStringLiteral("0"));
}

TEST_F(InconsistenciaTest, FailureOfRecordingLeavesWithoutWindowOrClearing)
{
    enfileira({{1, core::DateTime::fromParts(2026, 1, 2), 7, QStringLiteral("NF"), QStringLiteral("1"), QStringLiteral("x")}});
    const QString falha = QStringLiteral("ORA-06550: falha ao gravar as inconsistências");
    // Fails the first step of the flow. Nothing after it may run: the checks below want no
    // listing, no window and no clearing.
    server::testing::failNextStatement(hostConnection(), falha, QStringLiteral("grava_inconsistencia"));
    RastreioSql rastreio(hostConnection());
    QString caixa;
    aoExibirCaixa(caixa);
    contabilizacaoFalha();
    // The plain box shows the server's text as it came, without the translation the error window
    // gives.
    EXPECT_EQ(caixa, falha);
    EXPECT_EQ(rastreio.conta(QStringLiteral("korva_zera_inconsistencia")), 0);
    EXPECT_EQ(rastreio.conta(QStringLiteral("korva_substr(")), 0);
    EXPECT_EQ(janelasDeInconsistencia(), 0);
    // The row was neither recorded nor cleared, so it is still pending on the server.
    EXPECT_EQ(server::testing::pendingInconsistencies(hostConnection()), 1);
    EXPECT_TRUE(erro().sMensagemTecnica.isEmpty());
}

TEST_F(InconsistenciaTest, FailureOfListingStillClearsThenLeaves)
{
    enfileira({{1, core::DateTime::fromParts(2026, 1, 2), 7, QStringLiteral("NF"), QStringLiteral("1"), QStringLiteral("x")}});
    const QString falha = QStringLiteral("ORA-00942: table or view does not exist");
    // A piece of the listing's own SELECT, so recording succeeds and the failure strikes when the
    // window's query runs.
    server::testing::failNextStatement(hostConnection(), falha, QStringLiteral("substr(i.descricao_erro"));
    RastreioSql rastreio(hostConnection());
    QString caixa;
    aoExibirCaixa(caixa);
    contabilizacaoFalha();
    EXPECT_EQ(caixa, falha);
    // Unlike a failed recording, a failed listing leaves recorded rows behind, so they have to be
    // cleared before the error goes on.
    EXPECT_EQ(rastreio.conta(QStringLiteral("korva_zera_inconsistencia")), 1);
    EXPECT_EQ(linhasNaTabela(), QStringLiteral("0"));
    EXPECT_EQ(server::testing::pendingInconsistencies(hostConnection()), 0);
    processaLiberacoes();
    EXPECT_EQ(janelasDeInconsistencia(), 0);
    EXPECT_TRUE(erro().sMensagemTecnica.isEmpty());
}

TEST_F(InconsistenciaTest, FailureOfClearingLeavesAfterTheWindowIsReleased)
{
    enfileira({{1, core::DateTime::fromParts(2026, 1, 2), 7, QStringLiteral("NF"), QStringLiteral("1"), QStringLiteral("x")}});
    const QString falha = QStringLiteral("ORA-04068: existing state of packages has been discarded");
    // Fails the last step, when the rows have been listed and the window has been closed by the
    // user.
    server::testing::failNextStatement(hostConnection(), falha, QStringLiteral("zera_inconsistencia"));
    bool listou = false;
    m_modal.whenModal([&](QWidget* w) {
        if (TF_ProcessarContabilizacaoInconsistencia* janela = janelaDe(w)) {
            // Noted to prove that the window really opened with its row, so the failure came after
            // it and not in its place.
            listou = janela->cxGrid1->visibleRows().size() == 1;
            janela->B_Sair->click();
        }
    });
    QString caixa;
    // Queued second: the box appears only once the list is closed, because clearing comes after
    // that.
    aoExibirCaixa(caixa);
    contabilizacaoFalha();
    EXPECT_TRUE(listou);
    EXPECT_EQ(caixa, falha);
    processaLiberacoes();
    EXPECT_EQ(janelasDeInconsistencia(), 0);
    // Nothing was cleared.
    EXPECT_EQ(server::testing::pendingInconsistencies(hostConnection()), 1);
    // The recorded row is still in the table as well, where a successful clearing leaves none.
    EXPECT_EQ(linhasNaTabela(), QStringLiteral("1"));
}
