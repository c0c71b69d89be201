// Benchmark: the incoming-invoices report statements over a whole year of
// demo data, at two sizes, to show how they grow.
//
//   bench-queries [--sizes 10000,100000] [--dir DIR] [--plans] [--seed N] [--only NAME,...]
//                 [--server sqlite|postgres] [--no-sqlite] [--analyze]
//
// For each size it builds (or, with --dir, reuses) a demo database and times
// opening each statement and reading every row, as a layout does:
//   - the four report statements once over the year 2026;
//   - Q_DadosPatrimonial once per row of Q_NotasItens (the asset block);
//   - Q_Vencimentos once per invoice of Q_NotasItens (the instalment block).
// Prints "name: value" lines (on a private PostgreSQL cluster also the CPU
// time of the session's server process); with --plans also the query plans.
// A database reused with --dir must have been made by the current schema.
// With --server postgres the same is timed on PostgreSQL too, in the same run:
// a private cluster per size (same seed, same rows), started for the run and
// stopped after it; its figures carry the prefix "postgres_". --no-sqlite
// leaves SQLite out of such a run. --analyze runs the plans with the bound
// values and shows each step's rows and times (PostgreSQL).

#include "module/invoices/NotasQueries.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/server/PgCluster.h"
#include "platform/server/PgServer.h"
#include "platform/server/Server.h"
#include "platform/db/drivers/PgDriver.h"
#include "platform/db/drivers/PgStatementText.h"
#include "platform/db/drivers/SqliteDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <map>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// --analyze: plans run with the bound values (PostgreSQL's EXPLAIN ANALYZE).
bool analyzePlans = false;

void line(const QString& name, const QString& value)
{
    std::printf("%s: %s\n", name.toUtf8().constData(), value.toUtf8().constData());
    std::fflush(stdout);
}

QString seconds(qint64 ns)
{
    return QString::number(double(ns) / 1e9, 'f', 3);
}

// CPU time of this process, apart from what the other programs on the machine take.
qint64 cpuNow()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// CPU time the session's server process has used, when the server runs on
// this machine (a private cluster); 0 otherwise.
qint64 serverCpuNow(int pid)
{
    if (pid <= 0)
        return 0;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // Fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    const qint64 ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return ticks * 1000000000 / sysconf(_SC_CLK_TCK);
}

void exec(db::Database& database, const QString& text)
{
    db::Query q;
    q.setDatabase(&database);
    q.setSqlText(text);
    q.execSQL();
}

// Reads the rest of an open data set; returns the number of rows.
qint64 readAll(db::DataSet& ds)
{
    qint64 rows = 0;
    const int columns = ds.fieldCount();
    while (!ds.eof() && !ds.isEmpty()) {
        for (int i = 0; i < columns; ++i)
            (void)ds.field(i).value();
        ++rows;
        ds.next();
    }
    return rows;
}

// A bound value as a literal for EXECUTE (plans with the real values).
QString literal(const db::Param& p)
{
    if (!p.isBound() || p.isNull())
        return QStringLiteral("NULL");
    QString text;
    switch (p.type()) {
    case db::ParamType::Date: text = p.value().toDateTime().toIso(); break;
    case db::ParamType::Float: text = QString::number(p.value().toDouble(), 'g', 17); break;
    default: text = p.value().toText(); break;
    }
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// With analyze (PostgreSQL only) the statement runs with its bound values and
// the plan shows the real rows and times of each step.
void printPlan(db::Database& database, db::Query& q)
{
    const bool analyze = analyzePlans;
    QHash<QString, db::ParamType> types;
    for (const db::Param& p : q.params())
        types.insert(p.name().toUpper(), p.type());
    db::Connection& c = database.connection();
    const QString translated = c.translate(q.text(), types);
    std::printf("# as the server runs it: %s\n", QString(translated).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8().constData());
    if (PGconn* pg = db::pgHandle(c)) {
        // The plan for the bound values' types, parameters left generic.
        const QByteArray prepare = (QStringLiteral("PREPARE korva_plano AS ") + db::pg::numberParameters(translated).text).toUtf8();
        // Inside the transaction of an open cursor (the detail statements) a
        // failing step must not abort it: a savepoint, undone after the plan.
        PGresult* sp = PQexec(pg, "SAVEPOINT korva_plano");
        const bool inTransaction = PQresultStatus(sp) == PGRES_COMMAND_OK;
        PQclear(sp);
        struct Undo {
            PGconn* pg;
            bool on;
            ~Undo()
            {
                if (on)
                    PQclear(PQexec(pg, "ROLLBACK TO SAVEPOINT korva_plano; RELEASE SAVEPOINT korva_plano"));
            }
        } undo{pg, inTransaction};
        PQclear(PQexec(pg, "DEALLOCATE korva_plano"));
        if (inTransaction)
            PQclear(PQexec(pg, "ROLLBACK TO SAVEPOINT korva_plano"));
        PGresult* r = PQexec(pg, prepare.constData());
        const bool prepared = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        QStringList nulls;
        for (const QString& name : db::pg::numberParameters(translated).names) {
            QString value = QStringLiteral("NULL");
            if (analyze)
                for (const db::Param& p : q.params())
                    if (p.name().compare(name, Qt::CaseInsensitive) == 0)
                        value = literal(p);
            nulls << value;
        }
        r = PQexec(pg, (QString::fromLatin1(analyze ? "EXPLAIN (ANALYZE, BUFFERS) EXECUTE korva_plano" : "EXPLAIN EXECUTE korva_plano") + (nulls.isEmpty() ? QString() : QLatin1Char('(') + nulls.join(QLatin1Char(',')) + QLatin1Char(')'))).toUtf8().constData());
        if (!prepared || PQresultStatus(r) != PGRES_TUPLES_OK)
            line(QStringLiteral("plan_%1").arg(q.name()), QString::fromUtf8(PQerrorMessage(pg)).trimmed());
        else
            for (int i = 0; i < PQntuples(r); ++i)
                std::printf("#   %s\n", PQgetvalue(r, i, 0));
        PQclear(r);
        PQclear(PQexec(pg, "DEALLOCATE korva_plano"));
        return;
    }
    const QByteArray sql = (QStringLiteral("EXPLAIN QUERY PLAN ") + translated).toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db::sqliteHandle(c), sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        line(QStringLiteral("plan_%1").arg(q.name()), QString::fromUtf8(sqlite3_errmsg(db::sqliteHandle(c))));
        sqlite3_finalize(st);
        return;
    }
    std::map<int, int> depth;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int id = sqlite3_column_int(st, 0);
        const int parent = sqlite3_column_int(st, 1);
        depth[id] = depth.count(parent) ? depth[parent] + 1 : 0;
        const QString detail = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        std::printf("#   %s%s\n", QString(depth[id] * 2, QLatin1Char(' ')).toUtf8().constData(), detail.toUtf8().constData());
    }
    sqlite3_finalize(st);
}

struct Figures {
    QHash<QString, qint64> ns;
};

Figures runSize(const QString& dir, int invoices, quint64 seed, bool plans, const QStringList& only, bool postgres)
{
    auto wanted = [&](const QString& nome) { return only.isEmpty() || only.contains(nome, Qt::CaseInsensitive); };
    Figures out;
    const QString tag = QString::number(invoices);
    const QString prefix = postgres ? QStringLiteral("postgres_") : QString();
    auto line = [&prefix](const QString& name, const QString& value) { ::line(prefix + name, value); };
    core::DeploymentSettings settings;
    struct Stop {
        QString dir;
        ~Stop()
        {
            try {
                if (!dir.isEmpty())
                    server::pg::stopCluster(dir);
            } catch (const core::Error& e) {
                std::fprintf(stderr, "%s\n", e.what());
            }
        }
    } stop;
    if (postgres) {
        if (server::pg::isCluster(dir)) {
            line(QStringLiteral("reused_%1").arg(tag), dir);
        } else {
            server::CreateOptions options;
            options.seed = seed;
            options.invoices = invoices;
            QElapsedTimer t;
            t.start();
            server::pg::createCluster(dir, options);
            line(QStringLiteral("create_%1_s").arg(tag), seconds(t.nsecsElapsed()));
        }
        settings = core::DeploymentSettings::load(QDir(dir).filePath(QString::fromLatin1(core::DeploymentSettings::fileName)));
        if (!server::pg::clusterRunning(dir)) {
            server::pg::startCluster(dir);
            stop.dir = dir;
        }
    } else if (server::databaseExists(dir)) {
        settings = core::DeploymentSettings::load(QDir(dir).filePath(QString::fromLatin1(core::DeploymentSettings::fileName)));
        line(QStringLiteral("reused_%1").arg(tag), dir);
    } else {
        server::CreateOptions options;
        options.seed = seed;
        options.invoices = invoices;
        options.kdfIterations = 1000;
        QElapsedTimer t;
        t.start();
        settings = server::createDatabase(dir, options);
        line(QStringLiteral("create_%1_s").arg(tag), seconds(t.nsecsElapsed()));
    }

    db::Session session;
    const db::Session::Handle handle = session.addConnection(server::connect(dir, settings.user, settings.password));
    db::Database database(session);
    database.setDatabaseName(QStringLiteral("Data_Base"));
    database.adopt(handle);
    exec(database, QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"%1\"").arg(settings.rolePassword));
    exec(database, QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
    const int serverPid = [&database] {
        PGconn* pg = db::pgHandle(database.connection());
        return pg ? PQbackendPID(pg) : 0;
    }();

    FiltroNotas filtro;
    filtro.inicial = core::DateTime::fromParts(2026, 1, 1);
    filtro.dataFinal = core::DateTime::fromParts(2026, 12, 31);

    NotasQueries holder(database);
    for (const QString& nome : {QStringLiteral("Q_NotasData"), QStringLiteral("Q_NotasFornecedor"), QStringLiteral("Q_NotasNota"),
                                QStringLiteral("Q_NotasItens")}) {
        if (!wanted(nome))
            continue;
        db::Query& q = holder.consulta(nome);
        q.setUniDirectional(true);
        NotasQueries::vinculaFiltros(q, filtro);
        if (plans) {
            std::printf("# plan of %s\n", nome.toUtf8().constData());
            printPlan(database, q);
        }
        QElapsedTimer t;
        const qint64 cpu0 = cpuNow();
        const qint64 server0 = serverCpuNow(serverPid);
        t.start();
        q.open();
        // Only the report statement is timed here; the details come below.
        holder.Q_DadosPatrimonial.close();
        const qint64 openNs = t.nsecsElapsed();
        const qint64 rows = readAll(q);
        const qint64 ns = t.nsecsElapsed();
        const qint64 cpu = cpuNow() - cpu0;
        const qint64 serverCpu = serverCpuNow(serverPid) - server0;
        q.close();
        holder.Q_Vencimentos.close();
        out.ns.insert(nome, ns);
        line(QStringLiteral("%1_%2_rows").arg(nome, tag), QString::number(rows));
        line(QStringLiteral("%1_%2_open_s").arg(nome, tag), seconds(openNs));
        line(QStringLiteral("%1_%2_s").arg(nome, tag), seconds(ns));
        line(QStringLiteral("%1_%2_cpu_s").arg(nome, tag), seconds(cpu));
        if (serverPid > 0)
            line(QStringLiteral("%1_%2_server_cpu_s").arg(nome, tag), seconds(serverCpu));
    }

    // The detail statements, reopened as the itemised layout reopens them.
    const bool patrimonio = wanted(QStringLiteral("Q_DadosPatrimonial"));
    const bool vencimentos = wanted(QStringLiteral("Q_Vencimentos"));
    if (!patrimonio && !vencimentos)
        return out;
    db::Query& itens = holder.Q_NotasItens;
    NotasQueries::vinculaFiltros(itens, filtro);
    itens.setUniDirectional(true);
    itens.open();
    holder.Q_DadosPatrimonial.close();
    holder.Q_Vencimentos.close();
    if (plans) {
        for (db::Query* q : {&holder.Q_DadosPatrimonial, &holder.Q_Vencimentos}) {
            q->beforeOpen(*q);
            std::printf("# plan of %s\n", q->name().toUtf8().constData());
            printPlan(database, *q);
        }
    }
    // The master's next page, asked for ahead by the PostgreSQL driver, is
    // taken in before a detail's opening is timed: the master's work is not
    // the detail's.
    auto masterPageIn = [&database] { db::pgHandle(database.connection()); };
    qint64 patrimonioNs = 0, patrimonioOpens = 0, patrimonioRows = 0, patrimonioCpu = 0;
    qint64 vencimentosNs = 0, vencimentosOpens = 0, vencimentosRows = 0, vencimentosCpu = 0;
    double notaAtual = -1;
    QElapsedTimer t;
    while (!itens.eof() && !itens.isEmpty()) {
        const double nota = itens.fieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).asFloat();
        if (vencimentos && nota != notaAtual) {
            notaAtual = nota;
            masterPageIn();
            const qint64 cpu0 = cpuNow();
            t.start();
            holder.Q_Vencimentos.close();
            holder.Q_Vencimentos.open();
            vencimentosRows += readAll(holder.Q_Vencimentos);
            vencimentosNs += t.nsecsElapsed();
            vencimentosCpu += cpuNow() - cpu0;
            ++vencimentosOpens;
        }
        if (!patrimonio) {
            itens.next();
            continue;
        }
        masterPageIn();
        const qint64 cpu0 = cpuNow();
        t.start();
        holder.Q_DadosPatrimonial.open();
        patrimonioRows += readAll(holder.Q_DadosPatrimonial);
        // Closed before the next row, so that only this reopening is counted.
        holder.Q_DadosPatrimonial.close();
        patrimonioNs += t.nsecsElapsed();
        patrimonioCpu += cpuNow() - cpu0;
        ++patrimonioOpens;
        itens.next();
    }
    itens.close();
    holder.Q_Vencimentos.close();
    if (patrimonio) {
        out.ns.insert(QStringLiteral("Q_DadosPatrimonial"), patrimonioNs);
        line(QStringLiteral("Q_DadosPatrimonial_%1_opens").arg(tag), QString::number(patrimonioOpens));
        line(QStringLiteral("Q_DadosPatrimonial_%1_rows").arg(tag), QString::number(patrimonioRows));
        line(QStringLiteral("Q_DadosPatrimonial_%1_s").arg(tag), seconds(patrimonioNs));
        line(QStringLiteral("Q_DadosPatrimonial_%1_cpu_s").arg(tag), seconds(patrimonioCpu));
    }
    if (vencimentos) {
        out.ns.insert(QStringLiteral("Q_Vencimentos"), vencimentosNs);
        line(QStringLiteral("Q_Vencimentos_%1_opens").arg(tag), QString::number(vencimentosOpens));
        line(QStringLiteral("Q_Vencimentos_%1_rows").arg(tag), QString::number(vencimentosRows));
        line(QStringLiteral("Q_Vencimentos_%1_s").arg(tag), seconds(vencimentosNs));
        line(QStringLiteral("Q_Vencimentos_%1_cpu_s").arg(tag), seconds(vencimentosCpu));
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes = {10000, 100000};
    QString root;
    bool plans = false;
    bool postgres = false;
    bool sqlite = true;
    quint64 seed = 1;
    QStringList only;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--sizes") && hasValue) {
            sizes.clear();
            for (const QString& s : args.at(++i).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                bool ok = false;
                const int n = s.toInt(&ok);
                if (!ok || n <= 0) {
                    std::fprintf(stderr, "invalid size: %s\n", s.toUtf8().constData());
                    return 2;
                }
                sizes << n;
            }
        } else if (a == QLatin1String("--dir") && hasValue) {
            root = args.at(++i);
        } else if (a == QLatin1String("--seed") && hasValue) {
            seed = args.at(++i).toULongLong();
        } else if (a == QLatin1String("--only") && hasValue) {
            only = args.at(++i).split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (a == QLatin1String("--plans")) {
            plans = true;
        } else if (a == QLatin1String("--analyze")) {
            plans = analyzePlans = true;
        } else if (a == QLatin1String("--no-sqlite")) {
            sqlite = false;
        } else if (a == QLatin1String("--server") && hasValue && (args.at(i + 1) == QLatin1String("postgres") || args.at(i + 1) == QLatin1String("sqlite"))) {
            postgres = args.at(++i) == QLatin1String("postgres");
        } else {
            std::fprintf(stderr, "usage: bench-queries [--sizes 10000,100000] [--dir DIR] [--plans] [--seed N] [--only NAME,...] "
                                 "[--server sqlite|postgres] [--no-sqlite] [--analyze]\n");
            return 2;
        }
    }

    std::unique_ptr<QTemporaryDir> temp;
    if (root.isEmpty()) {
        temp = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("bench-queries-XXXXXX")));
        if (!temp->isValid()) {
            std::fprintf(stderr, "no temporary folder\n");
            return 1;
        }
        root = temp->path();
        // A cluster run by the postgres user (when root) must get through it.
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                        | QFileDevice::ExeOther);
    }

    try {
        // SQLite always; PostgreSQL beside it when asked, size by size.
        for (const bool pg : postgres ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
            if (!pg && !sqlite && postgres)
                continue;
            std::vector<Figures> figures;
            for (int n : sizes) {
                const QString name = QStringLiteral("%1notas-%2-%3").arg(pg ? QStringLiteral("pg-") : QString()).arg(n).arg(seed);
                figures.push_back(runSize(QDir(root).filePath(name), n, seed, plans, only, pg));
            }
            // Growth of each statement's time from the first size to the last.
            const QString prefix = pg ? QStringLiteral("postgres_") : QString();
            if (figures.size() >= 2) {
                const double scale = double(sizes.last()) / double(sizes.first());
                line(prefix + QStringLiteral("data_growth"), QString::number(scale, 'f', 1));
                for (auto it = figures.front().ns.constBegin(); it != figures.front().ns.constEnd(); ++it) {
                    const qint64 first = it.value();
                    const qint64 last = figures.back().ns.value(it.key());
                    if (first > 0)
                        line(prefix + QStringLiteral("%1_growth").arg(it.key()), QString::number(double(last) / double(first), 'f', 2));
                }
            }
        }
    } catch (const core::Error& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
