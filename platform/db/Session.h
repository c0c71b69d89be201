#pragma once

#include "platform/core/Export.h"
#include "platform/db/Connection.h"
#include "platform/db/Params.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace db {

class Database;

// The access layer's session: owns the open connections handed out as handles
// and knows the named databases. One default session serves the whole process,
// host and module alike.
class KORVA_EXPORT Session {
public:
    using Handle = std::uintptr_t;
    // Opens a connection from a parameter list (SERVER NAME, USER NAME, PASSWORD ...).
    using DriverFactory = std::function<std::shared_ptr<Connection>(const ParamList& params)>;

    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    static Session& defaultSession();

    // Drivers are registered by name ("ORACLE"); names ignore letter case.
    void registerDriver(const QString& name, DriverFactory factory);
    bool hasDriver(const QString& name) const;
    std::shared_ptr<Connection> connect(const QString& driverName, const ParamList& params) const;

    // The host's side: an open connection of this session, known by its handle.
    Handle openConnection(const QString& driverName, const ParamList& params);
    Handle addConnection(std::shared_ptr<Connection> connection);
    // Ends the session's hold on the connection; adopters keep theirs until they close.
    void closeConnection(Handle handle);
    // The connection behind a handle of this session, or null.
    std::shared_ptr<Connection> connection(Handle handle) const;

    // Named databases of this session (names ignore letter case).
    Database* findDatabase(const QString& name) const;

private:
    friend class Database;
    void attach(Database* database);
    void detach(Database* database);

    std::map<QString, DriverFactory> m_drivers; // upper-case names
    std::map<Handle, std::shared_ptr<Connection>> m_connections;
    std::vector<Database*> m_databases;
};

} // namespace db
