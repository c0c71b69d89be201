// The report's rows as a spreadsheet, read back by an independent reader
// (Python's openpyxl): captions, rows, cell types and formats, and totals
// that equal the report's own.

#include "NotasDb.h"

#include "module/invoices/PlanilhaNotas.h"
#include "module/invoices/RequisicaoNotas.h"
#include "platform/core/Errors.h"
#include "platform/report/Output.h"
#include "platform/report/Progress.h"
#include "platform/report/Run.h"
#include "platform/report/Spreadsheet.h"
#include "platform/server/Testing.h"
#include "support/ChildProcess.h"
#include "support/Planilha.h"
#include "support/QtApp.h"
#include "support/Recalculo.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include "platform/core/OutputFile.h"
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One sheet as the reader saw it.
struct Folha {
    // The order of these four fields matters: lePlanilha fills them by position.
    QString nome;
    // The cell at which the panes are frozen, as text: "A2" keeps the first row in view.
    QString congelada;
    // The range under the automatic filter, as text, such as "A1:Q4".
    QString filtro;
    // An array of rows, each an array of cell objects. The keys the tests read from a cell are
    // value, type, format, formula and bold.
    QJsonArray linhas;

    // Both indices count from zero, so row 1 here is row 2 in a formula. QJsonArray gives an
    // undefined value outside its bounds, which turns into an empty object: its text is empty and
    // its number 0.0.
    QJsonObject celula(int linha, int coluna) const
    {
        return linhas.at(linha).toArray().at(coluna).toObject();
    }
    // The cells of a row as plain text, whatever their type: 1000.0 reads "1000", 250.75 reads
    // "250.75" and an empty cell reads "". Types and formats have to be checked through celula.
    QStringList linha(int i) const
    {
        QStringList textos;
        for (const QJsonValue& c : linhas.at(i).toArray())
            textos << c.toObject().value(QStringLiteral("value")).toVariant().toString();
        return textos;
    }
    // The column under a caption of the header.
    int coluna(const QString& titulo) const
    {
        // The caption must match whole, so "Valor" does not find "Valor Total". A caption that is
        // not in the header gives -1.
        const QStringList cabecalho = linha(0);
        return int(cabecalho.indexOf(titulo));
    }
    double numero(int linha, const QString& titulo) const
    {
        // With an unknown caption the index -1 leads to an empty cell and the result is 0.0, so an
        // expected zero does not by itself show that the column exists.
        return celula(linha, coluna(titulo)).value(QStringLiteral("value")).toDouble();
    }
};

// Turns the support reader's JSON into Folha values, keeping the order of the sheets. The call
// inside needs its namespace, or it would name this function itself.
QList<Folha> lePlanilha(const QString& arquivo)
{
    const QJsonObject doc = testsupport::lePlanilha(arquivo);
    QList<Folha> folhas;
    for (const QJsonValue& v : doc.value(QStringLiteral("sheets")).toArray()) {
        const QJsonObject o = v.toObject();
        folhas << Folha{o.value(QStringLiteral("name")).toString(), o.value(QStringLiteral("freeze")).toString(),
                        o.value(QStringLiteral("autofilter")).toString(), o.value(QStringLiteral("rows")).toArray()};
    }
    return folhas;
}

// The data is chosen so that both kinds of report give three lines: invoice A has two tax lines
// and two items, invoice B one of each. Tests that add invoices count on from these three.
class PlanilhaNotasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.basico();
        db.material(10, QStringLiteral("Parafuso"), QStringLiteral("UN"));
        db.material(20, QStringLiteral("Arruela"), QStringLiteral("CX"));
        // The series has leading zeros, which a numeric cell would lose.
        notaA = db.nota({.numero = 7, .serie = QStringLiteral("001"), .entrada = QDate(2026, 3, 10), .valorTotal = 1000.0});
        // Tax 1 is ICMS and tax 2 is IPI in the totals the tests expect. With invoice B the bases
        // are 300 for ICMS and 50 for IPI.
        db.tributo(notaA, {.tipoImposto = 1, .base = 100.0, .imposto = 18.0});
        db.tributo(notaA, {.tipoImposto = 2, .aliquota = 10.0, .base = 50.0, .imposto = 5.0});
        itemA = db.item(notaA, {.material = 10, .quantidade = 2.0, .valorUnitario = 10.0, .mercadoria = 20.0});
        db.item(notaA, {.material = 20, .quantidade = 3.5, .valorUnitario = 4.0, .mercadoria = 14.0});
        // The complement makes this invoice's number read "8 A 2", and its value has cents so that
        // rounding to whole numbers would show.
        notaB = db.nota({.numero = 8, .complemento = 2, .entrada = QDate(2026, 5, 2), .valorTotal = 250.75});
        db.tributo(notaB, {.tipoImposto = 1, .base = 200.0, .imposto = 36.0});
        db.item(notaB, {.material = 10, .quantidade = 1.0, .valorUnitario = 5.5, .mercadoria = 5.5});
        // The two instalments, 600 and 400, add up to the value of invoice A. Invoice B has none,
        // so the instalment sheet must pass it over.
        const qint64 titulo = db.titulo(notaA, 600.0, QDate(2026, 4, 10));
        db.titulo(notaA, 400.0, QDate(2026, 5, 10));
        Q_UNUSED(titulo);
        // The asset hangs on the first item of invoice A, which is why itemA is kept.
        db.bem(555, QStringLiteral("Furadeira"), itemA);
    }

    // A request for the whole of 2026. Type 0 gives the tax layouts and 1 the itemised one; within
    // type 0 the grouping picks the layout by date (0), by CGC (1) or by invoice number (2).
    static PedidoNotas ano(int tipo, int agrupamento = 0)
    {
        PedidoNotas p;
        p.inicial = core::DateTime::fromParts(2026, 1, 1);
        p.dataFinal = core::DateTime::fromParts(2026, 12, 31);
        p.tipo = tipo;
        p.agrupamento = agrupamento;
        return p;
    }

    NotasDb db;
    testsupport::TempDir tmp;
    qint64 notaA = 0, notaB = 0, itemA = 0;
};

TEST_F(PlanilhaNotasTest, ByDateSheetHasTheLayoutsColumnsTypesAndTotals)
{
    RequisicaoNotas r(db.database());
    const RelatorioAberto aberto = r.abre(ano(0, 0));
    // The report's own figures: the statement's tax totals, and the engine's
    // sums of the invoice value and cost over the lines that carry them.
    const std::vector<Linha> linhas = db.executa(QStringLiteral("Q_NotasData"), RequisicaoNotas::filtro(ano(0, 0)));
    // Two tax lines of invoice A and one of invoice B. Stopping here also protects linhas.front()
    // further down.
    ASSERT_EQ(linhas.size(), 3u);
    double valorTotal = 0, custoTotal = 0;
    // A plain sum over the lines is right because the statement gives the invoice value on one
    // line per invoice, making 1000 + 250.75. The sheet repeats the value and so needs a condition
    // in its formula.
    for (const Linha& l : linhas) {
        valorTotal += l.numero(QStringLiteral("TOTAL_NOTA"));
        custoTotal += l.numero(QStringLiteral("VALOR_TOTAL"));
    }

    const QString arquivo = tmp.filePath(QStringLiteral("data.xlsx"));
    const planilha_notas::Resultado res = planilha_notas::grava(r, aberto, arquivo);
    EXPECT_EQ(res.linhas, 3);
    const QList<Folha> folhas = lePlanilha(arquivo);
    // Later checks index both sheets, so a wrong count has to end the test here.
    ASSERT_EQ(folhas.size(), 2);
    EXPECT_EQ(folhas[0].nome, QStringLiteral("Notas"));
    EXPECT_EQ(folhas[1].nome, QStringLiteral("Filtros"));
    const Folha& f = folhas[0];

    const QStringList cabecalho = {"Data Entrada", "Emp",     "Número",     "Série", "Fornecedor", "Propriedade",
                                   "Categoria",    "Valor Total", "Custo Total", "Nat. Op.", "Imposto", "Base",
                                   "Aliq.",        "Valor",   "Isentas",    "Outras", "Linha na nota"};
    EXPECT_EQ(f.linha(0), cabecalho);
    for (int c = 0; c < cabecalho.size(); ++c)
        EXPECT_TRUE(f.celula(0, c).value(QStringLiteral("bold")).toBool()) << c;
    EXPECT_EQ(f.congelada, QStringLiteral("A2"));
    // Seventeen columns reach from A to Q, and the header with three lines fills rows 1 to 4. The
    // totals below stay outside the filter, so sorting or filtering does not move them.
    EXPECT_EQ(f.filtro, QStringLiteral("A1:Q4"));
    // Three lines, then Total, ICMS and IPI.
    ASSERT_EQ(f.linhas.size(), 1 + 3 + 3);

    // The type letters are those of openpyxl: d for a date, n for a number, s for text.
    struct Tipo {
        const char* coluna;
        const char* tipo;
        const char* formato;
    };
    // "Número" is text and not a number because a complement is written into it, as in "8 A 2".
    const Tipo tipos[] = {
        {"Data Entrada", "d", "dd/mm/yyyy"}, {"Emp", "n", "General"},      {"Número", "s", "General"},
        {"Série", "s", "General"},           {"Valor Total", "n", "#,##0.00"}, {"Base", "n", "#,##0.00"},
        {"Aliq.", "n", "#,##0.00"},          {"Linha na nota", "n", "General"},
    };
    for (int linha = 1; linha <= 3; ++linha)
        for (const Tipo& t : tipos) {
            const QJsonObject c = f.celula(linha, f.coluna(QString::fromUtf8(t.coluna)));
            EXPECT_EQ(c.value(QStringLiteral("type")).toString(), QLatin1String(t.tipo)) << t.coluna << " row " << linha;
            EXPECT_EQ(c.value(QStringLiteral("format")).toString(), QLatin1String(t.formato)) << t.coluna;
        }
    // Leading zeros of the series and the complement of the number stay.
    QStringList series, numeros, linhasNaNota, valores;
    // Collected down the column first, so that a failure shows the three values together.
    for (int linha = 1; linha <= 3; ++linha) {
        series << f.linha(linha).at(f.coluna(QStringLiteral("Série")));
        numeros << f.linha(linha).at(f.coluna(QStringLiteral("Número")));
        linhasNaNota << f.linha(linha).at(f.coluna(QStringLiteral("Linha na nota")));
        valores << f.linha(linha).at(f.coluna(QStringLiteral("Valor Total")));
    }
    EXPECT_EQ(series, (QStringList{"001", "001", "1"}));
    EXPECT_EQ(numeros, (QStringList{"7", "7", "8 A 2"})) << "the invoice's columns repeat on its second tax line";
    EXPECT_EQ(linhasNaNota, (QStringList{"1", "2", "1"}));
    // Invoice A's value stands on both of its lines, which is what the conditional total below has
    // to allow for.
    EXPECT_EQ(valores, (QStringList{"1000", "1000", "250.75"}));
    EXPECT_EQ(f.linha(1).at(f.coluna(QStringLiteral("Data Entrada"))), QStringLiteral("2026-03-10 00:00"));

    // Totals: formulas whose saved values equal the report's own totals.
    const int total = 4;
    // Row 4 counted from zero is row 5 of the sheet, right below the lines in rows 2 to 4.
    EXPECT_EQ(f.linha(total).at(0), QStringLiteral("Total"));
    const QJsonObject valor = f.celula(total, f.coluna(QStringLiteral("Valor Total")));
    // Column Q is "Linha na nota" and H is "Valor Total". Adding only where Q is 1 takes each
    // invoice once: 1000 + 250.75 = 1250.75, where a plain sum would give 2250.75.
    EXPECT_EQ(valor.value(QStringLiteral("formula")).toString(), QStringLiteral("=SUMIF(Q2:Q4,1,H2:H4)"));
    EXPECT_DOUBLE_EQ(valor.value(QStringLiteral("value")).toDouble(), valorTotal);
    EXPECT_DOUBLE_EQ(f.numero(total, QStringLiteral("Custo Total")), custoTotal);
    // A tax base belongs to its own line and is not repeated, so here a plain sum is right: 100 +
    // 50 + 200 = 350.
    EXPECT_EQ(f.celula(total, f.coluna(QStringLiteral("Base"))).value(QStringLiteral("formula")).toString(),
              QStringLiteral("=SUM(L2:L4)"));
    EXPECT_DOUBLE_EQ(f.numero(total, QStringLiteral("Base")), 350.0);
    // The TOTAL_ columns hold the totals of the whole run, so they can be read from the first
    // line.
    const Linha& l = linhas.front();
    struct Imposto {
        int linha;
        const char* nome;
        const char* colunas[4];
    };
    // The names in colunas follow the order of medidas below, since the two are walked with the
    // same index.
    const Imposto impostos[] = {
        {5, "ICMS", {"TOTAL_BASE_CALCULO_ICMS", "TOTAL_IMPOSTO_CREDITADA_ICMS", "TOTAL_ISENTAS_ICMS", "TOTAL_OUTRAS_ICMS"}},
        {6, "IPI", {"TOTAL_BASE_CALCULO_IPI", "TOTAL_IMPOSTO_CREDITADO_IPI", "TOTAL_ISENTAS_IPI", "TOTAL_OUTRAS_IPI"}},
    };
    const char* medidas[] = {"Base", "Valor", "Isentas", "Outras"};
    for (const Imposto& i : impostos) {
        EXPECT_EQ(f.linha(i.linha).at(0), QLatin1String(i.nome));
        for (int m = 0; m < 4; ++m) {
            // Compares the value saved with the formula, which the writer supplies. That the
            // formula itself gives this figure is checked by the recalculation test.
            EXPECT_DOUBLE_EQ(f.numero(i.linha, QLatin1String(medidas[m])), l.numero(QLatin1String(i.colunas[m])))
                << i.nome << " " << medidas[m];
            EXPECT_TRUE(f.celula(i.linha, f.coluna(QLatin1String(medidas[m])))
                            .value(QStringLiteral("formula")).toString().startsWith(QStringLiteral("=SUMIFS(")));
        }
    }
    // The ICMS bases of both invoices, 100 + 200. A figure written out by hand guards against the
    // sheet and the statement being wrong in the same way.
    EXPECT_DOUBLE_EQ(f.numero(5, QStringLiteral("Base")), 300.0);

    // The filters, the user and the print date.
    const Folha& filtros = folhas[1];
    // Then, after a blank row, the totals of the taxes the run printed.
    ASSERT_EQ(filtros.linhas.size(), 8 + 1 + 1 + 2);
    // Rows 0 to 7 are the filters, row 8 is blank, row 9 is the heading and the two taxes follow.
    EXPECT_EQ(filtros.linha(9).at(0), QStringLiteral("Total por imposto"));
    EXPECT_EQ(filtros.linha(10).at(0), QStringLiteral("ICMS"));
    EXPECT_EQ(filtros.linha(11).at(0), QStringLiteral("IPI"));
    EXPECT_EQ(filtros.linha(0).mid(0, 3), (QStringList{"Empresa:", "< Todas >", ""}));
    // The end of the period is shown as it was asked for, at midnight, and not as the 23:59:59
    // that the filter binds.
    EXPECT_EQ(filtros.linha(3).mid(0, 3), (QStringList{"Período:", "2026-01-01 00:00", "2026-12-31 00:00"}));
    EXPECT_EQ(filtros.celula(3, 1).value(QStringLiteral("type")).toString(), QStringLiteral("d"));
    EXPECT_EQ(filtros.linha(6).mid(0, 2), (QStringList{"Usuário:", l.texto(QStringLiteral("USUARIO"))}));
    EXPECT_EQ(filtros.linha(7).at(0), QStringLiteral("Emissão:"));
    // The print time changes from run to run, so the label and the format are checked but not the
    // value.
    EXPECT_EQ(filtros.celula(7, 1).value(QStringLiteral("format")).toString(), QStringLiteral("dd/mm/yyyy hh:mm"));
}

TEST_F(PlanilhaNotasTest, TheFiltersSheetTotalsEveryTaxInTheOrderOfTheTaxTable)
{
    // A tax whose code comes before IPI's, added last; a line of each kind.
    db.tipoImposto(0, QStringLiteral("ISS"));
    // The code 0 puts ISS ahead of ICMS although it is added last, so an order of first appearance
    // would fail.
    db.tributo(notaB, {.tipoImposto = 0, .aliquota = 5.0, .base = 300.10, .imposto = 15.01});
    // This IPI line has no tax value and its base is expected under "Outras". The IPI base
    // therefore stays 50 while "Outras" becomes 70.20.
    db.tributo(notaB, {.tipoImposto = 2, .tipoTributacao = 3, .base = 70.20, .imposto = std::nullopt});
    RequisicaoNotas r(db.database());
    const RelatorioAberto aberto = r.abre(ano(0, 2));
    const QString arquivo = tmp.filePath(QStringLiteral("impostos.xlsx"));
    planilha_notas::grava(r, aberto, arquivo);
    const QList<Folha> folhas = lePlanilha(arquivo);
    ASSERT_GE(folhas.size(), 2);
    const Folha& f = folhas[1];
    // The heading is looked up instead of taken from a fixed row, so the test does not depend on
    // how many filters stand above it.
    int titulo = -1;
    // value(0) gives an empty text for a row without cells, where at(0) would be out of range.
    for (int i = 0; i < f.linhas.size(); ++i)
        if (f.linha(i).value(0) == QLatin1String("Total por imposto"))
            titulo = i;
    ASSERT_GE(titulo, 0);
    EXPECT_EQ(f.linha(titulo), (QStringList{"Total por imposto", "Base", "Valor", "Isentas", "Outras"}));
    // Base, value, exempt, other of each tax, as the statement's lines add up.
    const QList<QList<QVariant>> esperado = {
        {"ISS", 300.10, 15.01, 0.0, 0.0},
        {"ICMS", 300.0, 54.0, 0.0, 0.0},
        {"IPI", 50.0, 5.0, 0.0, 70.20},
    };
    ASSERT_GE(f.linhas.size(), titulo + 1 + esperado.size());
    for (int i = 0; i < esperado.size(); ++i) {
        EXPECT_EQ(f.linha(titulo + 1 + i).value(0), esperado[i][0].toString());
        for (int c = 1; c <= 4; ++c) {
            const QJsonObject cel = f.celula(titulo + 1 + i, c);
            // Sums such as 300.10 have no exact binary form, so a tiny tolerance stands in for
            // equality.
            EXPECT_NEAR(cel.value(QStringLiteral("value")).toDouble(), esperado[i][c].toDouble(), 1e-9)
                << i << "," << c;
        }
    }
    // Nothing may follow the last tax.
    EXPECT_EQ(f.linhas.size(), titulo + 1 + esperado.size());
}

TEST_F(PlanilhaNotasTest, GroupKeyIsAColumnOfItsOwn)
{
    // An empty valores means that the keys are not compared one by one; the first is then checked
    // for being text.
    struct Caso {
        int agrupamento;
        const char* chave;
        QStringList valores;
    };
    // Under grouping 2 the key of the second invoice is the bare "8", without the complement that
    // "Número" shows as "8 A 2".
    const Caso casos[] = {
        {1, "CGC", {}},
        {2, "NÚMERO NOTA", {"7", "7", "8"}},
    };
    for (const Caso& c : casos) {
        RequisicaoNotas r(db.database());
        const QString arquivo = tmp.filePath(QStringLiteral("g%1.xlsx").arg(c.agrupamento));
        // The key takes column 0 and pushes the others one to the right, which is why the tests
        // find columns by caption.
        planilha_notas::grava(r, r.abre(ano(0, c.agrupamento)), arquivo);
        const QList<Folha> folhas = lePlanilha(arquivo);
        ASSERT_FALSE(folhas.isEmpty());
        const Folha& f = folhas[0];
        EXPECT_EQ(f.linha(0).at(0), QString::fromUtf8(c.chave));
        // Grouping adds a column but no rows: header, three lines, then Total, ICMS and IPI.
        ASSERT_EQ(f.linhas.size(), 1 + 3 + 3);
        QStringList valores;
        for (int i = 1; i <= 3; ++i) {
            valores << f.linha(i).at(0);
            EXPECT_FALSE(f.linha(i).at(0).isEmpty()) << "the key on every line";
        }
        if (!c.valores.isEmpty())
            EXPECT_EQ(valores, c.valores);
        else
            EXPECT_EQ(f.celula(1, 0).value(QStringLiteral("type")).toString(), QStringLiteral("s"));
    }
}

TEST_F(PlanilhaNotasTest, ItemisedSheetWithInstalmentsAndAssetRecords)
{
    RequisicaoNotas r(db.database());
    PedidoNotas p = ano(1);
    // Both flags are needed for the two extra sheets; without them the same request gives two
    // sheets.
    p.vencimentos = true;
    p.patrimonio = true;
    const RelatorioAberto aberto = r.abre(p);
    // The report's own invoice total comes from a run of the layout.
    testsupport::app();
    {
        // Asking for the page count makes the run lay the report out. The total is read from r
        // afterwards, once that has been done.
        std::unique_ptr<report::ReportRun> run = aberto.layout.createRun();
        ASSERT_GE(run->pageCount(), 1);
    }
    const double totalDoRelatorio = r.totalProdutos();
    // Invoice A has two items but enters once: 1000 + 250.75.
    ASSERT_DOUBLE_EQ(totalDoRelatorio, 1250.75);

    const QString arquivo = tmp.filePath(QStringLiteral("itens.xlsx"));
    EXPECT_EQ(planilha_notas::grava(r, aberto, arquivo).linhas, 3);
    const QList<Folha> folhas = lePlanilha(arquivo);
    ASSERT_EQ(folhas.size(), 4);
    EXPECT_EQ(folhas[2].nome, QStringLiteral("Vencimentos"));
    EXPECT_EQ(folhas[3].nome, QStringLiteral("Patrimônio"));

    const Folha& f = folhas[0];
    EXPECT_EQ(f.linha(0),
              (QStringList{"Emp", "Emissão", "Nota", "Série", "Fornecedor", "Nat. Op.", "Categoria", "Valor Total",
                           "Custo Total", "Almox.", "Material", "Nome", "Caixas/Peças", "Quantidade", "Und.", "Unitário",
                           "Valor", "Linha na nota"}));
    // The itemised sheet ends in a single total row, as it has no tax columns to break down.
    ASSERT_EQ(f.linhas.size(), 1 + 3 + 1);
    // Quantities keep four decimals where amounts of money keep two.
    EXPECT_EQ(f.celula(1, f.coluna(QStringLiteral("Quantidade"))).value(QStringLiteral("format")).toString(),
              QStringLiteral("#,##0.0000"));
    EXPECT_EQ(f.celula(1, f.coluna(QStringLiteral("Und."))).value(QStringLiteral("type")).toString(), QStringLiteral("s"));
    EXPECT_DOUBLE_EQ(f.numero(4, QStringLiteral("Valor Total")), totalDoRelatorio);
    // The item quantities of both invoices: 2 + 3.5 + 1.
    EXPECT_DOUBLE_EQ(f.numero(4, QStringLiteral("Quantidade")), 6.5);
    EXPECT_DOUBLE_EQ(f.numero(4, QStringLiteral("Valor")), 20.0 + 14.0 + 5.5);

    const Folha& v = folhas[2];
    EXPECT_EQ(v.linha(0), (QStringList{"Emp", "Nota", "Série", "Fornecedor", "Vencimento", "Valor"}));
    // Invoice A appears on two item lines, so listing the instalments per line would give four of
    // them.
    ASSERT_EQ(v.linhas.size(), 1 + 2 + 1) << "invoice 7's two instalments, once each, and the total";
    EXPECT_EQ(v.linha(1).at(1), QStringLiteral("7"));
    EXPECT_EQ(v.linha(1).at(4), QStringLiteral("2026-04-10 00:00"));
    EXPECT_EQ(v.celula(1, 4).value(QStringLiteral("type")).toString(), QStringLiteral("d"));
    // Row 3 is the total, below the header and the two instalments: 600 + 400.
    EXPECT_DOUBLE_EQ(v.numero(3, QStringLiteral("Valor")), 1000.0);

    const Folha& b = folhas[3];
    // A header and one asset, with no total row below.
    ASSERT_EQ(b.linhas.size(), 1 + 1);
    EXPECT_EQ(b.linha(1).at(b.coluna(QStringLiteral("Bem"))), QStringLiteral("555"));
    EXPECT_EQ(b.linha(1).at(b.coluna(QStringLiteral("Descrição"))), QStringLiteral("Furadeira"));
    EXPECT_EQ(b.linha(1).at(b.coluna(QStringLiteral("Material"))), QStringLiteral("10"));
}

// Two invoices of one day, company, supplier and number (series 1 and 2) take
// turns in the itemised order, material by material: each counts once in the
// totals, as in the report's "Total Geral", and its instalments are listed once.
TEST_F(PlanilhaNotasTest, InvoicesTakingTurnsCountOnce)
{
    // Material 15 falls between 10 and 20, so ordering by material puts the line of the second
    // invoice between the two lines of the first.
    db.material(15, QStringLiteral("Porca"), QStringLiteral("UN"));
    const qint64 c = db.nota({.numero = 9, .serie = QStringLiteral("1"), .entrada = QDate(2026, 6, 1), .valorTotal = 300.0});
    const qint64 d = db.nota({.numero = 9, .serie = QStringLiteral("2"), .entrada = QDate(2026, 6, 1), .valorTotal = 40.0});
    db.item(c, {.material = 10, .quantidade = 1.0, .valorUnitario = 1.0, .mercadoria = 1.0});
    db.item(d, {.material = 15, .quantidade = 1.0, .valorUnitario = 1.0, .mercadoria = 1.0});
    db.item(c, {.material = 20, .quantidade = 1.0, .valorUnitario = 1.0, .mercadoria = 1.0});
    // Only the first of the two has an instalment, and its lines are not next to each other.
    // Comparing with the previous line alone would list it twice.
    db.titulo(c, 300.0, QDate(2026, 7, 1));

    RequisicaoNotas r(db.database());
    PedidoNotas p = ano(1);
    p.vencimentos = true;
    const RelatorioAberto aberto = r.abre(p);
    testsupport::app();
    {
        std::unique_ptr<report::ReportRun> run = aberto.layout.createRun();
        ASSERT_GE(run->pageCount(), 1);
    }
    // The four invoices once each give 1590.75; counting the 300 again when its invoice comes back
    // would give 1890.75.
    ASSERT_DOUBLE_EQ(r.totalProdutos(), 1000.0 + 250.75 + 300.0 + 40.0);

    const QString arquivo = tmp.filePath(QStringLiteral("itens.xlsx"));
    EXPECT_EQ(planilha_notas::grava(r, aberto, arquivo).linhas, 6);
    const QList<Folha> folhas = lePlanilha(arquivo);
    ASSERT_GE(folhas.size(), 3);
    const Folha& f = folhas[0];
    ASSERT_EQ(f.linhas.size(), 1 + 6 + 1);
    QStringList series;
    // The fixture's three lines fill rows 1 to 3, and the June invoices come after them by date.
    for (int linha = 4; linha <= 6; ++linha)
        series << f.linha(linha).at(f.coluna(QStringLiteral("Série")));
    // Checks the situation itself: without the alternation the expectations below would pass for
    // the wrong reason.
    ASSERT_EQ(series, (QStringList{"1", "2", "1"})) << "the invoices of number 9 take turns";
    QStringList linhasNaNota;
    for (int linha = 4; linha <= 6; ++linha)
        linhasNaNota << f.linha(linha).at(f.coluna(QStringLiteral("Linha na nota")));
    // Starting to count anew at each change of invoice would give 1, 1, 1, and the total that adds
    // where this is 1 would then take the 300 twice.
    EXPECT_EQ(linhasNaNota, (QStringList{"1", "1", "2"})) << "numbered by each invoice's own key";
    EXPECT_DOUBLE_EQ(f.numero(7, QStringLiteral("Valor Total")), r.totalProdutos());
    const Folha& v = folhas[2];
    ASSERT_EQ(v.nome, QStringLiteral("Vencimentos"));
    ASSERT_EQ(v.linhas.size(), 1 + 3 + 1) << "invoice 7's two instalments and invoice 9's one, once each, and the total";
    // 600 + 400 of invoice 7 and 300 of invoice 9.
    EXPECT_DOUBLE_EQ(v.numero(4, QStringLiteral("Valor")), 1300.0);
}

// The workbooks ask to be recalculated on load, so what a user sees is what
// the formulas give: recalculated by LibreOffice, every layout's totals row
// equals the report's figures and the database's own sums, with two invoices
// of one day, company, supplier and number taking turns in every layout.
TEST_F(PlanilhaNotasTest, TotalsRecalculatedByAnotherProgramEqualTheReport)
{
    db.material(15, QStringLiteral("Porca"), QStringLiteral("UN"));
    // Values with cents, so that a total rounded on the way would differ from the database's.
    const qint64 c = db.nota({.numero = 9, .serie = QStringLiteral("1"), .entrada = QDate(2026, 6, 1), .valorTotal = 300.10});
    const qint64 d = db.nota({.numero = 9, .serie = QStringLiteral("2"), .entrada = QDate(2026, 6, 1), .valorTotal = 40.02});
    // The order of the materials makes the two invoices alternate in the itemised layout.
    for (const auto& [nota, material] : std::vector<std::pair<qint64, qint64>>{{c, 10}, {d, 15}, {c, 20}})
        db.item(nota, {.material = material, .quantidade = 1.0, .quantidadeCaixa = 3.337, .valorUnitario = 1.0, .mercadoria = 1.0});
    // Both invoices get one line under each of the same two natures of operation, which mixes
    // their lines in the tax layouts as well.
    for (qint64 nota : {c, d}) {
        db.tributo(nota, {.natureza = 1102, .tipoImposto = 1, .base = 10.0, .imposto = 1.8});
        db.tributo(nota, {.natureza = 1403, .tipoImposto = 2, .base = 5.0, .imposto = 0.5});
    }

    // The database's own sums, each invoice once.
    db::Query soma;
    soma.setDatabase(&db.database());
    // Reads the invoice table without joining items or taxes, so no invoice can be counted more
    // than once.
    soma.setSqlText(QStringLiteral("SELECT SUM(VALOR_TOTAL) VALOR, SUM(KORVA_MAT.CUSTO_TOTAL_NOTA(SEQUENCIAL_NOTA_ENTRADA)) CUSTO "
                                   "FROM KORVA_MAT.NOTA_ENTRADA"));
    soma.open();
    const double valor = soma.fieldByName(QStringLiteral("VALOR")).asFloat();
    const double custo = soma.fieldByName(QStringLiteral("CUSTO")).asFloat();
    soma.close();
    // Confirms the query against the values put in, 1590.87 in all, before it is used as the
    // yardstick.
    ASSERT_NEAR(valor, 1000.0 + 250.75 + 300.10 + 40.02, 1e-9);

    testsupport::app();
    RequisicaoNotas r(db.database());
    QStringList arquivos;
    // Pairs of type and grouping. The itemised one has to stay first: the checks below treat index
    // 0 as the layout with a single total row and with box quantities.
    const std::pair<int, int> pedidos[] = {{1, 0}, {0, 0}, {0, 1}, {0, 2}};
    for (const auto& [tipo, agrupamento] : pedidos) {
        const RelatorioAberto aberto = r.abre(ano(tipo, agrupamento));
        const QString arquivo = tmp.filePath(QStringLiteral("relatorio-%1-%2.xlsx").arg(tipo).arg(agrupamento));
        planilha_notas::grava(r, aberto, arquivo);
        arquivos << arquivo;
        // The printed total of the invoices is compared for the itemised report, so that layout is
        // run as well as exported.
        if (tipo == 1) {
            std::unique_ptr<report::ReportRun> run = aberto.layout.createRun();
            ASSERT_GE(run->pageCount(), 1);
        }
    }
    EXPECT_NEAR(r.totalProdutos(), valor, 0.005) << "the itemised report's printed total";

    // A workbook whose formula was saved with a wrong value: only a real
    // recalculation gives 6.
    const QString controle = tmp.filePath(QStringLiteral("controle.xlsx"));
    {
        report::Spreadsheet xlsx(controle);
        const int folha = xlsx.addSheet(QStringLiteral("C"));
        xlsx.writeNumber(folha, 0, 0, 2.0);
        // The saved value 0.0 is wrong on purpose, since A1 holds 2 and the formula gives 6. A
        // program that merely copied saved values would return 0.
        xlsx.writeFormula(folha, 1, 0, QStringLiteral("=A1*3"), 0.0);
        xlsx.commit();
    }
    // The control goes last, so that copias.last() is its copy and the indices of the reports stay
    // the same in both lists.
    const QStringList copias = testsupport::recalculaPlanilhas(arquivos + QStringList{controle}, tmp.filePath(QStringLiteral("recalculadas")),
                                                               tmp.filePath(QStringLiteral("perfil")));
    ASSERT_EQ(copias.size(), arquivos.size() + 1);
    // Without this, equal totals could simply be the values that were saved with the formulas.
    ASSERT_EQ(lePlanilha(copias.last()).at(0).celula(1, 0).value(QStringLiteral("value")).toDouble(), 6.0)
        << "LibreOffice recalculated the formulas";

    for (int i = 0; i < arquivos.size(); ++i) {
        SCOPED_TRACE(arquivos[i].toStdString());
        const QList<Folha> folhas = lePlanilha(copias[i]);
        ASSERT_FALSE(folhas.isEmpty());
        const Folha& f = folhas[0];
        // Counted from the end, because the number of lines differs between layouts: the total is
        // the last row of the itemised sheet and the third from last in the others.
        const int total = int(f.linhas.size()) - (i == 0 ? 1 : 3); // the tax layouts add their ICMS and IPI rows
        ASSERT_EQ(f.linha(total).at(0), QStringLiteral("Total"));
        // Half a cent of tolerance: binary noise passes, a difference of one cent does not.
        EXPECT_NEAR(f.numero(total, QStringLiteral("Valor Total")), valor, 0.005);
        EXPECT_NEAR(f.numero(total, QStringLiteral("Custo Total")), custo, 0.005);
    }
    // The box quantities add as the report prints them (24 of 3.337 would
    // show the binary fault; three are enough to check the column is summed).
    const Folha itens = lePlanilha(copias[0]).at(0);
    // The fixture's items name no box quantity and count with their plain quantity, 3.5 + 2 + 1.
    // The three new ones add 3 * 3.337, making 16.511.
    EXPECT_NEAR(itens.numero(int(itens.linhas.size()) - 1, QStringLiteral("Caixas/Peças")), 3.5 + 2.0 + 1.0 + 3 * 3.337, 1e-9);
}

TEST_F(PlanilhaNotasTest, WithoutInstalmentsOrAssetsNoSheetsForThem)
{
    RequisicaoNotas r(db.database());
    const QString arquivo = tmp.filePath(QStringLiteral("itens.xlsx"));
    // The database does hold instalments and an asset. It is the request, with neither flag set,
    // that keeps their sheets out.
    planilha_notas::grava(r, r.abre(ano(1)), arquivo);
    const QList<Folha> folhas = lePlanilha(arquivo);
    ASSERT_EQ(folhas.size(), 2);
    EXPECT_EQ(folhas[0].linhas.size(), 1 + 3 + 1);
}

TEST_F(PlanilhaNotasTest, AnEmptyPeriodGivesHeaderTotalsAndFilters)
{
    RequisicaoNotas r(db.database());
    PedidoNotas p = ano(0, 0);
    // January 2025 lies before every invoice of the fixture, so the statement returns no rows.
    p.inicial = core::DateTime::fromParts(2025, 1, 1);
    p.dataFinal = core::DateTime::fromParts(2025, 1, 31);
    const QString arquivo = tmp.filePath(QStringLiteral("vazio.xlsx"));
    EXPECT_EQ(planilha_notas::grava(r, r.abre(p), arquivo).linhas, 0);
    const QList<Folha> folhas = lePlanilha(arquivo);
    ASSERT_EQ(folhas.size(), 2);
    // With no lines the total moves up to the row right below the header.
    EXPECT_EQ(folhas[0].linha(1).at(0), QStringLiteral("Total"));
    EXPECT_DOUBLE_EQ(folhas[0].numero(1, QStringLiteral("Valor Total")), 0.0);
    // The period asked for is shown even though nothing was found in it.
    EXPECT_EQ(folhas[1].linha(3), (QStringList{"Período:", "2025-01-01 00:00", "2025-01-31 00:00"}));
}

TEST_F(PlanilhaNotasTest, AFailureLeavesNoFileAndAnEarlierOneUntouched)
{
    RequisicaoNotas r(db.database());
    const RelatorioAberto aberto = r.abre(ano(0, 0));

    // A folder that does not exist: a clear message, nothing written.
    const QString semPasta = tmp.filePath(QStringLiteral("nada/r.xlsx"));
    // Caught by hand because the text of the message is checked, not just the type of the error.
    try {
        planilha_notas::grava(r, aberto, semPasta);
        ADD_FAILURE() << "written into a missing folder";
    } catch (const core::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("não existe"))) << e.message().toStdString();
        // The message must name the missing folder, written in the separators of the platform.
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(QFileInfo(semPasta).absolutePath()))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(semPasta));
    EXPECT_THROW(planilha_notas::grava(r, aberto, tmp.path()), core::Error) << "a folder is no file";

    // A database error half-way through: the earlier file stays as it was and
    // no temporary file is left beside it.
    const QString arquivo = tmp.filePath(QStringLiteral("r.xlsx"));
    {
        // The inner block closes the file before the export is tried.
        QFile antigo(arquivo);
        ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
        antigo.write("antigo");
    }
    PedidoNotas p = ano(1);
    p.vencimentos = true;
    // Opened before the failure is armed, so that the error strikes while the file is being
    // written and not while the report is being opened.
    const RelatorioAberto itens = r.abre(p);
    // The failure waits for a statement that names V_TITULO_PAGAR, the one behind the instalment
    // sheet, so the export is already under way when it breaks.
    server::testing::failNextStatement(db.database().connection(),
                                       QStringLiteral("ORA-03113: end-of-file on communication channel"),
                                       QStringLiteral("V_TITULO_PAGAR"));
    EXPECT_THROW(planilha_notas::grava(r, itens, arquivo), core::DatabaseError);
    // Removes the armed failure from the connection so that it cannot strike a later statement.
    server::testing::clearFailures(db.database().connection());
    QFile depois(arquivo);
    ASSERT_TRUE(depois.open(QIODevice::ReadOnly));
    EXPECT_EQ(depois.readAll(), QByteArray("antigo"));
    // Hidden files are listed too, as a temporary may well have a name that starts with a dot.
    // Anything besides r.xlsx fails the test.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("r.xlsx")});
}

// An interrupted export leaves neither the spreadsheet nor a temporary file.
TEST_F(PlanilhaNotasTest, AnInterruptedSpreadsheetLeavesNothing)
{
    const QString arquivo = tmp.filePath(QStringLiteral("r.xlsx"));
    for (int sinal : {SIGTERM, SIGINT}) {
        // The first function runs in the child process and the second in the parent. The result is
        // what the child wrote and its wait status; the single byte used as a signal is of no
        // further interest here.
        const auto [nada, estado] = testsupport::inChild(
            [&](int out) {
                ::signal(sinal, SIG_DFL);
                // A named temporary, as on a file system without unnamed files: the signal removes it.
                core::OutputFile::setUnnamedTemporaries(false);
                // The spreadsheet is never committed, so at the moment of the signal there is a
                // temporary and no finished file.
                report::Spreadsheet xlsx(arquivo);
                const int folha = xlsx.addSheet(QStringLiteral("Notas"));
                for (int i = 0; i < 1000; ++i)
                    xlsx.writeNumber(folha, i, 0, i);
                (void)!::write(out, "w", 1);
                // Waits for the signal without leaving the scope; a normal return would run the
                // destructor, which is not the path under test.
                for (;;)
                    ::pause();
            },
            [&](pid_t pid, int in) {
                char c = 0;
                // Blocks until the child reports that its rows are in, so the signal cannot arrive
                // before there is a temporary to remove.
                ASSERT_EQ(::read(in, &c, 1), 1);
                EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "the temporary exists while writing";
                ::kill(pid, sinal);
            });
        // The child has to die of the signal itself. Cleaning up and then exiting normally would
        // hide the interruption from whoever waits for the process.
        EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == sinal) << sinal;
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << sinal;
    }
}

// A write the system refuses (here a file-size limit, as a full disk would)
// says the system's reason and leaves nothing: the library does not check the
// writes of its scratch file, which would otherwise cut the sheet silently.
TEST_F(PlanilhaNotasTest, AFailedWriteSaysTheSystemsReason)
{
    const QString arquivo = tmp.filePath(QStringLiteral("r.xlsx"));
    const auto [mensagem, estado] = testsupport::inChild([&](int out) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit is 16384 bytes and is set in the child, so the test process keeps its own.
        // With SIGXFSZ ignored, a write beyond it fails with an error instead of ending the
        // process.
        struct rlimit limite {16384, 16384};
        ::setrlimit(RLIMIT_FSIZE, &limite);
        // Stays as it is if no error is raised, so a silently cut sheet is reported as "<written>"
        // and fails the comparison.
        QString m = QStringLiteral("<written>");
        try {
            report::Spreadsheet xlsx(arquivo);
            const int folha = xlsx.addSheet(QStringLiteral("Notas"));
            // The number makes the texts differ, so they cannot be stored once and shared, and the
            // data grows far beyond the limit.
            for (int i = 0; i < 20000; ++i)
                xlsx.writeText(folha, i, 0, QStringLiteral("linha %1 de um texto que não se repete").arg(i));
            xlsx.commit();
        } catch (const core::Error& e) {
            m = e.message();
        }
        const QByteArray utf8 = m.toUtf8();
        (void)!::write(out, utf8.constData(), size_t(utf8.size()));
    });
    // A normal exit shows that the refused write came back as an exception and did not end the
    // process.
    EXPECT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(QString::fromUtf8(mensagem),
              QStringLiteral("Não foi possível gravar o arquivo \"%1\": o arquivo ficaria maior do que o sistema permite").arg(arquivo));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(PlanilhaNotasTest, ThePrintDialogsSpreadsheetKindWritesTheRows)
{
    // Print to file with the third kind goes through the layout's own writer.
    RequisicaoNotas r(db.database());
    const RelatorioAberto aberto = r.abre(ano(0, 2));
    // print() relies on this writer for the spreadsheet kind, so its absence is reported here
    // first.
    ASSERT_TRUE(aberto.layout.hasSpreadsheetWriter());
    EXPECT_TRUE(aberto.layout.spreadsheetFileName().endsWith(QStringLiteral("Report.xlsx")));
    report::PrintOptions o;
    o.toFile = true;
    o.fileType = report::FileType::Spreadsheet;
    o.fileName = tmp.filePath(QStringLiteral("impressa.xlsx"));
    aberto.layout.print(o);
    const QList<Folha> folhas = lePlanilha(o.fileName);
    ASSERT_EQ(folhas.size(), 2);
    // The caption of the grouping key shows that the rows come from the layout asked for, by
    // invoice number.
    EXPECT_EQ(folhas[0].linha(0).at(0), QStringLiteral("NÚMERO NOTA"));
    EXPECT_EQ(folhas[0].linhas.size(), 1 + 3 + 3);
}

// Stopped on its rows (the print dialog's Cancel), the spreadsheet is not
// written; told to the end, the rows were told, the last count last.
TEST_F(PlanilhaNotasTest, AStoppedSpreadsheetLeavesNoFile)
{
    // Records the row counts it is told and, when para is set, stops the export by throwing from
    // inside the callback.
    struct Conta : report::Progress {
        QList<qint64> linhas;
        bool para = false;
        void pagesMade(int) override {}
        void rowsWritten(qint64 n) override
        {
            // Recorded before the throw, so the list also shows at which call the export was
            // stopped.
            linhas << n;
            if (para)
                throw report::Cancelled();
        }
    };
    RequisicaoNotas r(db.database());
    const RelatorioAberto aberto = r.abre(ano(0, 2));
    report::PrintOptions o;
    o.toFile = true;
    o.fileType = report::FileType::Spreadsheet;
    o.fileName = tmp.filePath(QStringLiteral("parada.xlsx"));
    Conta parada;
    parada.para = true;
    EXPECT_THROW(aberto.layout.print(o, &parada), report::Cancelled);
    // One call and no more: after the exception the writer does not go on to further rows.
    EXPECT_EQ(parada.linhas.size(), 1);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    Conta inteira;
    aberto.layout.print(o, &inteira);
    // Three rows give a single call with the final count.
    EXPECT_EQ(inteira.linhas, QList<qint64>{3});
    // The same options and file name work after the stopped attempt, which has left nothing in the
    // way.
    EXPECT_EQ(lePlanilha(o.fileName)[0].linhas.size(), 1 + 3 + 3);
}

// Dates go in as the sheet's own day numbers from 1 March 1900 on, and
// through their parts before it, where the two numberings differ.
TEST(PlanilhaDatas, DatesReadBackAsWrittenOnBothSidesOfMarch1900)
{
    testsupport::TempDir dir;
    // The day numbers of a sheet include a 29 February 1900 that the calendar never had. The cases
    // therefore stand on both sides of it, with the last one before at 18:00 so that a shifted day
    // or a lost time would show.
    const std::pair<core::DateTime, const char*> casos[] = {
        {core::DateTime::fromParts(1900, 1, 15), "1900-01-15 00:00"},
        {core::DateTime::fromParts(1900, 2, 28, 18, 0), "1900-02-28 18:00"},
        {core::DateTime::fromParts(1900, 3, 1), "1900-03-01 00:00"},
        {core::DateTime::fromParts(2026, 3, 8, 10, 30), "2026-03-08 10:30"},
        {core::DateTime::fromParts(2026, 12, 31), "2026-12-31 00:00"},
    };
    const QString arquivo = dir.filePath(QStringLiteral("datas.xlsx"));
    {
        // The inner block ends the life of the spreadsheet after the commit, before the file is
        // read back.
        report::Spreadsheet xlsx(arquivo);
        const int folha = xlsx.addSheet(QStringLiteral("Datas"));
        int linha = 0;
        for (const auto& [data, texto] : casos)
            xlsx.writeDateTime(folha, linha++, 0, data, {.numberFormat = QStringLiteral("dd/mm/yyyy hh:mm")});
        xlsx.commit();
    }
    const QJsonArray linhas = testsupport::lePlanilha(arquivo)[QStringLiteral("sheets")].toArray().at(0)
                                  .toObject()[QStringLiteral("rows")].toArray();
    // The loop below indexes the rows by case, so the counts have to agree first.
    ASSERT_EQ(linhas.size(), qsizetype(std::size(casos)));
    for (size_t i = 0; i < std::size(casos); ++i) {
        const QJsonObject celula = linhas.at(qsizetype(i)).toArray().at(0).toObject();
        EXPECT_EQ(celula[QStringLiteral("type")].toString(), QStringLiteral("d")) << casos[i].second;
        EXPECT_EQ(celula[QStringLiteral("value")].toString(), QString::fromLatin1(casos[i].second));
        EXPECT_EQ(celula[QStringLiteral("format")].toString(), QStringLiteral("dd/mm/yyyy hh:mm"));
    }
}

} // namespace
