#pragma once

#include "platform/core/DateTime.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"

#include <QString>
#include <QStringList>

namespace db {
class Database;
}

// The seven filter values every report statement takes, as the dialog binds them.
struct FiltroNotas {
    qint64 empresa = 0;    // 0 = every permitted company
    qint64 fornecedor = 0; // 0 = every supplier
    qint64 nota = 0;       // 0 = every invoice number
    core::DateTime inicial;   // the first day of the period
    core::DateTime dataFinal; // its last day, bound as that day's last second
    qint64 categoria = 0; // 1 = only the categories under key 1 of the IN-list table
    qint64 empenho = 0;   // not 0 = only invoices tied to a commitment code under key 2
};

// The incoming-invoices report statements with their data sources, and the
// events that keep the two detail statements on the current row of the
// itemised one. The report dialog owns one; the layouts read through the data
// sources.
class NotasQueries {
public:
    // Statements on the database named "Data_Base" of the default session.
    NotasQueries();
    // Statements on the given database (tools and tests).
    explicit NotasQueries(db::Database& database);
    ~NotasQueries();
    NotasQueries(const NotasQueries&) = delete;
    NotasQueries& operator=(const NotasQueries&) = delete;

    db::Query Q_NotasData;
    db::Query Q_NotasFornecedor;
    db::Query Q_NotasNota;
    db::Query Q_NotasItens;
    db::Query Q_DadosPatrimonial;
    db::Query Q_Vencimentos;
    // The page-header captions of a filter, for a run with no rows to read
    // them from.
    db::Query Q_NotasLegendas;
    // The tax table in its order, for the totals per tax.
    db::Query Q_TiposImposto;

    db::DataSource DS_NotasData{&Q_NotasData};
    db::DataSource DS_NotasFornecedor{&Q_NotasFornecedor};
    db::DataSource DS_NotasNota{&Q_NotasNota};
    db::DataSource DS_NotasItens{&Q_NotasItens};
    db::DataSource Ds_DadosPatrimonial{&Q_DadosPatrimonial};
    db::DataSource DS_Vencimentos{&Q_Vencimentos};
    db::DataSource DS_NotasLegendas{&Q_NotasLegendas};

    // Query events.
    void Q_NotasItensAfterOpen(db::DataSet& dataSet);
    void Q_NotasItensAfterClose(db::DataSet& dataSet);
    void Q_DadosPatrimonialBeforeOpen(db::DataSet& dataSet);
    void Q_VencimentosBeforeOpen(db::DataSet& dataSet);

    // One of the seven statements by its name (letter case ignored); raises
    // core::Error for any other name.
    db::Query& consulta(const QString& nome);

    // Closes one of the four report statements and binds the seven filter
    // parameters, in the dialog's order: the period from the start of its
    // first day to the end of its last.
    static void vinculaFiltros(db::Query& query, const FiltroNotas& filtro);
    // Opens Q_NotasLegendas over the filters bound to a report statement.
    void abreLegendas(const db::Query& relatorio);

    // The names of the seven statements, report statements first.
    static QStringList nomes();
    // The Oracle text of a statement as the module keeps it; raises core::Error
    // when the module holds no statement of that name.
    static QString textoSql(const QString& nome);

private:
    void monta();
};
