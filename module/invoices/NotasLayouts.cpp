/*
 * Builds the three tax-breakdown layouts of the incoming-invoices report and ties their print
 * events to the data behind them. Each builder describes its positions and columns in an Impostos
 * value and hands it to montaImpostos, which lays out the common skeleton; the builder then adds
 * its own group heading, bookmark and events. While such a layout prints, every detail line adds
 * to one per-tax accumulator, cleared when a run starts and copied into a memory data set just
 * before the summary prints. The page captions and message for a run without invoices are attached
 * after the layouts are built, because that step gathers items the builders have already placed.
 */
#include "module/invoices/NotasLayouts.h"

#include "module/data/Traducao.h"
#include "module/invoices/NotasLayoutsComum.h"
#include "module/invoices/NotasQueries.h"
#include "platform/core/Any.h"
#include "platform/db/Query.h"

#include <array>
#include <vector>

using namespace report;

using namespace notas_layout;

// ---- the tax-breakdown layouts ------------------------------------------------

namespace {

// Bit flags, combined with | in the column tables. Dinheiro, Data and Figura make the column a
// valor() item instead of a campo() one; of these only Dinheiro also sets a display format in
// montaImpostos. BrancoZero is independent of the choice and can stand alone, as it does for
// "Imposto".
enum Formato { Simples = 0, Dinheiro = 1, BrancoZero = 2, Data = 4, Figura = 8 };

// One column of the detail band together with its heading in the group header. The right edge is
// not stored: it is esquerda + largura, so changing either one moves a right-aligned heading too.
struct Coluna {
    const char* titulo;
    const char* campo;
    double esquerda;
    double largura;
    Align alinhamento;
    int formato;
    double tituloEm = -1; // a heading that starts here instead of following the column
};

struct Totais {
    double rotuloSubtotal;
    double rotuloTotal;
    double direitaValor;
    double direitaCusto;
    double larguraValor;
    double legendaImposto;
    std::array<double, 4> direitas;  // base, credited tax, exempt, other
    std::array<double, 4> larguras;
    double linhaDe;
    double linhaAte;
};

// Everything in which the three tax layouts differ, as input to montaImpostos. It is needed only
// while a layout is being built; the print events don't refer to it.
struct Impostos {
    QString nome;
    QString nomeImagem;
    Cabecalho cabecalho;
    Rodape rodape;
    QString campoGrupo;
    double alturaCabecalhoGrupo;
    double topoTitulos;
    std::vector<Coluna> colunas;
    Totais totais;
    QString rotuloSubtotal;
    double alturaRodapeGrupo;
    double linhaFinalRodapeGrupo;
};

// The order is that of Totais::direitas and Totais::larguras, which are read with the same index.
// montaTotais puts the prefix in front, giving for instance SUB_BASE_CALCULO_ICMS.
const std::array<const char*, 4> kIcms{"BASE_CALCULO_ICMS", "IMPOSTO_CREDITADA_ICMS", "ISENTAS_ICMS", "OUTRAS_ICMS"};
const std::array<const char*, 4> kIpi{"BASE_CALCULO_IPI", "IMPOSTO_CREDITADO_IPI", "ISENTAS_IPI", "OUTRAS_IPI"};

// "Subtotal" or "Total", the value and cost sums, and the ICMS and IPI rows of
// the statement's SUB_ or TOTAL_ columns.
void montaTotais(Band& banda, const Totais& t, const QString& rotulo, double rotuloEm, const QString& prefixo,
                 Group* reinicio, double topoIcms, double topoIpi)
{
    const Font fonte = arial(7);
    banda.addLabel(rotulo, {rotuloEm, topoIcms}, fonte);
    // These two sums are added up by the report as it prints, while the tax figures further down
    // are read ready-made from the statement's columns.
    const std::pair<const char*, double> somas[] = {{"TOTAL_NOTA", t.direitaValor}, {"VALOR_TOTAL", t.direitaCusto}};
    for (const auto& [coluna, direita] : somas) {
        Sum& s = soma(banda, QString::fromLatin1(coluna), direita, topoIcms, t.larguraValor, fonte);
        s.setDisplayFormat(kDinheiro);
        // The group footer passes its group, so the sum starts again with each group. The summary
        // passes null and its sum runs over the whole report.
        if (reinicio)
            s.resetOn(*reinicio);
    }
    // campos is a reference to kIcms or kIpi, which live as long as the program, so the temporary
    // list in the loop can hold it without copying the arrays.
    struct Linha {
        const char* imposto;
        double topo;
        const std::array<const char*, 4>& campos;
    };
    for (const Linha& l : {Linha{"ICMS", topoIcms, kIcms}, Linha{"IPI", topoIpi, kIpi}}) {
        const auto& [imposto, topo, campos] = l;
        banda.addLabel(QString::fromLatin1(imposto), {t.legendaImposto, topo}, fonte);
        // The left edge is the right edge less the width, which keeps each figure under its
        // column: 255.85 - 12.70 = 243.15, where "Valor" starts.
        for (size_t i = 0; i < campos.size(); ++i)
            valor(banda, prefixo + QString::fromLatin1(campos[i]), t.direitas[i] - t.larguras[i], topo, t.larguras[i],
                  fonte)
                .setDisplayFormat(kDinheiro);
    }
}

// Under the ICMS and IPI rows of the summary: a row for every tax the run
// printed, in the order of the tax table, under the same columns.
void montaTotaisPorImposto(Band& resumo, const Totais& t, Pipeline& impostos, double largura)
{
    const Font fonte = arial(7);
    // The summary keeps at least its stored height.
    resumo.addRegion({0, 0, largura, resumo.height()}).setBorder(false);
    // Starts at the band's height, so it lies below the fixed ICMS and IPI rows: with a summary of
    // 8.20 it begins at 8.20. The caller must therefore have set the height already.
    SubReport& sub = resumo.addSubReport({0, resumo.height(), largura}).setName(QStringLiteral("SR_TotaisImposto"));
    ChildReport& filho = sub.report();
    // The child report walks the per-tax lines, not the invoice rows of the layout around it.
    // Those lines are written by the summary's beforePrint event.
    filho.setPipeline(&impostos);
    Band& titulo = filho.title().setHeight(4.23);
    titulo.addLine({t.linhaDe, 0.53, t.linhaAte - t.linhaDe});
    titulo.addLabel(QStringLiteral("Total por imposto"), {t.rotuloTotal, 0.80}, fonte);
    Band& linha = filho.detail().setHeight(3.97);
    // The tax name is indented by 3.0 from the "Total por imposto" caption and ends 1.0 before the
    // base column. By entry date that is 132.59 + 3.0 = 135.59 for its start, and 234.95 - 13.76 -
    // 1.0 - 135.59 = 84.60 for its width.
    const double nome = t.rotuloTotal + 3.0;
    campo(linha, QStringLiteral("IMPOSTO"), nome, 0.27, t.direitas[0] - t.larguras[0] - 1.0 - nome, fonte, Align::Left);
    // Same order as direitas and larguras, which the loop reads with the same index.
    const char* const colunas[] = {"BASE", "VALOR", "ISENTAS", "OUTRAS"};
    for (size_t i = 0; i < std::size(colunas); ++i)
        valor(linha, QString::fromLatin1(colunas[i]), t.direitas[i] - t.larguras[i], 0.27, t.larguras[i], fonte)
            .setDisplayFormat(kDinheiro);
}

// Builds what the three tax layouts share: page header and footer, one group with column headings
// and subtotals, the detail line and the summary. It returns the group so that the caller can add
// its own heading items, and sets logo to the image the layout's beforePrint handler loads later.
// Both belong to the report.
Group& montaImpostos(Report& r, Pipeline& pipeline, Pipeline& impostos, const Impostos& cfg, Image*& logo)
{
    configura(r, cfg.nome, Orientation::Landscape);
    r.setPipeline(&pipeline);
    logo = &montaCabecalho(r, cfg.cabecalho, cfg.nomeImagem);
    montaRodape(r, cfg.rodape);
    // Read after configura has received the landscape orientation, because the closing line of the
    // group footer and the summary's region are drawn to this width.
    const double largura = r.printableWidth();
    const Font fonte = arial(7);

    Group& grupo = r.addGroup(cfg.campoGrupo);
    grupo.header(cfg.alturaCabecalhoGrupo);
    Band& cabecalho = grupo.header();
    Band& detalhe = r.detail().setDynamicHeight(true);
    // A heading takes one of three places: at tituloEm when given, ending at the column's right
    // edge when right-aligned, otherwise starting at its left edge. "Valor Total" by entry date
    // ends at 172.07 + 13.76 = 185.83, while "Número" starts at 10.90 although its column starts
    // at 6.00. A centred column without tituloEm gets its heading at the left edge.
    for (const Coluna& c : cfg.colunas) {
        const QString titulo = QString::fromUtf8(c.titulo);
        if (c.tituloEm >= 0)
            cabecalho.addLabel(titulo, {c.tituloEm, cfg.topoTitulos}, fonte);
        else if (c.alinhamento == Align::Right)
            cabecalho.addLabel(titulo, Box::rightEdge(c.esquerda + c.largura, cfg.topoTitulos), fonte, Align::Right);
        else
            cabecalho.addLabel(titulo, {c.esquerda, cfg.topoTitulos}, fonte);

        const QString nome = QString::fromLatin1(c.campo);
        // BrancoZero is left out of the mask on purpose of the test: "Nat. Op." has Figura |
        // BrancoZero = 10, and 10 & 13 = 8 selects valor(), whereas "Imposto" has 2, and 2 & 13 =
        // 0 selects campo().
        DBText& d = (c.formato & (Dinheiro | Data | Figura))
                        ? valor(detalhe, nome, c.esquerda, 0, c.largura, fonte, c.alinhamento)
                        : campo(detalhe, nome, c.esquerda, 0, c.largura, fonte, c.alinhamento);
        if (c.formato & Dinheiro)
            d.setDisplayFormat(kDinheiro);
        // Blanks a zero instead of printing it. The tax columns all ask for this; the invoice's
        // own value and cost columns don't, so a zero total stays visible.
        if (c.formato & BrancoZero)
            d.setBlankWhenZero(true);
    }

    grupo.footer(cfg.alturaRodapeGrupo);
    Band& rodape = grupo.footer();
    rodape.addLine({cfg.totais.linhaDe, 0, cfg.totais.linhaAte - cfg.totais.linhaDe});
    // Passing the group makes the value and cost sums restart with it. The last two figures are
    // the tops of the ICMS and IPI rows, the caption and the sums sharing the ICMS one.
    montaTotais(rodape, cfg.totais, cfg.rotuloSubtotal, cfg.totais.rotuloSubtotal, QStringLiteral("SUB_"), &grupo,
                0.27, 4.23);
    rodape.addLine({0, cfg.linhaFinalRodapeGrupo, largura});

    // The height is the minimum that holds the two fixed tax rows; the band must be able to grow
    // because the number of per-tax rows below them is known only at the end of the run.
    Band& resumo = r.summary().setHeight(8.20).setDynamicHeight(true);
    montaTotais(resumo, cfg.totais, QStringLiteral("Total"), cfg.totais.rotuloTotal, QStringLiteral("TOTAL_"), nullptr,
                0.53, 4.50);
    // Must follow setHeight, since both the region and the child report are placed by the band's
    // current height.
    montaTotaisPorImposto(resumo, cfg.totais, impostos, largura);
    return grupo;
}

// The tax columns, alike in the three layouts but for a few positions.
std::vector<Coluna> colunasImposto(double natOp, double imposto, double larguraImposto, double base,
                                   double larguraBase, double aliquota, double larguraAliquota)
{
    // "Valor", "Isentas" and "Outras" have fixed places, so the last three entries of direitas are
    // the same in each layout: 243.15 + 12.70 = 255.85, 256.38 + 12.70 = 269.08 and 269.61 + 12.70
    // = 282.31. Moving one of them here means changing the three Totais as well.
    const Align L = Align::Left, R = Align::Right;
    return {
        {"Nat. Op.", "CODIGO_NATUREZA_OPERACAO", natOp, 10.05, L, Figura | BrancoZero},
        {"Imposto", "TIPO_IMPOSTO", imposto, larguraImposto, L, BrancoZero},
        {"Base ", "BASE_CALCULO", base, larguraBase, R, Dinheiro | BrancoZero},
        {"Aliq.", "ALIQUOTA", aliquota, larguraAliquota, R, Dinheiro | BrancoZero},
        {"Valor", "IMPOSTO_CREDITADO", 243.15, 12.70, R, Dinheiro | BrancoZero},
        {"Isentas", "ISENTAS", 256.38, 12.70, R, Dinheiro | BrancoZero},
        {"Outras", "OUTRAS", 269.61, 12.70, R, Dinheiro | BrancoZero},
    };
}

// Takes the first list by value and extends that copy. The order decides only the order in which
// items are created, as every column carries its own position.
std::vector<Coluna> junta(std::vector<Coluna> a, const std::vector<Coluna>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Cabecalho cabecalhoPaisagem(double altura, double linhaFinal)
{
    return Cabecalho{.altura = altura,
                     .titulo = QStringLiteral("Notas Entrada"),
                     .caixaTitulo = {245.80, 9.26, 33.34},
                     .direitaLegendasEsq = 18.26,
                     .direitaLegendasDir = 120.12,
                     .larguraContaContabil = 120.06 - 100.54,
                     .valoresDir = 121.18,
                     .larguraValoresDir = 79.90,
                     .linhaFinal = linhaFinal};
}

} // namespace

// The options are moved into m_opcoes first, so the total's address is taken from the member and
// not from the emptied parameter; without a dialog field the sum goes to m_totalProprio. The
// object keeps references to the queries, which must outlive it, and its print handlers capture
// this, so it cannot be moved elsewhere in memory.
NotasLayouts::NotasLayouts(NotasQueries& consultas, Opcoes opcoes)
    : m_consultas(consultas),
      m_opcoes(std::move(opcoes)),
      m_totalProdutos(m_opcoes.total_produtos ? m_opcoes.total_produtos : &m_totalProprio),
      m_ppBDENotasData(&consultas.DS_NotasData, QStringLiteral("ppBDENotasData")),
      m_ppBDENotasFornecedor(&consultas.DS_NotasFornecedor, QStringLiteral("ppBDENotasFornecedor")),
      m_ppBDENotasNota(&consultas.DS_NotasNota, QStringLiteral("ppBDENotasNota")),
      m_ppBDENotasItens(&consultas.DS_NotasItens, QStringLiteral("ppBDENotasItens")),
      m_ppBDEVencimentos(&consultas.DS_Vencimentos, QStringLiteral("ppBDEVencimentos")),
      m_ppBDEDadosPatrimonial(&consultas.Ds_DadosPatrimonial, QStringLiteral("ppBDEDadosPatrimonial")),
      m_ppBDELegendas(&consultas.DS_NotasLegendas, QStringLiteral("ppBDELegendas")),
      m_ppBDEImpostos(&m_dadosImpostos, QStringLiteral("ppBDEImpostos"))
{
    // Gives the memory data set its columns before any layout is built on the pipeline that reads
    // it. Rows arrive only during a run.
    TotaisImposto::preencheColunas(m_dadosImpostos);
    // Due dates and asset data follow the current item row of the itemised statement, and so
    // depend on that pipeline.
    m_ppBDEVencimentos.setMasterPipeline(&m_ppBDENotasItens);
    m_ppBDEDadosPatrimonial.setMasterPipeline(&m_ppBDENotasItens);
    // An item or invoice without detail rows is still printed.
    m_ppBDEVencimentos.setSkipWhenNoRecords(false);
    m_ppBDEDadosPatrimonial.setSkipWhenNoRecords(false);

    montaNotasData();
    montaNotasFornecedor();
    montaNotasNota();
    montaNotasItens();
    // Has to come after the builders: it collects the data items present in the page header and
    // footer at this moment, and an item added later would stay without captions in an empty run.
    montaSemNotas(m_ppRelNotasData, m_ppBDENotasData);
    montaSemNotas(m_ppRelNotasFornecedor, m_ppBDENotasFornecedor);
    montaSemNotas(m_ppRelNotasNota, m_ppBDENotasNota);
    montaSemNotas(m_ppRelNotasItens, m_ppBDENotasItens);
    // Comes last, when the bands and items of each layout exist, the message for an empty run
    // included.
    for (Report* r : {&m_ppRelNotasData, &m_ppRelNotasFornecedor, &m_ppRelNotasNota, &m_ppRelNotasItens})
        marcaCortes(*r);
}

namespace {
// Kept as source text so that the printed label and mensagemSemNotas start from the same wording
// and the translation key cannot drift from the label.
const char* const kSemNotas = "Nenhuma nota de entrada atende aos filtros informados.";
} // namespace

// Looks the translation up on each call instead of storing it, so a change of language takes
// effect at once.
QString NotasLayouts::mensagemSemNotas()
{
    return QCoreApplication::translate(notas::kContextoRelatorios, kSemNotas);
}

// A closed statement gives false, not true: before it has been opened nothing is known about its
// rows. A layout without a pipeline also gives false.
bool NotasLayouts::semNotas(Report& layout)
{
    return layout.pipeline() && layout.pipeline()->active() && layout.pipeline()->isEmpty();
}

// A run over no invoices still shows what was asked: the page header's
// captions (and the user in the footer) come from the caption statement,
// as there is no row to read them from, and the body says nothing matched.
void NotasLayouts::montaSemNotas(Report& relatorio, Pipeline& linhas)
{
    // The list is made once and copied into the handler. Its pointers stay valid as long as the
    // bands keep their items.
    std::vector<DataTextItem*> doFiltro;
    for (Band* banda : {&relatorio.pageHeader(), &relatorio.pageFooter()})
        for (int i = 0; i < banda->itemCount(); ++i)
            if (banda->item(i).type() == Item::Type::DBText)
                doFiltro.push_back(static_cast<DataTextItem*>(&banda->item(i)));
    // The footer's items are switched here as well, since the header of a page prints ahead of its
    // footer. This takes the header's only beforePrint slot, so a handler set there earlier would
    // be replaced.
    relatorio.pageHeader().beforePrint = [this, &linhas, doFiltro] {
        // Captions can be fetched only for a db::Query; with another kind of data set the pointer
        // is null and the items keep reading the layout's own rows.
        auto* consulta = dynamic_cast<db::Query*>(linhas.dataSet());
        const bool semLinhas = consulta && linhas.active() && linhas.isEmpty();
        if (semLinhas)
            m_consultas.abreLegendas(*consulta);
        // Set in both directions each time, because the same layout object serves several runs:
        // after an empty run, one with rows must not go on reading the caption pipeline.
        for (DataTextItem* item : doFiltro)
            item->setPipeline(semLinhas ? &m_ppBDELegendas : nullptr);
    };
    relatorio.noData().setHeight(10.0);
    relatorio.noData()
        .addLabel(QString::fromUtf8(kSemNotas), {0.53, 3.0}, arial(8, Bold))
        .setName(QStringLiteral("lblSemNotas"));
}

NotasLayouts::~NotasLayouts() = default;

// The callback is asked on each call, so the answer follows the option's present state. An unset
// callback counts as false; calling an empty std::function would throw.
bool NotasLayouts::exibeVencimentos() const
{
    return m_opcoes.exibeVencimentos && m_opcoes.exibeVencimentos();
}

bool NotasLayouts::exibePatrimonial() const
{
    return m_opcoes.exibePatrimonial && m_opcoes.exibePatrimonial();
}

// The layout grouped by day of entry. As the date stands in the group heading, the detail has no
// date column and the space goes to supplier, property and category.
void NotasLayouts::montaNotasData()
{
    const Align L = Align::Left, R = Align::Right, C = Align::Center;
    Impostos cfg{
        .nome = QStringLiteral("ppRelNotasData"),
        .nomeImagem = QStringLiteral("ppImage2"),
        .cabecalho = cabecalhoPaisagem(29.90, 29.37),
        .rodape = {.usuario = 117.37, .emissao = 234.39, .larguraEmissao = 11.64, .dataHora = 247.09, .pagina = 271.20},
        .campoGrupo = QStringLiteral("DATA_ENTRADA"),
        .alturaCabecalhoGrupo = 10.58,
        .topoTitulos = 6.62,
        .colunas = junta(
            {
                {"Emp", "CODIGO_EMPRESA", 0.53, 4.76, R, Figura},
                {"Número", "NOTA_ENTRADA_COMPLEMENTO", 6.00, 13.01, R, Figura, 10.90},
                {"Série", "SERIE", 19.79, 7.23, C, Figura},
                {"Fornecedor", "FORNECEDOR", 27.99, 48.66, L, Simples},
                {"Propriedade", "PROPRIEDADE_RURAL", 78.19, 52.50, L, Simples},
                {"Categoria", "CATEGORIA", 132.59, 37.75, L, Simples},
                {"Valor Total", "TOTAL_NOTA", 172.07, 13.76, R, Dinheiro},
                {"Custo Total", "VALOR_TOTAL", 186.85, 13.76, R, Dinheiro},
            },
            colunasImposto(201.61, 212.32, 8.46, 221.19, 13.76, 235.48, 7.41)),
        .totais = {.rotuloSubtotal = 132.59,
                   .rotuloTotal = 132.59,
                   .direitaValor = 185.83,
                   .direitaCusto = 200.61,
                   .larguraValor = 13.76,
                   .legendaImposto = 212.32,
                   .direitas = {234.95, 255.85, 269.08, 282.31},
                   .larguras = {13.76, 12.70, 12.70, 12.70},
                   .linhaDe = 166.58,
                   .linhaAte = 276.05},
        .rotuloSubtotal = QStringLiteral("Subtotal"),
        .alturaRodapeGrupo = 8.73,
        .linhaFinalRodapeGrupo = 7.94,
    };
    Report& r = m_ppRelNotasData;
    Group& grupo = montaImpostos(r, m_ppBDENotasData, m_ppBDEImpostos, cfg, ppImage2);
    // An entry's time of day does not make a group of its own: the group is
    // the day, and its heading prints the day.
    grupo.setBreakOnDay(true);
    Band& cabecalho = grupo.header();
    cabecalho.addLabel(QStringLiteral("Data Entrada"), {0.53, 1.06}, arial(8, Bold));
    valor(cabecalho, QStringLiteral("DATA_ENTRADA"), 19.32, 1.06, 38.89, arial(8, Bold), Align::Left)
        .setDisplayFormat(kDia);
    // The two lines frame the column headings, whose top is 6.62; changing topoTitulos means
    // moving them too.
    cabecalho.addLine({0, 6.08, r.printableWidth()});
    cabecalho.addLine({0, 9.79, r.printableWidth()});
    // The text is worked out when the bookmark is asked for, from the row the pipeline then stands
    // on, and not while the layout is being built.
    cabecalho.setBookmark([this] { return QStringList{textoMarcador(m_ppBDENotasData, QStringLiteral("DATA_ENTRADA"))}; });
    marcaResumo(r);
    // Placed to the right of the date, whose box ends at 19.32 + 38.89 = 58.21, and shown only
    // when the heading is printed again for a group already begun. The handler holds references to
    // the group and label, both owned by the report.
    Label& continuacao = marcaContinuacao(cabecalho, 60.00, 1.06, arial(8, Bold));
    cabecalho.beforePrint = [&grupo, &continuacao] { continuacao.setVisible(grupo.reprintingHeader()); };
    ligaTotaisImposto(r, m_ppBDENotasData);
    r.beforePrint = [this] { ppRelNotasDataBeforePrint(); };
}

// The layout grouped by supplier. Its heading has two rows, supplier and rural property, and is
// therefore taller than in the other two; the items are kept in members because
// ppGroupHeaderBand2BeforePrint hides or moves them for each group.
void NotasLayouts::montaNotasFornecedor()
{
    const Align L = Align::Left, R = Align::Right, C = Align::Center;
    Impostos cfg{
        .nome = QStringLiteral("ppRelNotasFornecedor"),
        .nomeImagem = QStringLiteral("ppImage1"),
        .cabecalho = cabecalhoPaisagem(28.05, 27.52),
        .rodape = {.usuario = 117.81, .emissao = 235.93, .larguraEmissao = 10.58, .dataHora = 247.04, .pagina = 271.20},
        .campoGrupo = QStringLiteral("CGC"),
        .alturaCabecalhoGrupo = 12.44,
        .topoTitulos = 8.29,
        .colunas = junta(
            {
                {"Emp", "CODIGO_EMPRESA", 0.00, 7.67, R, Figura, 1.85},
                {"Data Entrada", "DATA_ENTRADA", 11.11, 23.55, L, Data},
                {"Número", "NOTA_ENTRADA_COMPLEMENTO", 37.31, 23.55, R, Figura, 51.86},
                {"Série", "SERIE", 61.91, 7.67, C, Figura},
                {"Categoria", "CATEGORIA", 73.82, 68.53, L, Simples},
                {"Valor Total", "TOTAL_NOTA", 152.14, 14.82, R, Dinheiro},
                {"Custo Total", "VALOR_TOTAL", 172.24, 14.82, R, Dinheiro},
            },
            colunasImposto(198.97, 209.81, 10.58, 220.66, 14.82, 237.86, 5.03)),
        .totais = {.rotuloSubtotal = 112.18,
                   .rotuloTotal = 116.95,
                   .direitaValor = 166.95,
                   .direitaCusto = 187.06,
                   .larguraValor = 14.82,
                   .legendaImposto = 209.81,
                   .direitas = {235.48, 255.85, 269.08, 282.31},
                   .larguras = {14.82, 12.70, 12.70, 12.70},
                   .linhaDe = 156.90,
                   .linhaAte = 281.78},
        .rotuloSubtotal = QStringLiteral("SubTotal"),
        .alturaRodapeGrupo = 9.26,
        .linhaFinalRodapeGrupo = 9.00,
    };
    Report& r = m_ppRelNotasFornecedor;
    Group& grupo = montaImpostos(r, m_ppBDENotasFornecedor, m_ppBDEImpostos, cfg, ppImage1);
    Band& cabecalho = grupo.header().setName(QStringLiteral("ppGroupHeaderBand2"));
    const Font fonte = arial(7);
    const Font negrito = arial(7, Bold);
    lblFornecedor = &cabecalho.addLabel(QStringLiteral("Fornecedor"), {0.53, 1.06}, negrito);
    // The width is written as a difference to show the right edge: the number ends at 43.92, just
    // before the name at 45.24.
    dbCGC = &valor(cabecalho, QStringLiteral("CGC"), 16.14, 1.06, 43.92 - 16.14, fonte, Align::Right);
    dbRazaoSocial = &cabecalho.addDBText(QStringLiteral("RAZAO_SOCIAL"), {45.24, 1.06, 80.17}, fonte);
    lblPropriedade = &cabecalho.addLabel(QStringLiteral("Propriedade"), {0.53, 4.75}, negrito);
    dbIdPropriedade =
        &valor(cabecalho, QStringLiteral("ID_PROPRIEDADE_RURAL"), 16.14, 4.75, 43.92 - 16.14, fonte, Align::Right);
    dbPropriedade = &cabecalho.addDBText(QStringLiteral("PROPRIEDADE_RURAL"), {45.04, 4.75, 80.17}, fonte);
    cabecalho.addLine({0, 11.52, r.printableWidth()});
    cabecalho.setBookmark([this] {
        return QStringList{textoMarcador(m_ppBDENotasFornecedor, QStringLiteral("CGC")) + QStringLiteral(" - ")
                           + textoMarcador(m_ppBDENotasFornecedor, QStringLiteral("RAZAO_SOCIAL"))};
    });
    marcaResumo(r);
    // Kept because the header's handler is a method and needs the group to tell a repeated heading
    // from a first one.
    grupoFornecedor = &grupo;
    lblContinuacaoFornecedor = &marcaContinuacao(cabecalho, 127.00, 1.06, negrito);
    cabecalho.beforePrint = [this] { ppGroupHeaderBand2BeforePrint(); };
    ligaTotaisImposto(r, m_ppBDENotasFornecedor);
    r.beforePrint = [this] { ppRelNotasFornecedorBeforePrint(); };
}

// The layout grouped by invoice number. Number and series are printed in the heading, so the
// detail columns leave them out and show entry date and supplier instead.
void NotasLayouts::montaNotasNota()
{
    const Align L = Align::Left, R = Align::Right, C = Align::Center;
    Impostos cfg{
        .nome = QStringLiteral("ppRelNotasNota"),
        .nomeImagem = QStringLiteral("ppImage4"),
        .cabecalho = cabecalhoPaisagem(29.90, 29.37),
        .rodape = {.usuario = 113.61, .emissao = 234.61, .larguraEmissao = 11.64, .dataHora = 247.31, .pagina = 271.20},
        .campoGrupo = QStringLiteral("NOTA_ENTRADA"),
        .alturaCabecalhoGrupo = 10.58,
        .topoTitulos = 6.62,
        .colunas = junta(
            {
                {"Emp", "CODIGO_EMPRESA", 0.00, 7.67, R, Figura, 1.85},
                {"Data Entrada", "DATA_ENTRADA", 12.44, 22.23, C, Data, 16.40},
                {"Fornecedor", "FORNECEDOR", 41.27, 67.47, L, Simples},
                {"Categoria", "CATEGORIA", 109.80, 52.92, L, Simples},
                {"Valor Total", "TOTAL_NOTA", 163.25, 14.82, R, Dinheiro},
                {"Custo Total", "VALOR_TOTAL", 181.77, 14.82, R, Dinheiro},
            },
            colunasImposto(198.97, 209.81, 10.58, 221.19, 13.76, 235.48, 7.41)),
        .totais = {.rotuloSubtotal = 112.18,
                   .rotuloTotal = 116.95,
                   .direitaValor = 178.06,
                   .direitaCusto = 196.59,
                   .larguraValor = 14.82,
                   .legendaImposto = 209.81,
                   .direitas = {234.95, 255.85, 269.08, 282.31},
                   .larguras = {13.76, 12.70, 12.70, 12.70},
                   .linhaDe = 162.19,
                   .linhaAte = 276.49},
        .rotuloSubtotal = QStringLiteral("Subtotal"),
        .alturaRodapeGrupo = 8.73,
        .linhaFinalRodapeGrupo = 7.94,
    };
    Report& r = m_ppRelNotasNota;
    Group& grupo = montaImpostos(r, m_ppBDENotasNota, m_ppBDEImpostos, cfg, ppImage4);
    Band& cabecalho = grupo.header();
    const Font negrito = arial(8, Bold);
    cabecalho.addLabel(QStringLiteral("NÚMERO NOTA"), {1.06, 1.32}, negrito);
    // Its box holds any number; sized to the number, it leaves the room
    // before it to a longer caption of another language.
    cabecalho.addDBText(QStringLiteral("NOTA_ENTRADA"), Box::rightEdge(46.83, 1.32, 46.83 - 23.02), negrito, Align::Right)
        .setAutoSize(true);
    cabecalho.addLabel(QStringLiteral("SÉRIE"), {47.62, 1.32}, negrito);
    valor(cabecalho, QStringLiteral("SERIE"), 56.62, 1.32, 7.67, negrito, Align::Center);
    cabecalho.addLine({0, 6.08, r.printableWidth()});
    cabecalho.addLine({0, 9.79, r.printableWidth()});
    // The series is added only when there is one: number 15 with series 2 gives "15 - 2", without
    // a series just "15".
    cabecalho.setBookmark([this] {
        const QString serie = textoMarcador(m_ppBDENotasNota, QStringLiteral("SERIE"));
        const QString nota = textoMarcador(m_ppBDENotasNota, QStringLiteral("NOTA_ENTRADA"));
        return QStringList{serie.isEmpty() ? nota : nota + QStringLiteral(" - ") + serie};
    });
    marcaResumo(r);
    Label& continuacao = marcaContinuacao(cabecalho, 67.00, 1.32, negrito);
    cabecalho.beforePrint = [&grupo, &continuacao] { continuacao.setVisible(grupo.reprintingHeader()); };
    ligaTotaisImposto(r, m_ppBDENotasNota);
    r.beforePrint = [this] { ppRelNotasNotaBeforePrint(); };
}

void NotasLayouts::ppRelNotasDataBeforePrint()
{
    // The three tax layouts share this accumulator, so each must empty it before its first line;
    // otherwise a second run, or a run of another layout, would add to the previous figures.
    m_totaisImposto.limpa();
    carregaLogotipo(*ppImage2);
}

void NotasLayouts::ppRelNotasFornecedorBeforePrint()
{
    m_totaisImposto.limpa();
    carregaLogotipo(*ppImage1);
}

void NotasLayouts::ppRelNotasNotaBeforePrint()
{
    m_totaisImposto.limpa();
    carregaLogotipo(*ppImage4);
}

// Every tax line printed adds to its tax's totals; the summary lists them.
void NotasLayouts::ligaTotaisImposto(Report& relatorio, Pipeline& linhas)
{
    // Adds after the line has been printed, so the summary covers what was put out. The pipeline
    // is still on that row, and its tax, base, value, exempt and other amounts go to the
    // accumulator together.
    relatorio.detail().afterPrint = [this, &linhas] {
        m_totaisImposto.soma(linhas.value(QStringLiteral("TIPO_IMPOSTO")), linhas.value(QStringLiteral("BASE_CALCULO")),
                             linhas.value(QStringLiteral("IMPOSTO_CREDITADO")), linhas.value(QStringLiteral("ISENTAS")),
                             linhas.value(QStringLiteral("OUTRAS")));
    };
    // The data set is filled just before the summary prints, when the detail lines have been added
    // and before the child report inside the band reads it. Q_TiposImposto supplies the order of
    // the taxes.
    relatorio.summary().beforePrint = [this] {
        TotaisImposto::preenche(m_dadosImpostos, m_totaisImposto.linhas(m_consultas.Q_TiposImposto));
    };
}

void NotasLayouts::ppGroupHeaderBand2BeforePrint()
{
    // A supplier without a rural property gets one row, set lower in the band.
    const bool comPropriedade = numero(m_ppBDENotasFornecedor, QStringLiteral("ID_PROPRIEDADE_RURAL")) > 0;
    // Visibility is set both ways, as the same band serves every supplier: a property row hidden
    // for one must come back for the next.
    for (Item* item : {lblPropriedade, dbIdPropriedade, dbPropriedade})
        item->setVisible(comPropriedade);
    // With a property the supplier takes the upper row at 1.058; alone it moves to 2.698, between
    // the two rows. Both cases assign the position, so nothing carries over from the group before.
    const double topo = comPropriedade ? 1.058 : 2.698;
    // The cast gives the list a single element type; a Label* among Item* pointers would keep the
    // compiler from deducing one.
    for (Item* item : {lblFornecedor, dbCGC, dbRazaoSocial, static_cast<Item*>(lblContinuacaoFornecedor)})
        item->setTop(topo);
    // The other two layouts do this in a small lambda; here the band's beforePrint slot is already
    // taken by this method, so it belongs in it.
    lblContinuacaoFornecedor->setVisible(grupoFornecedor->reprintingHeader());
}
