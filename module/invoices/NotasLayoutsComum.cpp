// What the four invoice layouts share: the report settings, the page frame,
// the logo loader and the column helpers.

#include "module/invoices/NotasLayoutsComum.h"

#include "module/data/Traducao.h"
#include "module/data/U_KORVA.h"
#include "platform/core/Any.h"
#include "platform/core/Format.h"
#include "platform/report/Pipeline.h"

#include <QCoreApplication>

#include <QImage>
#include <array>
#include <optional>

using namespace report;

namespace notas_layout {

// Makes text of the value first, then turns its line breaks into blanks. A date-time loses its
// time of day.
QString textoMarcador(Pipeline& pipeline, const QString& campo)
{
    const core::Any v = pipeline.value(campo);
    QString texto = v.kind() == core::Any::Kind::DateTime
                        ? core::formatDateTime(QStringLiteral("dd/mm/yyyy"), v.toDateTime())
                        : v.toText(core::moduleSettings());
    // The pair goes first: taken one by one, the two characters of "\r\n" would leave two blanks
    // where a single break must leave one.
    texto.replace(QLatin1String("\r\n"), QLatin1String(" "));
    texto.replace(QLatin1Char('\r'), QLatin1Char(' '));
    texto.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return texto.trimmed();
}

void marcaResumo(Report& relatorio)
{
    // Given as a function, so "Total Geral" is translated when the bookmark is asked for and not
    // when the layout is built.
    relatorio.summary().setBookmark(
        [] { return QStringList{QCoreApplication::translate(notas::kContextoRelatorios, "Total Geral")}; });
}

// Call it before montaCabecalho and montaRodape: both read printableWidth() once, as they build,
// and use it as the length of their rules, so a later change of paper, orientation or margins
// would not reach those lines.
void configura(Report& relatorio, const QString& nome, Orientation orientacao)
{
    relatorio.setName(nome);
    relatorio.setTextContext(notas::kContextoRelatorios);
    relatorio.setPaper(Paper::A4, orientacao);
    relatorio.setPaperSizeCode(9);
    relatorio.setMargins({.top = 6.35, .bottom = 6.35, .left = 8.00, .right = 6.35});
    relatorio.setPrintJobName(QStringLiteral("Relatório"));
    relatorio.setDeviceType(Device::Screen);
    relatorio.setPrinterName(QStringLiteral("Default"));
    relatorio.setPaperBin(QStringLiteral("Default"));
    relatorio.setDuplex(false);
    relatorio.setShowPrintDialog(true);
    relatorio.setAllowPrintToFile(true);
    relatorio.setAllowPrintToArchive(true);
    relatorio.setDefaultFileType(FileType::Pdf);
    relatorio.setFileName(Report::defaultFileName(FileType::Pdf));
    relatorio.setArchiveFileName(Report::defaultFileName(FileType::Archive));
}

// The header has a logo and title above a first rule, then three caption rows and a closing rule.
// The positions in c differ between layouts, the rest are fixed here. The logo goes back to the
// caller without a picture, which carregaLogotipo fills in later.
Image& montaCabecalho(Report& relatorio, const Cabecalho& c, const QString& nomeImagem)
{
    const double largura = relatorio.printableWidth();
    Band& banda = relatorio.pageHeader().setHeight(c.altura);
    // Stretching without keeping the proportions fills the whole box, so a logo of another shape
    // is distorted. The box ends at 0.27 + 14.82 = 15.09, just above the rule at 15.61.
    Image& logo = banda.addImage({0.53, 0.27, 42.86, 14.82})
                      .setStretch(true)
                      .setMaintainAspectRatio(false)
                      .setCenter(true)
                      .setName(nomeImagem);
    banda.addLabel(c.titulo, c.caixaTitulo, arial(14, Bold), Align::Right);
    banda.addLine({0, 15.61, largura});

    const Font legenda = arial(8, Italic);
    const Font valor = arial(8);
    // Tops of the three rows. The same index picks the caption, the left field and the right
    // field, so the four arrays must stay in step.
    constexpr std::array<double, 3> linhas{16.14, 19.84, 23.55};
    const std::array<QString, 3> esquerda{QStringLiteral("Empresa:"), QStringLiteral("Fornecedor:"),
                                          QStringLiteral("Período:")};
    const std::array<QString, 3> camposEsquerda{QStringLiteral("P_EMPRESA"), QStringLiteral("P_FORNECEDOR"),
                                                QStringLiteral("P_PERIODO")};
    const std::array<QString, 3> camposDireita{QStringLiteral("P_NOTA"), QStringLiteral("P_CATEGORIA"),
                                               QStringLiteral("P_EMPENHO")};
    for (size_t i = 0; i < linhas.size(); ++i) {
        banda.addLabel(esquerda[i], Box::rightEdge(c.direitaLegendasEsq, linhas[i]), legenda, Align::Right);
        // The statements give "< Todas >" and the like for an open filter, and
        // the period as "<first day> à <last day>".
        DBText& campo = banda.addDBText(camposEsquerda[i], {19.32, linhas[i], 79.90}, valor);
        if (camposEsquerda[i] == QLatin1String("P_PERIODO"))
            campo.setValuePattern(QStringLiteral("%1 à %2"));
        else
            campo.setTranslatesValue(true);
    }
    banda.addLabel(QStringLiteral("Nota:"), Box::rightEdge(c.direitaLegendasDir, linhas[0]), legenda, Align::Right);
    banda.addLabel(QStringLiteral("Categoria:"), Box::rightEdge(c.direitaLegendasDir, linhas[1]), legenda,
                   Align::Right);
    // Placed by its left edge, unlike the captions above: the left-hand values end at 19.32 +
    // 79.90 = 99.22, so 100.54 is clear of them.
    banda.addLabel(QStringLiteral("Conta Contábil:"), {100.54, linhas[2], c.larguraContaContabil}, legenda,
                   Align::Left);
    for (size_t i = 0; i < linhas.size(); ++i)
        banda.addDBText(camposDireita[i], {c.valoresDir, linhas[i], c.larguraValoresDir}, valor).setTranslatesValue(true);
    banda.addLine({0, c.linhaFinal, largura});
    return logo;
}

void montaRodape(Report& relatorio, const Rodape& r)
{
    const Font fonte = arial(8);
    Band& banda = relatorio.pageFooter().setHeight(5.29);
    banda.addLine({0, 0, relatorio.printableWidth()});
    banda.addLabel(QStringLiteral("VELDORIA Software"), {1.32, 0.79, 27.52}, fonte);
    banda.addDBText(QStringLiteral("USUARIO"), {r.usuario, 0.79, 33.07}, fonte);
    banda.addLabel(QStringLiteral("Emissão"), {r.emissao, 0.79, r.larguraEmissao}, fonte);
    banda.addSystemVariable(SystemVariable::Kind::PrintDateTime, {r.dataHora, 0.79, 22.23}, fonte)
        .setDisplayFormat(kDataHora);
    banda.addSystemVariable(SystemVariable::Kind::PageNumberDesc, {r.pagina, 0.79, 10.85}, fonte);
}

void carregaLogotipo(Image& imagem)
{
    // A hidden image is left without a mark, so it can still load its logo if it is shown later.
    if (!imagem.visible() || imagem.tag() != 0)
        return;
    // Marked before the attempt: a missing logo or a failure then counts as done and is not tried
    // again on each call.
    imagem.setTag(1);
    try {
        // The picture comes back by value and is released when this scope ends.
        if (std::optional<QImage> logo = LogotipoEmpresa())
            imagem.setPicture(*logo);
    } catch (...) {
        // A report without a logo is still a report.
    }
}

DBText& campo(Container& onde, const QString& campo, double esquerda, double topo, double largura, const Font& fonte,
              Align alinhamento)
{
    return onde.addDBText(campo, {esquerda, topo, largura}, fonte, alinhamento).setElideCut(true);
}

DBText& valor(Container& onde, const QString& campo, double esquerda, double topo, double largura, const Font& fonte,
              Align alinhamento)
{
    return onde.addDBText(campo, {esquerda, topo, largura}, fonte, alinhamento).setKeepWhole(true);
}

// Takes the right edge, where campo and valor take the left: a column from 100 with width 20 is
// passed here as 120.
Sum& soma(Container& onde, const QString& campo, double direita, double topo, double largura, const Font& fonte)
{
    return onde.addSum(campo, Box::rightEdge(direita, topo, largura), fonte, Align::Right).setKeepWhole(true);
}

namespace {

// Goes down into regions by calling itself and into sub-reports by way of marcaCortes, so nested
// texts are reached too.
void marcaCortesEm(Container& onde)
{
    for (int i = 0; i < onde.itemCount(); ++i) {
        Item& item = onde.item(i);
        switch (item.type()) {
        case Item::Type::Label:
        case Item::Type::DBText:
        case Item::Type::Sum:
        case Item::Type::SystemVariable: {
            // The cast relies on these four kinds deriving from TextItem; a kind added to this
            // group must do so too.
            auto& texto = static_cast<TextItem&>(item);
            // valor and soma set keepWhole, which exempts their figures. Run this after the layout
            // is built, as texts added later are not visited.
            if (!texto.keepWhole())
                texto.setElideCut(true);
            break;
        }
        case Item::Type::Region:
            marcaCortesEm(static_cast<Region&>(item));
            break;
        case Item::Type::SubReport:
            notas_layout::marcaCortes(static_cast<SubReport&>(item).report());
            break;
        default:
            break;
        }
    }
}

} // namespace

void marcaCortes(ReportBase& relatorio)
{
    for (Band* banda : relatorio.bands())
        marcaCortesEm(*banda);
}

// Created hidden: the layout has to show it when a header is repeated.
Label& marcaContinuacao(Container& onde, double esquerda, double topo, const Font& fonte)
{
    return onde.addLabel(QStringLiteral("(continuação)"), {esquerda, topo}, fonte)
        .setName(QStringLiteral("lblContinuacao"))
        .setVisible(false);
}

double numero(Pipeline& pipeline, const QString& campo)
{
    const core::Any v = pipeline.value(campo);
    return v.isNullOrEmpty() ? 0.0 : v.toDouble();
}

} // namespace notas_layout
