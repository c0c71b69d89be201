/*
 * Takes the module through its whole life without a user, one named step at a time, and turns the
 * outcome into an exit code. Each step body runs inside runCaught, which converts an exception
 * into one line of text, so Steps can print ok or FAIL and remember the failure. Opening the
 * session, writing its rows and loading the library must succeed in that order, or the run ends
 * there. After that, LibExit and unload run even when DBSync or the dialog step failed.
 */
#include "host/HostCheck.h"

#include "host/HostSession.h"
#include "host/ModuleLibrary.h"
#include "platform/core/Errors.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <cstdio>
#include <memory>

// Handlers are tried from top to bottom, so a database error is matched first and keeps its code
// in the text. On success failure is left as it was, so read it only after a false result.
bool runCaught(const std::function<void()>& step, QString& failure)
{
    try {
        step();
        return true;
    } catch (const core::DatabaseError& e) {
        failure = QStringLiteral("database error %1: %2").arg(e.code().isEmpty() ? QStringLiteral("-") : e.code(), e.message());
    } catch (const core::Error& e) {
        failure = QStringLiteral("error: %1").arg(e.message());
    } catch (const core::SilentAbort&) {
        failure = QStringLiteral("aborted");
    } catch (const std::exception& e) {
        failure = QStringLiteral("unexpected error: %1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    return false;
}

namespace {

class Steps {
public:
    bool step(const QString& name, const std::function<void()>& body)
    {
        QString failure;
        const bool ok = runCaught(body, failure);
        if (ok)
            std::printf("ok    %s\n", name.toUtf8().constData());
        else
            std::printf("FAIL  %s: %s\n", name.toUtf8().constData(), failure.toUtf8().constData());
        // Flushed after each step so that the lines already printed survive if a later step
        // crashes the process.
        std::fflush(stdout);
        // One failed step keeps this false for the rest of the run, whatever follows.
        m_allOk = m_allOk && ok;
        return ok;
    }
    bool allOk() const { return m_allOk; }

private:
    bool m_allOk = true;
};

// Only top-level widgets on screen count. A dialog that exists but is hidden is left out, so it
// still shows up as new once it appears.
QSet<QWidget*> visibleWindows()
{
    QSet<QWidget*> windows;
    for (QWidget* w : QApplication::allWidgets())
        if (w->isWindow() && w->isVisible())
            windows.insert(w);
    return windows;
}

} // namespace

int runCheck(const HostOptions& options, const QString& executableFolder)
{
    Steps steps;
    const QString folder = options.databaseFolder.isEmpty() ? HostOptions::defaultDatabaseFolder(executableFolder)
                                                            : options.databaseFolder;
    const QString libraryPath = options.library.isEmpty() ? HostOptions::defaultLibrary(executableFolder) : options.library;

    // Declared before the library, so it is destroyed after it: on an early return the module is
    // unloaded while its connection is still open.
    std::unique_ptr<HostSession> session;
    if (!steps.step(QStringLiteral("open the host's connection to %1").arg(folder),
                    [&] { session = std::make_unique<HostSession>(folder, options.company); }))
        return 1;
    QStringList rows;
    if (!steps.step(QStringLiteral("write the session rows"), [&] { rows = session->writeSessionRows(options.language); }))
        return 1;

    ModuleLibrary library(libraryPath);
    if (!steps.step(QStringLiteral("load %1").arg(QFileInfo(libraryPath).fileName()), [&] {
            if (!library.load())
                throw core::Error(library.errorString());
        }))
        return 1;

    // A QPointer turns null when the dialog is destroyed, which lets the later steps test it
    // without touching freed memory.
    QPointer<QWidget> dialog;
    if (steps.step(QStringLiteral("DBSync (%1)").arg(rows.join(QStringLiteral(", "))), [&] { library.DBSync(session->handle()); })) {
        steps.step(QStringLiteral("modeless report dialog shown and closed"), [&] {
            // Windows already open are remembered, so a dialog that was there before the call is
            // not taken for the new one.
            const QSet<QWidget*> before = visibleWindows();
            library.executa_rel_nota_entrada(false);
            QCoreApplication::processEvents();
            for (QWidget* w : visibleWindows())
                // Found by name: its caption is in the language handed over.
                if (!before.contains(w) && w->objectName() == QLatin1String("F_Relatorio_Nota_Entrada"))
                    dialog = w;
            if (!dialog)
                throw core::Error(QStringLiteral("no report dialog appeared"));
            dialog->close();
            // Closing may either hide or destroy the dialog. Both pass the test below: a null
            // pointer or an invisible window.
            QCoreApplication::processEvents();
            if (dialog && dialog->isVisible())
                throw core::Error(QStringLiteral("the report dialog did not close"));
        });
    }
    steps.step(QStringLiteral("LibExit"), [&] { library.LibExit(); });
    steps.step(QStringLiteral("unload"), [&] {
        if (!library.unload())
            throw core::Error(library.errorString());
        // A dialog still alive here would run code that is no longer mapped.
        if (dialog)
            throw core::Error(QStringLiteral("the module's report dialog outlived the library"));
    });
    return steps.allOk() ? 0 : 1;
}
