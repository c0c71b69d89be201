/*
 * Copies the command line's options into a PedidoNotas; an optional filter that was not given
 * leaves its field as PedidoNotas sets it up.
 */
#include "PedidoDasOpcoes.h"

#include "module/data/Traducao.h"
#include "platform/core/DateTime.h"

PedidoNotas pedidoDasOpcoes(const OpcoesNotas& o, const std::function<void(const QString&)>& aviso)
{
    PedidoNotas p;
    if (o.empresa)
        p.empresa = double(*o.empresa);
    if (o.fornecedor) {
        p.fornecedor = *o.fornecedor;
        // An unknown supplier brings a warning but stops nothing: the code stays in the request.
        // `aviso` must be callable, as it is not tested first.
        if (!p.fornecedor.isEmpty() && !RequisicaoNotas::nomeFornecedor(p.fornecedor))
            aviso(notas::tr("Fornecedor não encontrado no Sistema!"));
    }
    if (o.nota)
        p.nota = double(*o.nota);
    if (o.inicial)
        p.inicial = core::DateTime::fromDate(*o.inicial);
    if (o.final_)
        p.dataFinal = core::DateTime::fromDate(*o.final_);
    if (o.categorias)
        RequisicaoNotas::gravaLista(1, o.categorias->join(QLatin1Char('\n')), p.categoria);
    if (o.empenhos)
        RequisicaoNotas::gravaLista(2, o.empenhos->join(QLatin1Char('\n')), p.empenho);
    p.tipo = o.tipo;
    // Grouping is set for notas alone, by date (0) unless another was asked for.
    if (o.tipo == 0)
        p.agrupamento = o.agrupamento.value_or(0);
    p.vencimentos = o.vencimentos;
    p.patrimonio = o.patrimonio;
    return p;
}

