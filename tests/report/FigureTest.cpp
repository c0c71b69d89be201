// Figures kept whole (a value wider than its box takes the free room beside
// it, else a further line, never cut or shrunk), texts cut with a mark, and
// the header printed again marked as such.

#include "ReportTestUtil.h"

#include "platform/report/TextMetrics.h"

using namespace report;
using namespace reporttest;
using db::FieldType;

namespace {

constexpr double kLeft = 10;  // band origin on the page
constexpr double kTop = 10;
constexpr double kBand = 8;   // stored height of the static detail band

double width(const Font& font, const QString& text)
{
    return TextMetrics::instance().width(font, text);
}

double spacing()
{
    return TextMetrics::instance().lineSpacing(arial(7));
}

// Where a text was printed, as a reader sees it (page mm).
struct Printed {
    double x1, x2, y;
};

Printed printed(const TextRun& t)
{
    const double w = width(t.font, t.text);
    double x = t.x;
    if (t.align == Align::Right)
        x = t.x + t.w - w;
    else if (t.align == Align::Center)
        x = t.x + (t.w - w) / 2;
    return {x, x + w, t.y};
}

struct FiguraCase {
    const char* name;
    const char* nome;  // left text, box 0..25
    const char* f;     // figure, right-aligned, box 30..44
    const char* g;     // figure, right-aligned, box 46..60
    int linhaF;        // further lines F prints on
    int linhaG;
};

class FigureTest : public ReportTest, public ::testing::WithParamInterface<FiguraCase> {
protected:
    // Two rows of one static band: the text and two figures, and a label
    // 4 mm below them; the band printed for two records.
    std::unique_ptr<Generated> generate(const FiguraCase& c)
    {
        const core::Any row[] = {QString::fromLatin1(c.nome), QString::fromLatin1(c.f), QString::fromLatin1(c.g)};
        m_data = table({{"N", FieldType::Text}, {"F", FieldType::Text}, {"G", FieldType::Text}},
                       {{row[0], row[1], row[2]}, {row[0], row[1], row[2]}});
        m_pipe = std::make_unique<Pipeline>(m_data.get());
        m_report = std::make_unique<Report>();
        smallPage(*m_report, 200);
        m_report->setPipeline(m_pipe.get());
        Band& d = m_report->detail().setHeight(kBand);
        d.addDBText("N", {0, 0, 25}, arial(7)).setElideCut(true);
        d.addDBText("F", {30, 0, 14}, arial(7), Align::Right).setKeepWhole(true);
        d.addDBText("G", {46, 0, 14}, arial(7), Align::Right).setKeepWhole(true);
        d.addLabel("Abaixo", {0, 4}, arial(7));
        return std::make_unique<Generated>(*m_report);
    }

    std::unique_ptr<db::MemoryDataSet> m_data;
    std::unique_ptr<Pipeline> m_pipe;
    std::unique_ptr<Report> m_report;
};

} // namespace

TEST_P(FigureTest, PrintsWholeAtItsSizeBesideOrBelowItsNeighbours)
{
    const FiguraCase& c = GetParam();
    auto out = generate(c);
    const Page& page = out->page(0);
    const auto abaixo = [&] {
        std::vector<TextRun> v;
        for (const TextRun& t : page.texts())
            if (t.text == QLatin1String("Abaixo"))
                v.push_back(t);
        return v;
    }();
    ASSERT_EQ(abaixo.size(), 2u);
    const int linhas = std::max(c.linhaF, c.linhaG);
    // What lies below moves down by the lines added; the band grows by them.
    EXPECT_NEAR(abaixo[0].y, kTop + 4 + linhas * spacing(), 1e-3);
    EXPECT_NEAR(abaixo[1].y, kTop + kBand + linhas * spacing() + 4 + linhas * spacing(), 1e-3);

    const std::pair<const char*, std::pair<double, int>> figuras[] = {{c.f, {44, c.linhaF}}, {c.g, {60, c.linhaG}}};
    std::vector<Printed> vistos;
    for (const TextRun& t : page.texts())
        if (t.y < kTop + kBand)
            vistos.push_back(printed(t));
    for (const auto& [valor, onde] : figuras) {
        const QString v = QString::fromLatin1(valor);
        const auto run = page.findText(v);
        ASSERT_TRUE(run.has_value()) << v.toStdString() << " whole: " << page.textStrings().join(" | ").toStdString();
        EXPECT_EQ(run->font.size, 7.0) << "never smaller";
        const Printed p = printed(*run);
        EXPECT_NEAR(p.x2, kLeft + onde.first, 1e-3) << "on its column's right edge";
        EXPECT_GE(p.x1, kLeft - 1e-6) << "inside the band";
        EXPECT_NEAR(run->y, kTop + onde.second * spacing(), 1e-3) << v.toStdString();
    }
    // Nothing of the first record runs into anything else.
    for (size_t i = 0; i < vistos.size(); ++i)
        for (size_t j = i + 1; j < vistos.size(); ++j) {
            const bool sameLine = std::abs(vistos[i].y - vistos[j].y) < 0.5;
            EXPECT_FALSE(sameLine && vistos[i].x1 < vistos[j].x2 && vistos[j].x1 < vistos[i].x2)
                << i << " and " << j << " overlap";
        }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FigureTest,
    ::testing::Values(
        FiguraCase{"InItsBox", "Ab", "123,45", "9,99", 0, 0},
        // 13 digits: wider than its box, the room left of it is free.
        FiguraCase{"IntoFreeRoom", "Ab", "99.999.999,99", "1,00", 0, 0},
        // The name reaches into that room: the figure goes a line down.
        FiguraCase{"BelowATakenRoom", "Indústria e Comércio de Máquinas", "9.999.999.999.999,99", "1,00", 1, 0},
        // Two wide neighbours: the second one a line down.
        FiguraCase{"BelowAWideNeighbour", "Ab", "999.999.999,99", "9.999.999.999.999,99", 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportTest, AFigureWiderThanTheBandStaysInsideIt)
{
    auto data = table({{"F", FieldType::Text}}, {{QStringLiteral("1.234.567.890 A 9999")}});
    Pipeline pipe(data.get());
    Report r;
    smallPage(r);
    r.setPipeline(&pipe);
    r.detail().setHeight(5);
    r.detail().addDBText("F", {0, 0, 6}, arial(7), Align::Right).setKeepWhole(true);
    Generated out(r);
    const TextRun t = out.text(0, QStringLiteral("1.234.567.890 A 9999"));
    EXPECT_NEAR(printed(t).x1, kLeft, 1e-3);
    EXPECT_EQ(t.font.size, 7.0);
}

namespace {

struct CorteCase {
    const char* name;
    const char* valor;
    Align align;
    bool marca;
};

class CutMarkTest : public ReportTest, public ::testing::WithParamInterface<CorteCase> {};

} // namespace

TEST_P(CutMarkTest, ACutTextEndsWithAnEllipsisOnTheSideItWasCut)
{
    const CorteCase& c = GetParam();
    const QString valor = QString::fromUtf8(c.valor);
    auto data = table({{"T", FieldType::Text}}, {{valor}});
    Pipeline pipe(data.get());
    Report r;
    smallPage(r);
    r.setPipeline(&pipe);
    r.detail().setHeight(5);
    r.detail().addDBText("T", {0, 0, 20}, arial(7), c.align).setElideCut(c.marca);
    Generated out(r);
    const auto texts = out.page(0).texts();
    ASSERT_EQ(texts.size(), 1u);
    const QString t = texts[0].text;
    EXPECT_LE(width(arial(7), t), 20 + 1e-6);
    const QString mark(QChar(0x2026));
    if (width(arial(7), valor) <= 20) {
        EXPECT_EQ(t, valor);
    } else if (!c.marca) {
        EXPECT_FALSE(t.contains(mark));
        EXPECT_TRUE(c.align == Align::Right ? valor.endsWith(t) : valor.startsWith(t));
    } else if (c.align == Align::Right) {
        ASSERT_TRUE(t.startsWith(mark)) << t.toStdString();
        EXPECT_TRUE(valor.endsWith(t.mid(1))) << t.toStdString();
    } else {
        ASSERT_TRUE(t.endsWith(mark)) << t.toStdString();
        EXPECT_TRUE(valor.startsWith(t.chopped(1))) << t.toStdString();
        EXPECT_GT(t.size(), 10);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutMarkTest,
    ::testing::Values(CorteCase{"Fits", "Curto", Align::Left, true},
                      CorteCase{"LeftCut", "9001 - INDÚSTRIA E COMÉRCIO DE MÁQUINAS", Align::Left, true},
                      CorteCase{"CentredCut", "9001 - INDÚSTRIA E COMÉRCIO DE MÁQUINAS", Align::Center, true},
                      CorteCase{"RightCut", "9001 - INDÚSTRIA E COMÉRCIO DE MÁQUINAS", Align::Right, true},
                      CorteCase{"NoMarkAsked", "9001 - INDÚSTRIA E COMÉRCIO DE MÁQUINAS", Align::Left, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportTest, AHeaderPrintedAgainOnAFurtherPageKnowsIt)
{
    Rows rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back({i < 30 ? 1 : 2, i});
    auto data = table({{"G", FieldType::Integer}, {"V", FieldType::Integer}}, rows);
    Pipeline pipe(data.get());
    Report r;
    smallPage(r);
    r.setPipeline(&pipe);
    Group& g = r.addGroup("G");
    g.header(5);
    Label& marca = g.header().addLabel("(continued)", {30, 0}, arial(7)).setVisible(false);
    g.header().addDBText("G", {0, 0, 10}, arial(7));
    std::vector<bool> vistos;
    g.header().beforePrint = [&] {
        vistos.push_back(g.reprintingHeader());
        marca.setVisible(g.reprintingHeader());
    };
    r.detail().setHeight(5);
    r.detail().addDBText("V", {0, 0, 10}, arial(7));
    Generated out(r);
    ASSERT_GE(out.count, 3);
    // Group 1 from page 1, again on page 2; group 2 starts on page 2 or 3.
    ASSERT_GE(vistos.size(), 3u);
    EXPECT_FALSE(vistos[0]);
    EXPECT_TRUE(vistos[1]);
    EXPECT_FALSE(g.reprintingHeader());
    EXPECT_FALSE(out.page(0).findText(QStringLiteral("(continued)")).has_value());
    EXPECT_TRUE(out.page(1).findText(QStringLiteral("(continued)")).has_value());
}
