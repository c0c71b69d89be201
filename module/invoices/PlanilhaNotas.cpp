/*
 * Writes one of the four invoice reports to a spreadsheet, reading its statement directly rather
 * than its printed pages. The layout's address picks a table of columns; one walk over the rows
 * then feeds the main sheet, the tax sums and, for the itemised report, the sheets of instalments
 * and assets. Each sheet writes its header, then its lines, then its totals, since the line count
 * decides where the next row goes. Sums kept during the walk are stored beside the matching
 * formulas. The filters sheet is filled after the walk because it needs the finished tax totals,
 * and the file is committed at the very end.
 */
#include "module/invoices/PlanilhaNotas.h"

#include "module/data/Traducao.h"
#include "module/invoices/RequisicaoNotas.h"
#include "module/invoices/TotaisImposto.h"
#include "platform/core/DecimalSum.h"
#include "platform/core/Errors.h"
#include "platform/db/Query.h"
#include "platform/report/Spreadsheet.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace planilha_notas {

namespace {

using report::CellStyle;
using report::Spreadsheet;

// How a column goes into its cells.
enum class Tipo {
    Texto,      // text as printed
    Codigo,     // text, so leading zeros and letters stay
    Numero,     // a number without a display format of its own
    Dinheiro,   // "#,0.00;-#,0.00" in the layout
    Quantidade, // "#,0.0000;-#,0.000000" in the layout
    // shown as a day, whatever time the value carries
    Data,
};

// What the totals row puts under a column.
enum class Soma {
    Nenhuma,
    Linhas,  // the sum of every row
    PorNota, // invoice values repeated on each line: each invoice once
};

// The tables below fill this by position, so the order of the members matters: moving or inserting
// one shifts the meaning of their entries.
struct Coluna {
    const char* titulo; // as the layout prints it, translated when written
    const char* campo;
    Tipo tipo;
    bool daNota = false; // an invoice value the statement gives on the invoice's first line only
    // PorNota needs the sheet's marker column: an invoice total of 500 repeated on three lines
    // must add 500, not 1500.
    Soma soma = Soma::Nenhuma;
    double largura = 10;
};

// These follow the spreadsheet's format syntax, not that of the layouts' constants of like names:
// minutes are "mm" here and "nn" there.
const QString kDinheiro = QStringLiteral("#,##0.00");
const QString kQuantidade = QStringLiteral("#,##0.0000");
const QString kData = QStringLiteral("dd/mm/yyyy");
const QString kDataHora = QStringLiteral("dd/mm/yyyy hh:mm");

// The text is looked up as written and trimmed afterwards: "Base " has a trailing blank that
// belongs to the lookup key but not in a cell.
QString rel(const char* texto)
{
    return QCoreApplication::translate(notas::kContextoRelatorios, texto).trimmed();
}

// Shared by the three reports with tax lines. The rate in "Aliq." has no sum, as adding rates
// gives no meaningful figure.
const std::vector<Coluna>& colunasImposto()
{
    static const std::vector<Coluna> c = {
        {"Nat. Op.", "CODIGO_NATUREZA_OPERACAO", Tipo::Numero, false, Soma::Nenhuma, 9},
        {"Imposto", "TIPO_IMPOSTO", Tipo::Texto, false, Soma::Nenhuma, 9},
        {"Base ", "BASE_CALCULO", Tipo::Dinheiro, false, Soma::Linhas, 14},
        {"Aliq.", "ALIQUOTA", Tipo::Dinheiro, false, Soma::Nenhuma, 7},
        {"Valor", "IMPOSTO_CREDITADO", Tipo::Dinheiro, false, Soma::Linhas, 14},
        {"Isentas", "ISENTAS", Tipo::Dinheiro, false, Soma::Linhas, 14},
        {"Outras", "OUTRAS", Tipo::Dinheiro, false, Soma::Linhas, 14},
    };
    return c;
}

std::vector<Coluna> comImpostos(std::vector<Coluna> colunas)
{
    colunas.insert(colunas.end(), colunasImposto().begin(), colunasImposto().end());
    return colunas;
}

// The group key first, then the detail line left to right.
std::vector<Coluna> colunasData()
{
    return comImpostos({
        {"Data Entrada", "DATA_ENTRADA", Tipo::Data, false, Soma::Nenhuma, 11},
        {"Emp", "CODIGO_EMPRESA", Tipo::Numero, true, Soma::Nenhuma, 5},
        {"Número", "NOTA_ENTRADA_COMPLEMENTO", Tipo::Codigo, true, Soma::Nenhuma, 12},
        {"Série", "SERIE", Tipo::Codigo, true, Soma::Nenhuma, 6},
        {"Fornecedor", "FORNECEDOR", Tipo::Texto, true, Soma::Nenhuma, 36},
        {"Propriedade", "PROPRIEDADE_RURAL", Tipo::Texto, true, Soma::Nenhuma, 24},
        {"Categoria", "CATEGORIA", Tipo::Texto, true, Soma::Nenhuma, 24},
        {"Valor Total", "TOTAL_NOTA", Tipo::Dinheiro, true, Soma::PorNota, 14},
        {"Custo Total", "VALOR_TOTAL", Tipo::Dinheiro, true, Soma::PorNota, 14},
    });
}

// CGC, supplier and entry date are not marked daNota, so an empty one would stay empty; the marked
// columns are filled from the invoice's first line.
std::vector<Coluna> colunasFornecedor()
{
    return comImpostos({
        {"CGC", "CGC", Tipo::Codigo, false, Soma::Nenhuma, 18},
        {"Fornecedor", "RAZAO_SOCIAL", Tipo::Texto, false, Soma::Nenhuma, 32},
        {"Propriedade", "PROPRIEDADE_RURAL", Tipo::Texto, true, Soma::Nenhuma, 24},
        {"Emp", "CODIGO_EMPRESA", Tipo::Numero, true, Soma::Nenhuma, 5},
        {"Data Entrada", "DATA_ENTRADA", Tipo::Data, false, Soma::Nenhuma, 11},
        {"Número", "NOTA_ENTRADA_COMPLEMENTO", Tipo::Codigo, true, Soma::Nenhuma, 12},
        {"Série", "SERIE", Tipo::Codigo, true, Soma::Nenhuma, 6},
        {"Categoria", "CATEGORIA", Tipo::Texto, true, Soma::Nenhuma, 24},
        {"Valor Total", "TOTAL_NOTA", Tipo::Dinheiro, true, Soma::PorNota, 14},
        {"Custo Total", "VALOR_TOTAL", Tipo::Dinheiro, true, Soma::PorNota, 14},
    });
}

std::vector<Coluna> colunasNota()
{
    return comImpostos({
        {"NÚMERO NOTA", "NOTA_ENTRADA", Tipo::Numero, false, Soma::Nenhuma, 10},
        {"SÉRIE", "SERIE", Tipo::Codigo, true, Soma::Nenhuma, 6},
        {"Emp", "CODIGO_EMPRESA", Tipo::Numero, true, Soma::Nenhuma, 5},
        {"Data Entrada", "DATA_ENTRADA", Tipo::Data, false, Soma::Nenhuma, 11},
        {"Fornecedor", "FORNECEDOR", Tipo::Texto, true, Soma::Nenhuma, 36},
        {"Categoria", "CATEGORIA", Tipo::Texto, true, Soma::Nenhuma, 24},
        {"Valor Total", "TOTAL_NOTA", Tipo::Dinheiro, true, Soma::PorNota, 14},
        {"Custo Total", "VALOR_TOTAL", Tipo::Dinheiro, true, Soma::PorNota, 14},
    });
}

// The invoice line of the group header, then the item line.
std::vector<Coluna> colunasItens()
{
    // No tax columns, which is how grava knows to leave out the tax totals. No column is daNota
    // either: the invoice's values are written as each item row gives them.
    return {
        {"Emp", "CODIGO_EMPRESA", Tipo::Numero, false, Soma::Nenhuma, 5},
        {"Emissão", "DATA_EMISSAO", Tipo::Data, false, Soma::Nenhuma, 11},
        {"Nota", "NOTA_ENTRADA", Tipo::Numero, false, Soma::Nenhuma, 10},
        {"Série", "SERIE", Tipo::Codigo, false, Soma::Nenhuma, 6},
        {"Fornecedor", "FORNECEDOR", Tipo::Texto, false, Soma::Nenhuma, 36},
        {"Nat. Op.", "NATUREZA", Tipo::Numero, false, Soma::Nenhuma, 9},
        {"Categoria", "CATEGORIA", Tipo::Texto, false, Soma::Nenhuma, 24},
        {"Valor Total", "TOTAL_NOTA", Tipo::Dinheiro, false, Soma::PorNota, 14},
        {"Custo Total", "VALOR_TOTAL", Tipo::Dinheiro, false, Soma::PorNota, 14},
        {"Almox.", "CODIGO_ALMOXARIFADO", Tipo::Numero, false, Soma::Nenhuma, 7},
        {"Material", "CODIGO_MATERIAL", Tipo::Numero, false, Soma::Nenhuma, 10},
        {"Nome", "NOME_MATERIAL", Tipo::Texto, false, Soma::Nenhuma, 30},
        {"Caixas/Peças", "QUANTIDADE_CAIXA", Tipo::Numero, false, Soma::Linhas, 12},
        {"Quantidade", "QUANTIDADE", Tipo::Quantidade, false, Soma::Linhas, 14},
        {"Und.", "CODIGO_UNIDADE_MEDIDA", Tipo::Codigo, false, Soma::Nenhuma, 6},
        {"Unitário", "VALOR_UNITARIO", Tipo::Quantidade, false, Soma::Nenhuma, 14},
        {"Valor", "VALOR_TOTAL_ITEM", Tipo::Quantidade, false, Soma::Linhas, 14},
    };
}

// The invoice an instalment or asset record belongs to, from the itemised row.
const std::vector<Coluna>& chaveDaNota()
{
    // detalhes copies the key by position, so these four columns must keep the order of the field
    // list that grava reads as chave.
    static const std::vector<Coluna> c = {
        {"Emp", "CODIGO_EMPRESA", Tipo::Numero, false, Soma::Nenhuma, 5},
        {"Nota", "NOTA_ENTRADA", Tipo::Numero, false, Soma::Nenhuma, 10},
        {"Série", "SERIE", Tipo::Codigo, false, Soma::Nenhuma, 6},
        {"Fornecedor", "FORNECEDOR", Tipo::Texto, false, Soma::Nenhuma, 36},
    };
    return c;
}

CellStyle estilo(Tipo tipo, bool negrito = false)
{
    CellStyle s;
    s.bold = negrito;
    switch (tipo) {
    case Tipo::Dinheiro: s.numberFormat = kDinheiro; break;
    case Tipo::Quantidade: s.numberFormat = kQuantidade; break;
    case Tipo::Data: s.numberFormat = kData; break;
    default: break;
    }
    return s;
}

// Breaks are kept, as a lone "\n", since a cell can hold several lines. The pair is replaced
// first, or it would turn into two breaks.
QString texto(const core::Any& valor)
{
    QString t = valor.toText();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

// One value into its cell; an empty value leaves the cell empty.
void escreve(Spreadsheet& xlsx, int folha, int linha, int coluna, Tipo tipo, const core::Any& valor)
{
    // Without this an empty amount would be written as a number and could not be told from a real
    // zero.
    if (valor.isNullOrEmpty())
        return;
    switch (tipo) {
    case Tipo::Texto:
    case Tipo::Codigo: xlsx.writeText(folha, linha, coluna, texto(valor), {}); break;
    case Tipo::Data: xlsx.writeDateTime(folha, linha, coluna, valor.toDateTime(), estilo(tipo)); break;
    default: xlsx.writeNumber(folha, linha, coluna, valor.toDouble(), estilo(tipo)); break;
    }
}

// A sheet of rows under a header: captions, rows counted, sums kept for
// the totals row.
class Folha {
public:
    Folha(Spreadsheet& xlsx, const QString& nome, std::vector<Coluna> colunas, bool marcaLinha)
        : m_xlsx(xlsx)
        , m_colunas(std::move(colunas))
        , m_marcaLinha(marcaLinha)
    {
        // The sheet is added here, so the order in which Folha objects are made decides the order
        // in which their sheets are added.
        m_folha = xlsx.addSheet(nome);
        // Sized from m_colunas, as the parameter has been moved from by now. There is one sum per
        // column, used or not, so a single index serves both lists.
        m_somas.assign(m_colunas.size(), core::DecimalSum());
    }

    void cabecalho()
    {
        const CellStyle negrito = estilo(Tipo::Texto, true);
        for (size_t i = 0; i < m_colunas.size(); ++i) {
            m_xlsx.writeText(m_folha, 0, int(i), rel(m_colunas[i].titulo), negrito);
            m_xlsx.setColumnWidth(m_folha, int(i), m_colunas[i].largura);
        }
        // The marker column comes after the table's own columns; the SUMIF formulas of totais read
        // it.
        if (m_marcaLinha) {
            m_xlsx.writeText(m_folha, 0, colunaMarca(), rel("Linha na nota"), negrito);
            m_xlsx.setColumnWidth(m_folha, colunaMarca(), 9);
        }
        m_xlsx.freezeRows(m_folha, 1);
    }

    // Indexes of the columns in a statement's fields; -1 for a missing one.
    std::vector<int> indices(db::DataSet& ds) const
    {
        std::vector<int> i;
        for (const Coluna& c : m_colunas) {
            // A field the statement lacks raises an error, so the result has one valid index per
            // column, in column order.
            const int at = ds.fieldIndex(QString::fromLatin1(c.campo));
            if (at < 0)
                throw core::Error(notas::tr("A coluna %1 falta na consulta %2.").arg(QString::fromLatin1(c.campo), ds.name()));
            i.push_back(at);
        }
        return i;
    }

    // The next row; linhaNaNota numbers the invoice's lines, 1 on its first.
    void linha(const std::vector<core::Any>& valores, int linhaNaNota)
    {
        // Taken from the number alone: the caller must give 1 exactly once per invoice, or its
        // PorNota values are added twice or not at all.
        const bool somaNota = linhaNaNota == 1;
        // Keeps room under the lines. The last line can stand at maxRow() - 8, so the totals row
        // and the two tax rows end at maxRow() - 5.
        if (m_linhas >= Spreadsheet::maxRow() - 8)
            throw core::Error(notas::tr("O relatório tem linhas demais para uma planilha (%1).").arg(m_linhas));
        // Row 0 is the header, so the count of lines is also the row of the last one.
        const int row = ++m_linhas;
        for (size_t i = 0; i < m_colunas.size(); ++i) {
            const Coluna& c = m_colunas[i];
            const core::Any& v = valores[i];
            escreve(m_xlsx, m_folha, row, int(i), c.tipo, v);
            if (c.soma == Soma::Linhas || (c.soma == Soma::PorNota && somaNota))
                m_somas[i].add(v.isNullOrEmpty() ? 0.0 : v.toDouble());
        }
        if (m_marcaLinha)
            m_xlsx.writeNumber(m_folha, row, colunaMarca(), linhaNaNota);
    }

    // Totals row after the last line, the auto-filter over header and lines.
    // Returns the row it wrote.
    int totais()
    {
        const int primeira = 1;
        const int ultima = std::max(m_linhas, 1);
        const int row = m_linhas + 1;
        m_xlsx.setAutoFilter(m_folha, 0, 0, std::max(m_linhas, 1), m_marcaLinha ? colunaMarca() : int(m_colunas.size()) - 1);
        // A sheet with nothing to add, such as the asset records, gets no totals row; the row
        // returned is then that of its last line.
        if (std::none_of(m_colunas.begin(), m_colunas.end(), [](const Coluna& c) { return c.soma != Soma::Nenhuma; }))
            return row - 1;
        m_xlsx.writeText(m_folha, row, 0, rel("Total"), estilo(Tipo::Texto, true));
        for (size_t i = 0; i < m_colunas.size(); ++i) {
            const Coluna& c = m_colunas[i];
            if (c.soma == Soma::Nenhuma)
                continue;
            const QString faixa = intervalo(int(i), primeira, ultima);
            // The formulas let the totals follow later edits of the sheet. SUMIF adds just the
            // lines whose marker is 1: with totals 500, 500 and 300 marked 1, 2 and 1 it gives
            // 800. A PorNota column therefore needs a sheet made with marcaLinha.
            const QString formula = c.soma == Soma::Linhas
                                        ? QStringLiteral("=SUM(%1)").arg(faixa)
                                        : QStringLiteral("=SUMIF(%1,1,%2)").arg(intervalo(colunaMarca(), primeira, ultima), faixa);
            m_xlsx.writeFormula(m_folha, row, int(i), formula, m_somas[i].value(), estilo(c.tipo, true));
        }
        return row;
    }

    QString intervalo(int coluna, int de, int ate) const
    {
        return Spreadsheet::cellName(de, coluna) + QLatin1Char(':') + Spreadsheet::cellName(ate, coluna);
    }

    // Searches by field name and gives -1 if the sheet has no such column, which grava takes to
    // mean no tax lines.
    int indiceDe(const char* campo) const
    {
        for (size_t i = 0; i < m_colunas.size(); ++i)
            if (qstrcmp(m_colunas[i].campo, campo) == 0)
                return int(i);
        return -1;
    }

    int colunaMarca() const { return int(m_colunas.size()); }
    int folha() const { return m_folha; }
    qint64 linhas() const { return m_linhas; }
    const std::vector<Coluna>& colunas() const { return m_colunas; }

private:
    // A reference, so the spreadsheet must outlive the sheet objects that write to it.
    Spreadsheet& m_xlsx;
    std::vector<Coluna> m_colunas;
    bool m_marcaLinha;
    int m_folha = 0;
    int m_linhas = 0;
    std::vector<core::DecimalSum> m_somas;
};

// The report's tax rows under the totals: per tax name, the sums of the tax
// columns over the lines of that tax, as the layout's ICMS and IPI rows.
void totaisPorImposto(Spreadsheet& xlsx, Folha& folha, int row, const std::vector<std::vector<core::DecimalSum>>& somas)
{
    const int tipo = folha.indiceDe("TIPO_IMPOSTO");
    const int ultima = std::max<int>(int(folha.linhas()), 1);
    // The order is shared with somas: index 0 is ICMS and 1 is IPI, as grava fills them.
    const char* impostos[] = {"ICMS", "IPI"};
    for (size_t k = 0; k < std::size(impostos); ++k) {
        const int r = row + 1 + int(k);
        xlsx.writeText(folha.folha(), r, 0, rel(impostos[k]), estilo(Tipo::Texto, true));
        for (size_t i = 0; i < folha.colunas().size(); ++i) {
            const Coluna& c = folha.colunas()[i];
            // Invoice totals are left out, because an invoice's total belongs to no single tax.
            if (c.soma != Soma::Linhas)
                continue;
            // The tax name is compared with the cells as the statement gives it, so it is not
            // translated here, though the row's caption is.
            const QString formula = QStringLiteral("=SUMIFS(%1,%2,\"%3\")")
                                        .arg(folha.intervalo(int(i), 1, ultima), folha.intervalo(tipo, 1, ultima),
                                             QString::fromLatin1(impostos[k]));
            xlsx.writeFormula(folha.folha(), r, int(i), formula, somas[k][i].value(), estilo(c.tipo, true));
        }
    }
}

// A selection caption as the page header prints it.
QString legenda(const core::Any& valor)
{
    // A leading '<' marks a fixed phrase, such as "< Todas >", to be translated; a name or number
    // is returned as it stands.
    const QString t = valor.toText();
    return t.startsWith(QLatin1Char('<')) ? rel(t.toUtf8().constData()) : t;
}

// The filters as the page header prints them, the user and the print date.
void folhaDeFiltros(Spreadsheet& xlsx, int folha, RequisicaoNotas& requisicao, db::Query& relatorio,
                    const QDateTime& emissao, const TotaisImposto& impostos)
{
    NotasQueries& q = requisicao.consultas();
    // Runs with the parameters still bound to the report statement, so the captions show the
    // selection the rows came from.
    q.abreLegendas(relatorio);
    db::Query& l = q.Q_NotasLegendas;
    const FiltroNotas f = RequisicaoNotas::filtro(requisicao.pedido());
    auto valor = [&](const char* campo) { return legenda(l.fieldByName(QString::fromLatin1(campo)).value()); };
    const CellStyle negrito = estilo(Tipo::Texto, true);
    // A null field marks the period, which takes two date cells instead of one text.
    const QList<std::pair<const char*, const char*>> linhas = {
        {"Empresa:", "P_EMPRESA"},      {"Fornecedor:", "P_FORNECEDOR"},        {"Nota:", "P_NOTA"},
        {"Período:", nullptr},          {"Categoria:", "P_CATEGORIA"},          {"Conta Contábil:", "P_EMPENHO"},
        {"Usuário:", "USUARIO"},
    };
    int row = 0;
    for (const auto& [titulo, campo] : linhas) {
        xlsx.writeText(folha, row, 0, rel(titulo), negrito);
        if (campo) {
            xlsx.writeText(folha, row, 1, valor(campo));
        } else {
            xlsx.writeDateTime(folha, row, 1, f.inicial, {.numberFormat = kData});
            xlsx.writeDateTime(folha, row, 2, f.dataFinal, {.numberFormat = kData});
        }
        ++row;
    }
    xlsx.writeText(folha, row, 0, rel("Emissão:"), negrito);
    xlsx.writeDateTime(folha, row, 1, emissao, {.numberFormat = kDataHora});
    xlsx.setColumnWidth(folha, 0, 16);
    xlsx.setColumnWidth(folha, 1, 28);
    xlsx.setColumnWidth(folha, 2, 12);

    // The tax layouts' totals of every tax, as their summary lists them.
    if (impostos.vazio())
        return;
    // The captions fill rows 0 to 6 and the print date row 7, so this table's header falls on row
    // 9, after one empty row, and its first tax on row 10.
    row += 2;
    const char* const titulos[] = {"Total por imposto", "Base ", "Valor", "Isentas", "Outras"};
    for (int i = 0; i < 5; ++i)
        xlsx.writeText(folha, row, i, rel(titulos[i]).trimmed(), negrito);
    for (const TotaisImposto::Linha& l : impostos.linhas(requisicao.consultas().Q_TiposImposto)) {
        ++row;
        xlsx.writeText(folha, row, 0, l.imposto);
        const double valores[] = {l.base, l.valor, l.isentas, l.outras};
        for (int i = 0; i < 4; ++i)
            xlsx.writeNumber(folha, row, 1 + i, valores[i], estilo(Tipo::Dinheiro));
    }
    // Wider than set above, to hold amounts; without a tax table column 2 keeps its 12.
    xlsx.setColumnWidth(folha, 2, 16);
    xlsx.setColumnWidth(folha, 3, 16);
    xlsx.setColumnWidth(folha, 4, 16);
}

// Reopens a detail statement for the current itemised row and writes its rows
// under the invoice's key.
void detalhes(db::Query& detalhe, Folha& folha, const std::vector<core::Any>& chave, const std::vector<int>& indices,
              bool reabre)
{
    // The instalments do not follow the itemised row by themselves: closing and opening runs their
    // beforeOpen event, which binds the current invoice. The asset records do follow it, so going
    // back to their first row is enough.
    if (reabre || !detalhe.active()) {
        detalhe.close();
        detalhe.open();
    } else {
        detalhe.first();
    }
    // The key fills the first cells of each row and stays; the loop overwrites what comes after
    // it. indices must list the detail fields in column order and fit in the columns left.
    std::vector<core::Any> valores = chave;
    valores.resize(folha.colunas().size());
    for (; !detalhe.eof(); detalhe.next()) {
        for (size_t i = 0; i < indices.size(); ++i)
            valores[chave.size() + i] = detalhe.currentValue(indices[i]);
        // The line number has no effect on these sheets: they have no marker column and no PorNota
        // sum.
        folha.linha(valores, 1);
    }
}

// Keeps the order of campos, which callers rely on when they read the result by position.
std::vector<int> indicesDe(db::DataSet& ds, const std::vector<const char*>& campos)
{
    std::vector<int> i;
    for (const char* c : campos) {
        const int at = ds.fieldIndex(QString::fromLatin1(c));
        if (at < 0)
            throw core::Error(notas::tr("A coluna %1 falta na consulta %2.").arg(QString::fromLatin1(c), ds.name()));
        i.push_back(at);
    }
    return i;
}

} // namespace

Resultado grava(RequisicaoNotas& requisicao, const RelatorioAberto& aberto, const QString& arquivo,
                const Progresso& progresso)
{
    NotasLayouts& l = requisicao.layouts();
    NotasQueries& q = requisicao.consultas();
    // The layout is recognised by its address, so aberto must refer to one of the request's own
    // layouts; any other raises the error below.
    const bool itens = &aberto.layout == &l.ppRelNotasItens();
    std::vector<Coluna> colunas;
    const char* primeiraOrdem = "DATA_ENTRADA"; // the column the statement orders by first
    if (itens) {
        colunas = colunasItens();
    } else if (&aberto.layout == &l.ppRelNotasData()) {
        colunas = colunasData();
    } else if (&aberto.layout == &l.ppRelNotasFornecedor()) {
        colunas = colunasFornecedor();
        primeiraOrdem = "CGC";
    } else if (&aberto.layout == &l.ppRelNotasNota()) {
        colunas = colunasNota();
        primeiraOrdem = "NOTA_ENTRADA";
    } else {
        throw core::Error(notas::tr("Este relatório não é gravado como planilha."));
    }
    const bool vencimentos = itens && requisicao.pedido().vencimentos;
    const bool patrimonio = itens && requisicao.pedido().patrimonio;

    Spreadsheet xlsx(arquivo);
    // The print date, as the pages would show it: the file's only date.
    const QDateTime emissao = aberto.layout.printDateTime().value_or(core::DateTime::now()).toQDateTime();
    xlsx.setCreated(emissao);
    Folha principal(xlsx, rel("Notas"), std::move(colunas), true);
    // Added now to stand second among the sheets, though it is filled after the walk.
    const int filtros = xlsx.addSheet(rel("Filtros"));
    std::vector<Coluna> colunasVencimentos = chaveDaNota();
    colunasVencimentos.push_back({"Vencimento", "DATA_VENCIMENTO", Tipo::Data, false, Soma::Nenhuma, 11});
    colunasVencimentos.push_back({"Valor", "VALOR", Tipo::Dinheiro, false, Soma::Linhas, 14});
    std::vector<Coluna> colunasBens = chaveDaNota();
    // Key, item and asset columns in that order: the loop adds the two item values to the key
    // before detalhes appends the last two.
    colunasBens.push_back({"Almox.", "CODIGO_ALMOXARIFADO", Tipo::Numero, false, Soma::Nenhuma, 7});
    colunasBens.push_back({"Material", "CODIGO_MATERIAL", Tipo::Numero, false, Soma::Nenhuma, 10});
    colunasBens.push_back({"Bem", "CODIGO_BEM", Tipo::Numero, false, Soma::Nenhuma, 10});
    colunasBens.push_back({"Descrição", "DESCRICAO", Tipo::Texto, false, Soma::Nenhuma, 40});
    std::unique_ptr<Folha> folhaVencimentos;
    std::unique_ptr<Folha> folhaBens;
    if (vencimentos)
        folhaVencimentos = std::make_unique<Folha>(xlsx, rel("Vencimentos"), colunasVencimentos, false);
    if (patrimonio)
        folhaBens = std::make_unique<Folha>(xlsx, rel("Patrimônio"), colunasBens, false);
    principal.cabecalho();
    if (folhaVencimentos)
        folhaVencimentos->cabecalho();
    if (folhaBens)
        folhaBens->cabecalho();

    // From the first row, as a run of the layout starts.
    db::Query& consulta = aberto.consulta;
    // An open statement may already have been read. One that cannot move back and has left its
    // start has to be run again; any other just returns to its first row.
    if (!consulta.active())
        consulta.open();
    else if (consulta.uniDirectional() && consulta.recNo() > 0)
        consulta.refresh();
    else
        consulta.first();

    // Positions are found once, after the statement is open, so the loop reads by index and a
    // missing field stops the run before a line is written.
    const std::vector<int> indices = principal.indices(consulta);
    const std::vector<int> chave = indicesDe(consulta, {"CODIGO_EMPRESA", "NOTA_ENTRADA", "SERIE", "FORNECEDOR"});
    const int sequencial = indicesDe(consulta, {"SEQUENCIAL_NOTA_ENTRADA"}).front();
    const int tipo = principal.indiceDe("TIPO_IMPOSTO");
    TotaisImposto totaisImposto;
    std::vector<int> camposImposto;
    if (tipo >= 0)
        camposImposto = indicesDe(consulta, {"TIPO_IMPOSTO", "BASE_CALCULO", "IMPOSTO_CREDITADO", "ISENTAS", "OUTRAS"});
    std::vector<int> indicesVencimentos, indicesBens;
    std::vector<int> indicesItem;
    if (vencimentos)
        indicesVencimentos = indicesDe(q.Q_Vencimentos, {"DATA_VENCIMENTO", "VALOR"});
    if (patrimonio) {
        indicesItem = indicesDe(consulta, {"CODIGO_ALMOXARIFADO", "CODIGO_MATERIAL"});
        if (!q.Q_DadosPatrimonial.active())
            q.Q_DadosPatrimonial.open();
        indicesBens = indicesDe(q.Q_DadosPatrimonial, {"CODIGO_BEM", "DESCRICAO"});
    } else if (itens) {
        // Not asked for: no asset statement per row.
        q.Q_DadosPatrimonial.close();
    }

    std::vector<core::Any> valores(principal.colunas().size());
    std::vector<std::vector<core::DecimalSum>> somasImposto(2, std::vector<core::DecimalSum>(principal.colunas().size()));
    // An invoice's lines are numbered by the invoice's own key. Two invoices
    // of one day, company, supplier and number take turns in the statements'
    // order, so an invoice's lines may come in more than one run: its first
    // line is 1 wherever it stands, its later ones go on counting, and the
    // totals (SUMIF over the first lines) count each invoice once, as the
    // report does. Only invoices of one value of the statement's first order
    // key can take turns: what is kept of the others goes when it changes.
    struct NotaLida {
        int linhas = 0;
        std::vector<core::Any> daNota; // its values the statement gives on its first line only
    };
    std::unordered_map<QString, NotaLida> notasLidas;
    const int ordem = indicesDe(consulta, {primeiraOrdem}).front();
    QString ordemAtual;
    for (; !consulta.eof(); consulta.next()) {
        const QString ordemDaLinha = consulta.currentValue(ordem).toText();
        // Keeps the map small: it holds the invoices of one entry date, CGC or invoice number at a
        // time.
        if (ordemDaLinha != ordemAtual)
            notasLidas.clear();
        ordemAtual = ordemDaLinha;
        NotaLida& nota = notasLidas[consulta.currentValue(sequencial).toText()];
        // Rows of invoices A, B, A under one order key get 1, 1, 2, so the third is known as a
        // further line of A though B came between.
        const int linhaNaNota = ++nota.linhas;
        if (linhaNaNota == 1)
            nota.daNota.resize(principal.colunas().size());
        for (size_t i = 0; i < indices.size(); ++i) {
            core::Any v = consulta.currentValue(indices[i]);
            // A total of 500 given on the first line is written again on the second, whose number
            // 2 keeps it out of the sum. A value the statement does give on a further line is used
            // as it is.
            if (principal.colunas()[i].daNota) {
                // Repeated on the invoice's further lines, so the sheet sorts
                // and filters whole lines.
                if (linhaNaNota == 1)
                    nota.daNota[i] = v;
                else if (v.isNullOrEmpty())
                    v = nota.daNota[i];
            }
            valores[i] = std::move(v);
        }
        principal.linha(valores, linhaNaNota);
        if (tipo >= 0) {
            // Passed by position, as camposImposto lists them. The lines of every tax go in here,
            // while the two rows under the main totals take just ICMS and IPI.
            totaisImposto.soma(consulta.currentValue(camposImposto[0]), consulta.currentValue(camposImposto[1]),
                               consulta.currentValue(camposImposto[2]), consulta.currentValue(camposImposto[3]),
                               consulta.currentValue(camposImposto[4]));
            const QString imposto = valores[size_t(tipo)].toText();
            const int k = imposto == QLatin1String("ICMS") ? 0 : imposto == QLatin1String("IPI") ? 1 : -1;
            if (k >= 0)
                for (size_t i = 0; i < valores.size(); ++i)
                    if (principal.colunas()[i].soma == Soma::Linhas && !valores[i].isNullOrEmpty())
                        somasImposto[size_t(k)][i].add(valores[i].toDouble());
        }

        if (folhaVencimentos || folhaBens) {
            std::vector<core::Any> chaveNota;
            for (int c : chave)
                chaveNota.push_back(consulta.currentValue(c));
            // Once per invoice: with three items and two instalments the sheet gets two rows, not
            // six.
            if (folhaVencimentos && linhaNaNota == 1)
                detalhes(q.Q_Vencimentos, *folhaVencimentos, chaveNota, indicesVencimentos, true);
            // An item row without a material gets no asset rows. This must come after the
            // instalments, since it lengthens chaveNota beyond the four key columns their sheet
            // expects.
            if (folhaBens && !consulta.currentValue(indicesItem[1]).isNullOrEmpty()) {
                for (int c : indicesItem)
                    chaveNota.push_back(consulta.currentValue(c));
                // The asset records follow the item row by themselves.
                detalhes(q.Q_DadosPatrimonial, *folhaBens, chaveNota, indicesBens, false);
            }
        }
        // Told at each hundredth line; the call after the loop covers the rest, so 250 lines
        // report 100, 200 and 250, and 200 lines are not reported twice.
        if (progresso && principal.linhas() % 100 == 0)
            progresso(principal.linhas());
    }

    // The walk must be over: the rows under the lines are placed by their final count.
    const int linhaTotal = principal.totais();
    if (tipo >= 0)
        totaisPorImposto(xlsx, principal, linhaTotal, somasImposto);
    folhaDeFiltros(xlsx, filtros, requisicao, consulta, emissao, totaisImposto);
    if (folhaVencimentos)
        folhaVencimentos->totais();
    if (folhaBens)
        folhaBens->totais();
    // Told before the file is put in place: a stop here still leaves none.
    if (progresso && principal.linhas() % 100 != 0)
        progresso(principal.linhas());
    // The last step, once all sheets are filled; an error raised earlier skips it.
    xlsx.commit();
    return {principal.linhas()};
}

} // namespace planilha_notas
