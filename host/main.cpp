// veldoria-host: opens the database, leaves the session rows, loads the module
// library, hands over its connection and offers the module's report.

#include "host/HostCheck.h"
#include "host/HostOptions.h"
#include "host/HostSession.h"
#include "host/HostWindow.h"
#include "host/ModuleLibrary.h"
#include "platform/core/CommandLine.h"
#include "platform/core/Errors.h"
#include "platform/core/Secrets.h"

#include <QApplication>
#include <cstdio>
#include <memory>

// Starts the host, runs either the automatic check or the window, and returns the exit code: 2 for
// a command line that is not understood, 1 for a failed step, otherwise that of the event loop.
// The normal run opens the session, loads the library, hands over, and enters the event loop only
// if the hand-over worked. LibExit and unload follow in either case, with the window already gone.
int main(int argc, char** argv)
{
    // This process holds the deployment passwords: no core dump of it.
    core::keepSecretsOutOfCoreDumps();
    QString error;
    const auto options = HostOptions::parse(core::CommandLine::arguments(argc, argv), error);
    if (!options) {
        std::fprintf(stderr, "veldoria-host: %s\n%s", error.toUtf8().constData(), HostOptions::usage().toUtf8().constData());
        return 2;
    }
    if (options->help) {
        std::printf("%s", HostOptions::usage().toUtf8().constData());
        return 0;
    }
    const QString folder = core::CommandLine::programFolder(argv[0]);
    // The check needs no display.
    if (options->check && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // The platform plugin is chosen while this object is built, so the variable set above has to
    // be in place by now.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VELDORIA"));
    if (options->check)
        return runCheck(*options, folder);

    const QString database = options->databaseFolder.isEmpty() ? HostOptions::defaultDatabaseFolder(folder)
                                                               : options->databaseFolder;
    // Declared before the library and so destroyed after it: the module is unloaded while the
    // connection it was given is still open.
    std::unique_ptr<HostSession> session;
    QString failure;
    if (!runCaught([&] { session = std::make_unique<HostSession>(database, options->company); }, failure)) {
        std::fprintf(stderr, "veldoria-host: %s\n", failure.toUtf8().constData());
        return 1;
    }
    ModuleLibrary library(options->library.isEmpty() ? HostOptions::defaultLibrary(folder) : options->library);
    if (!library.load()) {
        std::fprintf(stderr, "veldoria-host: %s\n", library.errorString().toUtf8().constData());
        return 1;
    }
    int code = 0;
    {
        // The inner block ends the window's life before LibExit and unload, so it cannot call into
        // a library that is gone.
        HostWindow window(*session, library, options->language);
        if (window.handOver()) {
            window.show();
            code = app.exec();
        } else {
            code = 1;
        }
    }
    // Runs after a failed hand-over too, since the library is loaded by then. A failure is
    // reported but does not keep the library from being unloaded.
    if (!runCaught([&] { library.LibExit(); }, failure)) {
        std::fprintf(stderr, "veldoria-host: LibExit: %s\n", failure.toUtf8().constData());
        code = 1;
    }
    if (!library.unload()) {
        std::fprintf(stderr, "veldoria-host: %s\n", library.errorString().toUtf8().constData());
        code = 1;
    }
    return code;
}
