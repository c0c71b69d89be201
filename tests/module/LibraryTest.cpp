// The module library as a host sees it: loaded at run time, reached only
// through its three exports, its errors caught by type across the boundary.

#include "support/QtApp.h"

#include "platform/core/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Session.h"
#include "platform/db/drivers/SqliteDriver.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QWidget>
#include <QSet>
#include <cstdint>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using DBSyncFn = void (*)(std::uintptr_t, std::uintptr_t, std::uintptr_t);
using ExecutaFn = void (*)(std::uintptr_t, std::uint8_t);
using LibExitFn = void (*)();

// Holds the library for one scope and finds its exports by name, as a host would. RTLD_NOW
// resolves every symbol while loading, so a missing one fails here and not at some later call.
// After a failed load the function pointers stay null and ok() is false, so tests assert ok()
// before calling anything.
struct Loaded {
    void* handle = nullptr;
    DBSyncFn dbSync = nullptr;
    ExecutaFn executa = nullptr;
    LibExitFn libExit = nullptr;

    Loaded()
    {
        handle = dlopen(NOTAS_MODULE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            ADD_FAILURE() << dlerror();
            return;
        }
        dbSync = reinterpret_cast<DBSyncFn>(dlsym(handle, "DBSync"));
        executa = reinterpret_cast<ExecutaFn>(dlsym(handle, "executa_rel_nota_entrada"));
        libExit = reinterpret_cast<LibExitFn>(dlsym(handle, "LibExit"));
    }
    ~Loaded() { unload(); }
    // Clearing the handle makes a second call do nothing, so a test may unload early and still
    // leave the rest to the destructor. The function pointers keep their old values and must not
    // be called afterwards.
    void unload()
    {
        if (handle) {
            EXPECT_EQ(dlclose(handle), 0);
        }
        handle = nullptr;
    }
    bool ok() const { return handle && dbSync && executa && libExit; }
};

} // namespace

// Runs first, before anything in this process has made a QApplication.
TEST(ModuleLibrary, WithoutAQtApplicationTheModuleMakesOneAndUnloadingEndsIt)
{
    // Guards the order of the tests: if an earlier one had made an application, the checks below
    // would prove nothing.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    {
        Loaded lib;
        ASSERT_TRUE(lib.ok());
        // No export has been called yet, so loading alone creates the QApplication.
        EXPECT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
        lib.libExit();
    }
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST(ModuleLibrary, OnlyTheThreeFunctionsAreExported)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral(NOTAS_MODULE_LIBRARY)});
    ASSERT_TRUE(nm.waitForFinished(30000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    // Symbols the linker itself defines in every shared library.
    const QSet<QString> linker{QStringLiteral("__bss_start"), QStringLiteral("_edata"), QStringLiteral("_end"),
                               QStringLiteral("_init"), QStringLiteral("_fini")};
    QMap<QString, QString> ours;
    for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // nm prints address, type letter and name, so the name is the last part and the letter the
        // one before it. T marks an exported function in the code section.
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(parts.size(), 2) << line.toStdString();
        const QString name = parts.last();
        if (!linker.contains(name))
            ours.insert(name, parts.at(parts.size() - 2));
    }
    const QMap<QString, QString> expected{{QStringLiteral("DBSync"), QStringLiteral("T")},
                                          {QStringLiteral("LibExit"), QStringLiteral("T")},
                                          {QStringLiteral("executa_rel_nota_entrada"), QStringLiteral("T")}};
    // The maps are compared whole, so an extra symbol fails the test just as a missing one does.
    EXPECT_EQ(ours, expected) << QStringList(ours.keys()).join(QLatin1Char(' ')).toStdString();
}

TEST(ModuleLibrary, ErrorsOfAnExportAreCaughtByTypeOnTheHostSide)
{
    testsupport::app();
    Loaded lib;
    ASSERT_TRUE(lib.ok());

    // A handle the default session does not know: the access layer refuses it
    // inside the module, and the error arrives here as the class it is.
    db::Session other;
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    const auto foreign = other.addConnection(std::make_shared<db::Connection>(std::make_unique<db::SqliteDriver>(raw)));
    try {
        lib.dbSync(0, foreign, 0);
        ADD_FAILURE() << "DBSync accepted a handle of another session";
    } catch (const core::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QString::number(foreign))) << e.what();
    }
    lib.libExit();
    // Called a second time on purpose: neither the failed DBSync nor the first call may make
    // LibExit fail.
    lib.libExit();
}

TEST(ModuleLibrary, ModelessDialogsLiveUntilTheLibraryIsUnloaded)
{
    testsupport::app();
    Loaded lib;
    ASSERT_TRUE(lib.ok());
    // The dialogs are found by their Portuguese title, which holds because no session rows have
    // set another language here.
    auto reportWindows = [] {
        QList<QPointer<QWidget>> found;
        for (QWidget* w : QApplication::allWidgets())
            if (w->isWindow() && w->windowTitle() == QLatin1String("Notas Entrada"))
                found << w;
        return found;
    };
    // With 0 as the second argument the call returns while its dialog stays open, so two calls
    // leave two visible windows.
    lib.executa(0, 0);
    lib.executa(0, 0);
    const auto windows = reportWindows();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_TRUE(windows[1]->isVisible());
    lib.libExit();
    EXPECT_FALSE(windows[0].isNull());
    // Unloaded by hand, not by the destructor, so that the pointers can still be checked
    // afterwards.
    lib.unload();
    EXPECT_TRUE(windows[0].isNull());
    EXPECT_TRUE(windows[1].isNull());
}
