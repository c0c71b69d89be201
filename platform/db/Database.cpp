/*
 * Keeps one connection for a named database and the list of data sets that read through it. It
 * stays closed until open(), adopt() or connection() brings a connection in. close() first closes
 * the attached data sets, since a query hands its statement back to that connection, and then lets
 * the connection go.
 */
#include "platform/db/Database.h"

#include "platform/db/DataSet.h"

#include <algorithm>

namespace db {

Database::Database(Session& session) : m_session(session)
{
    m_session.attach(this);
}

Database::~Database()
{
    // Never raises: a data set's close may fail while an earlier failure unwinds.
    try {
        close();
    } catch (...) {
        m_connection.reset();
    }
    // Data sets that outlive us must not reach back.
    m_dataSets.clear();
    m_session.detach(this);
}

void Database::open()
{
    if (connected())
        return;
    // Held in a local first: when connecting raises, the database is left closed as it was.
    auto connection = m_session.connect(m_driver, m_params);
    m_connection = std::move(connection);
    // Set before the handler runs, so a handler that calls connection() gets this connection and
    // does not open again.
    m_state = State::Opened;
    if (m_afterConnect) {
        try {
            m_afterConnect(*this);
        } catch (...) {
            m_connection.reset();
            m_state = State::Closed;
            throw;
        }
    }
}

void Database::closeDataSets()
{
    // Closing may detach data sets; work on a copy.
    const auto dataSets = m_dataSets;
    for (DataSet* dataSet : dataSets)
        dataSet->close();
}

void Database::close()
{
    closeDataSets();
    m_connection.reset();
    m_state = State::Closed;
}

void Database::adopt(Session::Handle handle)
{
    // Looked up before closing, so an unknown handle leaves the present connection in place.
    auto connection = m_session.connection(handle);
    if (!connection)
        throw core::DatabaseError(QString(), QStringLiteral("Identificador de conexão inválido para esta sessão: %1.").arg(handle));
    if (connected())
        close();
    m_connection = std::move(connection);
    m_state = State::Adopted;
}

Connection& Database::connection()
{
    if (!connected())
        open();
    return *m_connection;
}

void Database::attach(DataSet* dataSet)
{
    if (std::find(m_dataSets.begin(), m_dataSets.end(), dataSet) == m_dataSets.end())
        m_dataSets.push_back(dataSet);
}

void Database::detach(DataSet* dataSet)
{
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), dataSet), m_dataSets.end());
}

} // namespace db
