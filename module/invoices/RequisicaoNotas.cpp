/*
 * Turns the filter values of one report request into a layout over its opened statement. abre()
 * takes the whole path: it remembers the request, checks the period, picks the statement and
 * layout, binds the filters and opens. A screen may call the same steps one by one. The request
 * last prepared is shared state, since the default options read it while a layout runs. The IN
 * lists are stored apart, by gravaLista, and reach the request only as the flag it sets.
 */
#include "module/invoices/RequisicaoNotas.h"

#include "module/data/Traducao.h"
#include "module/data/U_KORVA.h"
#include "module/invoices/PlanilhaNotas.h"
#include "platform/core/Convert.h"
#include "platform/db/Query.h"
#include "platform/report/Progress.h"
#include "platform/report/Report.h"

#include <QStringList>
#include <cmath>

namespace {

// Blanks, line breaks and other control characters off both ends.
QString apara(const QString& text)
{
    // A text of nothing but blanks brings inicio up to fim, so the second loop does not run and
    // the result is empty.
    qsizetype inicio = 0;
    qsizetype fim = text.size();
    while (inicio < fim && text.at(inicio).unicode() <= 0x20)
        ++inicio;
    while (fim > inicio && text.at(fim - 1).unicode() <= 0x20)
        --fim;
    return text.mid(inicio, fim - inicio);
}

// A typed text as a list of lines: a final line break ends the last line
// rather than starting an empty one.
QStringList linhas(QString texto)
{
    // The pair goes first: replacing '\r' alone would turn "10\r\n20" into "10\n\n20", with an
    // empty line between.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (texto.isEmpty())
        return {};
    QStringList resultado = texto.split(QLatin1Char('\n'));
    // One empty end line is dropped, no more: "10\n\n" splits into "10", "" and "", and gives "10"
    // and "".
    if (resultado.last().isEmpty())
        resultado.removeLast();
    return resultado;
}

} // namespace

RequisicaoRecusada::RequisicaoRecusada(Motivo motivo, const QString& mensagem)
    : core::Error(mensagem)
    , m_motivo(motivo)
{
}

RequisicaoRecusada::~RequisicaoRecusada() = default;

RequisicaoNotas::RequisicaoNotas(NotasLayouts::Opcoes opcoes)
    : m_consultas(std::make_unique<NotasQueries>())
{
    monta(std::move(opcoes));
}

RequisicaoNotas::RequisicaoNotas(db::Database& database, NotasLayouts::Opcoes opcoes)
    : m_consultas(std::make_unique<NotasQueries>(database))
{
    monta(std::move(opcoes));
}

RequisicaoNotas::~RequisicaoNotas()
{
    // The layouts read the statements; they go first.
    m_layouts.reset();
    m_consultas.reset();
}

void RequisicaoNotas::monta(NotasLayouts::Opcoes opcoes)
{
    // Options the caller set are kept. The defaults read m_pedido when they are called, not now,
    // so they follow each later preparaLayout.
    if (!opcoes.exibeVencimentos)
        opcoes.exibeVencimentos = [this] { return m_pedido.vencimentos; };
    if (!opcoes.exibePatrimonial)
        opcoes.exibePatrimonial = [this] { return m_pedido.patrimonio; };
    m_layouts = std::make_unique<NotasLayouts>(*m_consultas, std::move(opcoes));
    // Each layout can also give its rows as a spreadsheet (print to file).
    NotasQueries& q = *m_consultas;
    NotasLayouts& l = *m_layouts;
    const std::pair<report::Report*, db::Query*> pares[] = {
        {&l.ppRelNotasData(), &q.Q_NotasData},
        {&l.ppRelNotasFornecedor(), &q.Q_NotasFornecedor},
        {&l.ppRelNotasNota(), &q.Q_NotasNota},
        {&l.ppRelNotasItens(), &q.Q_NotasItens},
    };
    // The writer captures the two pointers by value, as pares is gone when it runs. They point
    // into objects this class owns, and it also holds this, so a RequisicaoNotas must stay where
    // it was built.
    for (const auto& [layout, consulta] : pares)
        layout->setSpreadsheetWriter([this, layout, consulta](const QString& arquivo, report::Progress* progresso) {
            planilha_notas::Progresso conta;
            if (progresso)
                conta = [progresso](qint64 linhas) { progresso->rowsWritten(linhas); };
            planilha_notas::grava(*this, RelatorioAberto{*consulta, *layout}, arquivo, conta);
        });
}

void RequisicaoNotas::preparaLayout(const PedidoNotas& pedido)
{
    m_pedido = pedido;
    // The sub-report is found by its name in the layout; when none has that name, nothing is shown
    // or hidden.
    if (auto* patrimonio = m_layouts->ppRelNotasItens().find<report::SubReport>(QStringLiteral("ppSR_DadosPatrimonial")))
        patrimonio->setVisible(pedido.patrimonio);
}

void RequisicaoNotas::verificaPeriodo(const PedidoNotas& pedido)
{
    if (pedido.nota != 0)
        return;
    if (!pedido.inicial || !pedido.dataFinal)
        throw RequisicaoRecusada(RequisicaoRecusada::Motivo::PeriodoInvalido,
                                 notas::tr("Período inicial e/ou final inválido"));
    // Equal dates pass and stand for a period of one day.
    if (*pedido.dataFinal < *pedido.inicial)
        throw RequisicaoRecusada(RequisicaoRecusada::Motivo::PeriodoInvertido,
                                 notas::tr("Período inicial não pode ser maior que o final"));
}

RelatorioAberto RequisicaoNotas::escolhe(const PedidoNotas& pedido)
{
    NotasQueries& q = *m_consultas;
    NotasLayouts& l = *m_layouts;
    // The grouping is not looked at for the itemised report, so an unset one is refused only for
    // tipo 0.
    if (pedido.tipo != 0)
        return {q.Q_NotasItens, l.ppRelNotasItens()};
    switch (pedido.agrupamento) {
    case 0: return {q.Q_NotasData, l.ppRelNotasData()};
    case 1: return {q.Q_NotasFornecedor, l.ppRelNotasFornecedor()};
    case 2: return {q.Q_NotasNota, l.ppRelNotasNota()};
    default:
        throw RequisicaoRecusada(RequisicaoRecusada::Motivo::SemAgrupamento,
                                 notas::tr("Escolha como agrupar as notas: por data, fornecedor ou nota."));
    }
}

FiltroNotas RequisicaoNotas::filtro(const PedidoNotas& pedido)
{
    FiltroNotas filtro;
    filtro.empresa = qint64(std::trunc(pedido.empresa));
    if (pedido.nota == 0) {
        // Checked here too, because filtro can be called on its own and the next lines read both
        // dates, which must then be present.
        verificaPeriodo(pedido);
        filtro.inicial = *pedido.inicial;
        filtro.dataFinal = *pedido.dataFinal;
    } else {
        filtro.inicial = core::DateTime::fromParts(1990, 1, 1);
        filtro.dataFinal = core::DateTime::now().dateOnly();
    }
    // Codes run to ten digits, past the 32-bit range.
    filtro.fornecedor = core::tryStrToInt64(pedido.fornecedor).value_or(0);
    filtro.nota = qint64(std::trunc(pedido.nota));
    filtro.categoria = pedido.categoria;
    filtro.empenho = pedido.empenho;
    return filtro;
}

RelatorioAberto RequisicaoNotas::abre(const PedidoNotas& pedido)
{
    preparaLayout(pedido);
    verificaPeriodo(pedido);
    // A refused request stops by this point, before a statement is bound or opened. With both the
    // period and the grouping wrong, the period is the one reported.
    const RelatorioAberto aberto = escolhe(pedido);
    NotasQueries::vinculaFiltros(aberto.consulta, filtro(pedido));
    aberto.consulta.open();
    return aberto;
}

void RequisicaoNotas::gravaLista(int chave, const QString& texto, int& flag)
{
    // Emptied before the blank test, so clearing the text also removes the values stored earlier.
    LimpaClausulaIn(chave);
    if (listaEmBranco(texto)) {
        flag = 0;
        return;
    }
    flag = 1;
    // For "10", "", "abc", "20" the loop stores 10, skips the blank line and raises at "abc"; 20
    // is not stored and the flag stays 1.
    for (const QString& linha : linhas(texto))
        if (!apara(linha).isEmpty())
            InsereClausulaIn(chave, core::Any(core::strToInt(linha)));
}

bool RequisicaoNotas::listaEmBranco(const QString& texto)
{
    return apara(texto).isEmpty();
}

std::optional<QString> RequisicaoNotas::nomeFornecedor(const QString& codigo)
{
    const core::Any nome = BuscaCampo(QStringLiteral("KORVA_MAT.FORNECEDOR"), QStringLiteral("RAZAO_SOCIAL"),
                                      QStringLiteral("CODIGO_FORNECEDOR"), QString(), codigo);
    if (nome.isNullOrEmpty())
        return std::nullopt;
    return nome.toText();
}
