#include "platform/db/Connection.h"

namespace db {

Connection::Connection(std::unique_ptr<Driver> driver, Translator translator)
    : m_driver(std::move(driver)), m_translator(std::move(translator))
{
    if (!m_driver)
        throw core::DatabaseError(QString(), QStringLiteral("Conexão sem driver de banco de dados."));
}

Connection::~Connection()
{
    // Kept statements go before the driver connection they belong to.
    m_kept.clear();
}

QString Connection::translate(const QString& text, const QHash<QString, ParamType>& types) const
{
    return m_translator ? m_translator(text, types) : text;
}

void Connection::execDirect(const QString& driverText)
{
    run(driverText);
}

void Connection::run(const QString& driverText, const std::function<void(DriverStatement&)>& bind)
{
    // Counted before and after: a failure may have changed something too.
    noteChange();
    try {
        m_driver->run(driverText, bind);
    } catch (...) {
        noteChange();
        throw;
    }
    noteChange();
}

void Connection::beginTransaction()
{
    noteChange();
    m_driver->beginTransaction();
}

void Connection::commit()
{
    noteChange();
    m_driver->commit();
}

void Connection::rollback()
{
    noteChange();
    m_driver->rollback();
}

std::unique_ptr<DriverStatement> Connection::takeStatement(const QString& driverText)
{
    // Newest first: a query reopened in a loop finds its statement at once.
    for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) {
        if (it->first == driverText) {
            auto statement = std::move(it->second);
            m_kept.erase(std::next(it).base());
            return statement;
        }
    }
    return m_driver->prepare(driverText);
}

void Connection::giveBack(const QString& driverText, std::unique_ptr<DriverStatement> statement)
{
    if (!statement)
        return;
    // Resetting ends the statement's read, as dropping it would. A statement
    // that cannot be reset (its server is gone) is dropped: giving back runs
    // while queries close, also while an earlier failure unwinds, and must not
    // raise a second one.
    try {
        statement->reset();
    } catch (...) {
        return;
    }
    m_kept.emplace_back(driverText, std::move(statement));
    if (int(m_kept.size()) > maxKeptStatements)
        m_kept.erase(m_kept.begin());
}

} // namespace db
