// Benchmark: the embedded server's log-in, whose cost is the password key
// derivation (PBKDF2-HMAC-SHA256 at the demo database's iterations).
//
//   bench-login [--rounds N]
//
// Prints "name: value" lines: one derivation alone, and one whole log-in to a
// schema-only database made for the run, in CPU seconds of the process (best
// of N rounds each, so a busy machine does not count).

#include "platform/db/Connection.h"
#include "platform/server/Auth.h"
#include "platform/server/Server.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

void line(const char* name, double seconds)
{
    std::printf("%s: %.4f s\n", name, seconds);
    std::fflush(stdout);
}

double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

template <typename F> double best(int rounds, F&& action)
{
    double least = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const double start = cpuSeconds();
        action();
        least = std::min(least, cpuSeconds() - start);
    }
    return least;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());

    const QByteArray salt(16, '\x5a');
    QByteArray key;
    line("pbkdf2_100k", best(rounds, [&] { key = server::auth::pbkdf2Sha256("senha-de-teste", salt, server::defaultKdfIterations); }));

    QTemporaryDir dir;
    server::CreateOptions options;
    options.demoData = false;
    const QString path = dir.filePath(QStringLiteral("db"));
    const core::DeploymentSettings s = server::createDatabase(path, options);
    line("login", best(rounds, [&] { server::connect(path, s.user, s.password); }));
    return key.size() == 32 ? 0 : 1;
}
