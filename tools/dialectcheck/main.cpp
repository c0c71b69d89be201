// korva-dialect-check: the same generated Oracle statements on the embedded
// server and on PostgreSQL, holding the same demo year; every statement whose
// answers differ is printed with the smallest statement that still differs.
//
//   korva-dialect-check --embedded DIR --postgres DIR [--seed N] [--count N] [--minutes M]

#include "tools/dialectcheck/DifferentialChecker.h"

#include "platform/core/DeploymentSettings.h"
#include "platform/core/Errors.h"
#include "platform/server/Server.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <cstdio>

namespace {

// Each server is described by a directory that holds its own settings file, so the two may use
// different users and passwords.
core::DeploymentSettings settingsOf(const QString& dir)
{
    return core::DeploymentSettings::load(QDir(dir).filePath(QString::fromLatin1(core::DeploymentSettings::fileName)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString embedded, postgres;
    // A fixed default, so that runs without --seed draw from the same starting point and can be
    // compared.
    quint64 seed = 1;
    int count = 0;
    double minutes = 0;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Options come in pairs. One at the end of the line gets an empty value here and is turned
        // down below with the usage text.
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        bool ok = true;
        if (a == QLatin1String("--embedded"))
            embedded = value;
        else if (a == QLatin1String("--postgres"))
            postgres = value;
        else if (a == QLatin1String("--seed"))
            seed = value.toULongLong(&ok);
        else if (a == QLatin1String("--count"))
            count = value.toInt(&ok);
        else if (a == QLatin1String("--minutes"))
            minutes = value.toDouble(&ok);
        else
            ok = false;
        if (!ok || value.isEmpty()) {
            err << "uso: korva-dialect-check --embedded DIR --postgres DIR [--seed N] [--count N] [--minutes M]\n";
            return 2;
        }
        // Steps over the value just used, or it would be read as an option.
        ++i;
    }
    // One limit above zero is required, since run() takes zero or less as no limit and would go on
    // for good with both.
    if (embedded.isEmpty() || postgres.isEmpty() || (count <= 0 && minutes <= 0)) {
        err << "uso: korva-dialect-check --embedded DIR --postgres DIR [--seed N] [--count N] [--minutes M]\n";
        return 2;
    }
    try {
        // Not const, because the passwords are wiped from them further down.
        core::DeploymentSettings e = settingsOf(embedded), p = settingsOf(postgres);
        dialectcheck::DifferentialChecker checker(server::connect(embedded, e.user, e.password), server::connect(postgres, p.user, p.password));
        checker.prepare(0, e.rolePassword);
        checker.prepare(1, p.rolePassword);
        // Only after both prepare() calls, which are the last to read the role passwords.
        e.wipePasswords();
        p.wipePasswords();
        // run() takes seconds: --minutes 1.5 becomes 90.
        const dialectcheck::Summary s = checker.run(seed, count, minutes * 60, [&](const dialectcheck::Difference& d) {
            out << "---- difference\n"
                << "statement: " << d.statement << "\n"
                << "minimal:   " << d.minimal << "\n"
                << "embedded:  " << (d.embedded.failed ? "error " : "") << d.embedded.text << "\n"
                << "postgres:  " << (d.postgres.failed ? "error " : "") << d.postgres.text << "\n";
            // Flushed for each difference, so a long run shows its findings at once and keeps them
            // if it is stopped.
            out.flush();
        });
        out << "statements compared: " << s.statements << ", refused alike: " << s.failedAlike << ", differences: " << s.differences << "\n";
        // The exit code is 0 when the servers agreed throughout, 1 for a difference or an error,
        // and 2 for wrong arguments.
        return s.differences == 0 ? 0 : 1;
    } catch (const core::Error& e) {
        // Reached by failures to load, connect or prepare; a statement that a server refuses is
        // caught in answer() and compared instead.
        err << e.message() << "\n";
        return 1;
    }
}
