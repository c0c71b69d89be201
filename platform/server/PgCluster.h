#pragma once

// A private PostgreSQL cluster inside a deployment folder: its data in
// DIR/pgdata, its one Unix socket in DIR/run and, when made to listen, TCP on
// the addresses of DIR/rede.ini, over TLS only (certificates in DIR/tls).
// PostgreSQL will not run as root: a root caller runs the server's programs
// as the unprivileged "postgres" user, who then owns the data folder.
// Every folder given is taken from the current folder when relative.

#include <QString>
#include <QStringList>

namespace server::pg {

// Where a cluster listens on TCP: one port for every address (PostgreSQL
// has one), and the names its certificate also holds.
struct Listen {
    QStringList addresses;
    int port = 0;
    QStringList hostNames;
    bool enabled() const { return port > 0; }
    // The name workstations reach the server by: the first host name, else
    // the first address.
    QString publicHost() const;
};

// Reads "--listen ADDRESS:PORT" values (an IPv6 address in brackets) and host
// names; raises core::Error with the fault (two ports, a bad address, a
// wildcard address without a host name).
Listen parseListen(const QStringList& values, const QStringList& hostNames);

// The cluster's TCP listening (disabled when it has none).
Listen clusterListen(const QString& dir);

// The authority's certificate of a listening cluster (DIR/tls/autoridade.crt).
QString authorityCertificate(const QString& dir);
inline constexpr const char* authorityFileName = "autoridade.crt";

// Where the server programs are (initdb, pg_ctl).
QString binDir();

QString dataDir(const QString& dir);
QString socketDir(const QString& dir);

// Whether dir holds a cluster made by initCluster.
bool isCluster(const QString& dir);

// The connection URI of the cluster in dir (database "korva" on its socket).
QString clusterUri(const QString& dir);
// The same for a cluster whose socket carries port (one not yet in place).
QString clusterUri(const QString& dir, int port);

// Makes the cluster: superuser adminUser with adminPassword (handed to initdb
// through an owner-only file, never on its command line), password log-in
// only; Unix socket only, or also TCP over TLS (TLS 1.2 at least, SCRAM
// log-ins) when listen is enabled, with a private authority and the server's
// certificate made for it. Raises core::Error with the program's words.
void initCluster(const QString& dir, const QString& adminUser, const QString& adminPassword, const Listen& listen = {});

// Starts the cluster of dir (nothing to do when it runs) and waits until it
// takes connections; stops it (fast: open sessions are ended).
void startCluster(const QString& dir);
// stopCluster raises unless the server is found stopped afterwards.
void stopCluster(const QString& dir);
// Whether the server of dir runs, as pg_ctl finds it; raises core::Error
// when that cannot be told (no data folder, no access).
bool clusterRunning(const QString& dir);

// Stops every cluster this process started and has not stopped: for a
// process about to end on a signal (before its half-made folders go).
void stopClustersStartedHere();

} // namespace server::pg
