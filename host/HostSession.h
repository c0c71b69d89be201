#pragma once

#include "platform/db/Database.h"
#include "platform/db/Session.h"

#include <QString>
#include <QStringList>

// The host's own database session: its connection in the access layer's
// default session, set up as the suite's program sets up its own, and the
// session rows it leaves for the module before each hand-over.
class HostSession {
public:
    // Registers the server's driver, reads the deployment settings found for
    // the folder and logs in. Raises core::Error / core::DatabaseError.
    HostSession(const QString& databaseFolder, int company);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    db::Session::Handle handle() const { return m_handle; }
    const QString& databaseFolder() const { return m_folder; }
    const QString& userName() const { return m_user; }
    const QString& settingsFile() const { return m_settingsFile; }

    // Writes the connection parameters as "*BDE*" rows of korva.korva_session,
    // replacing any left from an earlier hand-over; returns the names written.
    // The password is not among them: a row of a table is no place for a secret.
    QStringList writeSessionRows(int language);

private:
    void prepareSession(const QString& rolePassword);

    QString m_folder;
    QString m_server;
    QString m_user;
    QString m_settingsFile;
    // Kept to set a session up again after its server went away (the
    // process keeps no core dump); wiped at the end.
    QString m_rolePassword;
    int m_setupKey = 0;
    int m_company;
    db::Session::Handle m_handle = 0;
    db::Database m_database; // the host's statements, over its own handle
};
