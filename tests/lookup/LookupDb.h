#pragma once

// One small server database for the lookup tests, built once per test process
// and adopted as the module's "Data_Base" in the default session, as the
// host's hand-over leaves it.

#include "fixtures/ServerFixture.h"
#include "platform/core/Any.h"
#include "platform/db/Database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace lookuptest {

// The name stored for supplier 90: every character a search value could use
// to break out of its literal.
QString nomeInjecao();

// Suppliers (code, corporate name, trade name or empty for null):
//   10 "ALFA MATERIAIS LTDA"   "ALFA"
//   20 "BETA COMERCIO LTDA"    null
//   30 "GAMA D'OESTE LTDA"     "GAMA"
//   40 "DELTA 100% SERVICOS"   "DELTA"
//   50 "ALFA_BETA IND"         null
//   60 "OMEGA ALFA"            "OMEGA"
//   70 "Epsilon Minusculo"     "epsilon"
//   90 nomeInjecao()           null
// Companies: 1 "EMPRESA UM LTDA", 2 "Empresa Dois", 3 "EMPRESA D'AVILA"
// (granted to the demo user), 4 "EMPRESA NEGADA" (not granted).
// Categories: 1 COMPRA, 2 DEVOLUCAO, 3 SERVICO, 12 BONIFICACAO, 15 CONSIGNACAO.
// Commitments: 100 EMPENHO CEM, 200 EMPENHO DUZENTOS, 305 EMPENHO TREZENTOS E CINCO.
class LookupDb {
public:
    static LookupDb& instance();

    LookupDb();
    ~LookupDb();

    db::Database& database() { return *m_database; }

    // One column of every row of an Oracle statement, as texts.
    QStringList coluna(const QString& sql, int column = 0);

private:
    fixtures::ServerDatabase m_server{1};
    db::Session::Handle m_handle = 0;
    std::unique_ptr<db::Database> m_database;
};

// Codes of the suppliers, of every row a statement gives, in its order.
QList<qint64> codigos(db::DataSet& dataSet, int column);

} // namespace lookuptest
