#pragma once

// A private PostgreSQL cluster inside a deployment folder: its data in
// DIR/pgdata, its one Unix socket in DIR/run, no TCP port. PostgreSQL will not
// run as root: a root caller runs the server's programs as the unprivileged
// "postgres" user, who then owns the data folder.

#include <QString>

namespace server::pg {

// Where the server programs are (initdb, pg_ctl).
QString binDir();

QString dataDir(const QString& dir);
QString socketDir(const QString& dir);

// Whether dir holds a cluster made by initCluster.
bool isCluster(const QString& dir);

// The connection URI of the cluster in dir (database "korva" on its socket).
QString clusterUri(const QString& dir);

// Makes the cluster: superuser adminUser with adminPassword (handed to initdb
// through an owner-only file, never on its command line), password log-in
// only, Unix socket only. Raises core::Error with the program's words.
void initCluster(const QString& dir, const QString& adminUser, const QString& adminPassword);

// Starts the cluster of dir (nothing to do when it runs) and waits until it
// takes connections; stops it (fast: open sessions are ended).
void startCluster(const QString& dir);
void stopCluster(const QString& dir);
bool clusterRunning(const QString& dir);

// Stops every cluster this process started and has not stopped: for a
// process about to end on a signal (before its half-made folders go).
void stopClustersStartedHere();

} // namespace server::pg
