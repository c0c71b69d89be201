// A group continuing on a further page: its heading is printed again at the
// top, marked as a continuation in the report's language; the totals per
// tax of the summary, in the order of the tax table.

#include "LayoutsTestUtil.h"

#include "platform/db/Query.h"
#include "platform/ui/LanguageDispatcher.h"

using namespace layoutstest;

namespace {

struct Caso {
    const char* layout;
    int idioma;
    const char* marca;
    const char* cabecalho; // a text of the group heading
};

class ContinuacaoTest : public LayoutsTest, public ::testing::WithParamInterface<Caso> {};


} // namespace

TEST_P(ContinuacaoTest, AGroupGoingOnRepeatsItsHeadingMarked)
{
    const Caso& c = GetParam();
    const QString nome = QString::fromLatin1(c.layout);
    db.basico();
    db.material(10, QStringLiteral("Parafuso"));
    // One invoice of 300 items and 80 tax lines, the instalments asked for.
    const qint64 n = db.nota({.numero = 4321, .serie = QStringLiteral("UNICA"), .valorTotal = 1234.56});
    for (int i = 0; i < 300; ++i)
        db.item({.nota = n, .numero = i + 1, .material = 10, .almoxarifado = 1, .quantidade = 1,
                 .valorUnitario = double(i + 1), .mercadoria = double(i + 1)});
    for (int i = 0; i < 80; ++i) {
        db.natureza(1000 + i);
        db.tributo({.nota = n, .natureza = 1000 + i, .tipoImposto = 1, .aliquota = 18.0, .base = 10.0, .creditado = 1.8});
    }
    db.titulo(n, 1234.56, QDate(2026, 4, 10));
    vencimentos = true;
    ui::LanguageDispatcher idiomas;
    ASSERT_TRUE(idiomas.setActiveLanguage(c.idioma));

    Paginas p = executa(nome);
    ASSERT_GE(p.count, 2);
    const QString marca = QString::fromUtf8(c.marca);
    const QString cabecalho = QString::fromUtf8(c.cabecalho);
    EXPECT_TRUE(todos(p.page(0), marca).empty()) << p.dump(0).toStdString();
    for (int i = 1; i < p.count; ++i) {
        const auto marcas = todos(p.page(i), marca);
        ASSERT_EQ(marcas.size(), 1u) << "page " << i + 1 << ":\n" << p.dump(i).toStdString();
        // On the heading's row, at the top of the body.
        const Linha linha = linhaEm(p.page(i), marcas[0].y);
        EXPECT_TRUE(linha.tem(cabecalho)) << p.dump(i).toStdString();
        EXPECT_LT(marcas[0].y, kMargemTopo + 32.0 + 6.0);
        // Once per invoice: the instalments are not repeated.
        EXPECT_TRUE(todos(p.page(i), QStringLiteral("10/04/2026")).empty());
    }
    if (nome == QLatin1String("ppRelNotasItens")) {
        // The invoice line itself comes again, its total counted once.
        for (int i = 0; i < p.count; ++i)
            EXPECT_EQ(todos(p.page(i), QStringLiteral("4321")).size(), 1u) << "page " << i + 1;
        EXPECT_DOUBLE_EQ(total_produtos, 1234.56);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ContinuacaoTest,
    ::testing::Values(Caso{"ppRelNotasItens", 1, "(continuação)", "Emp"},
                      Caso{"ppRelNotasItens", 2, "(continuación)", "Emp"},
                      Caso{"ppRelNotasItens", 3, "(continued)", "Co."},
                      Caso{"ppRelNotasNota", 1, "(continuação)", "4321"},
                      Caso{"ppRelNotasNota", 3, "(continued)", "4321"},
                      Caso{"ppRelNotasFornecedor", 2, "(continuación)", "11.111.111/0001-11"},
                      Caso{"ppRelNotasFornecedor", 3, "(continued)", "11.111.111/0001-11"},
                      Caso{"ppRelNotasData", 1, "(continuação)", "10/03/2026"}),
    [](const auto& info) { return std::string(info.param.layout) + "_" + nomeIdioma(info.param.idioma); });

namespace {

class TotaisImpostoTest : public LayoutsTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The tax table out of its code order; lines of ICMS, PIS and ICMS ST
    // (taxed, exempt and other) on two invoices; IPI and ISS in the table
    // but on no line.
    void carteira()
    {
        db.empresa(1, QStringLiteral("Agro Sul Ltda"));
        db.fornecedor(1, QStringLiteral("Fornecedor Um"), QStringLiteral("11.111.111/0001-11"));
        db.categoria(1, QStringLiteral("Compras"));
        const std::pair<qint64, const char*> tabela[] = {{6, "ICMS ST"}, {3, "PIS"}, {5, "ISS"}, {1, "ICMS"}, {2, "IPI"}};
        for (const auto& [codigo, nome] : tabela)
            db.tipoImposto(codigo, QString::fromLatin1(nome));
        db.natureza(1102);
        for (int k = 0; k < 2; ++k) {
            const qint64 n = db.nota({.numero = 800 + k, .valorTotal = 1000.0});
            db.tributo({.nota = n, .natureza = 1102, .tipoImposto = 6, .aliquota = 12.0, .base = 100.10 + k,
                        .creditado = 12.01});
            db.tributo({.nota = n, .natureza = 1102, .tipoImposto = 3, .tipoTributacao = 2, .base = 0.10});
            db.tributo({.nota = n, .natureza = 1102, .tipoImposto = 1, .aliquota = 18.0, .base = 0.20, .creditado = 0.03});
            db.tributo({.nota = n, .natureza = 1102, .tipoImposto = 1, .tipoTributacao = 3, .base = 22222.22});
        }
    }

    // The same totals asked of the server on their own.
    std::vector<QStringList> doServidor()
    {
        db::Query q;
        q.setDatabase(&db.database());
        q.setSqlText(QStringLiteral(
            "SELECT TP.DESCRICAO, SUM(DECODE(T.CODIGO_TIPO_TRIBUTACAO, 1, T.BASE_CALCULO, 0)) B, "
            "SUM(DECODE(T.CODIGO_TIPO_TRIBUTACAO, 1, T.IMPOSTO_CREDITADO, 0)) V, "
            "SUM(DECODE(T.CODIGO_TIPO_TRIBUTACAO, 2, T.BASE_CALCULO, 0)) I, "
            "SUM(DECODE(T.CODIGO_TIPO_TRIBUTACAO, 3, T.BASE_CALCULO, 0)) O "
            "FROM KORVA_MAT.TRIBUTACAO_ENTRADA T JOIN KORVA_FIS.TIPO_IMPOSTO TP "
            "ON TP.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO "
            "GROUP BY TP.CODIGO_TIPO_IMPOSTO, TP.DESCRICAO ORDER BY TP.CODIGO_TIPO_IMPOSTO"));
        q.open();
        std::vector<QStringList> out;
        for (; !q.eof(); q.next())
            out.push_back({q.field(0).asString(), dinheiro(q.field(1).asFloat()), dinheiro(q.field(2).asFloat()),
                           dinheiro(q.field(3).asFloat()), dinheiro(q.field(4).asFloat())});
        return out;
    }
};

} // namespace

TEST_P(TotaisImpostoTest, TheSummaryTotalsEveryTaxOfTheRunInTheTableOrder)
{
    carteira();
    Paginas p = executa(QString::fromLatin1(GetParam()));
    const std::vector<QStringList> esperado = doServidor();
    ASSERT_EQ(esperado.size(), 3u);
    const report::Page& ultima = p.page(p.count - 1);
    const auto titulo = ultima.findText(QStringLiteral("Total por imposto"));
    ASSERT_TRUE(titulo) << p.dump(p.count - 1).toStdString();
    std::vector<QStringList> lidas;
    for (const Linha& l : linhas(ultima))
        if (l.y > titulo->y + 0.5 && !l.textos.empty() && l.textos.front().text != QLatin1String("VELDORIA"))
            lidas.push_back(l.strings());
    // Each row: the tax, base, value, exempt, other; then the page footer.
    ASSERT_GE(lidas.size(), esperado.size()) << p.dump(p.count - 1).toStdString();
    for (size_t i = 0; i < esperado.size(); ++i)
        EXPECT_EQ(lidas[i], esperado[i]) << p.dump(p.count - 1).toStdString();
    // The ICMS and IPI rows stay as they were.
    EXPECT_TRUE(linhaEm(ultima, ultima.findText(QStringLiteral("Total"))->y).tem(QStringLiteral("ICMS")));
}

INSTANTIATE_TEST_SUITE_P(Layouts, TotaisImpostoTest,
                         ::testing::Values("ppRelNotasData", "ppRelNotasFornecedor", "ppRelNotasNota"));
