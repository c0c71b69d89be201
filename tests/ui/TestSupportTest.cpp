/*
 * Tests the helpers that let modal windows be driven without a person, along with the button
 * clicker and the temporary folder. A modal exec() blocks its caller, so each action is queued
 * with whenModal before the window opens and the driver runs it while the window is up. Where the
 * helpers are meant to report a problem, the call is wrapped in EXPECT_NONFATAL_FAILURE, which
 * passes only if exactly one failure with the given text occurs.
 */
#include "support/ModalDriver.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

class TestSupport : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::app(); }
};

// A dialog with a name box and OK / Cancel.
class NameDialog : public QDialog {
public:
    NameDialog()
    {
        auto* layout = new QVBoxLayout(this);
        name = new QLineEdit(this);
        // OK is created before Cancel, and tests below rely on it: findChild returns OK, and index
        // 1 of findChildren is Cancel.
        auto* ok = new QPushButton(QStringLiteral("&OK"), this);
        auto* cancel = new QPushButton(QStringLiteral("&Cancela"), this);
        layout->addWidget(name);
        layout->addWidget(ok);
        layout->addWidget(cancel);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    QLineEdit* name;
};

TEST_F(TestSupport, DrivesAModalDialogTypingAndClicking)
{
    NameDialog dialog;
    testsupport::ModalDriver modal;
    modal.whenModal([](QWidget* w) {
        auto* d = static_cast<NameDialog*>(w);
        EXPECT_TRUE(d->isActiveWindow());
        d->name->setFocus();
        QTest::keyClicks(d->name, QStringLiteral("Veldoria"));
        // "OK" finds the button labelled "&OK", so the mnemonic sign may be left out.
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.name->text(), QStringLiteral("Veldoria"));
    EXPECT_EQ(modal.handled(), 1);
    EXPECT_EQ(modal.pending(), 0);
}

TEST_F(TestSupport, ChainsWindowsOpenedFromInsideAnAction)
{
    NameDialog dialog;
    // This slot is connected after the constructor's accept(), so a click on OK first accepts the
    // dialog and then opens the message box from within the same click.
    QObject::connect(dialog.findChild<QPushButton*>(), &QPushButton::clicked, &dialog, [&] {
        QMessageBox::information(&dialog, QStringLiteral("t"), QStringLiteral("Gravado"));
    });
    QStringList seen;
    testsupport::ModalDriver modal;
    modal.whenModal([&](QWidget* w) {
        seen << (dynamic_cast<NameDialog*>(w) ? QStringLiteral("NameDialog") : testsupport::describe(w));
        // Does not return until the message box closes, so the second action has to run nested
        // inside this first one.
        testsupport::clickButton(w, QStringLiteral("OK")); // opens the message box
    });
    modal.whenModal([&](QWidget* w) {
        seen << testsupport::messageText(w);
        EXPECT_EQ(testsupport::messageIcon(w), QMessageBox::Information);
    }); // left open: the driver closes it
    dialog.exec();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("NameDialog"), QStringLiteral("Gravado")}));
    EXPECT_EQ(modal.handled(), 2);
}

// A window reused, as the module's lookups are: each showing is driven.
TEST_F(TestSupport, DrivesTheSameWindowShownAgain)
{
    // The same object is executed three times, so the driver must not take a window it has already
    // handled as done.
    NameDialog dialog;
    testsupport::ModalDriver modal;
    QStringList typed;
    for (const QString& name : {QStringLiteral("um"), QStringLiteral("dois"), QStringLiteral("tres")}) {
        modal.whenModal([&typed, name](QWidget* w) {
            auto* d = static_cast<NameDialog*>(w);
            d->name->setText(name);
            typed << name;
            testsupport::clickButton(w, QStringLiteral("OK"));
        });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(dialog.name->text(), name);
    }
    EXPECT_EQ(typed, (QStringList{QStringLiteral("um"), QStringLiteral("dois"), QStringLiteral("tres")}));
    EXPECT_EQ(modal.handled(), 3);
}

TEST_F(TestSupport, ClosesAWindowTheActionLeftOpen)
{
    NameDialog dialog;
    testsupport::ModalDriver modal;
    modal.whenModal([](QWidget*) {});
    // Closing a QDialog rejects it, hence this result. If the driver left the window open, exec()
    // would never return.
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST_F(TestSupport, SharedDriverWorksTheSameWay)
{
    QString text;
    // The text is read while the box is open. Nothing clicks a button, so warning() returns only
    // because the driver closes the box.
    testsupport::whenModal([&](QWidget* w) { text = testsupport::messageText(w); });
    QMessageBox::warning(nullptr, QStringLiteral("t"), QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
    EXPECT_EQ(text, QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
    EXPECT_EQ(testsupport::pendingModalActions(), 0);
}

TEST_F(TestSupport, FailsWhenNoModalWindowAppears)
{
    // No window opens, and qWait keeps the event loop running for 200 ms so that the driver can
    // give up and report.
    EXPECT_NONFATAL_FAILURE(
        {
            testsupport::ModalDriver modal(50);
            modal.whenModal([](QWidget*) {});
            QTest::qWait(200);
        },
        "no modal window appeared");
    // Here the block ends at once without running an event loop, so the report has to come from
    // destroying a driver that still holds an action.
    EXPECT_NONFATAL_FAILURE(
        {
            testsupport::ModalDriver modal(5000);
            modal.whenModal([](QWidget*) {});
        },
        "never ran");
}

TEST_F(TestSupport, ClosesAnUnexpectedModalWindowInsteadOfHanging)
{
    // No action is queued for this box. The driver has to close it as well as report it, or exec()
    // would block the whole test run.
    EXPECT_NONFATAL_FAILURE(
        {
            testsupport::ModalDriver modal(100);
            QMessageBox box(QMessageBox::Critical, QStringLiteral("t"), QStringLiteral("surprise"));
            box.exec();
        },
        "unexpected modal window");
}

TEST_F(TestSupport, ClickButtonReportsMissingAndDisabledButtons)
{
    NameDialog dialog;
    EXPECT_NONFATAL_FAILURE(testsupport::clickButton(&dialog, QStringLiteral("Nada")), "no button");
    dialog.show();
    // Index 1 is Cancel, by order of creation.
    dialog.findChildren<QPushButton*>().at(1)->setEnabled(false);
    EXPECT_NONFATAL_FAILURE(testsupport::clickButton(&dialog, QStringLiteral("&Cancela")), "disabled");
}

TEST_F(TestSupport, TempDirIsAFreshFolderUnderTheTestArea)
{
    // Keeps the path beyond the inner block, so the folder can be looked for after its TempDir is
    // destroyed.
    QString kept;
    {
        testsupport::TempDir dir;
        kept = dir.path();
        EXPECT_TRUE(QDir(dir.path()).exists());
        EXPECT_TRUE(QDir(dir.path()).isEmpty());
        // The variable is optional; the location is checked only when it is set.
        const QString area = qEnvironmentVariable("KORVA_TEST_TMP");
        if (!area.isEmpty()) {
            EXPECT_TRUE(dir.path().startsWith(area));
        }
        EXPECT_TRUE(dir.path().contains(QStringLiteral("TestSupport.TempDirIsAFreshFolderUnderTheTestArea")));
        // Leaves a file in the folder, so removal must cope with contents. Being declared after
        // dir, the file is closed before dir is destroyed.
        QFile file(dir.filePath(QStringLiteral("a.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        // Two folders alive in the same test must not share a path, even though both belong to the
        // same test name.
        testsupport::TempDir second;
        EXPECT_NE(second.path(), dir.path());
    }
    // With KORVA_KEEP_TMP set the folder may remain, so removal is not checked.
    if (qEnvironmentVariableIsEmpty("KORVA_KEEP_TMP")) {
        EXPECT_FALSE(QDir(kept).exists());
    }
}

} // namespace
