/*
 * Exercises ui::Application on top of a QApplication that already exists: the single instance, the
 * way errors travel through guard, guarded slots, and the ownership and release of adopted
 * objects. The fixture gives each of its tests an Application of its own. Where a message box is
 * expected, a ModalDriver callback inspects it while it is open, and handled() tells how many came
 * up.
 */
#include "platform/ui/Application.h"

#include "platform/core/Errors.h"
#include "platform/ui/MessageBox.h"

#include "support/ModalDriver.h"
#include "support/QtApp.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The optional lets a test end the Application early with reset(); the reset in TearDown() then
// finds it empty and does nothing. The QApplication is made once for the suite and stays.
class ApplicationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::app(); }
    void SetUp() override { application.emplace(); }
    void TearDown() override { application.reset(); }

    std::optional<ui::Application> application;
};

TEST_F(ApplicationTest, IsTheProcessWideInstanceWhileItLives)
{
    // &*application is the address of the object inside the optional, so this compares identity
    // and not just non-null.
    EXPECT_EQ(ui::Application::instance(), &*application);
    EXPECT_FALSE(application->ownsQApplication());
    EXPECT_THROW(ui::Application second, core::Error);
    application.reset();
    EXPECT_EQ(ui::Application::instance(), nullptr);
}

TEST_F(ApplicationTest, GuardHandsErrorsToTheInstalledHandlerWithTheirType)
{
    QStringList messages;
    QString code;
    application->setErrorHandler([&](const std::exception& e) {
        messages << QString::fromUtf8(e.what());
        // The cast succeeds only if guard passes on the original object by reference; a copy cut
        // down to std::exception would lose the ORA code.
        if (auto* db = dynamic_cast<const core::DatabaseError*>(&e))
            code = db->code();
    });
    testsupport::ModalDriver modal(500); // any box would be a fault

    application->guard([] { throw core::DatabaseError(QStringLiteral("ORA-01476"), QStringLiteral("ORA-01476: divisor is equal to zero")); });
    application->guard([] { throw std::runtime_error("plain failure"); });
    // The free ui::guard has no Application at hand and must find the current instance and its
    // handler.
    ui::guard([] { throw core::ConvertError(QStringLiteral("'x1' is not a valid integer value")); });

    EXPECT_EQ(messages, (QStringList{QStringLiteral("ORA-01476: divisor is equal to zero"), QStringLiteral("plain failure"),
                                     QStringLiteral("'x1' is not a valid integer value")}));
    EXPECT_EQ(code, QStringLiteral("ORA-01476"));
}

TEST_F(ApplicationTest, GuardDropsTheSilentAbort)
{
    int calls = 0;
    application->setErrorHandler([&](const std::exception&) { ++calls; });
    testsupport::ModalDriver modal(500);
    application->guard([] { throw core::SilentAbort(); });
    EXPECT_EQ(calls, 0);
    // Without a handler, other errors get a box. The count staying at 0 shows that the abort is
    // dropped on this path too.
    application->clearErrorHandler();
    application->guard([] { throw core::SilentAbort(); }); // and shows no box without a handler
    EXPECT_EQ(modal.handled(), 0);
}

TEST_F(ApplicationTest, WithoutHandlerShowsAPlainErrorBox)
{
    application->setTitle(QStringLiteral("Veldoria"));
    testsupport::ModalDriver modal;
    // The callback copies what it sees into these locals, because the box may be gone once guard
    // returns.
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    modal.whenModal([&](QWidget* w) {
        text = testsupport::messageText(w);
        icon = testsupport::messageIcon(w);
        caption = w->windowTitle();
        buttons = int(static_cast<QMessageBox*>(w)->buttons().size());
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    application->guard([] { throw core::Error(QStringLiteral("Período inicial e/ou final inválido")); });
    EXPECT_EQ(modal.handled(), 1);
    EXPECT_EQ(text, QStringLiteral("Período inicial e/ou final inválido"));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(caption, QStringLiteral("Veldoria"));
    EXPECT_EQ(buttons, 1);
}

TEST_F(ApplicationTest, AFailingHandlerHasItsOwnErrorShown)
{
    // The error thrown by the handler takes the place of the one it was given, so the box reads
    // "connection lost" and not "first".
    application->setErrorHandler([](const std::exception&) { throw core::Error(QStringLiteral("connection lost")); });
    testsupport::ModalDriver modal;
    QString text;
    modal.whenModal([&](QWidget* w) { text = testsupport::messageText(w); });
    application->guard([] { throw core::Error(QStringLiteral("first")); });
    EXPECT_EQ(text, QStringLiteral("connection lost"));

    // A SilentAbort from the handler ends the matter without a box: the count below is still the 1
    // from the case above.
    application->setErrorHandler([](const std::exception&) { throw core::SilentAbort(); });
    application->guard([] { throw core::Error(QStringLiteral("second")); });
    EXPECT_EQ(modal.handled(), 1);
}

TEST_F(ApplicationTest, AnythingThrownReachesTheHandlerAsAnError)
{
    QString message;
    application->setErrorHandler([&](const std::exception& e) { message = QString::fromUtf8(e.what()); });
    // An int has no what(), so the test asks only for some text and leaves the wording open.
    application->guard([] { throw 42; });
    EXPECT_FALSE(message.isEmpty());
}

TEST_F(ApplicationTest, TheHandlerCanBeReplacedWhileItRuns)
{
    QStringList order;
    application->setErrorHandler([&](const std::exception&) {
        order << QStringLiteral("first");
        // This replaces the closure that is running at that moment. The error in progress still
        // belongs to the first handler; the next one goes to the second.
        application->setErrorHandler([&](const std::exception&) { order << QStringLiteral("second"); });
    });
    application->guard([] { throw core::Error(QStringLiteral("a")); });
    application->guard([] { throw core::Error(QStringLiteral("b")); });
    EXPECT_EQ(order, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

TEST_F(ApplicationTest, GuardedSlotsNeverLetAnErrorReachQt)
{
    QStringList messages;
    application->setErrorHandler([&](const std::exception& e) { messages << QString::fromUtf8(e.what()); });
    QPushButton button;
    int clicks = 0;
    // Fewer arguments than the signal has, and all of them.
    QObject::connect(&button, &QPushButton::clicked, &button, ui::guarded([&] {
                         ++clicks;
                         throw core::Error(QStringLiteral("from a click"));
                     }));
    // Both slots throw on each click, four throws in all, yet only the two errors of the first
    // slot reach the handler. Qt does not support exceptions that leave a slot.
    QObject::connect(&button, &QPushButton::clicked, &button, ui::guarded([&](bool checked) {
                         EXPECT_FALSE(checked);
                         throw core::SilentAbort();
                     }));
    button.click();
    button.click();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(messages, (QStringList{QStringLiteral("from a click"), QStringLiteral("from a click")}));
}

// Records in its destructor whether the caller's pointer was already null. The members are static
// because they are read after the object is gone.
class Tracked : public QDialog {
public:
    static inline Tracked* reference = nullptr;
    static inline bool referenceWasClearedFirst = false;
    ~Tracked() override { referenceWasClearedFirst = reference == nullptr; }
};

TEST_F(ApplicationTest, OwnsAdoptedWindowsAsHiddenTopLevelChildren)
{
    // A QPointer turns null when its object is deleted, which makes the deletion visible after the
    // reset below.
    QPointer<QDialog> dialog = application->adopt(new QDialog);
    QPointer<QObject> helper = application->adopt(new QObject);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), application->mainWindow());
    // Giving a widget a parent normally embeds it there; the dialog must keep its window flag to
    // remain a window of its own.
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(application->mainWindow()->isVisible());
    EXPECT_EQ(helper->parent(), application->mainWindow());

    application.reset();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(helper.isNull());
}

TEST_F(ApplicationTest, ReleaseClearsTheReferenceBeforeDeleting)
{
    Tracked::reference = application->adopt(new Tracked);
    // Cleared after the object is made, so only the destructor run by release() can set it.
    Tracked::referenceWasClearedFirst = false;
    ui::Application::release(Tracked::reference);
    EXPECT_EQ(Tracked::reference, nullptr);
    EXPECT_TRUE(Tracked::referenceWasClearedFirst);
    ui::Application::release(Tracked::reference); // a second release releases nothing
}

TEST_F(ApplicationTest, ReleaseLaterDeletesOnceTheEventIsHandled)
{
    QDialog* window = application->adopt(new QDialog);
    // releaseLater() nulls the caller's pointer at once, so a second pointer follows the object
    // itself. The object outlives the call and goes when qWaitFor() runs the event loop.
    QPointer<QDialog> watch = window;
    ui::Application::releaseLater(window);
    EXPECT_EQ(window, nullptr);
    EXPECT_FALSE(watch.isNull());
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }, 1000));
}

TEST_F(ApplicationTest, MessageBoxHasTheIconOneOkButtonAndTheTitle)
{
    application->setTitle(QStringLiteral("Host"));
    testsupport::ModalDriver modal;
    modal.whenModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // ASSERT_NE returns from this lambda only; it keeps a null box from being used, and the
        // test goes on outside.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Fornecedor não encontrado no Sistema!"));
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Host"));
        EXPECT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons().first()->text(), QStringLiteral("OK"));
        EXPECT_EQ(box->buttonRole(box->buttons().first()), QMessageBox::AcceptRole);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_FALSE(box->isVisible());
    });
    ui::showMessage(QStringLiteral("Fornecedor não encontrado no Sistema!"), QMessageBox::Information);
    EXPECT_EQ(modal.handled(), 1);
}

TEST_F(ApplicationTest, TitleDefaultsToTheExecutablesName)
{
    // Tied to the name of the test executable: renaming that target means changing this text.
    EXPECT_EQ(application->title(), QStringLiteral("ui_application_test"));
}

TEST(ApplicationWithoutInstance, FreeGuardShowsThePlainBox)
{
    testsupport::app();
    // A plain TEST, since the fixture would create an instance. It also needs earlier tests to
    // have destroyed theirs.
    ASSERT_EQ(ui::Application::instance(), nullptr);
    testsupport::ModalDriver modal;
    QString text;
    modal.whenModal([&](QWidget* w) { text = testsupport::messageText(w); });
    ui::guard([] { throw core::Error(QStringLiteral("no module yet")); });
    EXPECT_EQ(text, QStringLiteral("no module yet"));
}

} // namespace
