// The engine's print dialog, driven for real.

#include "UiTestUtil.h"

#include "platform/core/Errors.h"
#include "platform/report/Archive.h"
#include "platform/report/PrintDialog.h"
#include "platform/report/Viewer.h"
#include "support/ModalDriver.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QStandardPaths>

using namespace report;
using namespace reporttest;

namespace {

// Fixture for tests that open a real modal window. A test registers with modal what to do in the
// window, then calls printReport, and the handler does the clicking while that call is still
// running.
class PrintDialogTest : public ReportTest {
protected:
    // 25 rows at ten to a page split into 10, 10 and 5, so a range of 2-3 gives two pages and
    // starts at row 11.
    NumberedReport numbered{25}; // three pages
    testsupport::TempDir dir;
    testsupport::ModalDriver modal;
};

TEST_F(PrintDialogTest, OffersItsDefaultsInPortuguese)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    PrintDialog dialog(PrintSetup::forReport(numbered.report, 2));
    EXPECT_EQ(dialog.windowTitle(), "Imprimir - Relatório");
    EXPECT_TRUE(child<QRadioButton>(&dialog, "allPages")->isChecked());
    EXPECT_EQ(child<QRadioButton>(&dialog, "currentPage")->text(), "Página atual");
    EXPECT_EQ(child<QSpinBox>(&dialog, "copies")->value(), 1);
    EXPECT_FALSE(child<QCheckBox>(&dialog, "printToFile")->isChecked());
    EXPECT_EQ(child<QCheckBox>(&dialog, "printToFile")->text(), "Imprimir em arquivo");
    auto* name = child<QLineEdit>(&dialog, "fileName");
    // The field may show the path with the platform's own separators, so it is turned back to
    // forward slashes before comparing with QDir's result.
    EXPECT_EQ(QDir::fromNativeSeparators(name->text()), QDir(documents).filePath("Report.pdf"));
    // The name follows the type while it is the default.
    child<QComboBox>(&dialog, "fileType")->setCurrentIndex(1);
    EXPECT_EQ(QDir::fromNativeSeparators(name->text()), QDir(documents).filePath("ReportArchive.raf"));
    // Once the name has been typed it is no longer the default, so going back to the first type
    // must leave it alone, .raf ending included.
    name->setText("/tmp/mine.raf");
    child<QComboBox>(&dialog, "fileType")->setCurrentIndex(0);
    EXPECT_EQ(name->text(), "/tmp/mine.raf");

    auto* printer = child<QComboBox>(&dialog, "printer");
    // The outcome depends on the machine, so both are covered: no printers leaves the list
    // disabled, otherwise the system's default printer is the one selected.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        EXPECT_FALSE(printer->isEnabled());
    } else {
        EXPECT_EQ(printer->currentText(), QPrinterInfo::defaultPrinterName());
    }
    // Settings that forbid archives leave only PDF.
    numbered.report.setAllowPrintToArchive(false);
    // The setup is taken from the report when forReport is called, so the changed permission is
    // tested with a new setup and a second dialog.
    PrintDialog pdfOnly(PrintSetup::forReport(numbered.report));
    EXPECT_EQ(child<QComboBox>(&pdfOnly, "fileType")->count(), 1);
}

TEST_F(PrintDialogTest, PrintingToAPdfFileThroughTheDialog)
{
    // The device type decides which window printReport opens: Printer brings the print dialog,
    // Screen the preview.
    numbered.report.setDeviceType(Device::Printer);
    const QString file = dir.filePath("out.pdf");
    modal.whenModal([&](QWidget* w) {
        EXPECT_EQ(w->objectName(), "reportPrintDialog");
        printToFile(w, file);
        testsupport::clickButton(w, "OK");
    });
    EXPECT_TRUE(printReport(numbered.report));
    // Nothing pending means the handler really ran; otherwise its own checks would have been
    // skipped unnoticed.
    EXPECT_EQ(modal.pending(), 0);
    EXPECT_EQ(pdfPages(file), 3);
    EXPECT_EQ(numbered.runs, 1);
}

TEST_F(PrintDialogTest, PrintingARangeToAnArchiveThroughTheDialog)
{
    numbered.report.setDeviceType(Device::Printer);
    const QString file = dir.filePath("out.raf");
    modal.whenModal([&](QWidget* w) {
        printToFile(w, file, "Arquivo de relatório");
        // Pages 2 and 3 of the report become pages 0 and 1 of the archive, so its first page holds
        // rows 11 to 20.
        child<QLineEdit>(w, "range")->setText("2-3");
        child<QRadioButton>(w, "rangePages")->setChecked(true);
        testsupport::clickButton(w, "OK");
    });
    EXPECT_TRUE(printReport(numbered.report));
    auto pages = readArchive(file);
    ASSERT_EQ(pages->pageCount(), 2);
    EXPECT_TRUE(pages->page(0)->textStrings().contains("11"));
}

TEST_F(PrintDialogTest, CancelPrintsNothing)
{
    numbered.report.setDeviceType(Device::Printer);
    const QString file = dir.filePath("never.pdf");
    modal.whenModal([&](QWidget* w) {
        // The dialog is filled in completely before cancelling, so a Cancel taken for OK would
        // leave a file and count a run.
        printToFile(w, file);
        testsupport::clickButton(w, "Cancelar");
    });
    EXPECT_FALSE(printReport(numbered.report));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(numbered.runs, 0);
}

TEST_F(PrintDialogTest, OkWithoutAPrinterFailsWithAClearError)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    numbered.report.setDeviceType(Device::Printer);
    // OK is pressed on the untouched defaults. Printing to a file is off there, so the request
    // needs a printer.
    modal.whenModal([&](QWidget* w) { testsupport::clickButton(w, "OK"); });
    try {
        printReport(numbered.report);
        FAIL() << "no error";
    } catch (const core::Error& e) {
        EXPECT_TRUE(e.message().startsWith("Nenhuma impressora")) << e.message().toStdString();
    }
    // The error must come before the run starts, so beforePrint has not counted anything.
    EXPECT_EQ(numbered.runs, 0);
}

TEST_F(PrintDialogTest, ScreenDeviceShowsTheEnginesOwnPreview)
{
    numbered.report.setDeviceType(Device::Screen);
    QList<int> seen;
    modal.whenModal([&](QWidget* w) {
        EXPECT_EQ(w->objectName(), "reportPreview");
        EXPECT_EQ(w->windowTitle(), "Relatório");
        auto* viewer = w->findChild<Viewer*>();
        ASSERT_NE(viewer, nullptr);
        seen << viewer->absolutePageNo();
        testsupport::clickButton(w, "Última");
        // Read straight after the click, so the button must have made the remaining pages and
        // moved the view before it returned.
        seen << viewer->absolutePageNo();
        testsupport::clickButton(w, "Fechar");
    });
    EXPECT_TRUE(printReport(numbered.report));
    EXPECT_EQ(seen, (QList<int>{1, 3}));
    // Going from page 1 to page 3 continues the run that made page 1 instead of starting another.
    EXPECT_EQ(numbered.runs, 1);
}

} // namespace
