// Long work told and stopped: a run stopped between its steps goes on when
// asked again, a file output stopped halfway leaves no file (nor touches an
// earlier one), and the progress window shows only after half a second and
// stops the work with its Cancel button.

#include "ReportTestUtil.h"

#include "platform/report/Archive.h"
#include "platform/report/Output.h"
#include "platform/report/Progress.h"
#include "platform/report/ProgressWindow.h"
#include "support/ModalDriver.h"
#include "support/Screenshot.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QThread>

using namespace report;
using namespace reporttest;

namespace {

// Two rows a page: 2,000 pages from 4,000 rows.
struct LongListing {
    // The pipeline points at the data set and the report at the pipeline. Declared in this order,
    // they are destroyed in reverse, so neither pointer outlives what it points to.
    std::unique_ptr<db::MemoryDataSet> data;
    Pipeline pipe;
    Report rel;

    explicit LongListing(int rows)
    {
        Rows values;
        for (int i = 1; i <= rows; ++i)
            values.push_back({i, QStringLiteral("Fornecedor %1 Ltda").arg(i)});
        data = table({{"N", db::FieldType::Integer}, {"NOME", db::FieldType::Text}}, values);
        pipe.setDataSet(data.get());
        rel.setPaper(Paper::A4);
        rel.setMargins({.top = 10, .bottom = 10, .left = 10, .right = 10});
        rel.setPrintJobName("Listagem longa");
        rel.setPipeline(&pipe);
        // A4 is 297 mm high and the margins take 20, leaving 277. Two bands of 130 use 260 and a
        // third would not fit, so 60 rows make 30 pages.
        Band& detail = rel.detail().setHeight(130);
        detail.addDBText("N", {0, 0, 20}, arial(9));
        detail.addDBText("NOME", {25, 0, 100}, arial(9));
    }
};

// Stops the work once the pages made reach a number.
struct StopAt : Progress {
    // The number of pages from which pagesMade throws. Throwing Cancelled out of the callback is
    // how a Progress stops the work.
    int at;
    int told = 0;
    explicit StopAt(int pages) : at(pages) {}
    void pagesMade(int pages) override
    {
        ++told;
        // Not an equality test: a StopAt left attached throws again on any later call with as many
        // pages or more.
        if (pages >= at)
            throw Cancelled();
    }
    void rowsWritten(qint64) override {}
};

} // namespace

TEST(Progress, AStoppedRunGoesOnWhenAskedAgainWithTheSamePages)
{
    testsupport::app();
    LongListing listing(60);
    std::unique_ptr<ReportRun> whole = listing.rel.createRun();
    const int pages = whole->pageCount();
    ASSERT_EQ(pages, 30);
    // The pages are copied because the run that made them is released before the second one
    // starts. Both runs read the same report, pipeline and data set.
    std::vector<std::unique_ptr<Page>> expected;
    for (int i = 0; i < pages; ++i)
        expected.push_back(std::make_unique<Page>(*whole->page(i)));
    whole.reset();

    std::unique_ptr<ReportRun> run = listing.rel.createRun();
    StopAt stop(10);
    run->setProgress(&stop);
    // Asking for the last page makes the run produce all those before it, and so reach the stop at
    // page 10.
    EXPECT_THROW(run->page(pages - 1), Cancelled);
    // The call that threw was the last, so at least ten earlier calls reported fewer than ten
    // pages.
    EXPECT_GT(stop.told, 10);
    EXPECT_EQ(run->availablePageCount(), 10);
    // A stop is not a failure: the ten finished pages stay available and the run can still be
    // continued.
    EXPECT_FALSE(run->failed());
    EXPECT_FALSE(run->isComplete());

    // Without this the same StopAt would throw again, as its limit is already reached.
    run->setProgress(nullptr);
    EXPECT_EQ(run->pageCount(), pages);
    // Comparing with the uninterrupted run shows that no row was lost or printed twice where the
    // work stopped.
    for (int i = 0; i < pages; ++i)
        EXPECT_TRUE(run->page(i)->sameContent(*expected[size_t(i)])) << "page " << i + 1;
}

TEST(Progress, AFileStoppedHalfwayThroughTwoThousandPagesIsNotWritten)
{
    testsupport::app();
    LongListing listing(4000);
    struct Case {
        FileType type;
        const char* name;
    } cases[] = {{FileType::Pdf, "relatorio.pdf"}, {FileType::Archive, "relatorio.raf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, as the checks below compare its complete file list.
        testsupport::TempDir dir;
        const QString target = dir.filePath(QString::fromLatin1(c.name));
        PrintOptions options;
        options.toFile = true;
        options.fileType = c.type;
        options.fileName = target;

        StopAt stop(1000);
        EXPECT_THROW(listing.rel.print(options, &stop), Cancelled);
        // Hidden and system files are listed too, so a temporary file left beside the target would
        // be noticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList())
            << "a stopped output leaves nothing behind";

        // An earlier file of that name stays as it was.
        {
            // The inner scope closes the file, so its content is on disk before the next output
            // begins.
            QFile earlier(target);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        StopAt again(1000);
        EXPECT_THROW(listing.rel.print(options, &again), Cancelled);
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "earlier");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{c.name});

        // Not stopped, the same request writes all 2,000 pages.
        StopAt never(1 << 30);
        listing.rel.print(options, &never);
        if (c.type == FileType::Archive)
            EXPECT_EQ(readArchive(target)->pageCount(), 2000);
        else
            EXPECT_GT(QFileInfo(target).size(), 100000);
    }
}

TEST(Progress, TheWindowShowsAfterHalfASecondAndItsCancelStopsTheWork)
{
    testsupport::app();
    QWidget owner;
    testsupport::ModalDriver modal;
    QElapsedTimer clock;
    // Stays -1 if the window never appears, which then fails the check against kShowAfterMs.
    qint64 shownAt = -1;
    QString title, text;
    modal.whenModal([&](QWidget* w) {
        shownAt = clock.elapsed();
        title = w->windowTitle();
        if (auto* label = w->findChild<QLabel*>(QStringLiteral("progressText")))
            text = label->text();
        testsupport::saveScreenshot(w, QStringLiteral("progress"));
        testsupport::clickButton(w, QStringLiteral("Cancelar"));
    });

    // Started before the window object exists, so the time measured cannot be shorter than the
    // window's own wait.
    clock.start();
    qint64 stoppedAt = -1;
    int made = 0;
    try {
        // Declared inside the try block so that the exception destroys it before the check for a
        // remaining modal window.
        ProgressWindow progress(&owner, QStringLiteral("Imprimindo - Listagem"), 5000);
        for (made = 0; made < 5000; ++made) {
            // The loop and the window share one thread. The window can appear, take the click and
            // throw Cancelled within this call, as the sleep handles no events.
            progress.pagesMade(made);
            // 5,000 pages at 5 ms take at least 25 seconds, while half a second passes within
            // about 100 pages, so there is ample work left to stop.
            QThread::msleep(5); // a page's worth of work
        }
    } catch (const Cancelled&) {
        stoppedAt = clock.elapsed();
    }
    ASSERT_GE(stoppedAt, 0) << "Cancel did not stop the work; " << made << " pages made";
    EXPECT_GE(shownAt, ProgressWindow::kShowAfterMs) << "the window came before half a second";
    EXPECT_EQ(title, "Imprimindo - Listagem");
    // The page number in between depends on the machine's speed, so just the text around it is
    // checked.
    EXPECT_TRUE(text.startsWith("Página ") && text.endsWith(" de 5000")) << text.toStdString();
    EXPECT_LT(made, 5000);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the window goes with the work";
}
