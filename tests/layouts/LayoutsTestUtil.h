#pragma once

// Running the invoice layouts over a fixture database and reading the
// generated pages by position (mm on the page, margins included).

#include "LayoutsDb.h"

#include "module/invoices/NotasLayouts.h"
#include "module/invoices/NotasQueries.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"
#include "platform/report/Page.h"
#include "platform/report/Run.h"
#include "platform/report/TextMetrics.h"
#include "support/QtApp.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace layoutstest {

constexpr double kTol = 0.02;      // mm
constexpr double kMargemEsq = 8.00; // left margin of the four layouts
constexpr double kMargemTopo = 6.35;

inline bool perto(double a, double b, double tol = kTol)
{
    return std::abs(a - b) <= tol;
}

inline QString dinheiro(double v)
{
    return core::formatFloat(QStringLiteral("#,0.00;-#,0.00"), v);
}

// The texts of one page line (same top), left to right.
struct Linha {
    double y = 0;
    std::vector<report::TextRun> textos;

    QStringList strings() const
    {
        QStringList out;
        for (const auto& t : textos)
            out << t.text;
        return out;
    }
    // The text whose left edge (page mm) is at x.
    std::optional<report::TextRun> em(double x, double tol = kTol) const
    {
        for (const auto& t : textos)
            if (perto(t.x, x, tol))
                return t;
        return std::nullopt;
    }
    // The text whose right edge (page mm) is at x.
    std::optional<report::TextRun> terminaEm(double x, double tol = kTol) const
    {
        for (const auto& t : textos)
            if (perto(t.x + t.w, x, tol))
                return t;
        return std::nullopt;
    }
    QString textoEm(double x) const
    {
        auto t = em(x);
        return t ? t->text : QString();
    }
    QString textoTerminaEm(double x) const
    {
        auto t = terminaEm(x);
        return t ? t->text : QString();
    }
    // The text that starts between x1 and x2 (page mm).
    std::optional<report::TextRun> entre(double x1, double x2) const
    {
        for (const auto& t : textos)
            if (t.x >= x1 - kTol && t.x <= x2 + kTol)
                return t;
        return std::nullopt;
    }
    bool tem(const QString& s) const
    {
        return std::any_of(textos.begin(), textos.end(), [&](const auto& t) { return t.text == s; });
    }
};

// Every line of a page, top to bottom.
inline std::vector<Linha> linhas(const report::Page& page)
{
    std::vector<Linha> out;
    for (const report::TextRun& t : page.texts()) {
        auto it = std::find_if(out.begin(), out.end(), [&](const Linha& l) { return perto(l.y, t.y, 0.005); });
        if (it == out.end()) {
            out.push_back(Linha{t.y, {}});
            it = out.end() - 1;
        }
        it->textos.push_back(t);
    }
    std::sort(out.begin(), out.end(), [](const Linha& a, const Linha& b) { return a.y < b.y; });
    for (Linha& l : out)
        std::sort(l.textos.begin(), l.textos.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    return out;
}

// Every text equal to s on the page, top to bottom.
inline std::vector<report::TextRun> todos(const report::Page& page, const QString& s)
{
    std::vector<report::TextRun> out;
    for (const auto& t : page.texts())
        if (t.text == s)
            out.push_back(t);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
    return out;
}

// The line at y (page mm); empty when there is none.
inline Linha linhaEm(const report::Page& page, double y, double tol = kTol)
{
    for (const Linha& l : linhas(page))
        if (perto(l.y, y, tol))
            return l;
    return Linha{y, {}};
}

// A horizontal rule from x1 to x2 at y.
inline bool temRegua(const report::Page& page, double y, double x1, double x2)
{
    for (const auto& l : page.lines())
        if (perto(l.y1, y) && perto(l.y2, y) && perto(std::min(l.x1, l.x2), x1) && perto(std::max(l.x1, l.x2), x2))
            return true;
    return false;
}

// A text as printed: its glyphs' box on the page, mm.
struct Impresso {
    double x1, y1, x2, y2;
    QString texto;
};

inline Impresso impresso(const report::TextRun& t)
{
    report::TextMetrics& m = report::TextMetrics::instance();
    const double largura = m.width(t.font, t.text);
    double x = t.x;
    if (t.align == report::Align::Right)
        x = t.x + t.w - largura;
    else if (t.align == report::Align::Center)
        x = t.x + (t.w - largura) / 2;
    return {x, t.y, x + largura, t.y + m.lineHeight(t.font), t.text};
}

// Every pair of texts of the page whose printed boxes share more than a
// hair's breadth, described.
inline QStringList sobreposicoes(const report::Page& page)
{
    constexpr double kFolga = 0.01; // mm
    std::vector<Impresso> textos;
    for (const report::TextRun& t : page.texts())
        if (!t.text.trimmed().isEmpty())
            textos.push_back(impresso(t));
    QStringList out;
    for (size_t i = 0; i < textos.size(); ++i) {
        for (size_t j = i + 1; j < textos.size(); ++j) {
            const Impresso& a = textos[i];
            const Impresso& b = textos[j];
            const double dx = std::min(a.x2, b.x2) - std::max(a.x1, b.x1);
            const double dy = std::min(a.y2, b.y2) - std::max(a.y1, b.y1);
            if (dx > kFolga && dy > kFolga)
                out << QStringLiteral("\"%1\" [%2..%3, %4] x \"%5\" [%6..%7, %8]")
                           .arg(a.texto)
                           .arg(a.x1, 0, 'f', 2)
                           .arg(a.x2, 0, 'f', 2)
                           .arg(a.y1, 0, 'f', 2)
                           .arg(b.texto)
                           .arg(b.x1, 0, 'f', 2)
                           .arg(b.x2, 0, 'f', 2)
                           .arg(b.y1, 0, 'f', 2);
        }
    }
    return out;
}

// Names as long as their columns in the schema, in words.
inline QString longo(const QString& inicio, int tamanho)
{
    QString texto = inicio;
    while (texto.size() < tamanho)
        texto += QStringLiteral(" Comercio Agricola");
    return texto.left(tamanho).trimmed();
}

// A layout in one of the three languages, for parameterised cases.
struct LayoutIdioma {
    const char* layout;
    int idioma;
};

inline std::string nomeIdioma(int idioma)
{
    return idioma == 1 ? "Portuguese" : idioma == 2 ? "Spanish" : "English";
}

// Every page of one run.
struct Paginas {
    std::unique_ptr<report::ReportRun> run;
    int count = 0;

    const report::Page& page(int i) const { return *run->page(i); }
    QStringList textos(int i) const { return page(i).textStrings(); }
    QString dump(int i) const
    {
        QStringList out;
        for (const Linha& l : linhas(page(i))) {
            QStringList parts;
            for (const auto& t : l.textos)
                parts << QStringLiteral("%1@%2").arg(t.text).arg(t.x, 0, 'f', 2);
            out << QStringLiteral("y=%1: %2").arg(l.y, 0, 'f', 2).arg(parts.join(QStringLiteral(" | ")));
        }
        return out.join(QLatin1Char('\n'));
    }
};

// The whole year 2026, every company, supplier and invoice.
inline FiltroNotas anoTodo()
{
    FiltroNotas f;
    f.inicial = core::DateTime::fromParts(2026, 1, 1);
    f.dataFinal = core::DateTime::fromParts(2026, 12, 31);
    return f;
}

// A test over a fixture database, with the statements and the layouts the
// dialog would own, built once the rows are in (prepara()).
class LayoutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::app();
        m_module = core::moduleSettings();
        m_regional = core::regionalSettings();
        core::moduleSettings() = core::FormatSettings{};
        core::regionalSettings() = core::FormatSettings{};
    }
    void TearDown() override
    {
        layouts.reset();
        consultas.reset();
        core::DateTime::resetClock();
        core::moduleSettings() = m_module;
        core::regionalSettings() = m_regional;
    }

    void prepara()
    {
        db.database();
        consultas = std::make_unique<NotasQueries>(); // on "Data_Base", as the dialog's
        layouts = std::make_unique<NotasLayouts>(
            *consultas, NotasLayouts::Opcoes{.exibeVencimentos = [this] { return vencimentos; },
                                             .exibePatrimonial = [this] { return patrimonial; },
                                             .total_produtos = &total_produtos});
    }

    report::Report& layout(const QString& nome)
    {
        if (nome == QLatin1String("ppRelNotasData"))
            return layouts->ppRelNotasData();
        if (nome == QLatin1String("ppRelNotasFornecedor"))
            return layouts->ppRelNotasFornecedor();
        if (nome == QLatin1String("ppRelNotasNota"))
            return layouts->ppRelNotasNota();
        return layouts->ppRelNotasItens();
    }

    static QString consultaDe(const QString& layout)
    {
        QString nome = layout;
        return nome.replace(QStringLiteral("ppRel"), QStringLiteral("Q_"));
    }

    // Binds and opens the layout's statement as the dialog does, then
    // generates every page of a new run.
    Paginas executa(const QString& nome, const FiltroNotas& filtro = anoTodo())
    {
        if (!layouts)
            prepara();
        db::Query& q = consultas->consulta(consultaDe(nome));
        NotasQueries::vinculaFiltros(q, filtro);
        q.open();
        return gera(nome);
    }

    // A new run over the statement as it stands (a reprint from the preview).
    Paginas gera(const QString& nome)
    {
        Paginas p;
        p.run = layout(nome).createRun();
        p.count = p.run->pageCount();
        return p;
    }

    LayoutsDb db;
    std::unique_ptr<NotasQueries> consultas;
    std::unique_ptr<NotasLayouts> layouts;
    bool vencimentos = false;
    bool patrimonial = false;
    double total_produtos = -1.0;

private:
    core::FormatSettings m_module;
    core::FormatSettings m_regional;
};

} // namespace layoutstest
