#pragma once

// A private PostgreSQL 15 cluster for one test program: made in a temporary
// folder, listening only on a Unix socket there, with the Oracle built-ins of
// platform/server/postgres/runtime.sql loaded; stopped and removed at the end.
// Run as root, the server runs as the unprivileged "postgres" user.

#include <QString>
#include <QTemporaryDir>
#include <memory>

struct pg_conn;

namespace servertest {

class PgCluster {
public:
    PgCluster(); // throws core::Error when the server cannot start
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // A new connection to the cluster's database as its superuser; the caller closes it.
    pg_conn* connect() const;
    // Runs SQL text (several statements) and throws core::Error on failure.
    static void exec(pg_conn* conn, const QString& sql);

private:
    void run(const QStringList& command) const;

    QTemporaryDir m_dir;
    QString m_data;
    bool m_started = false;
};

} // namespace servertest
