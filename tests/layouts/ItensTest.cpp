// The itemised layout: invoice header block, instalments, item headings,
// item lines with asset records, invoice subtotal and grand totals.

#include "LayoutsTestUtil.h"

#include <set>

using namespace layoutstest;

namespace {

// Distance from the top margin to the first invoice block. It holds on the first page and also on
// a continuation page, where the repeated headings start at the same height.
constexpr double kCabecalhoPagina = 30.43;

// One instalment as stored and as expected in print. The instalment test sorts a copy of these by
// vencimento to get the printed order.
struct Parcela {
    QDate vencimento;
    double valor;
};

// Shared fixture. carteira() fills the database and keeps the ids, roda() prints, and the two
// static helpers measure the printed page. The tests compare coordinates against those
// measurements, so positions are written as a block top plus an offset.
class ItensTest : public LayoutsTest {
protected:
    // Invoice 500 (rural property, two items, one of them negative, six
    // instalments, two asset records on its first item) and invoice 501
    // (one item, nothing else).
    void carteira()
    {
        // The order of the calls matters: db.nota returns the id that its tax, items and
        // instalments carry, and db.item returns the id that the asset records carry.
        db.basico();
        db.fornecedor(2, QStringLiteral("Fornecedor Dois"), QStringLiteral("22.222.222/0001-22"));
        db.propriedade(7, QStringLiteral("Sítio Boa Vista"));
        db.material(10, QStringLiteral("Parafuso"), QStringLiteral("UN"));
        db.material(11, QStringLiteral("Porca"), QStringLiteral("UN"));
        db.material(12, QStringLiteral("Arruela"), QStringLiteral("KG"));
        db.natureza(1102);

        // Company and category are not set here, yet the report is expected to show company 1 and
        // "00000001 - Compras", so both come from outside this call.
        n1 = db.nota({.numero = 500, .fornecedor = 1, .propriedade = 7, .emissao = QDate(2026, 3, 8),
                      .valorTotal = 1000.0});
        db.tributo({.nota = n1, .natureza = 1102, .tipoImposto = 1, .aliquota = 18.0, .base = 10.0, .creditado = 1.8});
        // Box quantity 4 differs from quantity 2 on purpose, so that a mix-up of the two columns
        // shows in the test.
        item1 = db.item({.nota = n1, .numero = 1, .material = 10, .almoxarifado = 1, .quantidade = 2,
                         .quantidadeCaixa = 4, .valorUnitario = 5, .mercadoria = 10});
        // No box quantity is given, and the tests expect the quantity, -1, in the box column. The
        // invoice then sums to 4 - 1 = 3 boxes, 2 - 1 = 1 in quantity and 10 - 2.5 = 7.5 in value.
        db.item({.nota = n1, .numero = 2, .material = 11, .almoxarifado = 1, .quantidade = -1, .valorUnitario = 2.5,
                 .mercadoria = -2.5});
        // Stored in the list's own order, which is not date order, so the report has to sort them
        // itself.
        for (const Parcela& p : parcelas)
            db.titulo(n1, p.valor, p.vencimento);
        db.bem(9001, QStringLiteral("Trator A"), item1);
        db.bem(9002, QStringLiteral("Arado B"), item1);

        // No property, instalments or assets: this invoice shows where things land when the
        // optional parts are empty. Its only item has no box quantity either, so 3 is expected in
        // both quantity columns.
        n2 = db.nota({.numero = 501, .fornecedor = 2, .emissao = QDate(2026, 3, 9), .valorTotal = 250.75});
        db.item({.nota = n2, .numero = 1, .material = 12, .almoxarifado = 2, .quantidade = 3, .valorUnitario = 1.5,
                 .mercadoria = 4.5});
    }

    Paginas roda() { return executa(QStringLiteral("ppRelNotasItens")); }

    // The top of each invoice header block, found by its "Emp" heading.
    static std::vector<double> blocos(const report::Page& page)
    {
        std::vector<double> out;
        // The "Emp" heading sits 0.27 below the top of its block, so taking that off gives the
        // top. The size of the result also serves as the number of invoice blocks on the page.
        for (const auto& t : todos(page, QStringLiteral("Emp")))
            out.push_back(t.y - 0.27);
        return out;
    }

    // Distance between two lines of the supplier text block.
    static double entrelinha(const report::Page& page, double topoBloco)
    {
        // The first supplier line lies 3.70 below the block top; the limit of 3.71 leaves it out.
        // The first later line with text in the supplier column is taken as the second line, so
        // call this only for a block whose supplier text has a property line. Otherwise a line
        // further down could match.
        for (const Linha& l : linhas(page))
            if (l.y > topoBloco + 3.71 && l.em(kMargemEsq + 42.33))
                return l.y - (topoBloco + 3.70);
        // ADD_FAILURE records the failure and goes on; the fatal FAIL and ASSERT macros need a
        // function returning void. The 0 lets the caller continue, with its shifted positions
        // failing as well.
        ADD_FAILURE() << "no second line of the supplier text";
        return 0;
    }

    // These stay 0 until carteira() runs. Tests that build their own data leave them unused.
    qint64 n1 = 0, n2 = 0, item1 = 0;
    // Due dates and values in different orders: the block follows the dates.
    const std::vector<Parcela> parcelas{
        {QDate(2026, 6, 10), 250.0}, {QDate(2026, 4, 10), 300.0}, {QDate(2026, 9, 10), 100.5},
        {QDate(2026, 5, 10), 100.0}, {QDate(2026, 8, 10), 200.0}, {QDate(2026, 7, 10), 50.0},
    };
};

} // namespace

TEST_F(ItensTest, InvoiceBlockItemLinesSubtotalsAndGrandTotal)
{
    carteira();
    // A run has to start the total afresh: adding to the old value would give 999 + 1250.75 =
    // 2249.75 at the end of this test instead of 1250.75.
    total_produtos = 999.0; // whatever the field held before
    Paginas p = roda();
    ASSERT_EQ(p.count, 1);
    const report::Page& page = p.page(0);
    const double x0 = kMargemEsq;
    const auto topos = blocos(page);
    // A fatal check, because topos[0] and topos[1] are indexed from here on.
    ASSERT_EQ(topos.size(), 2u) << p.dump(0).toStdString();
    EXPECT_NEAR(topos[0], kMargemTopo + kCabecalhoPagina, kTol);

    // Headings of the invoice, 7 point bold.
    const Linha titulos = linhaEm(page, topos[0] + 0.27);
    // Left-aligned headings are found by where they start; the two value headings after them are
    // right-aligned and found by where they end. The offsets are relative to the left margin.
    const std::pair<const char*, double> aEsquerda[] = {{"Emp", 1.06},        {"Emissão", 7.14},  {"Nota", 26.46},
                                                        {"Série", 32.54},     {"Fornecedor", 42.33},
                                                        {"Nat. Op.", 98.16},  {"Categoria", 108.48}};
    for (const auto& [titulo, x] : aEsquerda)
        EXPECT_EQ(titulos.textoEm(x0 + x), QString::fromUtf8(titulo)) << titulo;
    EXPECT_EQ(titulos.textoTerminaEm(x0 + 174.68), QStringLiteral("Valor Total"));
    EXPECT_EQ(titulos.textoTerminaEm(x0 + 193.41), QStringLiteral("Custo Total"));
    for (const auto& t : titulos.textos) {
        EXPECT_TRUE(t.font.bold) << t.text.toStdString();
        EXPECT_EQ(t.font.size, 7.0);
    }

    // The invoice line; the supplier text holds the property on a second line.
    const Linha nota = linhaEm(page, topos[0] + 3.70);
    EXPECT_EQ(nota.textoTerminaEm(x0 + 6.62), QStringLiteral("1"));
    EXPECT_EQ(nota.textoEm(x0 + 7.14), QStringLiteral("08/03/2026"));
    EXPECT_EQ(nota.textoTerminaEm(x0 + 31.75), QStringLiteral("500"));
    // The series is centred in a column 7.67 wide, so its middle must fall at 32.54 + 3.835 =
    // 36.375 from the margin, whatever the width of the text. Its content is not checked here.
    const auto serie = nota.entre(x0 + 32.54, x0 + 40.21);
    ASSERT_TRUE(serie);
    EXPECT_NEAR(serie->x + serie->w / 2, x0 + 32.54 + 7.67 / 2, kTol);
    EXPECT_EQ(nota.textoEm(x0 + 42.33).trimmed(), QStringLiteral("00000001 - Fornecedor Um"));
    EXPECT_EQ(nota.textoEm(x0 + 98.16), QStringLiteral("1102"));
    EXPECT_EQ(nota.textoEm(x0 + 108.48).trimmed(), QStringLiteral("00000001 - Compras"));
    EXPECT_EQ(nota.textoTerminaEm(x0 + 174.63), QStringLiteral("1.000,00"));
    // The cost is worked out by the database helper from the stored rows, so this expectation
    // follows the data in carteira().
    EXPECT_EQ(nota.textoTerminaEm(x0 + 193.41), dinheiro(db.custoNota(n1)));
    // The line spacing depends on the font, so it is measured on the page and not written down. It
    // is also the amount by which everything below the supplier text moves down in this block.
    const double s = entrelinha(page, topos[0]);
    EXPECT_GT(s, 2.0);
    EXPECT_EQ(linhaEm(page, topos[0] + 3.70 + s).textoEm(x0 + 42.33).trimmed(),
              QStringLiteral("00000007 - Sítio Boa Vista"));

    // Without the instalment box the item headings follow the invoice line,
    // pushed down by the property line in the first block only.
    EXPECT_FALSE(page.findText(QStringLiteral("Vencimentos:")));
    // The second invoice has no property, so its headings stay at the plain offset of 8.00, while
    // those of the first sit s lower.
    const auto almox = todos(page, QStringLiteral("Almox."));
    ASSERT_EQ(almox.size(), 2u);
    EXPECT_NEAR(almox[0].y, topos[0] + 8.00 + s, kTol);
    EXPECT_NEAR(almox[1].y, topos[1] + 8.00, kTol);
    const Linha itemTitulos = linhaEm(page, almox[1].y);
    const std::pair<const char*, double> titulosItem[] = {{"Almox.", 4.76},         {"Material", 25.93},
                                                          {"Nome", 39.16},          {"Caixas/Peças", 110.99},
                                                          {"Quantidade", 131.31},   {"Und.", 145.18}};
    for (const auto& [titulo, x] : titulosItem)
        EXPECT_EQ(itemTitulos.textoEm(x0 + x), QString::fromUtf8(titulo)) << titulo;
    EXPECT_EQ(itemTitulos.textoTerminaEm(x0 + 173.09), QStringLiteral("Unitário"));
    EXPECT_EQ(itemTitulos.textoTerminaEm(x0 + 193.15), QStringLiteral("Valor"));
    // The item headings stand between two full-width rules, 7.47 and 11.70 below the block top.
    // For the first block the property line's shift is added to the top beforehand.
    for (double topo : {topos[0] + s, topos[1]}) {
        EXPECT_TRUE(temRegua(page, topo + 6.60 + 0.87, x0, x0 + 195.65));
        EXPECT_TRUE(temRegua(page, topo + 6.60 + 5.10, x0, x0 + 195.65));
    }

    // Item lines: quantities and values with four decimals, six when negative;
    // the box quantity as a plain number.
    const auto parafuso = page.findText(QStringLiteral("Parafuso"));
    const auto porca = page.findText(QStringLiteral("Porca"));
    ASSERT_TRUE(parafuso && porca);
    EXPECT_NEAR(parafuso->x, x0 + 39.16, kTol);
    const Linha i1 = linhaEm(page, parafuso->y);
    EXPECT_GT(i1.y, almox[0].y + 3.0);
    const QStringList esperadoI1{"1", "10", "4", "2,0000", "5,0000", "10,0000"};
    QStringList lidoI1;
    // Right edges of item number, material, boxes, quantity, unit value and value, in the order of
    // esperadoI1. Comparing whole lists shows all the columns in one failure message.
    for (double x : {12.44, 34.66, 124.89, 143.75, 173.36, 193.41})
        lidoI1 << i1.textoTerminaEm(x0 + x);
    EXPECT_EQ(lidoI1, esperadoI1) << p.dump(0).toStdString();
    EXPECT_EQ(i1.textoEm(x0 + 145.44), QStringLiteral("UN"));
    const Linha i2 = linhaEm(page, porca->y);
    QStringList lidoI2;
    for (double x : {124.89, 143.75, 173.36, 193.41})
        lidoI2 << i2.textoTerminaEm(x0 + x);
    // The number of decimals follows the sign of each value: quantity and value are negative and
    // take six, while the unit value on the same row is positive and keeps four.
    EXPECT_EQ(lidoI2, (QStringList{"-1", "-1,000000", "2,5000", "-2,500000"}));

    // Invoice subtotals.
    const auto subtotais = todos(page, QStringLiteral("Subtotal"));
    ASSERT_EQ(subtotais.size(), 2u);
    // Boxes, quantity and value. The first invoice gives 4 - 1 = 3, 2 - 1 = 1 and 10 - 2.5 = 7.5;
    // these sums are positive, so they print with four decimals although a negative item went into
    // them.
    const QStringList esperados[] = {{"3", "1,0000", "7,5000"}, {"3", "3,0000", "4,5000"}};
    for (size_t g = 0; g < 2; ++g) {
        const Linha l = linhaEm(page, subtotais[g].y);
        EXPECT_NEAR(subtotais[g].x + subtotais[g].w, x0 + 104.52, kTol);
        EXPECT_EQ((QStringList{l.textoTerminaEm(x0 + 124.89), l.textoTerminaEm(x0 + 143.75),
                               l.textoTerminaEm(x0 + 193.41)}),
                  esperados[g]);
        // The subtotal text lies 0.22 below its band. A short rule tops each of the three summed
        // columns, and a full-width rule closes the band 5.29 further down.
        const double topo = subtotais[g].y - 0.22;
        EXPECT_TRUE(temRegua(page, topo, x0 + 107.78, x0 + 124.97));
        EXPECT_TRUE(temRegua(page, topo, x0 + 126.55, x0 + 143.75));
        EXPECT_TRUE(temRegua(page, topo, x0 + 176.21, x0 + 193.41));
        EXPECT_TRUE(temRegua(page, topo + 5.29, x0, x0 + 195.65));
    }

    // Grand totals: the invoice totals each counted once.
    const auto geral = page.findText(QStringLiteral("Total Geral"));
    ASSERT_TRUE(geral);
    EXPECT_NEAR(geral->x + geral->w, x0 + 104.47, kTol);
    const Linha total = linhaEm(page, geral->y);
    // Sums of the two invoices: 3 + 3 boxes, 1 + 3 in quantity, 1000 + 250.75 in invoice totals
    // and 7.5 + 4.5 in item values. The third figure comes from the invoice headers and has no
    // counterpart in the subtotals.
    EXPECT_EQ((QStringList{total.textoTerminaEm(x0 + 124.89), total.textoTerminaEm(x0 + 143.75),
                           total.textoTerminaEm(x0 + 173.83), total.textoTerminaEm(x0 + 193.41)}),
              (QStringList{"6", "4,0000", "1.250,75", "12,0000"}));
    EXPECT_DOUBLE_EQ(total_produtos, 1000.0 + 250.75);
    EXPECT_FALSE(page.findText(QStringLiteral("Label88")));
    EXPECT_FALSE(page.findText(QStringLiteral("Bem")));
}

// Checks the grid of instalments against the sorted list, then the height the grid takes up by
// looking at where the item headings land.
TEST_F(ItensTest, InstalmentsFourToARowInDueDateOrder)
{
    carteira();
    vencimentos = true;
    Paginas p = roda();
    ASSERT_EQ(p.count, 1);
    const report::Page& page = p.page(0);
    const double x0 = kMargemEsq;
    const auto topos = blocos(page);
    ASSERT_EQ(topos.size(), 2u);
    const double s = entrelinha(page, topos[0]);

    // Only the invoice with instalments shows the caption, moved down by the property line.
    const auto legenda = todos(page, QStringLiteral("Vencimentos:"));
    ASSERT_EQ(legenda.size(), 1u) << p.dump(0).toStdString();
    EXPECT_NEAR(legenda[0].x, x0 + 1.06, kTol);
    EXPECT_NEAR(legenda[0].y, topos[0] + 8.20 + s, kTol);
    EXPECT_TRUE(legenda[0].font.bold);

    // Sorting a copy keeps the fixture's list as it is. The six dates differ, so the order has no
    // ties and the expected grid is definite.
    std::vector<Parcela> ordem = parcelas;
    std::sort(ordem.begin(), ordem.end(),
              [](const Parcela &a, const Parcela &b) { return a.vencimento < b.vencimento; });
    // This comes to 8.20 + s below the block top, the same height as the caption, so the first row
    // of instalments shares its line.
    const double primeira = topos[0] + 7.45 + s + 0.75;
    for (size_t i = 0; i < ordem.size(); ++i) {
        // The integer division must happen before the conversion to double, or the row would come
        // out fractional. For i = 5 it gives row 1 and column 1, so the text starts from x0 +
        // 17.65 + 48.91.
        const Linha linha = linhaEm(page, primeira + double(i / 4) * 3.70);
        const double coluna = x0 + 17.65 + double(i % 4) * 48.91;
        EXPECT_EQ(linha.textoEm(coluna + 0.58), ordem[i].vencimento.toString(QStringLiteral("dd/MM/yyyy"))) << i;
        EXPECT_EQ(linha.textoTerminaEm(coluna + 26.59), dinheiro(ordem[i].valor)) << i;
    }
    EXPECT_EQ(linhaEm(page, primeira).textos.size(), 1u + 8u) << "the caption and four date-and-value pairs";
    EXPECT_EQ(linhaEm(page, primeira + 3.70).textos.size(), 4u) << "two in the second";

    // The item headings go below the instalments; with none, below the
    // empty instalment region.
    const auto almox = todos(page, QStringLiteral("Almox."));
    ASSERT_EQ(almox.size(), 2u);
    // Six instalments at four to a row need two rows of 3.70, which puts the headings 16.28 + s
    // below the block top. Without instalments they stay at 13.51.
    EXPECT_NEAR(almox[0].y, topos[0] + 6.57 + s + (7.45 - 6.57) + 2 * 3.70 + 0.03 + (13.51 - 12.11), kTol);
    EXPECT_NEAR(almox[1].y, topos[1] + 13.51, kTol);
}

TEST_F(ItensTest, AssetRecordsUnderTheirItem)
{
    carteira();
    patrimonial = true;
    Paginas p = roda();
    ASSERT_EQ(p.count, 1);
    const report::Page& page = p.page(0);
    const double x0 = kMargemEsq;

    const auto parafuso = page.findText(QStringLiteral("Parafuso"));
    ASSERT_TRUE(parafuso);
    // Text in an item row lies 0.27 below the top of its band; the asset block is measured from
    // that top.
    const double banda = parafuso->y - 0.27;
    const auto bem = todos(page, QStringLiteral("Bem"));
    ASSERT_EQ(bem.size(), 1u) << "only the item with asset records: " << p.dump(0).toStdString();
    EXPECT_NEAR(bem[0].x, x0 + 12.96, kTol);
    EXPECT_NEAR(bem[0].y, banda + 3.70, kTol);
    EXPECT_EQ(bem[0].font.size, 5.0);
    EXPECT_TRUE(bem[0].font.bold && bem[0].font.italic);
    const Linha titulo = linhaEm(page, bem[0].y);
    EXPECT_EQ(titulo.textoEm(x0 + 18.52), QStringLiteral("Descrição"));

    // A set, because the order of the assets under an item is not part of what is tested. Each
    // number is kept together with its description, so a swapped pair would still fail.
    std::set<std::pair<QString, QString>> lidos;
    // The records follow the "Bem" heading at steps of 2.12, so they lie 5.82 and 7.94 below the
    // top of the item band.
    for (int i : {1, 2}) {
        const Linha l = linhaEm(page, banda + 3.70 + i * 2.12);
        lidos.insert({l.textoTerminaEm(x0 + 16.67), l.textoEm(x0 + 18.79)});
        for (const auto& t : l.textos) {
            EXPECT_EQ(t.font.size, 5.0);
            EXPECT_TRUE(t.font.italic && !t.font.bold);
        }
    }
    EXPECT_EQ(lidos, (std::set<std::pair<QString, QString>>{{"9001", "Trator A"}, {"9002", "Arado B"}}));

    // The next item line comes after the asset block.
    const auto porca = page.findText(QStringLiteral("Porca"));
    ASSERT_TRUE(porca);
    // The heading and two records take three steps of 2.12, so the next item's text starts 3.70 +
    // 6.36 + 0.27 = 10.33 below the band top.
    EXPECT_NEAR(porca->y, banda + 3.70 + 3 * 2.12 + 0.27, kTol);
}

// Generates the report three times on the same data, with both optional blocks on. A total carried
// over from one pass to the next would show 2501.50 on the second.
TEST_F(ItensTest, TwoRunsInARowShowTheSameInvoiceTotal)
{
    carteira();
    vencimentos = true;
    patrimonial = true;
    Paginas primeira = roda();
    EXPECT_DOUBLE_EQ(total_produtos, 1250.75);
    // gera() is called directly here, without going through roda(), so the total must also start
    // afresh on this path.
    Paginas reimpressao = gera(QStringLiteral("ppRelNotasItens")); // printing from the preview
    EXPECT_DOUBLE_EQ(total_produtos, 1250.75);
    Paginas outra = roda();
    EXPECT_DOUBLE_EQ(total_produtos, 1250.75);
    for (const Paginas* p : {&primeira, &reimpressao, &outra}) {
        ASSERT_EQ(p->count, 1);
        const auto geral = p->page(0).findText(QStringLiteral("Total Geral"));
        ASSERT_TRUE(geral);
        EXPECT_EQ(linhaEm(p->page(0), geral->y).textoTerminaEm(kMargemEsq + 173.83), QStringLiteral("1.250,75"));
    }
    // Comparing all the texts of the page catches any other state left over from the earlier pass,
    // not just a wrong total.
    EXPECT_EQ(reimpressao.textos(0), primeira.textos(0));
    EXPECT_EQ(outra.textos(0), primeira.textos(0));
    EXPECT_DOUBLE_EQ(layouts->totalProdutos(), 1250.75);
}

TEST_F(ItensTest, ItemsContinuingOnTheNextPageRepeatTheInvoiceLineMarked)
{
    db.basico();
    db.material(10, QStringLiteral("Parafuso"));
    const qint64 n = db.nota({.numero = 700, .valorTotal = 1234.56});
    const int itens = 100;
    // Unit values run from 1 to 100 so that no two items share one; items alike in material,
    // warehouse and unit value would print as a single row. The values add up to 100 * 101 / 2 =
    // 5050.
    for (int i = 0; i < itens; ++i)
        db.item({.nota = n, .numero = i + 1, .material = 10, .almoxarifado = 1, .quantidade = 1,
                 .valorUnitario = double(i + 1), .mercadoria = double(i + 1)});
    vencimentos = true;

    Paginas p = roda();
    ASSERT_EQ(p.count, 2);
    EXPECT_EQ(todos(p.page(0), QStringLiteral("Nat. Op.")).size(), 1u);
    EXPECT_TRUE(todos(p.page(0), QStringLiteral("(continuação)")).empty());
    // The next page starts with the invoice's headings, marked, its line and
    // the item headings; then the remaining items.
    EXPECT_EQ(todos(p.page(1), QStringLiteral("Nat. Op.")).size(), 1u);
    EXPECT_EQ(todos(p.page(1), QStringLiteral("Almox.")).size(), 1u);
    EXPECT_EQ(todos(p.page(1), QStringLiteral("700")).size(), 1u);
    const auto linhasPagina2 = linhas(p.page(1));
    // Skips the page header to reach the first line of the body, which has to be the repeated
    // invoice heading. The check against end() must come before the iterator is used.
    const auto primeiro = std::find_if(linhasPagina2.begin(), linhasPagina2.end(),
                                       [](const Linha& l) { return l.y > kMargemTopo + kCabecalhoPagina; });
    ASSERT_NE(primeiro, linhasPagina2.end());
    EXPECT_TRUE(primeiro->tem(QStringLiteral("Emp")) && primeiro->tem(QStringLiteral("(continuação)")))
        << p.dump(1).toStdString();
    EXPECT_NEAR(primeiro->y, kMargemTopo + kCabecalhoPagina + 0.27, kTol);

    int parafusos = 0;
    for (int i = 0; i < p.count; ++i)
        parafusos += int(todos(p.page(i), QStringLiteral("Parafuso")).size());
    // Counted over both pages, so an item lost or printed twice at the page break would show.
    EXPECT_EQ(parafusos, itens);
    // The invoice total counts once, whatever its number of items and pages.
    EXPECT_DOUBLE_EQ(total_produtos, 1234.56);
    const auto geral = p.page(1).findText(QStringLiteral("Total Geral"));
    ASSERT_TRUE(geral);
    const Linha total = linhaEm(p.page(1), geral->y);
    EXPECT_EQ(total.textoTerminaEm(kMargemEsq + 173.83), QStringLiteral("1.234,56"));
    EXPECT_EQ(total.textoTerminaEm(kMargemEsq + 143.75), QStringLiteral("100,0000"));
    EXPECT_EQ(total.textoTerminaEm(kMargemEsq + 193.41), QStringLiteral("5.050,0000"));
    EXPECT_EQ(total.textoTerminaEm(kMargemEsq + 124.89), QStringLiteral("100"));
}

// Two invoices of one day, company, supplier and number (series 1 and 2)
// take turns in the statement's order, material by material: the first opens
// two blocks, yet each invoice's total counts once in "Total Geral".
TEST_F(ItensTest, InvoicesTakingTurnsCountOnceInTheGrandTotal)
{
    db.basico();
    db.material(10, QStringLiteral("Parafuso"));
    db.material(11, QStringLiteral("Porca"));
    db.material(12, QStringLiteral("Arruela"));
    // The two invoices differ in series and total only. Distinct cents make it plain which total
    // was counted: counting per block would give 2020.22 instead of 1020.12.
    const qint64 a = db.nota({.numero = 600, .serie = QStringLiteral("1"), .valorTotal = 1000.10});
    const qint64 b = db.nota({.numero = 600, .serie = QStringLiteral("2"), .valorTotal = 20.02});
    // Materials 10, 11 and 12 go to a, b and a, so sorting by material splits invoice a around b
    // and gives three blocks.
    for (const auto& [nota, material] : std::vector<std::pair<qint64, int>>{{a, 10}, {b, 11}, {a, 12}})
        db.item({.nota = nota, .numero = material, .material = material, .almoxarifado = 1, .quantidade = 1,
                 .valorUnitario = 1, .mercadoria = 1});

    Paginas p = roda();
    ASSERT_EQ(p.count, 1);
    ASSERT_EQ(blocos(p.page(0)).size(), 3u) << p.dump(0).toStdString();
    EXPECT_DOUBLE_EQ(total_produtos, 1020.12);
    const auto geral = p.page(0).findText(QStringLiteral("Total Geral"));
    ASSERT_TRUE(geral);
    EXPECT_EQ(linhaEm(p.page(0), geral->y).textoTerminaEm(kMargemEsq + 173.83), QStringLiteral("1.020,12"));
}

// Box quantities have no display format: their sums print in the general
// number format, and add as the decimals they are. 24 boxes of 3.337 (and
// 33 of 2.3) added in binary would print 80,0880000000001 (75,8999999999999).
TEST_F(ItensTest, BoxQuantitySumsAddExactlyAndPrintInTheGeneralFormat)
{
    db.basico();
    const std::pair<int, double> notas[] = {{24, 3.337}, {33, 2.3}};
    // The counter runs on across both invoices: 100 to 123, then 124 to 156. With no material
    // repeated, every item keeps its own row, and the invoices get the numbers 900 and 924.
    int material = 100;
    for (const auto& [itens, caixas] : notas) {
        const qint64 n = db.nota({.numero = 800 + material, .valorTotal = 10.0});
        for (int i = 0; i < itens; ++i, ++material) {
            db.material(material, QStringLiteral("Material %1").arg(material));
            db.item({.nota = n, .numero = i + 1, .material = material, .almoxarifado = 1, .quantidade = 1,
                     .quantidadeCaixa = caixas, .valorUnitario = 1, .mercadoria = 1});
        }
    }

    Paginas p = roda();
    QStringList subtotais;
    QString geral;
    // The rows may take several pages, so the labels are searched on each of them and the
    // subtotals collected in page order. The exact sums are 24 * 3.337 = 80.088 and 33 * 2.3 =
    // 75.9, together 155.988.
    for (int i = 0; i < p.count; ++i) {
        for (const auto& rotulo : todos(p.page(i), QStringLiteral("Subtotal")))
            subtotais << linhaEm(p.page(i), rotulo.y).textoTerminaEm(kMargemEsq + 124.89);
        for (const auto& rotulo : todos(p.page(i), QStringLiteral("Total Geral")))
            geral = linhaEm(p.page(i), rotulo.y).textoTerminaEm(kMargemEsq + 124.89);
    }
    EXPECT_EQ(subtotais, (QStringList{QStringLiteral("80,088"), QStringLiteral("75,9")}));
    EXPECT_EQ(geral, QStringLiteral("155,988"));
}

// An item and its reversal (same material, warehouse and unit value) net to
// zero quantity: the report prints, that row valued at the sum of the two,
// every other row as before.
TEST_F(ItensTest, AnItemAndItsReversalPrintOneRowValuedAtTheirSum)
{
    db.basico();
    db.material(10, QStringLiteral("Parafuso"));
    db.material(11, QStringLiteral("Porca"));
    const qint64 n = db.nota({.numero = 700, .valorTotal = 30.0});
    db.item({.nota = n, .numero = 1, .material = 10, .quantidade = 3, .valorUnitario = 10, .mercadoria = 30});
    // Items 2 and 3 cancel out: 2 - 2 in quantity and 8 - 8 in value. Neither sets a warehouse, so
    // both get the same default and can merge.
    db.item({.nota = n, .numero = 2, .material = 11, .quantidade = 2, .valorUnitario = 4, .mercadoria = 8});
    db.item({.nota = n, .numero = 3, .material = 11, .quantidade = -2, .valorUnitario = 4, .mercadoria = -8});

    Paginas p = roda();
    ASSERT_EQ(p.count, 1);
    const report::Page& page = p.page(0);
    const auto parafuso = page.findText(QStringLiteral("Parafuso"));
    const auto porca = page.findText(QStringLiteral("Porca"));
    ASSERT_TRUE(parafuso && porca) << p.dump(0).toStdString();
    const double x0 = kMargemEsq;
    const Linha l10 = linhaEm(page, parafuso->y);
    EXPECT_EQ(l10.textoTerminaEm(x0 + 143.75), QStringLiteral("3,0000"));
    EXPECT_EQ(l10.textoTerminaEm(x0 + 193.41), QStringLiteral("30,0000"));
    // The merged row still shows the unit value 4 although its quantity is zero, and it adds
    // nothing to the subtotal, which stays at the 30 of the other item.
    const Linha l11 = linhaEm(page, porca->y);
    EXPECT_EQ(l11.textoTerminaEm(x0 + 143.75), QStringLiteral("0,0000"));
    EXPECT_EQ(l11.textoTerminaEm(x0 + 173.36), QStringLiteral("4,0000"));
    EXPECT_EQ(l11.textoTerminaEm(x0 + 193.41), QStringLiteral("0,0000"));
    const auto subtotal = page.findText(QStringLiteral("Subtotal"));
    ASSERT_TRUE(subtotal);
    EXPECT_EQ(linhaEm(page, subtotal->y).textoTerminaEm(x0 + 193.41), QStringLiteral("30,0000"));
}

// The detail statements run only for what prints: the asset statement once
// per printed item line (its band's event reopens it; following the item
// row by itself it runs nothing more), the instalments once per invoice
// header; neither per row when its box is cleared. Each opening sees the
// item or invoice about to print.
TEST_F(ItensTest, DetailStatementsOpenOnlyForTheBandsThatPrint)
{
    // One combination of the two boxes with the openings it should cause. The lists hold what was
    // current at each opening, so both the number and the moment of the openings are checked.
    struct Caso {
        bool vencimentos;
        bool patrimonial;
        QStringList bens;        // material of the current item at each asset opening
        QStringList vencimentos_; // invoice number at each instalment opening
    };
    // Each list begins with one opening on the first row, which happens even with the box cleared.
    // A ticked box adds one per printed band: items 10, 11 and 12 for the assets, invoices 500 and
    // 501 for the instalments.
    const Caso casos[] = {
        {false, false, {"10"}, {"500"}},
        {false, true, {"10", "10", "11", "12"}, {"500"}},
        {true, false, {"10"}, {"500", "500", "501"}},
        {true, true, {"10", "10", "11", "12"}, {"500", "500", "501"}},
    };
    carteira();
    prepara();
    QStringList bens, notas;
    // Puts a recorder in front of the query's own beforeOpen handler. The old handler is copied
    // into the new one and still called, so the query works as before. The list is held by
    // reference and must outlive the runs.
    auto conta = [this](db::Query& q, QStringList& vistos, const char* campo) {
        auto antes = q.beforeOpen;
        q.beforeOpen = [this, antes, &vistos, campo](db::DataSet& ds) {
            vistos << consultas->Q_NotasItens.fieldByName(QString::fromLatin1(campo)).asString();
            antes(ds);
        };
    };
    // The hooks are set once, after prepara(), and serve all four cases. Both read the current row
    // of Q_NotasItens, since that is the item or invoice the detail belongs to.
    conta(consultas->Q_DadosPatrimonial, bens, "CODIGO_MATERIAL");
    conta(consultas->Q_Vencimentos, notas, "NOTA_ENTRADA");
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << "vencimentos " << c.vencimentos << ", patrimonial " << c.patrimonial);
        vencimentos = c.vencimentos;
        patrimonial = c.patrimonial;
        // Closed before each case: the instalments reopen with the items.
        consultas->Q_Vencimentos.close();
        // Emptied just before the run, so that openings from the previous case are not counted in
        // this one.
        bens.clear();
        notas.clear();
        Paginas p = roda();
        ASSERT_EQ(p.count, 1);
        EXPECT_EQ(bens, c.bens);
        EXPECT_EQ(notas, c.vencimentos_);
        // Ties the counts to the printed page: the asset text must appear exactly when its box is
        // ticked.
        EXPECT_EQ(p.page(0).findText(QStringLiteral("Trator A")).has_value(), c.patrimonial);
    }
}
