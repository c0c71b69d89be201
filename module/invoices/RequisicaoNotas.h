#pragma once

#include "module/invoices/NotasLayouts.h"
#include "module/invoices/NotasQueries.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"

#include <QString>
#include <memory>
#include <optional>

namespace db {
class Database;
class Query;
} // namespace db
namespace report {
class Report;
}

// What one report request asks for, as the report dialog's fields hold it.
struct PedidoNotas {
    double empresa = 0;    // company; truncated to a whole number when bound
    QString fornecedor;    // supplier code as typed; empty or not a whole number: every supplier
    double nota = 0;       // invoice number; not 0 replaces the period
    std::optional<core::DateTime> inicial;   // nothing: the field is empty
    std::optional<core::DateTime> dataFinal; // nothing: the field is empty
    int tipo = 1;          // 0: invoices with their tax breakdown; any other: the itemised report
    int agrupamento = 0;   // for tipo 0: 0 entry date, 1 supplier, 2 invoice number; other: none chosen
    bool vencimentos = false; // itemised: each invoice's instalments
    bool patrimonio = false;  // itemised: each item's asset records
    int categoria = 0;     // 1 when key 1 of the IN-list table holds the category list
    int empenho = 0;       // 1 when key 2 holds the commitment list
};

// A request the report refuses, with the message the user is shown.
class RequisicaoRecusada : public core::Error {
public:
    enum class Motivo {
        PeriodoInvalido,  // a date of the period is missing
        PeriodoInvertido, // the period ends before it starts
        SemAgrupamento,   // invoices asked for without a grouping
    };
    RequisicaoRecusada(Motivo motivo, const QString& mensagem);
    ~RequisicaoRecusada() override;
    Motivo motivo() const noexcept { return m_motivo; }

private:
    Motivo m_motivo;
};

// The statement opened for a request and the layout that prints it.
struct RelatorioAberto {
    db::Query& consulta;
    report::Report& layout;
};

// The run step of the incoming-invoices report, without a window: from the
// filter values to the chosen layout over its opened statement. The report
// dialog calls its steps one by one, in its own order, around its messages;
// programs without a screen call abre().
class RequisicaoNotas {
public:
    // Statements on "Data_Base" of the default session. Options left unset
    // follow the request last prepared (instalments, asset records), and the
    // invoice total of the itemised layout is kept here.
    explicit RequisicaoNotas(NotasLayouts::Opcoes opcoes = {});
    // Statements on the given database (tools and tests).
    explicit RequisicaoNotas(db::Database& database, NotasLayouts::Opcoes opcoes = {});
    ~RequisicaoNotas();
    RequisicaoNotas(const RequisicaoNotas&) = delete;
    RequisicaoNotas& operator=(const RequisicaoNotas&) = delete;

    NotasQueries& consultas() { return *m_consultas; }
    NotasLayouts& layouts() { return *m_layouts; }
    // The request last prepared.
    const PedidoNotas& pedido() const { return m_pedido; }

    // The steps, in the order a run takes them.
    // 1. Remembers the request and shows or hides the asset sub-report.
    void preparaLayout(const PedidoNotas& pedido);
    // 2. Raises RequisicaoRecusada when the invoice number is 0 and the
    //    period is missing or ends before it starts.
    static void verificaPeriodo(const PedidoNotas& pedido);
    // 3. The statement and layout of the kind and grouping; raises
    //    RequisicaoRecusada (SemAgrupamento) when no grouping is chosen.
    RelatorioAberto escolhe(const PedidoNotas& pedido);
    // 4. The seven filter values as the statement takes them: a non-zero
    //    invoice number stands for 1 January 1990 to today.
    static FiltroNotas filtro(const PedidoNotas& pedido);

    // Every step, then binds and opens the statement (the itemised one opens
    // its detail statements too). A database error leaves the statement closed.
    RelatorioAberto abre(const PedidoNotas& pedido);

    // The invoice total of the itemised layout's current (or last) run.
    double totalProdutos() const { return m_layouts->totalProdutos(); }

    // A list typed one value a line, stored under its key of the IN-list
    // table: the key is emptied; a blank text sets the flag to 0, anything else
    // to 1 before the lines, blank ones skipped, are stored in order. A line
    // that is not a whole number raises core::ConvertError, the lines above it
    // stored.
    static void gravaLista(int chave, const QString& texto, int& flag);
    // Nothing but blanks, line breaks and control characters.
    static bool listaEmBranco(const QString& texto);
    // The name of the supplier of a code as typed; nothing when there is none.
    // A code the database cannot compare with a number raises its error.
    static std::optional<QString> nomeFornecedor(const QString& codigo);

private:
    void monta(NotasLayouts::Opcoes opcoes);

    std::unique_ptr<NotasQueries> m_consultas;
    std::unique_ptr<NotasLayouts> m_layouts;
    PedidoNotas m_pedido;
};
