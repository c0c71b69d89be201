#pragma once

#include "platform/core/Export.h"
#include "platform/db/Params.h"
#include "platform/db/Session.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class DataSet;

// A named database of a session: either closed, adopted (working over an open
// connection of the session, given by handle) or opened by itself through its
// driver with its own parameter list.
class KORVA_EXPORT Database {
public:
    enum class State { Closed, Adopted, Opened };

    explicit Database(Session& session = Session::defaultSession());
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Session& session() const { return m_session; }
    void setDatabaseName(const QString& name) { m_name = name; }
    const QString& databaseName() const { return m_name; }
    void setDriverName(const QString& name) { m_driver = name; }
    const QString& driverName() const { return m_driver; }
    ParamList& params() { return m_params; }
    const ParamList& params() const { return m_params; }

    // Runs after the database has opened by itself, never after adoption. A
    // failure makes the opening fail.
    void setAfterConnect(std::function<void(Database&)> handler) { m_afterConnect = std::move(handler); }

    State state() const { return m_state; }
    bool connected() const { return m_state != State::Closed; }

    // Opens by itself through the driver with the parameter list, then runs
    // afterConnect. Does nothing when already connected.
    void open();
    // Closes every open data set of this database, then lets go of the connection;
    // an adopted connection stays open for its owner.
    void close();
    void closeDataSets();
    // Works over the session's open connection behind handle, without logging in
    // and without afterConnect. Raises DatabaseError for a handle the session
    // does not know. Closes first when connected.
    void adopt(Session::Handle handle);

    // The live connection; opens by itself first when closed.
    Connection& connection();

private:
    friend class Query;
    void attach(DataSet* dataSet);
    void detach(DataSet* dataSet);

    Session& m_session;
    QString m_name;
    QString m_driver = QStringLiteral("ORACLE");
    ParamList m_params;
    std::function<void(Database&)> m_afterConnect;
    State m_state = State::Closed;
    std::shared_ptr<Connection> m_connection;
    std::vector<DataSet*> m_dataSets;
};

} // namespace db
