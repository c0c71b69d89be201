#pragma once

// Administration of a database folder: raw access that builds schemas, users and
// rows. It bypasses the dialect adapter and the session's access rules, so only
// the server's own tools and test fixtures use it; nothing a user types reaches it.

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

struct sqlite3;

namespace server {

class AdminSession {
public:
    // Opens the database in dir with every schema attached. With create, makes
    // the schema files (the folder must hold none yet) and their tables.
    explicit AdminSession(const QString& dir, bool create = false);
    ~AdminSession();
    AdminSession(const AdminSession&) = delete;
    AdminSession& operator=(const AdminSession&) = delete;

    sqlite3* handle() const { return m_db; }

    // Runs SQLite text; raises core::DatabaseError.
    void exec(const QString& sqliteText);
    // Inserts one row into "SCHEMA.TABLE". Values: null QVariant and empty text
    // are stored as null (the server keeps no empty text); QDate and QDateTime
    // as dates; QByteArray as binary; numbers as numbers.
    void insert(const QString& table, const std::vector<std::pair<QString, QVariant>>& values);

    void begin();
    void commit();
    void rollback();

    // Users, their companies and the role's password (salted and hashed).
    void addUser(const QString& user, const QString& password, const QList<qint64>& companies, int kdfIterations);
    void grantCompany(const QString& user, qint64 company);
    void setRolePassword(const QString& password, int kdfIterations);

    // Gathers the statistics the query planner uses.
    void analyze();

private:
    sqlite3* m_db = nullptr;
};

} // namespace server
