// Benchmark: many workstations on one server over the network. N workstation
// processes (default 20), each logged in once as its own user over TLS (a
// settings file made by korva-server user add), print the four layouts for
// one month to PDF in a loop for a fixed time, while one more process inserts
// invoices and items into another month through korva-server sql.
//
//   korva-server create --postgres DIR --invoices 100000 --listen 127.0.0.1:PORT
//   korva-server start DIR
//   bench-estacoes DIR [--clientes N] [--segundos S] [--mes M] [--trabalho PASTA]
//
// First the four layouts run alone, once, as the reference; then the load.
// Prints "name: value" lines: reports per minute, the median and 95th
// percentile time of each layout, the log-in time, failures, reports that
// differ from the reference (their text, the print time and user left out), the
// server's peak memory (the proportional set size of its processes, summed,
// sampled every half second) and each workstation's peak resident memory.
// The users it makes (BENCH1 ... BENCHn, BENCHW) stay for the next run.

#include "RelatorioSemTela.h"
#include "host/HostSession.h"
#include "platform/core/Errors.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

// Measures a server under load by starting its own executable again in other roles. The
// orchestrator makes the users, takes a reference run, then starts one writer and N workstations
// while a thread samples the server's memory. Each child logs in with its user's settings file and
// reports on standard output in lines of words separated by spaces, which the orchestrator parses
// after the child ends. The reference must be complete before the load starts, because each
// report's digest is compared with it.
void line(const QString& name, const QString& value)
{
    std::printf("%s: %s\n", name.toUtf8().constData(), value.toUtf8().constData());
    std::fflush(stdout);
}

// The children are started from this same executable, so they understand the role options and
// print the lines the orchestrator parses.
QString program()
{
    return QCoreApplication::applicationFilePath();
}

// korva-server is expected in the same folder as this executable.
QString serverTool()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("korva-server"));
}

// The name is also the PDF's file name, a field of the R line and the key of the reference and the
// times, so it must not contain a space.
struct Layout {
    const char* name;
    QStringList args;
};

// The reference check in orchestrate expects exactly four layouts; a change in their number must
// be made there too.
std::vector<Layout> layouts()
{
    return {{"itens", {QStringLiteral("--tipo"), QStringLiteral("itens"), QStringLiteral("--vencimentos"), QStringLiteral("--patrimonio")}},
            {"data", {QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--agrupamento"), QStringLiteral("data")}},
            {"fornecedor", {QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--agrupamento"), QStringLiteral("fornecedor")}},
            {"nota", {QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--agrupamento"), QStringLiteral("nota")}}};
}

// The text of a PDF, the print date and time and the user's name (each page
// header shows them) left out: equal for equal reports.
QString digest(const QString& pdf, const QString& user)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(600000))
        return QStringLiteral("pdftotext?");
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Matches a date followed by a time, such as 31/01/2026 14:05. Dates without a time stay in
    // the text, so the report's own dates still count in the comparison.
    static const QRegularExpression printTime(QStringLiteral("\\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}"));
    text.remove(printTime);
    text.remove(user);
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// A code of -1 stands for a program that could not be started or did not exit normally.
struct Run {
    int code = -1;
    QString out, err;
};

// Runs a program to its end with no time limit and keeps both of its output channels. The exit
// code is used just for a normal exit, as it means nothing after a crash.
Run run(const QString& prog, const QStringList& args)
{
    QProcess p;
    p.start(prog, args);
    Run r;
    if (!p.waitForFinished(-1))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// ---- a workstation: one log-in, the four layouts again and again ----
int client(const QString& file, int seconds, int month, const QString& work, bool once)
{
    QElapsedTimer login;
    login.start();
    // One session serves all the rounds, so the log-in cost is paid and measured once, apart from
    // the report times.
    HostSession session(file, 1);
    std::printf("LOGIN %lld\n", login.elapsed());
    // The period runs from the first to the last day of the month: one month on and one day back,
    // so month 2 gives 01/02/2026 to 28/02/2026.
    const QDate first(2026, month, 1);
    const QStringList period = {QStringLiteral("--inicial"), first.toString(QStringLiteral("dd/MM/yyyy")), QStringLiteral("--final"),
                                first.addMonths(1).addDays(-1).toString(QStringLiteral("dd/MM/yyyy"))};
    QElapsedTimer clock;
    clock.start();
    // The time is checked after a full round of layouts. Each workstation therefore makes at least
    // one round, which is what the reference run relies on, and the last round may end after the
    // time is up.
    do {
        for (const Layout& l : layouts()) {
            const QString pdf = QDir(work).filePath(QString::fromLatin1(l.name) + QStringLiteral(".pdf"));
            QString error;
            const auto options = OpcoesNotas::analisa(l.args + period + QStringList{QStringLiteral("--saida"), pdf}, error);
            if (!options)
                throw core::Error(error);
            QElapsedTimer t;
            t.start();
            const int code = geraRelatorioNaSessao(*options, session);
            // Taken before the digest, so the run of pdftotext is not in the report's time. It
            // still takes up part of the loop, and so lowers the reports per minute.
            const qint64 ms = t.elapsed();
            // A failed report gets a dash, so that its line still has the five fields the
            // orchestrator looks for.
            const QString d = code == 0 ? digest(pdf, session.userName()) : QStringLiteral("-");
            QFile::remove(pdf);
            // The fields are the mark, layout, milliseconds, exit code and digest, as in "R itens
            // 1840 0" followed by the digest. The parser in orchestrate depends on their order and
            // number.
            std::printf("R %s %lld %d %s\n", l.name, ms, code, d.toLatin1().constData());
            std::fflush(stdout);
        }
    } while (!once && clock.elapsed() < qint64(seconds) * 1000);
    // The peak covers the whole life of this process, hence it is read last. Linux gives it in
    // kilobytes, and RUSAGE_SELF leaves out the pdftotext children.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("RSS %ld\n", u.ru_maxrss);
    return 0;
}

// ---- the writer: invoices and items into another month, one statement a call ----
int writer(const QString& file, int seconds, int month)
{
    // Fetches the highest invoice and item keys in use, plus an existing supplier and category for
    // the new rows to refer to.
    const Run max = run(serverTool(), {QStringLiteral("sql"), file,
                                       QStringLiteral("SELECT (SELECT MAX(SEQUENCIAL_NOTA_ENTRADA) FROM KORVA_MAT.NOTA_ENTRADA) S, "
                                                      "(SELECT MAX(SEQUENCIAL_ITEM_ENTRADA) FROM KORVA_MAT.ITEM_ENTRADA) I, "
                                                      "(SELECT MIN(CODIGO_FORNECEDOR) FROM KORVA_MAT.FORNECEDOR) F, "
                                                      "(SELECT MIN(SEQUENCIAL_CATEGORIA_ENTRADA) FROM KORVA_MAT.CATEGORIA_NOTA_ENTRADA) C FROM DUAL")});
    // The first line of the output holds the column names and the second the values, separated by
    // tabs. A missing second line yields fewer than four values and ends the writer with an error.
    const QStringList v = max.out.split(QLatin1Char('\n')).value(1).split(QLatin1Char('\t'));
    if (max.code != 0 || v.size() < 4)
        throw core::Error(QStringLiteral("escritor: %1").arg(max.err));
    qint64 invoice = v[0].toLongLong(), item = v[1].toLongLong();
    const QString date = QStringLiteral("date:") + QDate(2026, month, 15).toString(Qt::ISODate);
    int written = 0, failed = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(seconds) * 1000) {
        // Keys go on from the highest ones found at the start. Both advance even when an insert
        // fails, so a key is not tried twice. This relies on no one else inserting with these keys
        // during the run.
        ++invoice;
        ++item;
        // The invoice number is kept between 900000 and 1899999: key 100001 gives 900000 + 100001
        // = 1000001.
        const Run a = run(serverTool(), {QStringLiteral("sql"), file, QStringLiteral("--param"), QStringLiteral("S=int:%1").arg(invoice),
                                         QStringLiteral("--param"), QStringLiteral("N=int:%1").arg(900000 + invoice % 1000000), QStringLiteral("--param"),
                                         QStringLiteral("F=int:") + v[2], QStringLiteral("--param"), QStringLiteral("C=int:") + v[3],
                                         QStringLiteral("--param"), QStringLiteral("D=") + date,
                                         QStringLiteral("INSERT INTO KORVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, "
                                                        "SERIE, CODIGO_FORNECEDOR, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, SEQUENCIAL_CATEGORIA_ENTRADA) "
                                                        "VALUES (:S, 1, :N, '1', :F, :D, :D, 1234.56, :C)")});
        // The single item matches the invoice's total: 2 × 617.28 = 1234.56.
        const Run b = run(serverTool(), {QStringLiteral("sql"), file, QStringLiteral("--param"), QStringLiteral("I=int:%1").arg(item),
                                         QStringLiteral("--param"), QStringLiteral("S=int:%1").arg(invoice),
                                         QStringLiteral("INSERT INTO KORVA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                                                        "NUMERO_ITEM, QUANTIDADE, VALOR_UNITARIO, VALOR_MERCADORIA) VALUES (:I, :S, 1, 2, 617.28, 1234.56)")});
        // Both inserts must succeed for the pair to count as written; one failing call makes the
        // pair a failure.
        if (a.code == 0 && b.code == 0) {
            ++written;
        } else {
            ++failed;
            std::fprintf(stderr, "%s%s", a.err.toUtf8().constData(), b.err.toUtf8().constData());
        }
    }
    // This line is not parsed; the orchestrator prints it whole as the value of "writer".
    std::printf("WRITTEN %d FAILED %d\n", written, failed);
    return 0;
}

// ---- the server's memory: its processes' proportional set sizes, summed ----
qint64 serverPss(const QString& dir)
{
    // PostgreSQL writes the process id of its main process on the first line of this file. Without
    // the file the sum is 0.
    QFile pidFile(QDir(dir).filePath(QStringLiteral("pgdata/postmaster.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray postmaster = pidFile.readLine().trimmed();
    qint64 total = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The fourth field of stat is the parent's process id. The server's other processes are
        // children of the main one, so the sum takes the main process and those with it as parent.
        const QList<QByteArray> f = stat.readAll().split(' ');
        if (pid.toLatin1() != postmaster && (f.size() < 4 || f[3] != postmaster))
            continue;
        // The proportional size divides each shared page among the processes that map it, so the
        // server's shared memory is not counted once per connection. A process that has ended
        // since the listing, or whose file may not be read, is skipped.
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        // The colon keeps out longer names such as Pss_Anon. A line with "5120 kB" after the mark
        // adds 5120, so the total is in kilobytes.
        for (const QByteArray& l : rollup.readAll().split('\n'))
            if (l.startsWith("Pss:"))
                total += l.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    return total;
}

// Picks the value at the nearest rank, without interpolating. With 20 values and p = 0.95 the
// index is 0.95 × 19 + 0.5 = 18.55, cut to 18, the second largest; p = 1.0 gives the largest. The
// vector is taken by value so that sorting leaves the caller's order alone. An empty one gives 0.
double percentile(std::vector<qint64> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return double(v[i]);
}

QString userFile(const QString& work, const QString& user)
{
    return QDir(work).filePath(user + QStringLiteral("/notaentrada.ini"));
}

// The settings file is the sole sign that the user was made before; the server is not asked. For a
// user whose file exists the companies are not applied again.
void ensureUser(const QString& dir, const QString& work, const QString& user, const QString& companies)
{
    const QString file = userFile(work, user);
    if (QFileInfo::exists(file))
        return;
    QDir().mkpath(QFileInfo(file).absolutePath());
    const Run r = run(serverTool(), {QStringLiteral("user"), QStringLiteral("add"), dir, user, QStringLiteral("--empresas"), companies,
                                     QStringLiteral("--out"), file});
    if (r.code != 0)
        throw core::Error(QStringLiteral("user add %1: %2").arg(user, r.err));
}

int orchestrate(const QString& dir, int clients, int seconds, int month, QString work)
{
    // Declared first so that the folder outlives the child processes that write in it.
    QTemporaryDir scratch;
    if (work.isEmpty())
        work = scratch.path();
    QDir().mkpath(work);
    const Run list = run(serverTool(), {QStringLiteral("sql"), dir, QStringLiteral("SELECT CODIGO_EMPRESA FROM KORVA_FIS.EMPRESA ORDER BY 1")});
    // Drops the line with the column name and joins the rest with commas: codes 1 and 2 become
    // "1,2", the list given to each new user.
    QStringList companyList = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
    if (list.code != 0 || companyList.isEmpty())
        throw core::Error(QStringLiteral("empresas: %1").arg(list.err));
    const QString companies = companyList.join(QLatin1Char(','));
    for (int i = 1; i <= clients; ++i)
        ensureUser(dir, work, QStringLiteral("BENCH%1").arg(i), companies);
    ensureUser(dir, work, QStringLiteral("BENCHW"), companies);

    // Starts one workstation with an output folder of its own, as the PDFs of all workstations
    // have the same names. The process is returned by pointer because a QProcess cannot be copied,
    // and destroying it would kill the running child.
    auto startClient = [&](const QString& user, bool once) {
        auto p = std::make_unique<QProcess>();
        const QString out = QDir(work).filePath(user + QStringLiteral("/saida"));
        QDir().mkpath(out);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->setStandardErrorFile(QProcess::nullDevice());
        QStringList args = {QStringLiteral("--cliente"), userFile(work, user), QStringLiteral("--segundos"), QString::number(seconds),
                            QStringLiteral("--mes"), QString::number(month), QStringLiteral("--trabalho"), out};
        if (once)
            args << QStringLiteral("--uma-vez");
        p->start(program(), args);
        return p;
    };

    // The reference: each layout alone on the server.
    std::map<QString, QString> reference;
    {
        auto p = startClient(QStringLiteral("BENCH1"), true);
        p->waitForFinished(-1);
        for (const QByteArray& l : p->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = l.split(' ');
            // Takes in reports that ended with code 0. Their digests become the reference, and
            // their times are printed as those of an unloaded server.
            if (f.size() == 5 && f[0] == "R" && f[3] == "0") {
                reference[QString::fromLatin1(f[1])] = QString::fromLatin1(f[4]);
                line(QStringLiteral("alone %1 ms").arg(QString::fromLatin1(f[1])), QString::fromLatin1(f[2]));
            }
        }
        // A layout without a reference digest would make each of its reports under load count as
        // different, so the run stops here.
        if (reference.size() != 4)
            throw core::Error(QStringLiteral("a referência não saiu: %1").arg(QString::fromUtf8(p->readAllStandardError())));
    }

    // Shared between this thread and the sampler, hence atomic. Sampling starts after the
    // reference run, so the peak belongs to the load. The sampler alone writes serverPeak, so
    // reading it and storing the larger value loses no update.
    std::atomic<bool> sampling{true};
    std::atomic<qint64> serverPeak{0};
    std::thread sampler([&] {
        while (sampling) {
            serverPeak = std::max(serverPeak.load(), serverPss(dir));
            QThread::msleep(500);
        }
    });
    QElapsedTimer wall;
    wall.start();
    QProcess w;
    // The writer works in December, or in November when December is the month measured. The
    // printed month keeps its data, so the reports can be compared with the reference.
    w.start(program(), {QStringLiteral("--escritor"), userFile(work, QStringLiteral("BENCHW")), QStringLiteral("--segundos"),
                        QString::number(seconds), QStringLiteral("--mes"), QString::number(month == 12 ? 11 : 12)});
    std::vector<std::unique_ptr<QProcess>> ps;
    for (int i = 1; i <= clients; ++i)
        ps.push_back(startClient(QStringLiteral("BENCH%1").arg(i), false));
    std::map<QString, std::vector<qint64>> times;
    std::vector<qint64> logins, rss;
    int reports = 0, failures = 0, differ = 0;
    // The workstations are waited for in the order they were started; one that ended earlier is
    // simply read later. The loop is over when the slowest has ended.
    for (auto& p : ps) {
        p->waitForFinished(-1);
        // A workstation that crashes or exits with an error counts as one failure, on top of its
        // failed reports. The lines it had printed are still read.
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            ++failures;
        for (const QByteArray& l : p->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = l.split(' ');
            if (f.size() == 2 && f[0] == "LOGIN")
                logins.push_back(f[1].toLongLong());
            else if (f.size() == 2 && f[0] == "RSS")
                rss.push_back(f[1].toLongLong());
            else if (f.size() == 5 && f[0] == "R") {
                // Failed reports are neither timed nor compared, and do not count in the reports
                // per minute.
                if (f[3] != "0") {
                    ++failures;
                    continue;
                }
                ++reports;
                times[QString::fromLatin1(f[1])].push_back(f[2].toLongLong());
                if (reference[QString::fromLatin1(f[1])] != QString::fromLatin1(f[4]))
                    ++differ;
            }
        }
    }
    // Taken before waiting for the writer, so its last statements do not lengthen the time.
    // Log-ins and the final rounds are included: 480 reports in 126000 ms, or 2.1 minutes, give
    // 228.6 per minute.
    const double minutes = double(wall.elapsed()) / 60000.0;
    w.waitForFinished(-1);
    // The sampler may finish its half-second sleep first. It must be joined before this function
    // returns, as it uses local variables by reference.
    sampling = false;
    sampler.join();

    line(QStringLiteral("workstations"), QString::number(clients));
    line(QStringLiteral("seconds"), QString::number(seconds));
    line(QStringLiteral("reports"), QString::number(reports));
    line(QStringLiteral("reports per minute"), QString::number(double(reports) / minutes, 'f', 1));
    for (const Layout& l : layouts()) {
        const auto& t = times[QString::fromLatin1(l.name)];
        line(QStringLiteral("%1 median ms").arg(QString::fromLatin1(l.name)), QString::number(percentile(t, 0.5), 'f', 0));
        line(QStringLiteral("%1 p95 ms").arg(QString::fromLatin1(l.name)), QString::number(percentile(t, 0.95), 'f', 0));
    }
    line(QStringLiteral("log-in median ms"), QString::number(percentile(logins, 0.5), 'f', 0));
    line(QStringLiteral("log-in max ms"), QString::number(percentile(logins, 1.0), 'f', 0));
    line(QStringLiteral("failures"), QString::number(failures));
    line(QStringLiteral("reports unlike the reference"), QString::number(differ));
    line(QStringLiteral("writer"), QString::fromUtf8(w.readAllStandardOutput()).trimmed());
    line(QStringLiteral("server peak PSS MB"), QString::number(double(serverPeak) / 1024.0, 'f', 1));
    line(QStringLiteral("workstation peak RSS MB (max)"), QString::number(percentile(rss, 1.0) / 1024.0, 'f', 1));
    line(QStringLiteral("workstation peak RSS MB (median)"), QString::number(percentile(rss, 0.5) / 1024.0, 'f', 1));
    // The exit code reflects failures alone; differing reports and the writer's failed inserts
    // show in the printed lines.
    return failures == 0 ? 0 : 1;
}

// Gives the fallback when the option is absent or has nothing after it. A value that is not a
// number becomes 0.
int intOption(const QStringList& args, const QString& name, int fallback)
{
    const int i = int(args.indexOf(name));
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

// Gives an empty string when the option is absent or comes last; for --trabalho the orchestrator
// then uses a temporary folder.
QString textOption(const QStringList& args, const QString& name)
{
    const int i = int(args.indexOf(name));
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

} // namespace

int main(int argc, char** argv)
{
    // Lets the program run without a display. It must be set before QApplication is constructed,
    // which loads the platform plugin; a value already set is kept, and the children inherit it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        const int seconds = intOption(args, QStringLiteral("--segundos"), 120);
        // Keeps the month valid for the dates built from it; 13 becomes 12.
        const int month = std::clamp(intOption(args, QStringLiteral("--mes"), 1), 1, 12);
        if (args.contains(QStringLiteral("--cliente")))
            return client(textOption(args, QStringLiteral("--cliente")), seconds, month, textOption(args, QStringLiteral("--trabalho")),
                          args.contains(QStringLiteral("--uma-vez")));
        if (args.contains(QStringLiteral("--escritor")))
            return writer(textOption(args, QStringLiteral("--escritor")), seconds, month);
        // The database folder must come before the options; otherwise the usage is shown and the
        // exit code is 2.
        if (args.size() < 2 || args[1].startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "uso: bench-estacoes PASTA [--clientes N] [--segundos S] [--mes M] [--trabalho PASTA]\n");
            return 2;
        }
        return orchestrate(QFileInfo(args[1]).absoluteFilePath(), intOption(args, QStringLiteral("--clientes"), 20), seconds, month,
                           textOption(args, QStringLiteral("--trabalho")));
    } catch (const std::exception& e) {
        // The project's own errors carry their text in message(); other exceptions have what()
        // alone.
        const auto* error = dynamic_cast<const core::Error*>(&e);
        std::fprintf(stderr, "bench-estacoes: %s\n", error ? error->message().toUtf8().constData() : e.what());
        return 1;
    }
}
