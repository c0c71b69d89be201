/*
 * Checks how a request for the report dialog behaves when the workstation and server clocks
 * differ, and how the module's error window is installed and used. ClockCheckTest hands the host
 * connection over, sets both clocks a chosen offset apart and then calls executa_rel_nota_entrada.
 * A modal call blocks until its window is closed, so a ModalDriver callback has to be in place
 * before the call. Results are read from what the callback saw and from how many report dialogs
 * still exist. The error tests depend on the hand-over too, since that is what installs the
 * handler.
 */
#include "ServerModuleFixture.h"

#include "support/ModalDriver.h"

#include "module/errors/TF_Erro.h"
#include "platform/core/Errors.h"
#include "platform/server/Server.h"
#include "platform/server/Testing.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPointer>

namespace {

// Counts hidden dialogs as well as visible ones, because allWidgets lists both. A count of 0
// therefore means the dialog was destroyed, not merely closed.
int reportDialogCount()
{
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("F_Relatorio_Nota_Entrada"))
            ++n;
    return n;
}

} // namespace

class ClockCheckTest : public ServerModuleTest {
protected:
    void SetUp() override
    {
        ServerModuleTest::SetUp();
        handOver();
    }
    // The workstation at a time whose fraction of the day is not exact in
    // binary, the server offset from it.
    void clocks(qint64 offsetSeconds)
    {
        // 10:17:23 is 37043 of 86400 seconds, a fraction a double can't hold exactly, so a limit
        // compared in raw days could miss by a rounding error. The sum then goes through
        // QDateTime, which keeps whole milliseconds, before it serves as the server's time.
        const core::DateTime local = core::DateTime::fromParts(2026, 3, 10, 10, 17, 23);
        const core::DateTime server(local.days() + double(offsetSeconds) / 86400.0);
        const core::DateTime serverExact = core::DateTime::fromQDateTime(server.toQDateTime());
        core::DateTime::setClock([local] { return local; });
        server::setClock([serverExact] { return serverExact; });
    }
};

TEST_F(ClockCheckTest, ModalDialogShownWithinThreeHoursEitherWay)
{
    constexpr qint64 hour = 3600;
    // The limit is inclusive: exactly 10800 seconds ahead or behind still shows the dialog.
    const qint64 offsets[] = {3 * hour, -3 * hour, 0, 2 * hour + 59 * 60};
    for (qint64 offset : offsets) {
        clocks(offset);
        bool shown = false;
        testsupport::ModalDriver modal;
        modal.whenModal([&](QWidget* w) {
            shown = w->objectName() == QLatin1String("F_Relatorio_Nota_Entrada");
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Notas Entrada"));
            EXPECT_TRUE(QApplication::modalWindow() != nullptr);
            // Closing the dialog ends the modal call; without it executa_rel_nota_entrada would
            // not return.
            static_cast<QDialog*>(w)->reject();
        });
        module().executa_rel_nota_entrada(true);
        EXPECT_TRUE(shown) << offset;
        EXPECT_EQ(reportDialogCount(), 0) << "released after it closed, offset " << offset;
    }
}

TEST_F(ClockCheckTest, ModalDialogRefusedBeyondThreeHours)
{
    constexpr qint64 hour = 3600;
    // 3 * hour + 1 is 10801 seconds, so a single second over the limit is refused; the difference
    // is not rounded to minutes.
    const qint64 offsets[] = {3 * hour + 60, -(3 * hour + 60), 3 * hour + 1, 24 * hour};
    for (qint64 offset : offsets) {
        clocks(offset);
        testsupport::ModalDriver modal;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        modal.whenModal([&](QWidget* w) {
            text = testsupport::messageText(w);
            icon = testsupport::messageIcon(w);
            EXPECT_EQ(reportDialogCount(), 1) << "the dialog exists, unshown, while the warning is up";
            testsupport::clickButton(w, QStringLiteral("OK"));
        });
        module().executa_rel_nota_entrada(true);
        EXPECT_EQ(text, QStringLiteral("Data/hora do servidor é muito diferente do computador local.")) << offset;
        EXPECT_EQ(icon, QMessageBox::Warning);
        EXPECT_EQ(reportDialogCount(), 0) << "released without having been shown, offset " << offset;
    }
}

TEST_F(ClockCheckTest, ModelessMakesNoClockCheck)
{
    clocks(-24 * 3600);
    // The failure is armed for the SYSDATE query, which still runs when server::setClock has
    // replaced the time. It thus shows whether the server clock was asked for at all.
    server::testing::failNextStatement(hostConnection(), QStringLiteral("ORA-03113: end-of-file on communication channel"),
                                       QStringLiteral("SYSDATE"));
    module().executa_rel_nota_entrada(false);
    EXPECT_EQ(reportDialogCount(), 1);
    // The armed failure is still there: no clock was read.
    EXPECT_THROW(module().executa_rel_nota_entrada(true), core::DatabaseError);
    // The one dialog left is the modeless one from the first call.
    EXPECT_EQ(reportDialogCount(), 1) << "the modal call's dialog was released when the clock query failed";
}

class ErrorHandlerTest : public ServerModuleTest {};

TEST_F(ErrorHandlerTest, AfterHandOverUnhandledErrorsReachTheErrorWindow)
{
    handOver();
    const core::DatabaseError error(QStringLiteral("ORA-01476"), QStringLiteral("ORA-01476: divisor is equal to zero"));
    const QString readable = hostScalar(QStringLiteral("select korva.pkg_erro.mensagem_erro(:1) mensagem from dual"),
                                        {{QStringLiteral("1"), error.message()}});
    // An empty text here would let the comparison with the window's memo pass without proving
    // anything.
    ASSERT_FALSE(readable.isEmpty());

    testsupport::ModalDriver modal;
    QString shown;
    modal.whenModal([&](QWidget* w) {
        EXPECT_EQ(w, module().F_Erro);
        shown = module().F_Erro->Memo1->toPlainText();
        testsupport::clickButton(w, QStringLiteral("OK"));
    });
    module().application()->guard([&] { throw error; });
    // QPlainTextEdit gives its text back with plain line feeds, so the server's CR LF pairs are
    // converted before comparing.
    EXPECT_EQ(shown, QString(readable).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(module().F_Erro->sMensagemTecnica, error.message());
    EXPECT_FALSE(module().F_Erro->isVisible());

    // The silent abort never reaches it.
    module().application()->guard([] { throw core::SilentAbort(); });
    // The count is still 1 from the database error, so SilentAbort opened no second window.
    EXPECT_EQ(modal.handled(), 1);
}

TEST_F(ErrorHandlerTest, LibExitUninstallsTheHandlerWithTheWindow)
{
    handOver();
    // Checked first so that the later absence is the work of LibExit and not of a hand-over that
    // installed nothing.
    ASSERT_TRUE(module().application()->hasErrorHandler());
    module().LibExit();
    EXPECT_FALSE(module().application()->hasErrorHandler());
}
