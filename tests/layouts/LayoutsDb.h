#pragma once

// A small server database for the layout tests: the shared fixture's empty
// schema, rows added by the test (in one transaction until the first read),
// and the host's connection adopted by a database named "Data_Base" in the
// default session, as the module finds it at run time (the statements and
// the logo routine both look it up by that name).

#include "fixtures/ServerFixture.h"
#include "platform/db/Database.h"
#include "platform/db/Session.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <memory>
#include <optional>

// Rows as the tests write them (every member has its default, so a case
// names only what it needs).
struct TributoL {
    qint64 nota = 0;
    std::optional<qint64> natureza = std::nullopt;
    qint64 tipoImposto = 1;    // 1 ICMS, 2 IPI
    qint64 tipoTributacao = 1; // 1 taxed, 2 exempt, 3 other
    std::optional<double> aliquota = std::nullopt;
    std::optional<double> base = std::nullopt;
    std::optional<double> creditado = std::nullopt;
};

struct ItemL {
    qint64 nota = 0;
    int numero = 1;
    qint64 material = 10;
    qint64 almoxarifado = 1;
    double quantidade = 1.0;
    std::optional<double> quantidadeCaixa = std::nullopt;
    double valorUnitario = 0.0;
    double mercadoria = 0.0;
};

class LayoutsDb {
public:
    LayoutsDb();
    ~LayoutsDb();
    LayoutsDb(const LayoutsDb&) = delete;
    LayoutsDb& operator=(const LayoutsDb&) = delete;

    // ---- rows ----
    void empresa(qint64 codigo, const QString& razaoSocial, const QByteArray& logo = QByteArray());
    void fornecedor(qint64 codigo, const QString& razaoSocial, const QString& cgc);
    void categoria(qint64 sequencial, const QString& descricao);
    void tipoImposto(qint64 codigo, const QString& descricao);
    void propriedade(qint64 id, const QString& descricao);
    void material(qint64 codigo, const QString& nome, const QString& unidade = QStringLiteral("UN"));
    void natureza(qint64 codigo);
    qint64 nota(const testsupport::InvoiceRow& nota);
    void tributo(const TributoL& linha);
    qint64 item(const ItemL& item);
    void bem(qint64 codigo, const QString& descricao, qint64 sequencialItem);
    qint64 titulo(qint64 sequencialNota, double valor, const QDate& vencimento);

    // Company 1 "Agro Sul Ltda" (with the given logo), supplier 1, category 1,
    // tax types ICMS (1) and IPI (2).
    void basico(const QByteArray& logo = QByteArray());

    // ---- the session ----
    // Publishes the rows and connects on first use: the role enabled, dates
    // as DD/MM/YYYY, company 1 current.
    db::Database& database();
    QString usuario() const { return m_server.settings().user; }
    db::Connection& conexao() { return database().connection(); }
    // The server's cost of an invoice, asked on its own.
    double custoNota(qint64 sequencialNota);

private:
    void escrita();

    fixtures::ServerDatabase m_server{1};
    bool m_emTransacao = false;
    db::Session::Handle m_handle = 0;
    std::unique_ptr<db::Database> m_database;
};
