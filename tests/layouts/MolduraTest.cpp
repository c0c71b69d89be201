// The page frame the four layouts share: settings, logo, title, the six
// selection captions, the rules and the page footer.

#include "LayoutsTestUtil.h"

#include "module/data/U_KORVA.h"
#include "platform/server/Testing.h"

#include <QColor>
#include <QRegularExpression>

using namespace layoutstest;

namespace {

// What differs between the layouts' frames. Positions are in mm from the printable area's corner,
// so the test adds the margins before comparing them with the page.
struct Moldura {
    const char* layout;
    bool paisagem;
    const char* titulo;
    // Right edge of the title's box; with the left margin, 279.14 lies at 287.14 on the page.
    double tituloDireita;
    double tituloTopo;
    double legendasDir; // right edge of "Nota:" and "Categoria:"
    double valoresDir;  // left of P_NOTA, P_CATEGORIA, P_EMPENHO
    // Height of the rule that closes the header, below the captions.
    double reguaFinal;
    // This and the next two are left edges of texts on the footer line.
    double usuario;
    double emissao;
    double dataHora;
    // Page width less both side margins: 297 - 8.00 - 6.35 = 282.65 in landscape, 210 - 8.00 -
    // 6.35 = 195.65 in portrait.
    double largura;     // printable width
};

// The three landscape layouts share title and caption positions; they differ in the closing rule
// and the footer's columns.
const Moldura kMolduras[] = {
    {"ppRelNotasData", true, "Notas Entrada", 279.14, 9.26, 120.12, 121.18, 29.37, 117.37, 234.39, 247.09, 282.65},
    {"ppRelNotasFornecedor", true, "Notas Entrada", 279.14, 9.26, 120.12, 121.18, 27.52, 117.81, 235.93, 247.04,
     282.65},
    {"ppRelNotasNota", true, "Notas Entrada", 279.14, 9.26, 120.12, 121.18, 29.37, 113.61, 234.61, 247.31, 282.65},
    {"ppRelNotasItens", false, "Entrada de Materiais", 194.73, 7.41, 121.18, 122.24, 29.63, 80.03, 147.78, 159.99,
     195.65},
};

class MolduraTest : public LayoutsTest, public ::testing::WithParamInterface<Moldura> {
protected:
    // One invoice with one tax line and one item, little enough that the tests expect a single
    // page from every layout.
    void umaNota(const QByteArray& logo)
    {
        db.basico(logo);
        db.material(10, QStringLiteral("Parafuso"));
        // The invoice goes in first because its returned key links the tax line and the item to
        // it.
        const qint64 n = db.nota({.numero = 100, .valorTotal = 500.0});
        db.tributo({.nota = n, .natureza = 1102, .tipoImposto = 1, .aliquota = 18.0, .base = 100.0, .creditado = 18.0});
        db.item(
            {.nota = n, .material = 10, .almoxarifado = 1, .quantidade = 1, .valorUnitario = 500, .mercadoria = 500});
    }
};

} // namespace

TEST_P(MolduraTest, HeaderCaptionsRulesAndFooter)
{
    const Moldura& m = GetParam();
    const QString nome = QString::fromLatin1(m.layout);
    umaNota(fixtures::ServerDatabase::bitmap(16, 8, QColor(0, 0, 128)));
    // The clock is fixed before the run so the footer's time is known; TearDown() resets it.
    core::DateTime::setClock([] { return core::DateTime::fromParts(2026, 12, 15, 14, 5, 30); });

    Paginas p = executa(nome);
    ASSERT_EQ(p.count, 1);
    const report::Page& page = p.page(0);
    EXPECT_DOUBLE_EQ(page.width(), m.paisagem ? 297.0 : 210.0);
    EXPECT_DOUBLE_EQ(page.height(), m.paisagem ? 210.0 : 297.0);
    EXPECT_NEAR(layout(nome).printableWidth(), m.largura, 1e-9);
    EXPECT_EQ(layout(nome).printJobName(), QStringLiteral("Relatório"));
    EXPECT_EQ(layout(nome).paperSizeCode(), 9);
    EXPECT_EQ(layout(nome).deviceType(), report::Device::Screen);
    EXPECT_EQ(layout(nome).fileName(), QStringLiteral("($MyDocuments)\\Report.pdf"));
    EXPECT_EQ(layout(nome).archiveFileName(), QStringLiteral("($MyDocuments)\\ReportArchive.raf"));

    // The page model measures from the paper's edge, the table from the margins; these two offsets
    // bridge them.
    const double x0 = kMargemEsq, y0 = kMargemTopo;

    // Logo, stretched to its box.
    const auto imagens = page.images();
    // Fatal, since the checks below index the first image.
    ASSERT_EQ(imagens.size(), 1u) << nome.toStdString();
    EXPECT_NEAR(imagens[0].x, x0 + 0.53, kTol);
    EXPECT_NEAR(imagens[0].y, y0 + 0.27, kTol);
    EXPECT_NEAR(imagens[0].w, 42.86, kTol);
    EXPECT_NEAR(imagens[0].h, 14.82, kTol);
    // The colour shows that the picture is the bitmap stored with the company.
    EXPECT_EQ(QColor(imagens[0].image.pixel(0, 0)), QColor(0, 0, 128));

    // Title, right-aligned, 14 point bold.
    auto titulo = page.findText(QString::fromUtf8(m.titulo));
    ASSERT_TRUE(titulo) << p.dump(0).toStdString();
    // A right-aligned title is checked by the right edge of its box, which does not depend on the
    // text's width.
    EXPECT_NEAR(titulo->x + titulo->w, x0 + m.tituloDireita, kTol);
    EXPECT_NEAR(titulo->y, y0 + m.tituloTopo, kTol);
    EXPECT_EQ(titulo->font.size, 14.0);
    EXPECT_TRUE(titulo->font.bold);

    // The six captions with the statement's texts for unset filters.
    struct Legenda {
        const char* legenda;
        bool alinhadaDireita;
        // Right edge of the caption when alinhadaDireita is set, left edge otherwise.
        double x;
        double topo;
        double valorX;
        const char* valor;
    };
    // Captions come in two columns over three shared lines: "Empresa:" and "Nota:" both have their
    // top at 16.14.
    const Legenda legendas[] = {
        {"Empresa:", true, 18.26, 16.14, 19.32, "< Todas >"},
        {"Fornecedor:", true, 18.26, 19.84, 19.32, "< Todos >"},
        {"Período:", true, 18.26, 23.55, 19.32, "01/01/2026 à 31/12/2026"},
        {"Nota:", true, m.legendasDir, 16.14, m.valoresDir, "< Todas >"},
        {"Categoria:", true, m.legendasDir, 19.84, m.valoresDir, "< Todas >"},
        {"Conta Contábil:", false, 100.54, 23.55, m.valoresDir, "< Todos >"},
    };
    for (const Legenda& l : legendas) {
        // For "Empresa:" this is the line at 6.35 + 16.14 = 22.49. If nothing is there the line
        // comes back empty, and the assertion below prints the page.
        const Linha linha = linhaEm(page, y0 + l.topo);
        // "Empresa:" must end at 8.00 + 18.26 = 26.26, and its value starts at 27.32.
        const auto legenda = l.alinhadaDireita ? linha.terminaEm(x0 + l.x) : linha.em(x0 + l.x);
        ASSERT_TRUE(legenda) << l.legenda << "\n" << p.dump(0).toStdString();
        EXPECT_EQ(legenda->text, QString::fromUtf8(l.legenda));
        EXPECT_EQ(legenda->font.size, 8.0);
        EXPECT_TRUE(legenda->font.italic);
        const auto valor = linha.em(x0 + l.valorX);
        ASSERT_TRUE(valor) << l.legenda;
        EXPECT_EQ(valor->text, QString::fromUtf8(l.valor)) << l.legenda;
        EXPECT_EQ(valor->font.size, 8.0);
        EXPECT_FALSE(valor->font.italic || valor->font.bold);
    }

    EXPECT_TRUE(temRegua(page, y0 + 15.61, x0, x0 + m.largura));
    EXPECT_TRUE(temRegua(page, y0 + m.reguaFinal, x0, x0 + m.largura));

    // Footer at the foot of the page.
    const double rodape = page.height() - 6.35 - 5.29;
    // Measured up from the foot of the paper: 210 - 6.35 - 5.29 = 198.36 in landscape, 285.36 in
    // portrait. The footer's texts sit 0.79 lower.
    EXPECT_TRUE(temRegua(page, rodape, x0, x0 + m.largura));
    const Linha base = linhaEm(page, rodape + 0.79);
    EXPECT_EQ(base.textoEm(x0 + 1.32), QStringLiteral("VELDORIA Software")) << p.dump(0).toStdString();
    EXPECT_EQ(base.textoEm(x0 + m.usuario), db.usuario());
    EXPECT_EQ(base.textoEm(x0 + m.emissao), QStringLiteral("Emissão"));
    // The clock was set to 14:05:30; the footer drops the seconds.
    EXPECT_EQ(base.textoEm(x0 + m.dataHora), QStringLiteral("15/12/2026 14:05"));
    EXPECT_EQ(base.textoEm(x0 + (m.paisagem ? 271.20 : 184.15)), QStringLiteral("Page 1"));
    for (const auto& t : base.textos)
        EXPECT_EQ(t.font.size, 8.0) << t.text.toStdString();
}

// Runs the same layout twice, first with a company chosen, then with an invoice number that
// matches nothing.
TEST_P(MolduraTest, CaptionsOfASetFilterAndAnEmptyResult)
{
    const QString nome = QString::fromLatin1(GetParam().layout);
    umaNota(QByteArray());

    FiltroNotas filtro = anoTodo();
    // A set filter replaces "< Todas >" with the company's code and name.
    filtro.empresa = 1;
    Paginas p = executa(nome, filtro);
    ASSERT_EQ(p.count, 1);
    EXPECT_EQ(linhaEm(p.page(0), kMargemTopo + 16.14).textoEm(kMargemEsq + 19.32), QStringLiteral("1 - Agro Sul Ltda"));
    EXPECT_TRUE(p.page(0).images().empty()) << "a company without a logo prints none";

    // No rows: one page with the header and the footer only.
    filtro.nota = 999;
    // The layout already exists, so this only binds the new filter and reopens the statement.
    Paginas vazio = executa(nome, filtro);
    ASSERT_EQ(vazio.count, 1);
    EXPECT_TRUE(vazio.page(0).findText(QString::fromUtf8(GetParam().titulo)));
    EXPECT_TRUE(vazio.page(0).findText(QStringLiteral("VELDORIA Software")));
    EXPECT_FALSE(vazio.page(0).findText(QStringLiteral("Total")));
    EXPECT_FALSE(vazio.page(0).findText(QStringLiteral("Total Geral")));
}

// Cases are named after their layout; googletest accepts only letters, digits and underscores
// there, so a new layout name must keep to them.
INSTANTIATE_TEST_SUITE_P(Layouts, MolduraTest, ::testing::ValuesIn(kMolduras),
                         [](const auto& info) { return std::string(info.param.layout); });

// ---- the logo ---------------------------------------------------------------

namespace {

// A plain fixture, separate from MolduraTest because these cases choose their layouts themselves
// and take no parameter.
class LogotipoTest : public LayoutsTest {};

} // namespace

// Counts reads without a counter: a one-shot failure is armed for the next statement on the logo,
// and whoever reads next gets it.
TEST_F(LogotipoTest, ReadOnceForEachLayoutOnItsFirstRun)
{
    db.basico(fixtures::ServerDatabase::bitmap(16, 8, QColor(0, 0, 128)));
    db.nota({.numero = 100, .valorTotal = 500.0});
    prepara();

    ASSERT_EQ(executa(QStringLiteral("ppRelNotasData")).page(0).images().size(), 1u);
    // A second read of the logo would now fail and leave the box empty.
    server::testing::failNextStatement(db.conexao(), QStringLiteral("ORA-00942: table or view does not exist"),
                                       QStringLiteral("LOGOTIPO"));
    // First a reprint over the open statement, then a run with the statement reopened; neither may
    // read the logo again.
    ASSERT_EQ(gera(QStringLiteral("ppRelNotasData")).page(0).images().size(), 1u);
    ASSERT_EQ(executa(QStringLiteral("ppRelNotasData")).page(0).images().size(), 1u);
    // The armed failure is still waiting: the later runs never asked.
    EXPECT_FALSE(LogotipoEmpresa().has_value());
    // The direct call above used up the failure, so this one succeeds, which shows that the logo
    // itself was readable.
    EXPECT_TRUE(LogotipoEmpresa().has_value());

    // Each layout has its own image and reads the logo on its own first run.
    server::testing::failNextStatement(db.conexao(), QStringLiteral("ORA-00942: table or view does not exist"),
                                       QStringLiteral("LOGOTIPO"));
    // The order matters: this layout's first run takes the armed failure and prints no logo, which
    // leaves the next layout's first read to succeed.
    EXPECT_TRUE(executa(QStringLiteral("ppRelNotasNota")).page(0).images().empty());
    EXPECT_EQ(executa(QStringLiteral("ppRelNotasFornecedor")).page(0).images().size(), 1u);
}

// A failed read counts as the layout's one attempt: the report prints without a logo, and so does
// a reprint after the failure is spent.
TEST_F(LogotipoTest, AFailingReadGivesAReportWithoutLogoForTheLifeOfTheLayout)
{
    db.basico(fixtures::ServerDatabase::bitmap());
    const qint64 n = db.nota({.numero = 100, .valorTotal = 500.0});
    db.material(10, QStringLiteral("Parafuso"));
    // ppRelNotasItens prints items, so the material's name is the proof that the body was still
    // generated.
    db.item({.nota = n, .material = 10, .almoxarifado = 1, .quantidade = 1, .valorUnitario = 500, .mercadoria = 500});
    // The layouts are built before the failure is armed, so that it meets the run and not the
    // setup.
    prepara();

    server::testing::failNextStatement(db.conexao(), QStringLiteral("ORA-03113: end-of-file on communication channel"),
                                       QStringLiteral("LOGOTIPO"));
    Paginas p = executa(QStringLiteral("ppRelNotasItens"));
    ASSERT_EQ(p.count, 1);
    EXPECT_TRUE(p.page(0).images().empty());
    EXPECT_TRUE(p.page(0).findText(QStringLiteral("Parafuso"))) << "the report goes on";
    // The attempt was made; later runs do not read again.
    EXPECT_TRUE(gera(QStringLiteral("ppRelNotasItens")).page(0).images().empty());
}
