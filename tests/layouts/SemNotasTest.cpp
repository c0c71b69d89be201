// A filter no invoice matches: the page still shows what was asked and says,
// in the report's language, that nothing matched.

#include "LayoutsTestUtil.h"

#include "module/data/U_KORVA.h"
#include "module/invoices/NotasLayouts.h"
#include "platform/ui/LanguageDispatcher.h"

#include <QCoreApplication>

using namespace layoutstest;

namespace {

// idioma is used directly as an index into kIdiomas, so it must be 1, 2 or 3. paisagem selects the
// header height the message is measured from.
struct Caso {
    const char* layout;
    bool paisagem;
    int idioma;
};

// The texts of each language that the page shows.
struct Idioma {
    const char* periodo;
    const char* mensagem;
};

// Entry 0 is a filler with null pointers that lets the language number serve as the index: 3 gives
// the English texts. The strings hold accents and must be read with fromUtf8.
const Idioma kIdiomas[] = {
    {},
    {"01/01/2026 à 31/12/2026", "Nenhuma nota de entrada atende aos filtros informados."},
    {"01/01/2026 a 31/12/2026", "Ninguna factura de entrada cumple los filtros indicados."},
    {"01/01/2026 to 31/12/2026", "No incoming invoice matches the filters given."},
};

class SemNotasTest : public LayoutsTest, public ::testing::WithParamInterface<Caso> {};

} // namespace

TEST_P(SemNotasTest, ThePageShowsTheFiltersAskedForAndOneLineSayingNothingMatched)
{
    const Caso& c = GetParam();
    const QString nome = QString::fromLatin1(c.layout);
    // An invoice that lies in the database is what makes this case meaningful: the page must be
    // empty because of the filters, not for lack of rows.
    db.basico();
    db.categoria(3, QStringLiteral("Consumo"));
    db.material(10, QStringLiteral("Parafuso"));
    const qint64 n = db.nota({.numero = 100, .valorTotal = 500.0});
    db.item({.nota = n, .material = 10, .quantidade = 1, .valorUnitario = 500, .mercadoria = 500});
    prepara();
    ui::LanguageDispatcher idiomas;
    ASSERT_TRUE(idiomas.setActiveLanguage(c.idioma));

    // Every filter set; the invoice is of category 1, not of the list.
    LimpaClausulaIn(1);
    // Both lists are emptied before they are filled, so codes left by earlier use cannot join 3
    // and 555, which the page is expected to show alone.
    LimpaClausulaIn(2);
    InsereClausulaIn(1, core::Any(3));
    InsereClausulaIn(2, core::Any(555));
    FiltroNotas filtro = anoTodo();
    filtro.empresa = 1;
    filtro.fornecedor = 1;
    filtro.nota = 100;
    filtro.categoria = 1;
    filtro.empenho = 1;
    Paginas p = executa(nome, filtro);
    ASSERT_EQ(p.count, 1);
    const report::Page& page = p.page(0);
    EXPECT_TRUE(NotasLayouts::semNotas(layout(nome)));

    // The right-hand column of filter values starts a little further right in ppRelNotasItens than
    // in the other three layouts.
    const double direita = QString::fromLatin1(c.layout) == QLatin1String("ppRelNotasItens") ? 122.24 : 121.18;
    const struct {
        double x, topo;
        const char* valor;
    } legendas[] = {
        {19.32, 16.14, "1 - Agro Sul Ltda"},
        {19.32, 19.84, "1 - Fornecedor Um"},
        {19.32, 23.55, kIdiomas[c.idioma].periodo},
        {direita, 16.14, "100"},
        {direita, 19.84, "3"},
        {direita, 23.55, "555"},
    };
    // Offsets in the table count from the page margins, so each lookup adds kMargemTopo and
    // kMargemEsq.
    for (const auto& l : legendas)
        EXPECT_EQ(linhaEm(page, kMargemTopo + l.topo).textoEm(kMargemEsq + l.x), QString::fromUtf8(l.valor))
            << l.valor << "\n"
            << p.dump(0).toStdString();

    // One line, right below the page header, in the report's language.
    const auto mensagem = page.findText(QString::fromUtf8(kIdiomas[c.idioma].mensagem));
    // Must stop on a miss, because the result is dereferenced in the next checks.
    ASSERT_TRUE(mensagem) << p.dump(0).toStdString();
    EXPECT_EQ(mensagem->text, NotasLayouts::mensagemSemNotas());
    EXPECT_NEAR(mensagem->x, kMargemEsq + 0.53, kTol);
    // The message starts 3.0 below the header, whose height depends on the layout: for
    // ppRelNotasData that is 29.90 + 3.0 = 32.90 under the top margin.
    const double cabecalho = c.paisagem ? (nome == QLatin1String("ppRelNotasFornecedor") ? 28.05 : 29.90) : 30.43;
    EXPECT_NEAR(mensagem->y, kMargemTopo + cabecalho + 3.0, kTol);
    // The user in the footer, as on a page with invoices.
    const double rodape = page.height() - 6.35 - 5.29 + 0.79;
    // The footer is measured from the bottom edge, 10.85 above it, so it holds for both page
    // orientations.
    EXPECT_TRUE(linhaEm(page, rodape).tem(db.usuario())) << p.dump(0).toStdString();

    // A later run that finds invoices reads its captions from its rows again.
    FiltroNotas todas = anoTodo();
    // The lists still hold 3 and 555, but categoria and empenho are not set on this filter, so the
    // invoice is expected to be found.
    todas.empresa = 1;
    Paginas cheia = executa(nome, todas);
    // Asks the same layout as the first run, so a flag left over from the empty page would show
    // here.
    EXPECT_FALSE(NotasLayouts::semNotas(layout(nome)));
    EXPECT_FALSE(cheia.page(0).findText(NotasLayouts::mensagemSemNotas()));
    EXPECT_TRUE(cheia.page(0).findText(QStringLiteral("1 - Agro Sul Ltda"))) << cheia.dump(0).toStdString();
    // The place that showed the 3 now shows the caption for no restriction. It goes through
    // translate because the case's language is still active.
    EXPECT_EQ(linhaEm(cheia.page(0), kMargemTopo + 19.84).textoEm(kMargemEsq + direita),
              QCoreApplication::translate("notaentrada_relatorios", "< Todas >"));
}

// ppRelNotasData and ppRelNotasItens run in all three languages, the other two layouts in language
// 1 only.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SemNotasTest,
    ::testing::Values(Caso{"ppRelNotasData", true, 1}, Caso{"ppRelNotasData", true, 2},
                      Caso{"ppRelNotasData", true, 3}, Caso{"ppRelNotasFornecedor", true, 1},
                      Caso{"ppRelNotasNota", true, 1}, Caso{"ppRelNotasItens", false, 1},
                      Caso{"ppRelNotasItens", false, 2}, Caso{"ppRelNotasItens", false, 3}),
    [](const auto& info) { return std::string(info.param.layout) + "_" + nomeIdioma(info.param.idioma); });
