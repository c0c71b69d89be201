/*
 * Keeps the registries behind database access: driver factories under upper-case names, open
 * connections under numeric handles, and plain pointers to attached databases. openConnection runs
 * the driver's factory through connect and files the result by addConnection; connection then
 * looks it up by handle. Only the handle counter is atomic, while the maps and the list are used
 * without a lock.
 */
#include "platform/db/Session.h"

#include "platform/db/Database.h"

#include "platform/core/Errors.h"
#include "platform/core/Secrets.h"

#include <algorithm>
#include <atomic>

namespace db {

namespace {
// Handles are unique in the whole process, so one session never mistakes
// another session's handle for its own.
std::atomic<Session::Handle> g_nextHandle{0x4b000001};
} // namespace

Session::Session() = default;

Session::~Session() = default;

Session& Session::defaultSession()
{
    static Session session;
    return session;
}

void Session::registerDriver(const QString& name, DriverFactory factory)
{
    // Registering a name again replaces its earlier factory.
    m_drivers[name.toUpper()] = std::move(factory);
}

bool Session::hasDriver(const QString& name) const
{
    return m_drivers.count(name.toUpper()) != 0;
}

std::shared_ptr<Connection> Session::connect(const QString& driverName, const ParamList& params) const
{
    auto it = m_drivers.find(driverName.toUpper());
    if (it == m_drivers.end())
        throw core::DatabaseError(QString(), QStringLiteral("Driver de banco de dados '%1' não encontrado.").arg(driverName));
    std::shared_ptr<Connection> connection;
    try {
        connection = it->second(params);
    } catch (const core::Error& e) {
        // A driver may build its text from what it was given: the password
        // never leaves in it.
        const QString password = params.value(QStringLiteral("PASSWORD"));
        // The empty password is tested first because every text contains the empty string. The
        // bare throw passes the original exception on with its own type.
        if (password.isEmpty() || !e.message().contains(password, Qt::CaseInsensitive))
            throw;
        const auto* database = dynamic_cast<const core::DatabaseError*>(&e);
        // A core::Error that is no DatabaseError carries on with an empty code.
        const QString code = database ? database->code() : QString();
        QString text = core::withoutSecretLines(e.message(), password);
        // When no line survives the removal, the text is rebuilt from the code, or ORA-01017
        // without one, and the user name.
        if (text.trimmed().isEmpty())
            text = QStringLiteral("%1: o servidor recusou a conexão de %2").arg(code.isEmpty() ? QStringLiteral("ORA-01017") : code,
                                                                              params.value(QStringLiteral("USER NAME")));
        throw core::DatabaseError(code, text);
    }
    if (!connection)
        throw core::DatabaseError(QString(), QStringLiteral("O driver '%1' não abriu a conexão.").arg(driverName));
    return connection;
}

Session::Handle Session::openConnection(const QString& driverName, const ParamList& params)
{
    return addConnection(connect(driverName, params));
}

Session::Handle Session::addConnection(std::shared_ptr<Connection> connection)
{
    const Handle handle = g_nextHandle.fetch_add(1);
    m_connections[handle] = std::move(connection);
    return handle;
}

void Session::closeConnection(Handle handle)
{
    // An unknown handle is ignored.
    m_connections.erase(handle);
}

std::shared_ptr<Connection> Session::connection(Handle handle) const
{
    auto it = m_connections.find(handle);
    return it == m_connections.end() ? nullptr : it->second;
}

Database* Session::findDatabase(const QString& name) const
{
    // If two attached databases share a name, the one attached first is found.
    for (Database* database : m_databases)
        if (database->databaseName().compare(name, Qt::CaseInsensitive) == 0)
            return database;
    return nullptr;
}

void Session::attach(Database* database)
{
    // The pointer is not owned, so a database must be detached before it is destroyed.
    m_databases.push_back(database);
}

void Session::detach(Database* database)
{
    m_databases.erase(std::remove(m_databases.begin(), m_databases.end(), database), m_databases.end());
}

} // namespace db
