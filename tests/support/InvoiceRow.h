#pragma once

// One incoming invoice (a row of KORVA_MAT.NOTA_ENTRADA) as a test writes it,
// for every fixture that adds invoices (fixtures::ServerDatabase::addInvoice,
// NotasDb::nota, LayoutsDb::nota). Unset fields take a plain valid invoice:
// number 100 of series 1 from supplier 1, company 1, category 1, issued on
// 08/03/2026, entered on 10/03/2026, total 1000.00, bought (origin M), not
// cancelled (situation N), entered at midnight. A case names only what it needs:
//
//   db.nota({.numero = 7, .entrada = QDate(2026, 5, 2), .valorTotal = 250.75});

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

namespace testsupport {

struct InvoiceRow {
    qint64 numero = 100;
    std::optional<qint64> complemento = std::nullopt;
    QString serie = QStringLiteral("1");
    qint64 fornecedor = 1;
    std::optional<qint64> propriedade = std::nullopt; // rural property
    QDate emissao = QDate(2026, 3, 8);
    QDate entrada = QDate(2026, 3, 10);
    QTime horaEntrada = QTime(0, 0); // the time of day of the entry
    double valorTotal = 1000.0;
    qint64 categoria = 1;
    qint64 empresa = 1;
    std::optional<qint64> objetoCusto = std::nullopt;
    std::optional<qint64> empenho = std::nullopt;
    QString origem = QStringLiteral("M");
    QString situacao = QStringLiteral("N");
    qint64 sequencial = 0; // the internal key; 0: the next free one
};

} // namespace testsupport
