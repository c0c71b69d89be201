// The itemised layout: per invoice a header block (the invoice line, the
// optional instalments, the item headings), the item lines with their
// optional asset records, an item subtotal, and the grand totals.

#include "module/invoices/NotasLayouts.h"
#include "module/invoices/NotasLayoutsComum.h"
#include "module/invoices/NotasQueries.h"
#include "platform/core/Format.h"

using namespace report;
using namespace notas_layout;

void NotasLayouts::montaNotasItens()
{
    Report& r = m_ppRelNotasItens;
    configura(r, QStringLiteral("ppRelNotasItens"), Orientation::Portrait);
    r.setPipeline(&m_ppBDENotasItens);
    const double largura = r.printableWidth();

    ppImage3 = &montaCabecalho(r,
                               Cabecalho{.altura = 30.43,
                                         .titulo = QStringLiteral("Entrada de Materiais"),
                                         .caixaTitulo = {137.58, 7.41, 194.73 - 137.58},
                                         .direitaLegendasEsq = 18.26,
                                         .direitaLegendasDir = 121.18,
                                         .larguraContaContabil = 121.18 - 100.54,
                                         .valoresDir = 122.24,
                                         .larguraValoresDir = 71.97,
                                         .linhaFinal = 29.63},
                               QStringLiteral("ppImage3"));
    montaRodape(r, Rodape{.usuario = 80.03, .emissao = 147.78, .larguraEmissao = 11.64, .dataHora = 159.99,
                          .pagina = 184.15});

    const Font fonte = arial(7);
    const Font negrito = arial(7, Bold);

    // ---- invoice group header ----
    Group& grupo = r.addGroup(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
    // Printed again at the top of a page the invoice's items continue on,
    // marked as a continuation and without its instalments.
    grupo.header(18.79, true).setReprintHeaderOnNewPage(true);
    grupoNota = &grupo;
    Band& cabecalho = grupo.header().setName(QStringLiteral("ppGroupHeaderBand3"));

    const std::pair<const char*, double> titulos[] = {
        {"Emp", 1.06},        {"Emissão", 7.14}, {"Nota", 26.46},     {"Série", 32.54},
        {"Fornecedor", 42.33}, {"Nat. Op.", 98.16}, {"Categoria", 108.48},
    };
    for (const auto& [titulo, esquerda] : titulos)
        cabecalho.addLabel(QString::fromUtf8(titulo), {esquerda, 0.27}, negrito);
    cabecalho.addLabel(QStringLiteral("Valor Total"), Box::rightEdge(174.68, 0.27), negrito, Align::Right);
    cabecalho.addLabel(QStringLiteral("Custo Total"), Box::rightEdge(193.41, 0.27), negrito, Align::Right);
    lblContinuacaoNota = &marcaContinuacao(cabecalho, 128.00, 0.27, negrito);

    const double linhaNota = 3.70;
    valor(cabecalho, QStringLiteral("CODIGO_EMPRESA"), 0.00, linhaNota, 6.62, fonte, Align::Right);
    valor(cabecalho, QStringLiteral("DATA_EMISSAO"), 7.14, linhaNota, 12.70, fonte, Align::Left);
    valor(cabecalho, QStringLiteral("NOTA_ENTRADA"), 20.37, linhaNota, 11.38, fonte, Align::Right);
    valor(cabecalho, QStringLiteral("SERIE"), 32.54, linhaNota, 7.67, fonte, Align::Center);
    // The supplier line and, for a rural property, the property line below it.
    cabecalho.addDBMemo(QStringLiteral("FORNECEDOR"), {42.33, linhaNota, 55.01}, fonte)
        .setStretch(true)
        .setName(QStringLiteral("ppDBMemo1"));
    valor(cabecalho, QStringLiteral("NATUREZA"), 98.16, linhaNota, 10.05, fonte, Align::Left).setBlankWhenZero(true);
    cabecalho.addDBText(QStringLiteral("CATEGORIA"), {108.48, linhaNota, 50.54}, fonte);
    valor(cabecalho, QStringLiteral("TOTAL_NOTA"), 159.81, linhaNota, 14.82, fonte).setDisplayFormat(kDinheiro);
    valor(cabecalho, QStringLiteral("VALOR_TOTAL"), 178.59, linhaNota, 14.82, fonte).setDisplayFormat(kDinheiro);

    // Instalments: the caption and the four-column sub-report, both moving
    // down with the supplier text.
    ppRegion1 = &cabecalho.addRegion({0.18, 6.62, 17.20, 5.51}).setBorder(false).setName(QStringLiteral("ppRegion1"));
    ppRegion1->addLabel(QStringLiteral("Vencimentos:"), {1.06, 8.20}, negrito)
        .setName(QStringLiteral("lblVencimentos"));

    RG_Vencimentos = &cabecalho.addRegion({17.65, 6.57, 176.37, 5.51})
                          .setBorder(false)
                          .setStretch(true)
                          .setName(QStringLiteral("RG_Vencimentos"));
    SubReport& SR_Vencimentos =
        RG_Vencimentos->addSubReport({17.65, 7.45, 175.06, 3.48}).setName(QStringLiteral("SR_Vencimentos"));
    ChildReport& vencimentos = SR_Vencimentos.report();
    vencimentos.setPipeline(&m_ppBDEVencimentos);
    vencimentos.setColumns(4, 48.91);
    Band& parcela = vencimentos.detail().setHeight(3.70);
    valor(parcela, QStringLiteral("DATA_VENCIMENTO"), 0.58, 0.75, 13.14, fonte, Align::Left);
    valor(parcela, QStringLiteral("VALOR"), 14.25, 0.75, 26.59 - 14.25, fonte).setDisplayFormat(kDinheiro);

    // Item headings, right below the instalments (or the invoice line).
    Region& RG_Titulo = cabecalho.addRegion({0, 12.11, largura, 6.17})
                            .setBorder(false)
                            .setName(QStringLiteral("RG_Titulo"))
                            .shiftRelativeTo(*RG_Vencimentos);
    RG_Titulo.addLine({0, 12.98, largura});
    const std::pair<const char*, double> titulosItem[] = {
        {"Almox.", 4.76},         {"Material", 25.93},   {"Nome", 39.16},
        {"Caixas/Peças", 110.99}, {"Quantidade", 131.31}, {"Und.", 145.18},
    };
    for (const auto& [titulo, esquerda] : titulosItem)
        RG_Titulo.addLabel(QString::fromUtf8(titulo), {esquerda, 13.51}, fonte);
    RG_Titulo.addLabel(QStringLiteral("Unitário"), Box::rightEdge(173.09, 13.51), fonte, Align::Right);
    RG_Titulo.addLabel(QStringLiteral("Valor"), Box::rightEdge(193.15, 13.51), fonte, Align::Right);
    RG_Titulo.addLine({0, 17.21, largura});

    // Each invoice under its entry date.
    cabecalho.setBookmark([this] {
        return QStringList{textoMarcador(m_ppBDENotasItens, QStringLiteral("DATA_ENTRADA")),
                           textoMarcador(m_ppBDENotasItens, QStringLiteral("NOTA_ENTRADA")) + QStringLiteral(" - ")
                               + textoMarcador(m_ppBDENotasItens, QStringLiteral("FORNECEDOR"))};
    });
    cabecalho.beforePrint = [this] { ppGroupHeaderBand3BeforePrint(); };
    cabecalho.afterPrint = [this] { ppGroupHeaderBand3AfterPrint(); };

    // ---- item lines ----
    Band& ppDetalhe = r.detail().setHeight(11.64).setDynamicHeight(true).setName(QStringLiteral("ppDetalhe"));
    const double linhaItem = 0.27;
    valor(ppDetalhe, QStringLiteral("CODIGO_ALMOXARIFADO"), 0.53, linhaItem, 11.91, fonte, Align::Right);
    valor(ppDetalhe, QStringLiteral("CODIGO_MATERIAL"), 13.23, linhaItem, 21.43, fonte, Align::Right);
    ppDetalhe.addDBText(QStringLiteral("NOME_MATERIAL"), {39.16, linhaItem, 66.59}, fonte);
    valor(ppDetalhe, QStringLiteral("QUANTIDADE_CAIXA"), 107.69, linhaItem, 17.20, fonte);
    valor(ppDetalhe, QStringLiteral("QUANTIDADE"), 126.55, linhaItem, 17.20, fonte).setDisplayFormat(kQuantidade);
    ppDetalhe.addDBText(QStringLiteral("CODIGO_UNIDADE_MEDIDA"), {145.44, linhaItem, 7.94}, fonte);
    valor(ppDetalhe, QStringLiteral("VALOR_UNITARIO"), 156.16, linhaItem, 17.20, fonte).setDisplayFormat(kQuantidade);
    valor(ppDetalhe, QStringLiteral("VALOR_TOTAL_ITEM"), 176.21, linhaItem, 17.20, fonte).setDisplayFormat(kQuantidade);

    ppSR_DadosPatrimonial =
        &ppDetalhe.addSubReport({0, 3.70, largura, 4.23}).setName(QStringLiteral("ppSR_DadosPatrimonial"));
    ChildReport& bens = ppSR_DadosPatrimonial->report();
    bens.setPipeline(&m_ppBDEDadosPatrimonial);
    const Font titulo5 = arial(5, BoldItalic);
    const Font italico5 = arial(5, Italic);
    Band& tituloBens = bens.title().setHeight(2.12);
    tituloBens.addLabel(QStringLiteral("Bem"), {12.96, 0}, titulo5);
    tituloBens.addLabel(QStringLiteral("Descrição"), {18.52, 0}, titulo5);
    Band& bem = bens.detail().setHeight(2.12);
    valor(bem, QStringLiteral("Codigo_Bem"), 10.85, 0, 16.67 - 10.85, italico5, Align::Right);
    bem.addDBText(QStringLiteral("Descricao"), {18.79, 0, 148.43}, italico5);
    bens.summary().setHeight(0);

    ppDetalhe.beforePrint = [this] { ppDetalheBeforePrint(); };

    // ---- invoice group footer ----
    grupo.footer(5.56);
    Band& rodape = grupo.footer();
    rodape.addLabel(QStringLiteral("Subtotal"), Box::rightEdge(104.52, 0.22), fonte, Align::Right);
    soma(rodape, QStringLiteral("QUANTIDADE_CAIXA"), 124.89, 0.22, 17.20, fonte).resetOn(grupo);
    soma(rodape, QStringLiteral("QUANTIDADE"), 143.75, 0.22, 17.20, fonte).resetOn(grupo).setDisplayFormat(kQuantidade);
    soma(rodape, QStringLiteral("VALOR_TOTAL_ITEM"), 193.41, 0.22, 193.41 - 178.33, fonte)
        .resetOn(grupo)
        .setDisplayFormat(kQuantidade);
    rodape.addLine({107.78, 0, 124.97 - 107.78});
    rodape.addLine({126.55, 0, 143.75 - 126.55});
    rodape.addLine({176.21, 0, 193.41 - 176.21});
    rodape.addLine({0, 5.29, largura});

    // ---- grand totals ----
    Band& resumo = r.summary().setHeight(3.97).setName(QStringLiteral("ppSummaryBand3"));
    marcaResumo(r);
    resumo.addLabel(QStringLiteral("Total Geral"), Box::rightEdge(104.47, 0.27), fonte, Align::Right);
    soma(resumo, QStringLiteral("QUANTIDADE_CAIXA"), 124.89, 0.27, 17.20, fonte);
    soma(resumo, QStringLiteral("QUANTIDADE"), 143.75, 0.27, 17.20, fonte).setDisplayFormat(kQuantidade);
    ppLabel88 = &resumo.addLabel(QStringLiteral("Label88"), {150.02, 0.27, 173.83 - 150.02}, fonte, Align::Right)
                     .setName(QStringLiteral("ppLabel88"))
                     .setAutoSize(false)
                     .setKeepWhole(true);
    soma(resumo, QStringLiteral("VALOR_TOTAL_ITEM"), 193.41, 0.27, 17.20, fonte).setDisplayFormat(kQuantidade);
    resumo.beforePrint = [this] { ppSummaryBand3BeforePrint(); };

    r.beforePrint = [this] { ppRelNotasItensBeforePrint(); };
}

void NotasLayouts::ppRelNotasItensBeforePrint()
{
    const bool vencimentos = exibeVencimentos();
    RG_Vencimentos->setVisible(vencimentos);
    ppRegion1->setVisible(vencimentos);
    // The asset block follows its check box at the start of every run, the
    // reprint from the preview included.
    ppSR_DadosPatrimonial->setVisible(exibePatrimonial());
    *m_totalProdutos = 0.0;
    m_somaProdutos.reset();
    m_notasSomadas.clear();
    carregaLogotipo(*ppImage3);
}

void NotasLayouts::ppGroupHeaderBand3BeforePrint()
{
    // Printed again on a further page: the invoice line, marked, and the
    // item headings; the instalments were printed with the invoice.
    const bool continuacao = grupoNota->reprintingHeader();
    lblContinuacaoNota->setVisible(continuacao);
    if (continuacao) {
        ppRegion1->setVisible(false);
        RG_Vencimentos->setVisible(false);
        return;
    }
    db::Query& vencimentos = m_consultas.Q_Vencimentos;
    const bool exibe = exibeVencimentos();
    RG_Vencimentos->setVisible(exibe);
    if (exibe) {
        // The instalments of the invoice now current in Q_NotasItens.
        vencimentos.close();
        vencimentos.open();
    }
    ppRegion1->setVisible(exibe && vencimentos.active() && !vencimentos.isEmpty());
}

void NotasLayouts::ppGroupHeaderBand3AfterPrint()
{
    if (grupoNota->reprintingHeader())
        return;
    // Once per invoice, whatever its number of items. Two invoices of one
    // day, company, supplier and number (of different series) may take
    // turns in the statement's order, material by material, so an invoice
    // can open more than one block: only its first adds its total.
    if (!m_notasSomadas.insert(numero(m_ppBDENotasItens, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))).second)
        return;
    // Added as decimals, so the total is the database's sum to the cent
    // however many invoices and whatever their amounts.
    m_somaProdutos.add(numero(m_ppBDENotasItens, QStringLiteral("TOTAL_NOTA")));
    *m_totalProdutos = m_somaProdutos.value();
}

void NotasLayouts::ppDetalheBeforePrint()
{
    if (exibePatrimonial()) {
        m_consultas.Q_DadosPatrimonial.close();
        m_consultas.Q_DadosPatrimonial.open();
    }
}

void NotasLayouts::ppSummaryBand3BeforePrint()
{
    ppLabel88->setText(core::formatFloat(QStringLiteral("###,###,##0.00"), *m_totalProdutos));
}
