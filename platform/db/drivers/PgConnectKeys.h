#pragma once

// The libpq key words of a log-in, from the access layer's parameter list.
// A server reached over the network is reached only with TLS and its
// certificate verified against the authority named (sslmode=verify-full):
// an address that asks for less is refused, never tried. The connect timeout
// is the address's own connect_timeout, 10 seconds when it names none.

#include "platform/db/Params.h"

#include <QByteArray>
#include <vector>

namespace db {

class PgConnectKeys {
public:
    // Raises core::DatabaseError (ORA-12162 for a malformed address or search
    // path, ORA-28860 for an address that asks for a weaker mode).
    explicit PgConnectKeys(const ParamList& params);
    ~PgConnectKeys();
    PgConnectKeys(const PgConnectKeys&) = delete;
    PgConnectKeys& operator=(const PgConnectKeys&) = delete;

    // Null-terminated, for PQconnectdbParams (expand_dbname on).
    const char* const* keys() const { return m_keys.data(); }
    const char* const* values() const { return m_values.data(); }
    // The seconds a log-in may wait for the server.
    int connectTimeout() const { return m_timeout; }

private:
    QByteArray m_server, m_user, m_password, m_options, m_timeoutText;
    int m_timeout = 10;
    std::vector<const char*> m_keys, m_values;
};

} // namespace db
