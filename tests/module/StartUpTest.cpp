/*
 * Follows the module through its life without a server: start-up, hand-over of a connection,
 * LibExit and unload. Start-up creates the hidden windows and the data module, LibExit releases
 * those four objects, and unload then removes the application object and any modeless report
 * dialogs. The tests hold on to objects through destroyed signals and QPointer, so they can tell a
 * hidden window from a deleted one. Module::instance() is shared by all tests in the program, so
 * each must leave it in a state its tear-down can unload.
 */
#include "support/ModalDriver.h"
#include "ModuleFixture.h"

#include "module/data/TDataModule_Library.h"
#include "module/errors/TF_Erro.h"
#include "module/lookup/TF_PesquisaGlobal.h"
#include "module/lookup/TF_PesquisaGlobal2.h"
#include "platform/core/Errors.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Connection.h"
#include "platform/ui/Application.h"
#include "platform/db/drivers/SqliteDriver.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QtTest/QTest>
#include <sqlite3.h>

namespace {

// Finds dialogs by object name among all widgets, hidden ones included; that name is also what the
// cast to QDialog relies on.
QList<QDialog*> reportDialogs()
{
    QList<QDialog*> found;
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("F_Relatorio_Nota_Entrada"))
            found << static_cast<QDialog*>(w);
    return found;
}

} // namespace

// Uses plain TEST because it drives startUp and unload itself; under ModuleTest the module would
// already be started and the first startUp here would throw.
TEST(ModuleStartUp, CreatesTheModuleWideObjectsHiddenAndSetsTheDateFormat)
{
    testsupport::app();
    // A format different from the expected one is put in place first, so dd/mm/yyyy afterwards can
    // only come from startUp.
    core::moduleSettings().shortDateFormat = QStringLiteral("yyyy-mm-dd");
    Module& m = Module::instance();
    m.startUp();
    ASSERT_NE(m.application(), nullptr);
    QWidget* owner = m.application()->mainWindow();

    struct Window {
        QDialog* dialog;
        const char* title;
        QSize size;
    };
    const Window windows[] = {
        {m.F_PesquisaGlobal, "Pesquisa ", QSize(426, 336)},
        {m.F_PesquisaGlobal2, "Pesquisa ", QSize(705, 440)},
        {m.F_Erro, "Mensagem", QSize(479, 208)},
    };
    for (const Window& w : windows) {
        ASSERT_NE(w.dialog, nullptr);
        EXPECT_FALSE(w.dialog->isVisible());
        EXPECT_EQ(w.dialog->parentWidget(), owner);
        // A QWidget with a parent is normally embedded in it; isWindow confirms these stay
        // separate top-level windows although the main window owns them.
        EXPECT_TRUE(w.dialog->isWindow());
        EXPECT_EQ(w.dialog->windowTitle(), QString::fromUtf8(w.title));
        EXPECT_EQ(w.dialog->size(), w.size);
    }
    ASSERT_NE(m.DataModule_Library, nullptr);
    EXPECT_EQ(m.DataModule_Library->parent(), owner);
    EXPECT_EQ(m.DataModule_Library->Database1.state(), db::Database::State::Closed);
    // Start-up alone installs no error handler; that is left to DBSync.
    EXPECT_FALSE(m.application()->hasErrorHandler());
    EXPECT_EQ(core::moduleSettings().shortDateFormat, QStringLiteral("dd/mm/yyyy"));

    // A second start without an unload is refused, and the running module stays intact enough to
    // be unloaded next.
    EXPECT_THROW(m.startUp(), core::Error);
    m.unload();
    EXPECT_EQ(m.application(), nullptr);
}

class LibExitTest : public ModuleTest {};

TEST_F(LibExitTest, ReleasesInOrderClearingEachReferenceFirstAndTwiceReleasesNothing)
{
    struct Released {
        QString name;
        bool referenceCleared;
    };
    std::vector<Released> released;
    Module& m = module();
    // Records the name and the state of the module's pointer at the moment of destruction. The
    // destroyed signal comes from the QObject destructor, so a pointer already null there was
    // cleared before the delete and not after it. The name is copied when connecting, so the
    // callback never has to read the dying object.
    auto watch = [&](QObject* object, std::function<bool()> cleared) {
        QObject::connect(object, &QObject::destroyed, [&released, cleared, name = object->objectName()] {
            released.push_back({name, cleared()});
        });
    };
    watch(m.F_PesquisaGlobal, [&m] { return m.F_PesquisaGlobal == nullptr; });
    watch(m.F_PesquisaGlobal2, [&m] { return m.F_PesquisaGlobal2 == nullptr; });
    watch(m.F_Erro, [&m] { return m.F_Erro == nullptr; });
    watch(m.DataModule_Library, [&m] { return m.DataModule_Library == nullptr; });

    m.LibExit();
    // Must stop the test on failure, since the loop below indexes four entries.
    ASSERT_EQ(released.size(), 4u);
    const char* order[] = {"F_PesquisaGlobal", "F_PesquisaGlobal2", "F_Erro", "DataModule_Library"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(released[i].name, QString::fromLatin1(order[i]));
        EXPECT_TRUE(released[i].referenceCleared) << order[i];
    }
    EXPECT_EQ(m.F_PesquisaGlobal, nullptr);
    EXPECT_EQ(m.F_PesquisaGlobal2, nullptr);
    EXPECT_EQ(m.F_Erro, nullptr);
    EXPECT_EQ(m.DataModule_Library, nullptr);

    m.LibExit();
    // Still four entries: the second LibExit found null pointers and destroyed nothing more.
    EXPECT_EQ(released.size(), 4u);
    // The application object stays until the library is unloaded.
    EXPECT_NE(m.application(), nullptr);
}

TEST_F(LibExitTest, AfterLibExitTheDatabaseNameIsGoneFromTheSession)
{
    // Finding it as data_base, though it is named Data_Base, shows that the lookup ignores case,
    // and that the name was there before LibExit removed it.
    ASSERT_NE(db::Session::defaultSession().findDatabase(QStringLiteral("data_base")), nullptr);
    module().LibExit();
    EXPECT_EQ(db::Session::defaultSession().findDatabase(QStringLiteral("Data_Base")), nullptr);
}

class ModelessReportTest : public ModuleTest {};

TEST_F(ModelessReportTest, TwoCallsGiveTwoIndependentDialogsThatLiveUntilUnload)
{
    // No driver and no hand-over: a modeless call makes no clock check, so it
    // never touches the database.
    module().executa_rel_nota_entrada(false);
    module().executa_rel_nota_entrada(false);
    const QList<QDialog*> dialogs = reportDialogs();
    ASSERT_EQ(dialogs.size(), 2);
    // QPointer turns null when its dialog is destroyed, so it can be tested after unload, where a
    // raw pointer would dangle.
    QPointer<QDialog> first = dialogs[0];
    QPointer<QDialog> second = dialogs[1];
    EXPECT_NE(first, second);
    for (QDialog* d : dialogs) {
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(d->isModal());
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Notas Entrada"));
        // The main window is the parent, which ties the dialogs to the application object rather
        // than to what LibExit releases.
        EXPECT_EQ(d->parentWidget(), module().application()->mainWindow());
    }

    first->close();
    QCoreApplication::processEvents();
    ASSERT_FALSE(first.isNull()) << "closing a modeless dialog only hides it";
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());

    // LibExit does not release them; unloading the library does.
    module().LibExit();
    EXPECT_FALSE(first.isNull());
    EXPECT_FALSE(second.isNull());
    module().unload();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    module().startUp(); // for TearDown
}

class HandOverTest : public ModuleTest {};

// DBSync installs the error handler before it looks at the handle, so a refused hand-over still
// leaves the handler in place. The database itself must come out unchanged: closed, with its
// earlier parameters.
TEST_F(HandOverTest, ForeignHandleIsRefusedAfterTheHandlerIsInstalled)
{
    db::Session other;
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    // The handle belongs to the session named other, while the module looks in its own, so a
    // working connection is refused all the same.
    const auto foreign = other.addConnection(std::make_shared<db::Connection>(std::make_unique<db::SqliteDriver>(raw)));

    const QStringList before = module().DataModule_Library->Database1.params().lines();
    EXPECT_THROW(module().DBSync(foreign), core::DatabaseError);
    EXPECT_TRUE(module().application()->hasErrorHandler());
    EXPECT_EQ(module().DataModule_Library->Database1.state(), db::Database::State::Closed);
    EXPECT_EQ(module().DataModule_Library->Database1.params().lines(), before);
    // Zero is the value a handle has before any connection is added, and it is refused in the same
    // way.
    EXPECT_THROW(module().DBSync(0), core::DatabaseError);
}

// Looks at the database object straight after start-up, with no connection made, so these values
// come from the module and not from a host.
TEST_F(HandOverTest, StoredParameterListIsInForceBeforeTheFirstHandOver)
{
    const db::ParamList& params = module().DataModule_Library->Database1.params();
    const std::pair<const char*, const char*> expected[] = {
        {"NET PROTOCOL", "TNS"}, {"OPEN MODE", "READ/WRITE"}, {"SCHEMA CACHE SIZE", "8"},
        {"LANGDRIVER", "BLLT1PT0"}, {"SQLQRYMODE", "SERVER"}, {"SQLPASSTHRU MODE", "SHARED AUTOCOMMIT"},
        {"SCHEMA CACHE TIME", "-1"}, {"MAX ROWS", "-1"}, {"BATCH COUNT", "200"},
        {"ENABLE SCHEMA CACHE", "FALSE"}, {"SCHEMA CACHE DIR", ""}, {"ENABLE BCD", "FALSE"},
        {"ENABLE INTEGERS", "FALSE"}, {"LIST SYNONYMS", "NONE"}, {"ROWSET SIZE", "20"},
        {"BLOBS TO CACHE", "6144"}, {"BLOB SIZE", "8192"}, {"DEFAULT COMPANY", "1"},
    };
    for (const auto& [name, value] : expected) {
        // Presence is checked apart from the value, so a failure tells a missing name from a wrong
        // setting.
        EXPECT_TRUE(params.contains(QString::fromLatin1(name))) << name;
        EXPECT_EQ(params.value(QString::fromLatin1(name)), QString::fromLatin1(value)) << name;
    }
    EXPECT_EQ(module().DataModule_Library->Database1.databaseName(), QStringLiteral("Data_Base"));
    EXPECT_EQ(module().DataModule_Library->Database1.driverName(), QStringLiteral("ORACLE"));
}
