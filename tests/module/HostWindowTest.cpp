/*
 * Tests the host's parts inside the test process: its options, its default paths, the window whose
 * menu drives the module, and the session rows it writes. A HostSession is opened on a database
 * folder, a ModuleLibrary loads the shared library, and a HostWindow is built on both, so they are
 * declared before it. Results are read from the widgets of this process and from korva_session.
 * The end of a run has a fixed order: the window goes first, then LibExit is called, then the
 * library is unloaded.
 */
#include "fixtures/ServerFixture.h"
#include "support/ModalDriver.h"
#include "support/QtApp.h"

#include "host/HostOptions.h"
#include "host/HostSession.h"
#include "host/HostWindow.h"
#include "host/ModuleLibrary.h"
#include "platform/core/Errors.h"
#include "platform/db/Query.h"
#include "platform/server/Server.h"

#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Looks one level deep, through the menus of the menu bar, and returns the first match. The & that
// marks a shortcut key is removed from a copy of each text, so callers give the text as the user
// sees it. Without a match the result is nullptr, which the caller has to check.
QAction* menuAction(QMainWindow& window, const QString& menu, const QString& text)
{
    for (QAction* top : window.menuBar()->actions())
        if (top->text().remove(QLatin1Char('&')) == menu && top->menu())
            for (QAction* a : top->menu()->actions())
                if (a->text().remove(QLatin1Char('&')) == text)
                    return a;
    return nullptr;
}

// QPointer turns null when its widget is deleted, so a list taken now can later show which dialogs
// are gone. The search goes by object name because the window title changes with the language.
QList<QPointer<QWidget>> reportWindows()
{
    QList<QPointer<QWidget>> found;
    for (QWidget* w : QApplication::allWidgets())
        if (w->isWindow() && w->objectName() == QLatin1String("F_Relatorio_Nota_Entrada"))
            found << w;
    return found;
}

} // namespace

TEST(HostOptions, ParsesItsOptions)
{
    QString error;
    auto options = HostOptions::parse({QStringLiteral("--check"), QStringLiteral("--db"), QStringLiteral("/x"),
                                       QStringLiteral("--language"), QStringLiteral("2"), QStringLiteral("--company"),
                                       QStringLiteral("5"), QStringLiteral("--library"), QStringLiteral("/l.so")},
                                      error);
    ASSERT_TRUE(options) << error.toStdString();
    EXPECT_TRUE(options->check);
    EXPECT_EQ(options->databaseFolder, QStringLiteral("/x"));
    EXPECT_EQ(options->language, 2);
    EXPECT_EQ(options->company, 5);
    EXPECT_EQ(options->library, QStringLiteral("/l.so"));

    // 0 and 4 lie just outside the languages 1 to 3. For a company, a sign, an exponent, a leading
    // blank and 1000000 are all refused. An empty value counts as an error just like a missing
    // one, and a repeated option is refused instead of letting the last one win.
    const QStringList bad[] = {{QStringLiteral("--language"), QStringLiteral("0")},
                               {QStringLiteral("--company"), QStringLiteral("-1")},
                               {QStringLiteral("--library")},
                               {QStringLiteral("db")},
                               {QStringLiteral("--db"), QString()},
                               {QStringLiteral("--library"), QString()},
                               {QStringLiteral("--language"), QStringLiteral("4")},
                               {QStringLiteral("--company"), QStringLiteral("1e2")},
                               {QStringLiteral("--company"), QStringLiteral(" 1")},
                               {QStringLiteral("--company"), QStringLiteral("1000000")},
                               {QStringLiteral("--db"), QStringLiteral("/a"), QStringLiteral("--db"), QStringLiteral("/b")}};
    for (const QStringList& arguments : bad) {
        // Cleared on each pass, so that a message left from the case before cannot satisfy the
        // check below.
        error.clear();
        EXPECT_FALSE(HostOptions::parse(arguments, error)) << arguments.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(HostOptions, DemoDatabaseIsFoundFromTheEnvironmentOrAboveTheExecutable)
{
    testsupport::app();
    // The variable belongs to the whole process, so its value is put back at the end. An empty
    // result is restored as unset, since qgetenv returns the same for both.
    const QByteArray saved = qgetenv("NOTAS_DEMO_DB");
    qunsetenv("NOTAS_DEMO_DB");
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("demo/db")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("build/bin")));
    const QString bin = root.filePath(QStringLiteral("build/bin"));
    EXPECT_EQ(HostOptions::defaultDatabaseFolder(bin), QDir::cleanPath(root.filePath(QStringLiteral("demo/db"))));
    // Only folders were created above, so this path is worked out without the library having to
    // exist.
    EXPECT_EQ(HostOptions::defaultLibrary(bin), QDir::cleanPath(root.filePath(QStringLiteral("build/lib/libnotaentrada.so"))));
    qputenv("NOTAS_DEMO_DB", "/elsewhere/db");
    // The variable wins over the demo folder found above bin, and its value is returned as it
    // stands.
    EXPECT_EQ(HostOptions::defaultDatabaseFolder(bin), QStringLiteral("/elsewhere/db"));
    if (saved.isEmpty())
        qunsetenv("NOTAS_DEMO_DB");
    else
        qputenv("NOTAS_DEMO_DB", saved);
}

TEST(HostWindow, MenuDrivesTheModuleLoadedAtRunTime)
{
    testsupport::app();
    fixtures::ServerDatabase database(10);
    HostSession session(database.dir(), 1);
    ModuleLibrary library(QStringLiteral(NOTAS_MODULE_LIBRARY));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    {
        // The window lives in this block so that it is destroyed before LibExit and unload below.
        HostWindow window(session, library, 2);
        ASSERT_TRUE(window.handOver());

        QAction* modal = menuAction(window, QStringLiteral("Relatórios"), QStringLiteral("Notas Entrada"));
        QAction* modeless = menuAction(window, QStringLiteral("Relatórios"), QStringLiteral("Notas Entrada (não modal)"));
        QAction* handOver = menuAction(window, QStringLiteral("Arquivo"), QStringLiteral("Entregar a conexão ao módulo"));
        ASSERT_TRUE(modal && modeless && handOver);

        testsupport::ModalDriver driver;
        bool shown = false;
        // Set up before the trigger, because showing a modal dialog holds trigger() until the
        // dialog closes; this callback is what closes it.
        driver.whenModal([&](QWidget* w) {
            // The host handed over language 2.
            shown = w->windowTitle() == QLatin1String("Facturas de entrada");
            static_cast<QDialog*>(w)->reject();
        });
        modal->trigger();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(reportWindows().isEmpty()) << "the modal dialog is released when it closes";

        modeless->trigger();
        modeless->trigger();
        // The modeless entry makes a new dialog each time instead of raising the one already open.
        EXPECT_EQ(reportWindows().size(), 2);

        // The hand-over again: new rows, consumed again.
        handOver->trigger();
        // A second Database adopts the host's connection, so the count is taken in the very
        // session that wrote the rows.
        db::Database own(db::Session::defaultSession());
        own.setDatabaseName(QStringLiteral("CHECK"));
        own.adopt(session.handle());
        db::Query q;
        q.setDatabase(&own);
        q.setSql({QStringLiteral("select count(*) from korva.korva_session")});
        q.open();
        EXPECT_EQ(q.field(0).asInteger(), 0);
    }
    library.LibExit();
    const auto windows = reportWindows();
    // Both dialogs have outlived the window and LibExit.
    EXPECT_EQ(windows.size(), 2);
    ASSERT_TRUE(library.unload());
    // The list was taken before unloading, so null pointers here show that the dialogs were
    // deleted along with the library and were not left running code that is no longer loaded.
    for (const auto& w : windows)
        EXPECT_TRUE(w.isNull());
}

TEST(HostWindow, SessionRowsCarryNoPassword)
{
    testsupport::app();
    fixtures::ServerDatabase database(10);
    HostSession session(database.dir(), 3);
    // The names come back without the prefix, in the order of n_value; the table read below holds
    // them with *BDE* in front.
    EXPECT_EQ(session.writeSessionRows(2),
              (QStringList{QStringLiteral("SERVER NAME"), QStringLiteral("USER NAME"), QStringLiteral("DEFAULT COMPANY"),
                           QStringLiteral("LANGUAGE")}));
    db::Database own(db::Session::defaultSession());
    own.setDatabaseName(QStringLiteral("CHECK"));
    own.adopt(session.handle());
    db::Query q;
    q.setDatabase(&own);
    q.setSql({QStringLiteral("select name, c_value from korva.korva_session order by n_value")});
    q.open();
    QStringList rows;
    for (; !q.eof(); q.next()) {
        rows << q.field(0).asString() + QLatin1Char('=') + q.field(1).asString();
        EXPECT_FALSE(q.field(1).asString().contains(database.settings().password));
        EXPECT_FALSE(q.field(1).asString().contains(database.settings().rolePassword));
    }
    EXPECT_EQ(rows, (QStringList{QStringLiteral("*BDE*SERVER NAME=") + database.settings().server,
                                 QStringLiteral("*BDE*USER NAME=") + database.settings().user,
                                 QStringLiteral("*BDE*DEFAULT COMPANY=3"), QStringLiteral("*BDE*LANGUAGE=2")}));
    // Written again, the rows replace the earlier ones.
    session.writeSessionRows(1);
    q.close();
    // Closed and opened again to run the select anew. Had the second writing only added its rows,
    // there would be 8.
    q.open();
    EXPECT_EQ(q.recordCount(), 4);
}
