// The three tax-breakdown layouts: group headers, columns, continuation
// lines, group footers and the summary.

#include "LayoutsTestUtil.h"

#include <QMap>

using namespace layoutstest;

namespace {

// Writes a small set of invoices with ICMS and IPI lines to the test database, runs a report
// layout over it and checks the text and rules of the resulting page by position. The fixture
// keeps its own copy of the invoices, so group and summary figures can be summed here and compared
// as formatted strings with the printed ones. A table of positions drives the footer checks that
// the layouts share; separate tests look at headers, columns and body lines. Data must be written
// before a layout runs, because the sums also use the invoice keys the database hands back.
struct Tributo {
    std::optional<qint64> natureza;
    qint64 tipo;       // 1 ICMS, 2 IPI
    qint64 tributacao; // 1 taxed, 2 exempt, 3 other
    std::optional<double> aliquota;
    double base;
    std::optional<double> creditado;
};

// Filled by position in carteira(), so the field order matters. The last two fields are left out
// there: hora is set afterwards where needed, and sequencial stays 0 until db.nota() returns the
// key that db.custoNota() and the tax lines need.
struct NotaF {
    qint64 numero;
    std::optional<qint64> complemento;
    QString serie;
    QDate entrada;
    qint64 fornecedor;
    std::optional<qint64> propriedade;
    double valor;
    std::vector<Tributo> tributos;
    qint64 sequencial = 0;
    QTime hora = QTime(0, 0); // the time of day of the entry
};

// porGrupo() uses these as sort keys for the by-supplier layout. kCgc2 is also the number supplier
// 2 is registered with, so the two uses must stay the same text.
const QString kCgc1 = QStringLiteral("11.111.111/0001-11");
const QString kCgc2 = QStringLiteral("22.222.222/0001-22");

// The figures of a group footer or the summary, summed here from the rows
// the fixture wrote.
struct Figuras {
    // The totals start at zero because QMap::operator[] creates a Figuras on the first invoice of
    // a group and somaNota() only ever adds to it.
    double valor = 0, custo = 0;
    std::array<double, 4> icms{}; // base, credited, exempt, other
    std::array<double, 4> ipi{};

    // Ten strings: value, cost, the four ICMS figures, then the four IPI ones.
    // TotaisTest::figurasEm() reads a footer in the same order, so a change here needs the same
    // change there. Zeros are formatted too, as a footer is expected to print them, unlike the
    // body lines.
    QStringList textos() const
    {
        QStringList out{dinheiro(valor), dinheiro(custo)};
        for (double v : icms)
            out << dinheiro(v);
        for (double v : ipi)
            out << dinheiro(v);
        return out;
    }
};

class ImpostosTest : public LayoutsTest {
protected:
    // Four invoices over three entry dates (one of them entered at 08:00),
    // two suppliers and three numbers (number 100 twice, in two series).
    void carteira()
    {
        // Supplier 1 and category 1 are not added here, yet the tests expect them as "1 -
        // Fornecedor Um" and "1 - Compras"; only the second supplier and the property are extra.
        db.basico();
        db.fornecedor(2, QStringLiteral("Fornecedor Dois"), kCgc2);
        db.propriedade(7, QStringLiteral("Sítio Boa Vista"));
        // One line of each shape the body has to show: taxed ICMS, taxed IPI, and an exempt line
        // with no operation code, rate or credit, whose cells must come out blank.
        const std::vector<Tributo> tributos100{{1102, 1, 1, 18.0, 1000.0, 180.0},
                                               {1102, 2, 1, 10.0, 500.0, 50.0},
                                               {std::nullopt, 1, 2, std::nullopt, 200.0, std::nullopt}};
        // Brings in the "other" treatment: its base of 40 counts in the fourth figure and not in
        // the taxed base.
        const std::vector<Tributo> tributos102{{1403, 1, 1, 12.0, 300.0, 36.0},
                                               {2102, 1, 3, std::nullopt, 40.0, std::nullopt}};
        // Tests reach into this list by index (notas[0] for the cost of 100 A 2, notas[1] for the
        // entry time), so new invoices belong at the end. The one of -50.25 has no tax lines: it
        // must still print and lower the totals.
        notas = {
            {100, 2, QStringLiteral("1"), QDate(2026, 3, 10), 1, 7, 1234.50, tributos100},
            {101, std::nullopt, QStringLiteral("1"), QDate(2026, 3, 10), 2, std::nullopt, 800.0,
             {{1102, 1, 1, 12.0, 800.0, 96.0}}},
            {100, std::nullopt, QStringLiteral("2"), QDate(2026, 3, 12), 2, std::nullopt, -50.25, {}},
            {102, std::nullopt, QStringLiteral("1"), QDate(2026, 3, 11), 1, std::nullopt, 300.0, tributos102},
        };
        // Entered later on the day of 100 A 2: one day, one group of the
        // entry-date layout, whatever the time.
        notas[1].hora = QTime(8, 0);
        // By reference, so that the key returned by db.nota() stays in the list. With a copy,
        // sequencial would remain 0 and custoNota() would later be asked for the wrong invoice.
        for (NotaF& n : notas) {
            n.sequencial = db.nota({.numero = n.numero,
                                    .complemento = n.complemento,
                                    .serie = n.serie,
                                    .fornecedor = n.fornecedor,
                                    .propriedade = n.propriedade,
                                    .entrada = n.entrada,
                                    .horaEntrada = n.hora,
                                    .valorTotal = n.valor});
            // Tax lines go in after their invoice because they carry its key.
            for (const Tributo& t : n.tributos)
                db.tributo({.nota = n.sequencial,
                            .natureza = t.natureza,
                            .tipoImposto = t.tipo,
                            .tipoTributacao = t.tributacao,
                            .aliquota = t.aliquota,
                            .base = t.base,
                            .creditado = t.creditado});
        }
    }

    // Group figures keyed by the layout's group, in the order the keys sort.
    template <class Chave>
    std::vector<Figuras> porGrupo(Chave chave)
    {
        // QMap keeps its keys sorted, which gives the groups the order the page is expected to
        // have. The key therefore has to sort as text the way the layout sorts its groups: ISO
        // dates do, and numbers need padding.
        QMap<QString, Figuras> grupos;
        for (const NotaF& n : notas) {
            Figuras& f = grupos[chave(n)];
            somaNota(f, n);
        }
        // A QMap iterator yields the value and not a key-value pair, so the vector receives just
        // the figures, in key order.
        return {grupos.begin(), grupos.end()};
    }

    // Summed from the invoices again and not from the groups, so the summary is checked
    // independently of how the invoices were grouped.
    Figuras total()
    {
        Figuras f;
        for (const NotaF& n : notas)
            somaNota(f, n);
        return f;
    }

    // Adds one invoice to a group. Value and cost are added once per invoice, outside the tax
    // loop; inside it, an invoice with three tax lines would count three times. The cost comes
    // from the database by key, so carteira() must have run.
    void somaNota(Figuras& f, const NotaF& n)
    {
        f.valor += n.valor;
        f.custo += db.custoNota(n.sequencial);
        for (const Tributo& t : n.tributos) {
            auto& alvo = t.tipo == 1 ? f.icms : f.ipi;
            // Treatment 1 goes to column 0, 2 to column 2 and any other to column 3; column 1 is
            // kept for the credited tax. Of invoice 100 A 2, ICMS gets 1000 in column 0, 180 in
            // column 1 and 200 in column 2.
            const size_t coluna = t.tributacao == 1 ? 0 : t.tributacao == 2 ? 2 : 3;
            alvo[coluna] += t.base;
            // Credit counts for taxed lines only, and a missing credit counts as zero.
            if (t.tributacao == 1)
                alvo[1] += t.creditado.value_or(0);
        }
    }

    // Filled by carteira(); while it is empty, total() is zero and porGrupo() has no groups.
    std::vector<NotaF> notas;
};

// Where one layout puts its footer. Horizontal positions are measured from the left margin: the
// labels and legendaImposto are left edges, while valor, custo and figuras are right edges.
// reguaDe and reguaAte bound the short rule at the top of the footer; reguaFinal is the distance
// down from there to the full-width rule.
struct Totais {
    const char* layout;
    const char* subtotal;
    double subtotalEm;
    double totalEm;
    double valor, custo;
    double legendaImposto;
    std::array<double, 4> figuras;
    double reguaDe, reguaAte, reguaFinal;
};

// The label text differs too: the by-supplier layout prints "SubTotal", and the search for it has
// to use that spelling.
const Totais kTotais[] = {
    {"ppRelNotasData", "Subtotal", 132.59, 132.59, 185.83, 200.61, 212.32, {234.95, 255.85, 269.08, 282.31}, 166.58,
     276.05, 7.94},
    {"ppRelNotasFornecedor", "SubTotal", 112.18, 116.95, 166.95, 187.06, 209.81, {235.48, 255.85, 269.08, 282.31},
     156.90, 281.78, 9.00},
    {"ppRelNotasNota", "Subtotal", 112.18, 116.95, 178.06, 196.59, 209.81, {234.95, 255.85, 269.08, 282.31}, 162.19,
     276.49, 7.94},
};

class TotaisTest : public ImpostosTest, public ::testing::WithParamInterface<Totais> {
protected:
    // The value, cost, ICMS row and IPI row of a footer whose label is at y.
    QStringList figurasEm(const report::Page& page, double y, double ipiAbaixo)
    {
        // The label shares its row with the ICMS figures, and the IPI row lies ipiAbaixo further
        // down. Checking both legends first makes a wrong distance show up as a missing tax name
        // and not just as odd figures.
        const Totais& t = GetParam();
        const Linha icms = linhaEm(page, y);
        const Linha ipi = linhaEm(page, y + ipiAbaixo);
        EXPECT_EQ(icms.textoEm(kMargemEsq + t.legendaImposto), QStringLiteral("ICMS"));
        EXPECT_EQ(ipi.textoEm(kMargemEsq + t.legendaImposto), QStringLiteral("IPI"));
        // Value and cost are read from the ICMS row only, then four figures from each row, which
        // gives the order of Figuras::textos().
        QStringList out{icms.textoTerminaEm(kMargemEsq + t.valor), icms.textoTerminaEm(kMargemEsq + t.custo)};
        for (double x : t.figuras)
            out << icms.textoTerminaEm(kMargemEsq + x);
        for (double x : t.figuras)
            out << ipi.textoTerminaEm(kMargemEsq + x);
        return out;
    }
};

} // namespace

TEST_P(TotaisTest, GroupFootersAndSummaryEqualTheSumsOverTheInvoices)
{
    const Totais& t = GetParam();
    const QString nome = QString::fromLatin1(t.layout);
    carteira();
    // Comes before porGrupo(), which already asks the database for the invoice costs ahead of the
    // layout run.
    prepara();

    std::vector<Figuras> esperado;
    // Each key stands for what the layout groups by. By date the groups are 10/03 (two invoices),
    // 11/03 and 12/03, the first worth 1234.50 + 800 = 2034.50; by supplier there are two groups
    // of two invoices; by number 100 holds two, 101 and 102 one each.
    if (nome == QLatin1String("ppRelNotasData"))
        esperado = porGrupo([](const NotaF& n) { return n.entrada.toString(Qt::ISODate); });
    else if (nome == QLatin1String("ppRelNotasFornecedor"))
        esperado = porGrupo([](const NotaF& n) { return n.fornecedor == 1 ? kCgc1 : kCgc2; });
    else
        esperado = porGrupo([](const NotaF& n) { return QStringLiteral("%1").arg(n.numero, 6, 10, QLatin1Char('0')); });

    Paginas p = executa(nome);
    ASSERT_EQ(p.count, 1);
    const report::Page& page = p.page(0);
    const auto rotulos = todos(page, QString::fromLatin1(t.subtotal));
    // Fatal on a mismatch, because the loop below pairs label g with expected group g and would
    // run past the end of the shorter list.
    ASSERT_EQ(rotulos.size(), esperado.size()) << p.dump(0).toStdString();
    for (size_t g = 0; g < esperado.size(); ++g) {
        const report::TextRun& rotulo = rotulos[g];
        EXPECT_NEAR(rotulo.x, kMargemEsq + t.subtotalEm, kTol);
        // The label sits 0.27 below the top of the footer and the IPI row 4.23, hence a step of
        // 3.96 between the two rows.
        EXPECT_EQ(figurasEm(page, rotulo.y, 4.23 - 0.27), esperado[g].textos()) << "group " << g << "\n"
                                                                                << p.dump(0).toStdString();
        // Turns the label's position back into the top of the footer, from which the two rules are
        // measured. In the entry-date layout the second one lies 7.94 lower.
        const double topo = rotulo.y - 0.27;
        EXPECT_TRUE(temRegua(page, topo, kMargemEsq + t.reguaDe, kMargemEsq + t.reguaAte)) << g;
        EXPECT_TRUE(temRegua(page, topo + t.reguaFinal, kMargemEsq, kMargemEsq + 282.65)) << g;
    }

    // Exactly one hit is expected although headings such as "Valor Total" hold the word, so this
    // relies on whole texts being compared.
    const auto totais = todos(page, QStringLiteral("Total"));
    ASSERT_EQ(totais.size(), 1u);
    EXPECT_NEAR(totais[0].x, kMargemEsq + t.totalEm, kTol);
    EXPECT_GT(totais[0].y, rotulos.back().y);
    // The summary has offsets of its own: label at 0.53 and IPI row at 4.50 from its top.
    EXPECT_EQ(figurasEm(page, totais[0].y, 4.50 - 0.53), total().textos()) << p.dump(0).toStdString();
    // The summary figures hold every group's, each invoice once.
    const Figuras tudo = total();
    // Written out by hand so that a slip in somaNota() cannot pass unnoticed: 1234.50 + 800 -
    // 50.25 + 300 = 2284.25, and the taxed ICMS bases 1000 + 800 + 300 = 2100.
    EXPECT_EQ(dinheiro(tudo.valor), QStringLiteral("2.284,25"));
    EXPECT_EQ(dinheiro(tudo.icms[0]), QStringLiteral("2.100,00"));
}

// Guards against totals carried over between runs: a summary that was not reset would print
// 4.568,50 in place of 2.284,25. The data stays the same throughout, so the texts of the first
// page must match exactly.
TEST_P(TotaisTest, TwoRunsInARowGiveTheSameTotals)
{
    const QString nome = QString::fromLatin1(GetParam().layout);
    carteira();
    Paginas primeira = executa(nome);
    Paginas reimpressao = gera(nome); // as printing from the preview does
    Paginas nova = executa(nome);
    // Pointers let the two later results share the checks without copying them. The page count is
    // compared first, as textos(0) is only worth comparing between runs of equal length.
    for (const Paginas* p : {&reimpressao, &nova}) {
        ASSERT_EQ(p->count, primeira.count);
        EXPECT_EQ(p->textos(0), primeira.textos(0));
    }
}

// The layout name becomes the test's suffix, so it has to be unique in kTotais and keep to
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Layouts, TotaisTest, ::testing::ValuesIn(kTotais),
                         [](const auto& info) { return std::string(info.param.layout); });

// ---- ppRelNotasData -----------------------------------------------------------

TEST_F(ImpostosTest, DataColumnsContinuationLinesAndBlankZeros)
{
    carteira();
    Paginas p = executa(QStringLiteral("ppRelNotasData"));
    ASSERT_EQ(p.count, 1);
    const report::Page& page = p.page(0);
    const double x0 = kMargemEsq;
    // The positions of the first group's header, headings and body boundary below are offsets from
    // this one.
    const double grupo = kMargemTopo + 29.90; // the first group header

    // Group header.
    const Linha data = linhaEm(page, grupo + 1.06);
    // Fatal, since the following lines dereference the label found here.
    ASSERT_TRUE(data.em(x0 + 0.53)) << p.dump(0).toStdString();
    EXPECT_EQ(data.em(x0 + 0.53)->text, QStringLiteral("Data Entrada"));
    EXPECT_TRUE(data.em(x0 + 0.53)->font.bold);
    EXPECT_EQ(data.textoEm(x0 + 19.32), QStringLiteral("10/03/2026"));
    EXPECT_TRUE(temRegua(page, grupo + 6.08, x0, x0 + 282.65));
    EXPECT_TRUE(temRegua(page, grupo + 9.79, x0, x0 + 282.65));

    // Headings: right-aligned columns on their right edge, the others at their
    // left edge, "Número" at its own place.
    const Linha titulos = linhaEm(page, grupo + 6.62);
    // Headings are compared as whole texts, so the trailing space of "Base " is part of what is
    // expected.
    const std::pair<const char*, double> aDireita[] = {{"Emp", 5.29},         {"Valor Total", 185.83},
                                                       {"Custo Total", 200.61}, {"Base ", 234.95},
                                                       {"Aliq.", 242.89},       {"Valor", 255.85},
                                                       {"Isentas", 269.08},     {"Outras", 282.31}};
    for (const auto& [titulo, x] : aDireita)
        EXPECT_EQ(titulos.textoTerminaEm(x0 + x), QString::fromUtf8(titulo)) << titulo;
    const std::pair<const char*, double> aEsquerda[] = {{"Número", 10.90},      {"Série", 19.79},
                                                        {"Fornecedor", 27.99},  {"Propriedade", 78.19},
                                                        {"Categoria", 132.59},  {"Nat. Op.", 201.61},
                                                        {"Imposto", 212.32}};
    for (const auto& [titulo, x] : aEsquerda)
        EXPECT_EQ(titulos.textoEm(x0 + x), QString::fromUtf8(titulo)) << titulo;
    // Eight right-aligned and seven left-aligned headings: a sixteenth text on the row would fail
    // here even if the expected ones were in place.
    EXPECT_EQ(titulos.textos.size(), std::size(aDireita) + std::size(aEsquerda));
    for (const auto& t : titulos.textos)
        EXPECT_EQ(t.font.size, 7.0);

    // Lines of the first group: invoice 100 A 2 (three tax lines), then 101.
    std::vector<Linha> corpo;
    // The body of the first group is what lies between the rule under its headings and its own
    // footer. The 0.5 keeps the footer's row out if its texts differ slightly in height.
    for (const Linha& l : linhas(page))
        if (l.y > grupo + 9.79 && l.y < todos(page, QStringLiteral("Subtotal")).front().y - 0.5)
            corpo.push_back(l);
    // Three tax lines of 100 A 2 plus one of 101; the indexes used below depend on this count and
    // on rows running from top to bottom.
    ASSERT_EQ(corpo.size(), 4u) << p.dump(0).toStdString();

    const Linha& primeira = corpo[0];
    EXPECT_EQ(primeira.textoTerminaEm(x0 + 5.29), QStringLiteral("1"));
    EXPECT_EQ(primeira.textoTerminaEm(x0 + 19.01), QStringLiteral("100 A 2"));
    // Looked up by the cell's bounds, as a centred text has no fixed edge. The cell is 7.23 wide,
    // so the middle of the text must fall at 19.79 + 3.615 = 23.405 from the margin.
    const auto serie = primeira.entre(x0 + 19.79, x0 + 27.02);
    ASSERT_TRUE(serie);
    EXPECT_EQ(serie->text, QStringLiteral("1"));
    EXPECT_NEAR(serie->x + serie->w / 2, x0 + 19.79 + 7.23 / 2, kTol) << "series centred";
    EXPECT_EQ(primeira.textoEm(x0 + 27.99), QStringLiteral("1 - Fornecedor Um"));
    EXPECT_EQ(primeira.textoEm(x0 + 78.19), QStringLiteral("7 - Sítio Boa Vista"));
    EXPECT_EQ(primeira.textoEm(x0 + 132.59), QStringLiteral("1 - Compras"));
    EXPECT_EQ(primeira.textoTerminaEm(x0 + 185.83), QStringLiteral("1.234,50"));
    // The cost is taken from the database, so this checks where and how it prints, while the value
    // beside it is a fixed text.
    EXPECT_EQ(primeira.textoTerminaEm(x0 + 200.61), dinheiro(db.custoNota(notas[0].sequencial)));
    for (const auto& t : primeira.textos)
        EXPECT_EQ(t.font.size, 7.0);

    // The further tax lines of the invoice carry the tax columns only.
    for (int i : {1, 2})
        for (const auto& t : corpo[size_t(i)].textos)
            EXPECT_GE(t.x, x0 + 201.61 - kTol) << "line " << i << ": " << t.text.toStdString();

    // Each tax line of 100 A 2 once, zeros blank.
    int achadas = 0;
    // The order of the tax lines within the invoice is left open, so each row is compared with the
    // three expected ones.
    for (int i : {0, 1, 2}) {
        const Linha& l = corpo[size_t(i)];
        QStringList impostos;
        for (double x : {201.61, 212.32})
            impostos << l.textoEm(x0 + x);
        for (double x : {234.95, 242.89, 255.85, 269.08, 282.31})
            impostos << l.textoTerminaEm(x0 + x);
        const QStringList taxado{"1102", "ICMS", "1.000,00", "18,00", "180,00", "", ""};
        const QStringList ipi{"1102", "IPI", "500,00", "10,00", "50,00", "", ""};
        // An exempt base moves out of "Base " into "Isentas": 200,00 prints there, and base, rate
        // and credit stay blank.
        const QStringList isento{"", "ICMS", "", "", "", "200,00", ""};
        if (impostos == taxado || impostos == ipi || impostos == isento)
            ++achadas;
        else
            ADD_FAILURE() << "unexpected tax line " << impostos.join(QLatin1Char('|')).toStdString();
        // The first line also holds eight invoice texts: company, number, series, supplier,
        // property, category, value and cost. With the ICMS line of 1000 on it that makes 8 + 7 -
        // 2 = 13; an exempt line further down has 7 - 5 = 2.
        EXPECT_EQ(l.textos.size(), size_t((i == 0 ? 8 : 0) + impostos.size() - impostos.count(QString())))
            << "nothing else prints on line " << i;
    }
    EXPECT_EQ(achadas, 3);

    // Invoice 101, one tax line on its only line.
    const Linha& unica = corpo[3];
    // Without a complement the number stands alone, with no " A " after it.
    EXPECT_EQ(unica.textoTerminaEm(x0 + 19.01), QStringLiteral("101"));
    EXPECT_EQ(unica.textoEm(x0 + 27.99), QStringLiteral("2 - Fornecedor Dois"));
    EXPECT_EQ(unica.textoEm(x0 + 78.19), QString()) << "no property";
    EXPECT_EQ(unica.textoTerminaEm(x0 + 185.83), QStringLiteral("800,00"));
    EXPECT_EQ(unica.textoTerminaEm(x0 + 234.95), QStringLiteral("800,00"));
    EXPECT_EQ(unica.textoTerminaEm(x0 + 255.85), QStringLiteral("96,00"));

    // An invoice without tax lines: its own columns, nothing in the tax ones;
    // a negative value with a leading minus.
    const auto negativo = page.findText(QStringLiteral("-50,25"));
    ASSERT_TRUE(negativo);
    EXPECT_NEAR(negativo->x + negativo->w, x0 + 185.83, kTol);
    const Linha semImposto = linhaEm(page, negativo->y);
    // Series 2 of number 100, which has no complement; this sets it apart from "100 A 2" in the
    // first group.
    EXPECT_EQ(semImposto.textoTerminaEm(x0 + 19.01), QStringLiteral("100"));
    // One fewer than the eight invoice texts of a full line, because this invoice has no property.
    EXPECT_EQ(semImposto.strings().size(), 7) << semImposto.strings().join('|').toStdString();
    for (const auto& t : semImposto.textos)
        EXPECT_LT(t.x, x0 + 201.61) << t.text.toStdString();
    // Four invoices but three dates: 101, entered at 08:00, must share the header of the one
    // entered at midnight.
    EXPECT_EQ(todos(page, QStringLiteral("Data Entrada")).size(), 3u) << "one header per entry date";
}

// ---- ppRelNotasFornecedor -------------------------------------------------------

TEST_F(ImpostosTest, SupplierHeaderWithAndWithoutAProperty)
{
    db.basico();
    db.fornecedor(2, QStringLiteral("Fornecedor Dois"), kCgc2);
    db.fornecedor(3, QStringLiteral("Fornecedor Três"), QStringLiteral("33.333.333/0001-33"));
    db.propriedade(7, QStringLiteral("Sítio Boa Vista"));
    db.propriedade(8, QStringLiteral("Fazenda Lagoa"));
    const qint64 a = db.nota({.numero = 100, .fornecedor = 1, .propriedade = 7, .valorTotal = 10.0});
    // Two tax lines make invoice 100 print on two lines, which the date check at the end needs.
    // The other two invoices have none and still take one line each.
    db.tributo({.nota = a, .natureza = 1102, .tipoImposto = 1, .aliquota = 18.0, .base = 10.0, .creditado = 1.8});
    db.tributo({.nota = a, .natureza = 1102, .tipoImposto = 2, .aliquota = 5.0, .base = 10.0, .creditado = 0.5});
    db.nota({.numero = 101, .fornecedor = 2, .valorTotal = 20.0});
    db.nota({.numero = 102, .fornecedor = 3, .propriedade = 8, .valorTotal = 30.0});

    Paginas p = executa(QStringLiteral("ppRelNotasFornecedor"));
    ASSERT_EQ(p.count, 1);
    const report::Page& page = p.page(0);
    const double x0 = kMargemEsq;

    // Each header is found by its column headings (top 8.29 in the band).
    const auto emps = todos(page, QStringLiteral("Emp"));
    // One header per supplier, in the order of the expected table; the indexes below rest on it.
    ASSERT_EQ(emps.size(), 3u) << p.dump(0).toStdString();
    struct Esperado {
        const char* cgc;
        const char* razao;
        const char* id;
        const char* propriedade;
    };
    // A null id marks the supplier whose invoice has no property and selects the other header
    // arrangement below.
    const Esperado esperados[] = {
        {"11.111.111/0001-11", "Fornecedor Um", "7", "Sítio Boa Vista"},
        {"22.222.222/0001-22", "Fornecedor Dois", nullptr, nullptr},
        {"33.333.333/0001-33", "Fornecedor Três", "8", "Fazenda Lagoa"},
    };
    for (size_t g = 0; g < 3; ++g) {
        const Esperado& e = esperados[g];
        const double topo = emps[g].y - 8.29;
        EXPECT_NEAR(emps[g].x, x0 + 1.85, kTol);
        // With a property the supplier's row is the upper of two, at 1.058; without one it moves
        // down to 2.698, since it has the space to itself.
        const double linhaFornecedor = topo + (e.id ? 1.058 : 2.698);
        const Linha forn = linhaEm(page, linhaFornecedor);
        ASSERT_TRUE(forn.em(x0 + 0.53)) << g << "\n" << p.dump(0).toStdString();
        EXPECT_EQ(forn.em(x0 + 0.53)->text, QStringLiteral("Fornecedor"));
        EXPECT_TRUE(forn.em(x0 + 0.53)->font.bold);
        EXPECT_EQ(forn.em(x0 + 0.53)->font.size, 7.0);
        EXPECT_EQ(forn.textoTerminaEm(x0 + 43.92), QString::fromUtf8(e.cgc));
        EXPECT_EQ(forn.textoEm(x0 + 45.24), QString::fromUtf8(e.razao));
        const Linha prop = linhaEm(page, topo + 4.75);
        if (e.id) {
            EXPECT_EQ(prop.textoEm(x0 + 0.53), QStringLiteral("Propriedade")) << g;
            EXPECT_EQ(prop.textoTerminaEm(x0 + 43.92), QString::fromUtf8(e.id));
            EXPECT_EQ(prop.textoEm(x0 + 45.04), QString::fromUtf8(e.propriedade));
        } else {
            EXPECT_TRUE(prop.textos.empty()) << "no property row: " << prop.strings().join('|').toStdString();
            // The upper position must be empty as well, or the supplier would be printed in both
            // places.
            EXPECT_TRUE(linhaEm(page, topo + 1.058).textos.empty());
        }
        // Expected at the same distance with or without a property, so the header keeps its
        // height.
        EXPECT_TRUE(temRegua(page, topo + 11.52, x0, x0 + 282.65)) << g;
    }

    // Column headings of the layout.
    const Linha titulos = linhaEm(page, emps[0].y);
    const std::pair<const char*, double> aEsquerda[] = {{"Emp", 1.85},        {"Data Entrada", 11.11},
                                                        {"Número", 51.86},    {"Série", 61.91},
                                                        {"Categoria", 73.82}, {"Nat. Op.", 198.97},
                                                        {"Imposto", 209.81}};
    for (const auto& [titulo, x] : aEsquerda)
        EXPECT_EQ(titulos.textoEm(x0 + x), QString::fromUtf8(titulo)) << titulo;
    const std::pair<const char*, double> aDireita[] = {{"Valor Total", 166.95}, {"Custo Total", 187.06},
                                                       {"Base ", 235.48},       {"Aliq.", 242.89},
                                                       {"Valor", 255.85},       {"Isentas", 269.08},
                                                       {"Outras", 282.31}};
    for (const auto& [titulo, x] : aDireita)
        EXPECT_EQ(titulos.textoTerminaEm(x0 + x), QString::fromUtf8(titulo)) << titulo;

    // The entry date repeats on the second tax line; the invoice columns do not.
    const auto datas = todos(page, QStringLiteral("10/03/2026"));
    // Fatal because the two lines of invoice 100 are then taken as datas[0] and datas[1], counting
    // from the top of the page.
    ASSERT_EQ(datas.size(), 4u) << "two lines of invoice 100, one each of 101 and 102";
    EXPECT_NEAR(datas[0].x, x0 + 11.11, kTol);
    const Linha segunda = linhaEm(page, datas[1].y);
    // Number and value are blank on the continuation line; the next two checks find them on the
    // first line at the same edges, which shows that the positions looked at are the right ones.
    EXPECT_EQ(segunda.textoTerminaEm(x0 + 60.85), QString());
    EXPECT_EQ(segunda.textoTerminaEm(x0 + 166.95), QString());
    EXPECT_EQ(linhaEm(page, datas[0].y).textoTerminaEm(x0 + 60.85), QStringLiteral("100"));
    EXPECT_EQ(linhaEm(page, datas[0].y).textoTerminaEm(x0 + 166.95), QStringLiteral("10,00"));
}

// ---- ppRelNotasNota -----------------------------------------------------------

TEST_F(ImpostosTest, InvoiceNumberHeaderAndColumns)
{
    carteira();
    Paginas p = executa(QStringLiteral("ppRelNotasNota"));
    ASSERT_EQ(p.count, 1);
    const report::Page& page = p.page(0);
    const double x0 = kMargemEsq;
    const double grupo = kMargemTopo + 29.90;

    const Linha cab = linhaEm(page, grupo + 1.32);
    ASSERT_TRUE(cab.em(x0 + 1.06)) << p.dump(0).toStdString();
    EXPECT_EQ(cab.em(x0 + 1.06)->text, QStringLiteral("NÚMERO NOTA"));
    EXPECT_TRUE(cab.em(x0 + 1.06)->font.bold);
    EXPECT_EQ(cab.em(x0 + 1.06)->font.size, 8.0);
    // The group key is the bare number: 100 here, although the first invoice of the group prints
    // as "100 A 2" in the entry-date layout.
    EXPECT_EQ(cab.textoTerminaEm(x0 + 46.83), QStringLiteral("100"));
    EXPECT_EQ(cab.textoEm(x0 + 47.62), QStringLiteral("SÉRIE"));
    // Label, number, series label and series; the count must hold before the fourth text is taken
    // by index.
    ASSERT_EQ(cab.textos.size(), 4u);
    EXPECT_NEAR(cab.textos[3].x + cab.textos[3].w / 2, x0 + 56.62 + 7.67 / 2, kTol) << "series centred";
    EXPECT_TRUE(temRegua(page, grupo + 6.08, x0, x0 + 282.65));
    EXPECT_TRUE(temRegua(page, grupo + 9.79, x0, x0 + 282.65));

    const Linha titulos = linhaEm(page, grupo + 6.62);
    const std::pair<const char*, double> aEsquerda[] = {{"Emp", 1.85},         {"Data Entrada", 16.40},
                                                        {"Fornecedor", 41.27}, {"Categoria", 109.80},
                                                        {"Nat. Op.", 198.97},  {"Imposto", 209.81}};
    for (const auto& [titulo, x] : aEsquerda)
        EXPECT_EQ(titulos.textoEm(x0 + x), QString::fromUtf8(titulo)) << titulo;
    const std::pair<const char*, double> aDireita[] = {{"Valor Total", 178.06}, {"Custo Total", 196.59},
                                                       {"Base ", 234.95},       {"Aliq.", 242.89},
                                                       {"Valor", 255.85},       {"Isentas", 269.08},
                                                       {"Outras", 282.31}};
    for (const auto& [titulo, x] : aDireita)
        EXPECT_EQ(titulos.textoTerminaEm(x0 + x), QString::fromUtf8(titulo)) << titulo;

    // Number 100 holds two invoices (10/03 and 12/03); both in one group.
    const auto numeros = todos(page, QStringLiteral("NÚMERO NOTA"));
    // Four invoices under three numbers; numeros[1], the start of the second group, is used below
    // as the lower bound of the first.
    ASSERT_EQ(numeros.size(), 3u);
    const Linha primeira = linhaEm(page, grupo + 10.58);
    EXPECT_EQ(primeira.textoTerminaEm(x0 + 7.67), QStringLiteral("1"));
    // Centred in a cell 22.23 wide, so it is found by the cell's bounds and its middle is expected
    // at 12.44 + 11.115 = 23.555 from the margin.
    auto data = primeira.entre(x0 + 12.44, x0 + 34.67);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text, QStringLiteral("10/03/2026"));
    EXPECT_NEAR(data->x + data->w / 2, x0 + 12.44 + 22.23 / 2, kTol) << "date centred";
    EXPECT_EQ(primeira.textoEm(x0 + 41.27), QStringLiteral("1 - Fornecedor Um"));
    EXPECT_EQ(primeira.textoEm(x0 + 109.80), QStringLiteral("1 - Compras"));
    EXPECT_EQ(primeira.textoTerminaEm(x0 + 178.06), QStringLiteral("1.234,50"));
    // The amount occurs on one invoice only, which makes it a handle for the second invoice of
    // number 100: lying above the second header, it must belong to the first group.
    const auto negativo = page.findText(QStringLiteral("-50,25"));
    ASSERT_TRUE(negativo);
    EXPECT_LT(negativo->y, numeros[1].y) << "the second invoice 100 is in the first group";
    EXPECT_NEAR(negativo->x + negativo->w, x0 + 178.06, kTol);
}
