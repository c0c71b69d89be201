#pragma once

#include <QString>
#include <functional>

class RequisicaoNotas;
struct RelatorioAberto;

// The rows the chosen layout prints, as a spreadsheet (.xlsx): one row per
// printed detail line under the layout's column captions (in the report's
// language; bold, frozen, with an auto-filter), the group key as a column of
// its own, the invoice's columns repeated on each of its tax or item lines,
// and totals rows of formulas. A second sheet holds the filters, the user and
// the print date; the itemised report adds a sheet for the instalments and
// one for the asset records when they were asked for.
//
// The statement is walked once from its first row, in constant memory; the
// file appears only once complete. Raises core::Error (a bad path among
// others) and what the statements raise.
namespace planilha_notas {

// Told every hundred rows written to the main sheet, with their count, and
// once more with the last count before the file is put in place; it may stop
// the writing by throwing, which leaves no file.
using Progresso = std::function<void(qint64 linhas)>;

struct Resultado {
    qint64 linhas = 0; // detail rows of the main sheet
};

Resultado grava(RequisicaoNotas& requisicao, const RelatorioAberto& aberto, const QString& arquivo,
                const Progresso& progresso = {});

} // namespace planilha_notas
