// Printing to a real print queue (the run's private one, queue.sh): the
// preview's "Imprime" and the print dialog send one job whose pages, read
// back from the PDF printer's output, hold the report's texts in order, with
// the dialog's page range, copies and paper orientation on the job; a print
// stopped on the way leaves no job.

#include "PrintQueue.h"

#include "module/reportui/TF_Preview.h"
#include "module/reportui/TNumEdit.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/DataSet.h"
#include "platform/report/PrintDialog.h"
#include "platform/report/Report.h"
#include "platform/report/Run.h"
#include "platform/report/Viewer.h"
#include "platform/ui/Application.h"
#include "report/UiTestUtil.h"
#include "support/ModalDriver.h"
#include "support/PdfTools.h"
#include "support/QtApp.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using reporttest::child;

namespace {

// Must match the queue's name exactly: SetUp() looks for it among Qt's printers and choose() in
// the dialog's list.
const QString kPrinter = QStringLiteral("KorvaPDF");

// Suppliers on A4, forty-odd rows a page, the page number at the foot.
struct Listing {
    // The pipeline is given a raw pointer to this data and the report one to the pipeline. Members
    // are destroyed in reverse order, so keep them declared in this order.
    std::unique_ptr<db::MemoryDataSet> data = std::make_unique<db::MemoryDataSet>();
    report::Pipeline pipe;
    report::Report rel;
    int slowRowsMs = 0; // a slow data source, to stop a print on the way

    // Rows are numbered from 1 and each name holds its number, which lets checkOneJob() prove the
    // order of the rows and not just their presence. The callback below captures this, so a
    // Listing must stay where it was built.
    Listing(int rows, report::Orientation orientation)
    {
        using namespace report;
        data->setName(QStringLiteral("LISTA"));
        data->setColumns({{QStringLiteral("NOME"), db::FieldType::Text}, {QStringLiteral("VALOR"), db::FieldType::Float}});
        for (int i = 1; i <= rows; ++i)
            data->appendRow({core::Any(QStringLiteral("Fornecedor %1 Ltda").arg(i)), core::Any(i * 1000.25)});
        pipe.setDataSet(data.get());
        rel.setPaper(Paper::A4, orientation);
        rel.setMargins({.top = 10, .bottom = 10, .left = 10, .right = 10});
        rel.setPrintJobName(QStringLiteral("Listagem de teste"));
        rel.setPipeline(&pipe);
        Band& detail = rel.detail().setHeight(6);
        detail.addDBText(QStringLiteral("NOME"), {0, 1, 100}, arial(9));
        detail.addDBText(QStringLiteral("VALOR"), Box::rightEdge(rel.printableWidth(), 1, 30), arial(9), Align::Right)
            .setDisplayFormat(QStringLiteral("#,0.00;-#,0.00"));
        // The delay is read again for each row, so a test can switch it on after the preview is up
        // and off again later.
        detail.beforePrint = [this] {
            if (slowRowsMs > 0)
                QThread::msleep(ulong(slowRowsMs));
        };
        rel.pageFooter().setHeight(6).addSystemVariable(SystemVariable::Kind::PageNumberDesc,
                                                        Box::rightEdge(rel.printableWidth(), 1), arial(8), Align::Right);
    }
};

// jobs() is sorted by id, so the last entry has the highest one. An empty queue gives 0, and
// jobsAfter(0) then returns every job.
int lastJobId()
{
    const QList<printqueue::Job> all = printqueue::jobs();
    return all.isEmpty() ? 0 : all.last().id;
}

// The comparison is strict: with jobs 6, 7 and 8 in the queue, jobsAfter(7) gives only job 8.
// Ascending order is kept.
QList<printqueue::Job> jobsAfter(int id)
{
    QList<printqueue::Job> out;
    for (const printqueue::Job& j : printqueue::jobs())
        if (j.id > id)
            out << j;
    return out;
}

// Fills the print dialog for the queue's printer.
void choose(QWidget* dialog, const QString& range, int copies, bool landscape)
{
    auto* printer = child<QComboBox>(dialog, "printer");
    ASSERT_NE(printer, nullptr);
    const int at = printer->findText(kPrinter);
    ASSERT_GE(at, 0) << "the queue's printer is not offered";
    printer->setCurrentIndex(at);
    // An empty range leaves the dialog's page choice as it opened.
    if (!range.isEmpty()) {
        child<QRadioButton>(dialog, "rangePages")->click();
        child<QLineEdit>(dialog, "range")->setText(range);
    }
    child<QSpinBox>(dialog, "copies")->setValue(copies);
    // One of the two is clicked in either case, so the result does not depend on the orientation
    // the dialog opened with.
    child<QRadioButton>(dialog, landscape ? "landscape" : "portrait")->click();
}

// Gives each test default format settings and a list of the errors the application reported. The
// tests note the last job id, print, and hand that id to checkOneJob(), so jobs left by earlier
// tests do not count.
class PrintQueueTest : public ::testing::Test {
protected:
    QApplication* qapp = testsupport::app();
    ui::Application application;
    // Copied while the fixture is constructed, before SetUp() overwrites them. GoogleTest calls
    // TearDown() even when an assertion in SetUp() fails, so the copies must already be valid by
    // then.
    core::FormatSettings savedRegional = core::regionalSettings();
    core::FormatSettings savedModule = core::moduleSettings();
    QStringList errors;

    void SetUp() override
    {
        ASSERT_FALSE(printqueue::folder().isEmpty()) << "no print queue: run through ctest (fixture cups_queue_up)";
        ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains(kPrinter))
            << QPrinterInfo::availablePrinterNames().join(", ").toStdString();
        core::regionalSettings() = core::FormatSettings{};
        core::moduleSettings() = core::FormatSettings{};
        // Errors are collected as texts, so comparing the list with an empty one shows their
        // messages when a test fails.
        application.setErrorHandler([this](const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    }

    void TearDown() override
    {
        core::regionalSettings() = savedRegional;
        core::moduleSettings() = savedModule;
    }

    // The one job sent since `before`, ended; its output's pages against the
    // report's pages `first` to `last` (from 1).
    printqueue::Job checkOneJob(int before, report::Report& rel, int first, int last)
    {
        // GoogleTest's ASSERT macros need a function returning void, so this one uses EXPECT and
        // returns by hand where going on would make no sense.
        const QList<printqueue::Job> sent = jobsAfter(before);
        EXPECT_EQ(sent.size(), 1);
        if (sent.size() != 1)
            return {};
        // The job listed above may still be pending; this newer copy carries its final state.
        const printqueue::Job job = printqueue::waitForEnd(sent.first().id);
        EXPECT_EQ(job.state, "completed");
        EXPECT_EQ(job.title, rel.printJobName());
        const QString pdf = printqueue::output(job.id);
        EXPECT_FALSE(pdf.isEmpty()) << "the printer wrote nothing";
        if (pdf.isEmpty())
            return job;
        const QString info = testsupport::runTool(QStringLiteral("pdfinfo"), {pdf}).out;
        // Pages 2 to 3 must give a count of 2. The line break in the pattern keeps 2 from matching
        // 20. Copies do not enter into it: they are checked on the job, not as repeated pages.
        EXPECT_TRUE(info.contains(QStringLiteral("Pages:           %1\n").arg(last - first + 1))) << info.toStdString();
        // A new run of the same report is the reference. Its pages count from 0 and those of the
        // PDF from 1, starting at the first page printed: for the range 2 to 3, report page 3 is
        // index 2 in the run and page 2 in the PDF.
        std::unique_ptr<report::ReportRun> run = rel.createRun();
        static const QRegularExpression name(QStringLiteral("Fornecedor \\d+ Ltda"));
        for (int page = first; page <= last; ++page) {
            SCOPED_TRACE(page);
            const QString text = testsupport::pdfPageText(pdf, page - first + 1);
            EXPECT_EQ(testsupport::textsMissing(*run->page(page - 1), text), QStringList()) << text.toStdString();
            // The rows in the order printed (a turned page gives its words a
            // line each).
            const QString flat = text.simplified();
            QStringList printed, expected;
            // Matches come from left to right, so the list keeps the order of the text in the PDF.
            for (auto m = name.globalMatch(flat); m.hasNext();)
                printed << m.next().captured();
            for (const QString& t : run->page(page - 1)->textStrings())
                if (name.match(t).hasMatch())
                    expected << t;
            // Without this, two empty lists would pass as equal.
            EXPECT_FALSE(expected.isEmpty());
            EXPECT_EQ(printed, expected);
        }
        return job;
    }
};

} // namespace

// The steps are nested as the windows are: each handler is registered before the action that opens
// its window, because the test can act on a modal window only from inside the handler.
TEST_F(PrintQueueTest, ThePreviewsImprimeSendsOneJobWithTheRangeCopiesAndOrientationChosen)
{
    Listing listing(200, report::Orientation::Portrait);
    const int before = lastJobId();
    TF_Preview preview(application.mainWindow());
    testsupport::ModalDriver modal;
    modal.whenModal([&](QWidget* w) {
        // Waits up to 3 seconds for the preview to raise its flag before any key is sent.
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview.Executed; }, 3000));
        modal.whenModal([&](QWidget* dialog) {
            choose(dialog, QStringLiteral("2-3"), 2, true);
            testsupport::clickButton(dialog, QStringLiteral("OK"));
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
        // Printing must not close the preview, so this is checked before the test closes it.
        EXPECT_TRUE(preview.isVisible());
        w->close();
    });
    preview.Execute(listing.rel);
    EXPECT_TRUE(modal.waitForAll());
    EXPECT_EQ(errors, QStringList());

    const printqueue::Job job = checkOneJob(before, listing.rel, 2, 3);
    EXPECT_EQ(job.copies, 2);
    // The layout is portrait, so a 4 here comes from the choice made in the dialog.
    EXPECT_EQ(job.orientation, 4);
}

TEST_F(PrintQueueTest, ThePrintDialogSendsEveryPageOnThePaperOfTheLayout)
{
    struct Case {
        report::Orientation layout;
        // The job's expected orientation value, with the meanings given at Job::orientation.
        int requested;
    } cases[] = {{report::Orientation::Portrait, 3}, {report::Orientation::Landscape, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        Listing listing(90, c.layout);
        listing.rel.setDeviceType(report::Device::Printer);
        listing.rel.setPrinterName(kPrinter);
        // Counted in a run of its own, since the number of pages depends on the orientation. At
        // least two are needed to show that more than the first page is sent.
        const int pages = listing.rel.createRun()->pageCount();
        ASSERT_GE(pages, 2);
        // Taken anew for each case, or the second would also count the first one's job.
        const int before = lastJobId();
        testsupport::ModalDriver modal;
        modal.whenModal([&](QWidget* dialog) {
            // The printer and the orientation are the layout's own.
            EXPECT_EQ(child<QComboBox>(dialog, "printer")->currentText(), kPrinter);
            EXPECT_EQ(child<QRadioButton>(dialog, "landscape")->isChecked(), c.layout == report::Orientation::Landscape);
            // Only OK is pressed, so what reaches the job comes from the report's own settings.
            testsupport::clickButton(dialog, QStringLiteral("OK"));
        });
        EXPECT_TRUE(report::printReport(listing.rel, application.mainWindow()));
        EXPECT_TRUE(modal.waitForAll());
        const printqueue::Job job = checkOneJob(before, listing.rel, 1, pages);
        EXPECT_EQ(job.copies, 1);
        EXPECT_EQ(job.orientation, c.requested);
    }
}

TEST_F(PrintQueueTest, APrintCancelledOnTheWayLeavesNoJobAndThePreviewAsItWas)
{
    Listing listing(400, report::Orientation::Portrait);
    const int before = lastJobId();
    TF_Preview preview(application.mainWindow());
    testsupport::ModalDriver modal(20000);
    bool cancelled = false;
    modal.whenModal([&](QWidget* w) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview.Executed; }, 3000));
        // Page 2 and not 1, so that a preview thrown back to its start would be noticed below.
        preview.ppViewer1->gotoPage(2);
        const QString status = preview.L_Status->text();
        // Set only now, so the preview opened at full speed. With some 45 rows to a page, 45 x 20
        // ms is 0.9 s, and 400 rows leave several seconds in which to cancel.
        listing.slowRowsMs = 20; // about a second a page
        modal.whenModal([&](QWidget* dialog) {
            choose(dialog, QString(), 1, false);
            testsupport::clickButton(dialog, QStringLiteral("OK"));
        });
        // Second in line: the print dialog comes first, and its OK starts the print that shows
        // this progress window.
        modal.whenModal([&](QWidget* progress) {
            EXPECT_EQ(progress->objectName(), "reportProgress");
            cancelled = testsupport::clickButton(progress, QStringLiteral("Cancelar"));
        });
        QTest::mouseClick(preview.B_Imprime, Qt::LeftButton);
        listing.slowRowsMs = 0;
        // Stays false if the progress window never came or its button could not be clicked, so a
        // print that simply ran through cannot pass.
        EXPECT_TRUE(cancelled);
        EXPECT_TRUE(preview.isVisible());
        EXPECT_EQ(preview.ppViewer1->absolutePageNo(), 2);
        EXPECT_EQ(preview.NumEdit1->Value(), 2);
        EXPECT_EQ(preview.L_Status->text(), status);
        w->close();
    });
    preview.Execute(listing.rel);
    EXPECT_TRUE(modal.waitForAll(20000));
    EXPECT_EQ(errors, QStringList()) << "a cancel is no error";
    // Gives a job sent late time to show up in the queue before the count.
    QThread::msleep(300);
    EXPECT_EQ(jobsAfter(before).size(), 0) << "a cancelled print reached the queue";
}
