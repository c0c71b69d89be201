// Benchmark: creating a demo database of many invoices, its size on disk, and
// how long the report statements take over it.
//
//   bench-create [--invoices N] [--seed N] [--keep DIR]
//
// Prints "name: value" lines.

#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/server/Server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Builds a demo database, times that step, then opens the new database and times four report
// statements on it. The settings returned by the creation supply the user, password and role
// password for the connection, so creation has to come first. The statements share one session,
// whose role and national settings are set before the first of them runs. Results go to standard
// output as they are obtained, and a database error ends the run with exit code 1.
void line(const char* name, const QString& value)
{
    std::printf("%s: %s\n", name, value.toUtf8().constData());
    std::fflush(stdout);
}

// Adds up the files lying directly in dir; subfolders are not entered.
qint64 folderBytes(const QString& dir)
{
    qint64 total = 0;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files))
        total += f.size();
    return total;
}

void exec(db::Database& database, const QString& text)
{
    db::Query q;
    q.setDatabase(&database);
    q.setSqlText(text);
    q.execSQL();
}

// Opens a report statement over the whole year and reads every row.
void timeStatement(db::Database& database, const QString& name, const QString& path)
{
    // The statement text is read from disk when the benchmark runs. A file that cannot be opened
    // is passed over without output, so its two result lines are missing.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    db::Query q;
    q.setDatabase(&database);
    q.setSqlText(QString::fromUtf8(f.readAll()));
    const QStringList zero = {QStringLiteral("EMPRESA"), QStringLiteral("FORNECEDOR"), QStringLiteral("NOTA"),
                              QStringLiteral("CATEGORIA"), QStringLiteral("EMPENHO")};
    for (const QString& p : zero)
        q.paramByName(p).setAsInteger(0);
    q.paramByName(QStringLiteral("INICIAL")).setAsDate(core::DateTime::fromParts(2026, 1, 1));
    q.paramByName(QStringLiteral("FINAL")).setAsDate(core::DateTime::fromParts(2026, 12, 31));
    // The clock starts after the file is read and the parameters are bound, so the time covers
    // opening, counting the rows and closing.
    QElapsedTimer t;
    t.start();
    q.open();
    const int rows = q.recordCount();
    q.close();
    const QByteArray key = (name + QStringLiteral("_year_seconds")).toUtf8();
    line(key.constData(), QString::number(t.elapsed() / 1000.0, 'f', 2));
    const QByteArray rowsKey = (name + QStringLiteral("_year_rows")).toUtf8();
    line(rowsKey.constData(), QString::number(rows));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int invoices = 100000;
    quint64 seed = 1;
    QString keep;
    const QStringList args = app.arguments();
    // Options are read as name and value pairs, two arguments at a time. An option at the very end
    // without a value is ignored, and so is a pair with an unknown name.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--invoices"))
            invoices = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--seed"))
            seed = args[i + 1].toULongLong();
        else if (args[i] == QLatin1String("--keep"))
            keep = args[i + 1];
    }
    try {
        QTemporaryDir temp;
        // Without --keep the database goes into a temporary folder that is removed with temp. As
        // temp is declared before the session and the database, it is destroyed after them.
        const QString dir = keep.isEmpty() ? temp.path() + QStringLiteral("/db") : keep;
        server::CreateOptions options;
        options.invoices = invoices;
        options.seed = seed;
        QElapsedTimer t;
        t.start();
        const core::DeploymentSettings s = server::createDatabase(dir, options);
        const double seconds = t.elapsed() / 1000.0;
        line("invoices", QString::number(invoices));
        line("create_seconds", QString::number(seconds, 'f', 2));
        // Guards against a creation too short for the millisecond clock. For example, 100000
        // invoices in 25 seconds give 4000.
        line("invoices_per_second", QString::number(seconds > 0 ? invoices / seconds : 0, 'f', 0));
        const qint64 bytes = folderBytes(dir);
        line("database_bytes", QString::number(bytes));
        line("database_megabytes", QString::number(bytes / 1048576.0, 'f', 1));

        db::Session session;
        db::Database database(session);
        database.setDatabaseName(QStringLiteral("bench"));
        database.adopt(session.addConnection(server::connect(dir, s.user, s.password)));
        exec(database, QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"%1\"").arg(s.rolePassword));
        exec(database, QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
        // The source folder is fixed at compile time, so the SQL files must still be there when
        // the benchmark runs.
        const QString sql = QStringLiteral(KORVA_SOURCE_DIR "/module/invoices/sql/");
        for (const char* name : {"Q_NotasData", "Q_NotasFornecedor", "Q_NotasNota", "Q_NotasItens"})
            timeStatement(database, QString::fromLatin1(name), sql + QString::fromLatin1(name) + QStringLiteral(".sql"));
        database.close();
    } catch (const core::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
