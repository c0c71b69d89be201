#pragma once

// A small server database for the report statements: the shared fixture's
// empty schema, rows added one by one by the test (in one transaction until
// the session first reads), and a server session that runs the module's
// statements the way the report dialog does.

#include "fixtures/ServerFixture.h"
#include "module/invoices/NotasQueries.h"
#include "platform/core/Any.h"
#include "platform/db/Database.h"
#include "platform/db/Session.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct TributoDados {
    std::optional<qint64> natureza = 1102;
    qint64 tipoImposto = 1;
    qint64 tipoTributacao = 1;
    std::optional<double> aliquota = 18.0;
    std::optional<double> base = 100.0;
    std::optional<double> imposto = 18.0;
};

struct ItemDados {
    std::optional<qint64> material = 10;
    qint64 almoxarifado = 1;
    double quantidade = 1.0;
    std::optional<double> quantidadeCaixa = std::nullopt;
    std::optional<double> quantidadeConferida = std::nullopt;
    double valorUnitario = 10.0;
    double mercadoria = 10.0;
    double acrescimo = 0.0;
    double ipi = 0.0;
    double desconto = 0.0;
};

// A row of a result, by column name.
struct Linha {
    QHash<QString, core::Any> valores;

    bool nulo(const QString& coluna) const;
    QString texto(const QString& coluna) const; // null reads as empty text
    double numero(const QString& coluna) const; // null reads as 0
    const core::Any& valor(const QString& coluna) const;
};

class NotasDb {
public:
    NotasDb();
    ~NotasDb();

    // ---- rows, written straight into the schema files ----
    void empresa(qint64 codigo, const QString& razaoSocial, bool permitida = true);
    void fornecedor(qint64 codigo, const QString& razaoSocial, const QString& cgc);
    void categoria(qint64 sequencial, const QString& descricao, int devolucao = 0);
    void tipoImposto(qint64 codigo, const QString& descricao);
    void propriedade(qint64 id, const QString& descricao);
    void material(qint64 codigo, const QString& nome, const QString& unidade);
    void natureza(qint64 codigo);
    // Returns the invoice's internal key.
    qint64 nota(const testsupport::InvoiceRow& dados);
    void tributo(qint64 sequencialNota, const TributoDados& dados);
    // Returns the item's internal key.
    qint64 item(qint64 sequencialNota, const ItemDados& dados);
    void bem(qint64 codigo, const QString& descricao, qint64 sequencialItem);
    // Returns the title's internal key.
    qint64 titulo(std::optional<qint64> sequencialNota, double valor, const QDate& vencimento);
    void vencimentoNota(qint64 sequencialNota, qint64 sequencialTitulo, double valorPago);
    void custoTitulo(qint64 sequencialTitulo, qint64 empenho);
    void objetoCustoItem(qint64 sequencialNota, qint64 empenho);
    void devolucaoCliente(qint64 sequencialNota);

    // Company 1 (permitted), supplier 1 with registration number, category 1
    // and the tax types ICMS (1) and IPI (2).
    void basico();

    // ---- the server session ----
    // Connects on first use, with the role enabled and the suite's national
    // settings (dates as DD/MM/YYYY).
    db::Database& database();
    QString usuario() const;
    // Replaces the list under key of the session's IN-list table.
    void clausulaIn(int chave, const QList<qint64>& numeros);

    // Binds the filter and reads every row of one of the report statements.
    std::vector<Linha> executa(const QString& nome, const FiltroNotas& filtro);
    // The server's cost of an invoice, asked on its own.
    double custoNota(qint64 sequencialNota);
    // A query holder over this database.
    std::unique_ptr<NotasQueries> consultas();

    // The whole year 2026, every company, supplier and invoice.
    static FiltroNotas anoTodo();

private:
    void escrita();
    void publica();

    fixtures::ServerDatabase m_server{1};
    bool m_emTransacao = false;
    db::Session m_session;
    std::unique_ptr<db::Database> m_database;
};

// Reads every row of an open data set from its current position.
std::vector<Linha> leTudo(db::DataSet& dataSet);
