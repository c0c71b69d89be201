/*
 * Gives each test its own session and database over a SQLite file in a temporary folder. The
 * constructor registers the driver and names the database but opens nothing; a connection is made
 * when a test first needs one.
 */
#pragma once

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/drivers/SqliteDriver.h"

#include <QTemporaryDir>
#include <sqlite3.h>

// A session of its own over a plain SQLite file (no dialect translation), so
// the access layer is tested apart from the server stand-in.
struct PlainDb {
    // Declared first and so destroyed last, after the session and database that use the file
    // inside it.
    QTemporaryDir dir;
    db::Session session;
    db::Database database{session};
    int connects = 0;

    PlainDb()
    {
        const QString path = dir.filePath(QStringLiteral("plain.db"));
        // The factory captures this to count connections, so a PlainDb must stay where it was
        // built.
        session.registerDriver(QStringLiteral("PLAIN"), [this, path](const db::ParamList&) {
            ++connects;
            sqlite3* handle = nullptr;
            sqlite3_open(path.toUtf8().constData(), &handle);
            return std::make_shared<db::Connection>(std::make_unique<db::SqliteDriver>(handle));
        });
        database.setDatabaseName(QStringLiteral("Data_Base"));
        database.setDriverName(QStringLiteral("PLAIN"));
    }

    void exec(const QString& sql)
    {
        database.connection().execDirect(sql);
    }

    std::unique_ptr<db::Query> query(const QString& text)
    {
        auto q = std::make_unique<db::Query>();
        q->setSession(&session);
        q->setName(QStringLiteral("Q"));
        q->setSqlText(text);
        return q;
    }

    QString scalar(const QString& text)
    {
        auto q = query(text);
        q->open();
        return q->field(0).asString();
    }
};
