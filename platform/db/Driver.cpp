/*
 * Gives the driver interfaces their destructors and the default batch calls, which raise for a
 * statement that does not override them along with canBatch.
 */
#include "platform/db/Driver.h"

#include "platform/core/Errors.h"

namespace db {

DriverStatement::~DriverStatement() = default;

void DriverStatement::addToBatch()
{
    throw core::DatabaseError(QString(), QStringLiteral("O driver não executa comandos em lote."));
}

std::vector<std::unique_ptr<DriverStatement>> DriverStatement::runBatch()
{
    throw core::DatabaseError(QString(), QStringLiteral("O driver não executa comandos em lote."));
}

Driver::~Driver() = default;

} // namespace db
