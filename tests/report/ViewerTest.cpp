// The viewer control: paging, zoom, scrolling, printing, archives.

#include "UiTestUtil.h"

#include "platform/core/Errors.h"
#include "platform/report/Archive.h"
#include "platform/report/Progress.h"
#include "platform/report/Viewer.h"
#include "support/ModalDriver.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QScrollBar>
#include <QThread>

using namespace report;
using namespace reporttest;

namespace {

// Fixture with a visible viewer attached to a ten-page report. It logs each page and status
// signal, so tests can check the sequence of changes and not just the final state.
class ViewerTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        viewer.resize(800, 600);
        viewer.show();
        // Connected before the report is set, so the logs hold whatever the viewer signals from
        // then on.
        QObject::connect(&viewer, &Viewer::pageChanged, [this] { pages << viewer.absolutePageNo(); });
        QObject::connect(&viewer, &Viewer::statusChanged, [this] { statuses << viewer.status(); });
        viewer.setReport(&numbered.report);
    }

    // Declared before the viewer, which keeps a pointer to the report and is therefore destroyed
    // first.
    NumberedReport numbered{95}; // ten to a page: ten pages
    Viewer viewer;
    QList<int> pages;
    QStringList statuses;
};

TEST_F(ViewerTest, GenerateShowsPageOneBeforeTheLastExists)
{
    viewer.generate();
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    EXPECT_EQ(pages, QList<int>{1});
    // At most one page beyond the one shown may exist, which proves that generate did not run the
    // report to its end.
    EXPECT_LE(viewer.pageCountSoFar(), 2);
    // The total is missing while the run is unfinished; after lastPage the status can say "de 10".
    EXPECT_EQ(viewer.status(), "Página 1 - Relatório");
    EXPECT_EQ(numbered.runs, 1);
    viewer.lastPage();
    EXPECT_EQ(viewer.absolutePageNo(), 10);
    EXPECT_EQ(viewer.status(), "Página 10 de 10 - Relatório");
    // This status is shown just while pages are being made, so it is looked up in the log rather
    // than in the viewer.
    EXPECT_TRUE(statuses.contains("Gerando página 10 - Relatório"));
}

TEST_F(ViewerTest, PagingFollowsTheViewersRules)
{
    viewer.generate();
    viewer.nextPage();
    viewer.nextPage();
    viewer.priorPage();
    viewer.gotoPage(7);
    viewer.firstPage();
    viewer.priorPage(); // stays on the first
    viewer.gotoPage(0);
    viewer.gotoPage(999); // past the end: the last
    viewer.nextPage();
    // One entry for each of the ten calls, even where the page stays the same: priorPage on page 1
    // and gotoPage(0) both log 1, and nextPage on the last page logs 10 again.
    EXPECT_EQ(pages, (QList<int>{1, 2, 3, 2, 7, 1, 1, 1, 10, 10}));
    EXPECT_EQ(numbered.runs, 1);
}

TEST_F(ViewerTest, ZoomToPageWidthWholePageAndPercentage)
{
    viewer.generate();
    const double pageW = numbered.report.pageWidth();
    const double pageH = numbered.report.pageHeight();
    const double mmPerInch = 25.4;

    viewer.setZoom(Viewer::Zoom::PageWidth);
    // Millimetres times the zoom factor times dots per inch, divided by 25.4, gives pixels.
    const double widthPx = pageW * viewer.zoomPercentage() / 100.0 * viewer.logicalDpiX() / mmPerInch;
    // The tolerance is the width of one percentage point of zoom: for a 100 mm page at 96 dpi
    // about 3.8 pixels.
    EXPECT_NEAR(widthPx, viewer.clientWidth() - 2 * Viewer::kPageSpace, pageW * 0.01 * viewer.logicalDpiX() / 25.4);

    viewer.setZoom(Viewer::Zoom::WholePage);
    const double scale = viewer.zoomPercentage() / 100.0 * viewer.logicalDpiX() / mmPerInch;
    EXPECT_LE(pageH * scale, viewer.clientHeight() - 2 * Viewer::kPageSpace + 2);
    EXPECT_LE(pageW * scale, viewer.clientWidth() - 2 * Viewer::kPageSpace + 2);
    EXPECT_NEAR(viewer.verticalRange(), viewer.clientHeight(), 1); // nothing to scroll

    viewer.setZoomPercentage(150);
    // Setting a percentage also leaves the fitted mode, so a later resize has no page fit to
    // follow.
    EXPECT_EQ(viewer.zoom(), Viewer::Zoom::Percentage);
    EXPECT_EQ(viewer.zoomPercentage(), 150);
    // Page height in pixels, rounded up, plus the space above and below. At 96 dpi, 120 mm at 150
    // percent is 680.3, so 681 before the spaces.
    const int contentHeight = int(std::ceil(pageH * 1.5 * viewer.logicalDpiX() / mmPerInch)) + 2 * Viewer::kPageSpace;
    EXPECT_NEAR(viewer.verticalRange(), contentHeight, 1);
}

TEST_F(ViewerTest, ScrollPositionsRangeAndStep)
{
    viewer.generate();
    viewer.setZoomPercentage(200);
    // The position checks need something to scroll; if the page fitted the window, every position
    // would be 0.
    ASSERT_GT(viewer.verticalRange(), viewer.clientHeight());
    EXPECT_GT(viewer.verticalStep(), 0);
    // The furthest position is the full range less the visible height, because a position refers
    // to the top of the visible part.
    const int bottom = viewer.verticalRange() - viewer.clientHeight();
    viewer.setVerticalPosition(bottom);
    EXPECT_EQ(viewer.verticalPosition(), bottom);
    EXPECT_EQ(viewer.verticalPosition(), viewer.verticalScrollBar()->maximum());
    viewer.setVerticalPosition(bottom + 500); // clamped
    EXPECT_EQ(viewer.verticalPosition(), bottom);
    viewer.setVerticalPosition(viewer.verticalPosition() - 3 * viewer.verticalStep());
    EXPECT_EQ(viewer.verticalPosition(), bottom - 3 * viewer.verticalStep());
    // A new page starts at its top.
    viewer.nextPage();
    EXPECT_EQ(viewer.verticalPosition(), 0);
    ASSERT_GT(viewer.horizontalRange(), viewer.clientWidth());
    viewer.setHorizontalPosition(5);
    EXPECT_EQ(viewer.horizontalPosition(), 5);
    // The range itself lies one window width too far, so the position must be held back to the
    // last valid one.
    viewer.setHorizontalPosition(viewer.horizontalRange());
    EXPECT_EQ(viewer.horizontalPosition(), viewer.horizontalRange() - viewer.clientWidth());
}

TEST_F(ViewerTest, PrintingRunsTheReportAgainAndThePreviewCarriesOn)
{
    testsupport::TempDir dir;
    testsupport::ModalDriver modal;
    viewer.generate();
    viewer.gotoPage(3);
    const QString file = dir.filePath("current.pdf");
    modal.whenModal([&](QWidget* w) {
        printToFile(w, file);
        // The current page is the 3 chosen above, so the file must hold a single page although the
        // report has ten.
        child<QRadioButton>(w, "currentPage")->setChecked(true);
        testsupport::clickButton(w, "OK");
    });
    ASSERT_TRUE(viewer.print());
    EXPECT_EQ(pdfPages(file), 1);
    // The screen run counts one and printing a second: the print makes its own pages instead of
    // reusing those of the preview.
    EXPECT_EQ(numbered.runs, 2);
    EXPECT_EQ(numbered.report.deviceType(), Device::Screen);
    // The preview still pages on, past what it had made before printing.
    viewer.gotoPage(9);
    EXPECT_EQ(viewer.absolutePageNo(), 9);
    // Index 8 is page 9, which holds rows 81 to 90. The header label comes first, so mid(1, 2)
    // picks the first two rows.
    EXPECT_EQ(viewer.pageSource()->page(8)->textStrings().mid(1, 2), (QStringList{"81", "82"}));
}

TEST_F(ViewerTest, LastPageAfterPrintingGoesOnWithAFreshRun)
{
    testsupport::TempDir dir;
    testsupport::ModalDriver modal;
    viewer.generate();
    viewer.gotoPage(2);
    modal.whenModal([&](QWidget* w) {
        printToFile(w, dir.filePath("all.pdf"));
        testsupport::clickButton(w, "OK");
    });
    ASSERT_TRUE(viewer.print());
    ASSERT_EQ(numbered.runs, 2);
    // The print ended the screen run at page 2; the last page needs the rest.
    viewer.lastPage();
    // The first run was for the screen and the second for printing. A third is needed because the
    // first can no longer be continued.
    EXPECT_EQ(numbered.runs, 3);
    EXPECT_EQ(viewer.absolutePageNo(), 10);
    EXPECT_EQ(viewer.status(), "Página 10 de 10 - Relatório");
    EXPECT_EQ(viewer.pageSource()->page(9)->textStrings().mid(1, 2), (QStringList{"91", "92"}));
}

TEST_F(ViewerTest, OpensAnArchiveAndPrintsIt)
{
    testsupport::TempDir dir;
    // This run stays alive to the end of the test, as its last page is compared with the one read
    // from the archive.
    auto run = numbered.report.createRun();
    writeArchive(*run, dir.filePath("a.raf"));
    viewer.openArchive(dir.filePath("a.raf"));
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    // The total is known at once, unlike for a report still being generated, because the archive
    // already holds all its pages.
    EXPECT_EQ(viewer.status(), "Página 1 de 10 - Relatório");
    viewer.lastPage();
    EXPECT_TRUE(viewer.pageSource()->page(9)->sameContent(*run->page(9)));

    testsupport::ModalDriver modal;
    const QString file = dir.filePath("archive.pdf");
    modal.whenModal([&](QWidget* w) {
        printToFile(w, file);
        testsupport::clickButton(w, "OK");
    });
    ASSERT_TRUE(viewer.print());
    EXPECT_EQ(pdfPages(file), 10);
    // The single run is the one that wrote the archive. Viewing and printing it work from the
    // stored pages.
    EXPECT_EQ(numbered.runs, 1);
}

TEST_F(ViewerTest, ErrorsOfTheRunReachTheCaller)
{
    numbered.report.detail().beforePrint = [this] {
        // Row 25 falls on page 3, which holds rows 21 to 30. Pages 1 and 2 can be shown, and the
        // error comes with the step to the third.
        if (numbered.pipe.value("N").toInt64() == 25)
            throw core::Error("event failed");
    };
    viewer.generate();
    viewer.nextPage();
    EXPECT_THROW(viewer.nextPage(), core::Error);
    // The failed step leaves the view on the last page that could be shown.
    EXPECT_EQ(viewer.absolutePageNo(), 2);
    Viewer empty;
    // A viewer without a report has nothing to run, and says so with an error.
    EXPECT_THROW(empty.generate(), core::Error);
}

} // namespace

// Going to the last page of a long report shows the progress window after
// half a second; its Cancel leaves the view as it was, and the run goes on
// from where it stopped when asked again.
TEST_F(ViewerTest, CancellingTheWayToTheLastPageLeavesTheViewAsItWas)
{
    NumberedReport slow(2000); // two hundred pages
    // Two milliseconds a row make 20 a page and at least four seconds for the report. The window
    // is due after some 25 pages, long before page 200.
    slow.report.detail().beforePrint = [] { QThread::msleep(2); };
    viewer.setReport(&slow.report);
    viewer.generate();
    viewer.gotoPage(2);
    const QString status = viewer.status();
    // Emptied so that any entry found after the cancel means that the view moved.
    pages.clear();

    testsupport::ModalDriver modal(10000);
    int madeWhenShown = -1;
    modal.whenModal([&](QWidget* w) {
        EXPECT_EQ(w->objectName(), "reportProgress");
        EXPECT_EQ(w->windowTitle(), "Gerando páginas - Relatório");
        // More than the two pages viewed must exist by now, showing that work was under way when
        // the window came.
        madeWhenShown = viewer.pageCountSoFar();
        testsupport::clickButton(w, QStringLiteral("Cancelar"));
    });
    EXPECT_THROW(viewer.lastPage(), Cancelled);
    EXPECT_TRUE(modal.waitForAll());
    EXPECT_GT(madeWhenShown, 2);
    EXPECT_LT(viewer.pageCountSoFar(), 200) << "the cancel did not stop the run";
    EXPECT_EQ(viewer.absolutePageNo(), 2);
    EXPECT_EQ(viewer.status(), status);
    EXPECT_EQ(pages, QList<int>()) << "the view moved";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The delay has served its purpose; without it the remaining pages are made quickly.
    slow.report.detail().beforePrint = nullptr;
    viewer.lastPage();
    EXPECT_EQ(viewer.absolutePageNo(), 200);
    // Unlike printing, which ends the screen run, a cancel keeps it usable, so the count stays at
    // one.
    EXPECT_EQ(slow.runs, 1) << "the stopped run was not the one that went on";
}
