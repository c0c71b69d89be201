/*
 * Shows a report, or ready-made pages, one page at a time, with zoom, marks and printing. A report
 * set with setReport yields pages once generate has started a run; that run then serves as the
 * page source, just like one handed to setPageSource. Moves between pages go through showPage,
 * which fetches the page, adjusts the scroll ranges, repaints and emits pageChanged. The scale is
 * worked out anew from page size, viewport and zoom, so a change to these must be followed by
 * updateScrollBars. The dialog at the end puts buttons around the viewer and turns errors into
 * message boxes.
 */
#include "platform/report/Viewer.h"

#include "platform/core/Errors.h"
#include "platform/report/Archive.h"
#include "platform/report/Output.h"
#include "platform/report/PrintDialog.h"
#include "platform/report/ProgressWindow.h"
#include "platform/report/Report.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace report {

Viewer::Viewer(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("reportViewer"));
    setFrameShape(QFrame::NoFrame);
    // With this bar permanently there, the viewport width does not depend on the page height; a
    // bar that came and went would change the scale in page-width zoom.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    updateScrollBars();
}

Viewer::~Viewer() = default;

// Keeps only the pointer, so the report must outlive its use here. No page is made yet: m_page
// stays -1 until generate() shows the first one.
void Viewer::setReport(Report* report)
{
    m_report = report;
    m_source.reset();
    // m_run points into the object m_source owned, so it must be cleared along with it.
    m_run = nullptr;
    m_page = -1;
    updateScrollBars();
    viewport()->update();
    setStatus(QString());
}

// Takes ownership of the pages. With m_run null, resumeAfterPrint does nothing for them, and with
// m_report null, print() delivers these pages instead of running a report.
void Viewer::setPageSource(std::unique_ptr<PageSource> pages)
{
    m_report = nullptr;
    m_source = std::move(pages);
    m_run = nullptr;
    m_page = -1;
    showPage(0);
}

// The archive is read before setPageSource changes anything, so an exception while reading leaves
// the current pages on view.
void Viewer::openArchive(const QString& fileName)
{
    setPageSource(readArchive(fileName));
}

// Replaces the page source with a new run but leaves m_page alone, so a run resumed after a print
// keeps the reader's place. Needs m_report to be set; both callers check it.
void Viewer::startScreenRun()
{
    std::unique_ptr<ReportRun> run = m_report->createRun();
    run->pageGenerated = [this](int number) {
        setStatus(QCoreApplication::translate("report", "Gerando página %1 - %2").arg(number).arg(m_report ? m_report->shownJobName() : QString()));
    };
    // Null except inside withProgress, where a run started midway must report to the same window.
    run->setProgress(m_progress);
    // Taken before the move: m_source holds the run only as a PageSource, while m_run gives access
    // to the run's own state.
    m_run = run.get();
    m_source = std::move(run);
}

// Pages the ended run already made can still be shown, so a new run starts only for a page beyond
// them: with 5 pages available, index 4 changes nothing and index 5 starts one. A failed or
// complete run is not replaced.
void Viewer::resumeAfterPrint(int index)
{
    if (m_run && m_report && index >= m_run->availablePageCount() && m_run->isRetired() && !m_run->failed()
        && !m_run->isComplete()) {
        // A print started from here ran the report again, which ended the
        // screen run before its last page: go on with a fresh run.
        startScreenRun();
    }
}

void Viewer::generate()
{
    if (!m_report)
        throw core::Error(QCoreApplication::translate("report", "Nenhum relatório está associado ao visualizador."));
    startScreenRun();
    // Makes showPage(0) see a change of page, so the view returns to the top even if page 0 was
    // already shown.
    m_page = -1;
    showPage(0);
}

// Gets a page from 0, which may make the run produce more pages; null without a source or past the
// end.
const Page* Viewer::fetch(int index)
{
    if (!m_source)
        return nullptr;
    resumeAfterPrint(index);
    try {
        return m_source->page(index);
    } catch (...) {
        // Making pages leaves a "Gerando página" status behind; this puts back the one of the page
        // still on view.
        updateStatus();
        throw;
    }
}

int Viewer::pageCountSoFar() const
{
    return m_source ? m_source->availablePageCount() : 0;
}

// Gives access to a page without showing it; m_page and the scroll position stay as they are.
const Page* Viewer::pageAt(int index)
{
    return fetch(index);
}

bool Viewer::isComplete() const
{
    return m_source && m_source->isComplete();
}

// Boxes are in millimetres from the page's top left corner, and current is an index into them; -1
// highlights none. Does not scroll: showBox does that.
void Viewer::setMarks(int pageIndex, const QList<QRectF>& boxes, int current)
{
    m_marksPage = pageIndex;
    m_marks = boxes;
    m_currentMark = current;
    viewport()->update();
}

void Viewer::clearMarks()
{
    setMarks(-1, {}, -1);
}

void Viewer::showBox(int pageIndex, const QRectF& box)
{
    // Must come first: the scale below depends on the size of the page shown, and a change of page
    // resets the vertical scroll.
    showPage(pageIndex);
    const double s = pixelsPerMm();
    const double pageWidth = pageSizeMm().width() * s;
    // Content coordinates, as the scroll bars count them.
    const double top = kPageSpace + box.top() * s;
    const double bottom = kPageSpace + box.bottom() * s;
    QScrollBar* v = verticalScrollBar();
    // Scrolls only when the box is not wholly in view, and then puts its top a third of the way
    // down: top 1500 in a viewport 900 high gives position 1200. The scroll bar limits the value
    // to its range.
    if (top < v->value() || bottom > v->value() + viewport()->height())
        v->setValue(int(top - viewport()->height() / 3.0));
    // A page that fits is centred by paintEvent, so its left edge need not be at kPageSpace; there
    // is nothing to scroll then either.
    if (pageWidth + 2 * kPageSpace > viewport()->width()) {
        const double left = kPageSpace + box.left() * s;
        const double right = kPageSpace + box.right() * s;
        QScrollBar* h = horizontalScrollBar();
        if (left < h->value() || right > h->value() + viewport()->width())
            h->setValue(int(left - viewport()->width() / 3.0));
    }
    viewport()->update();
}

// Shows the page at index, from 0. Negative values become 0, and an index past the end becomes the
// last page: 7 in a 3-page report gives 2, and a source with no pages gives -1. If fetching
// throws, m_page is still unchanged.
void Viewer::showPage(int index)
{
    if (m_source) {
        index = std::max(0, index);
        const Page* page = fetch(index);
        if (!page) {
            // Past the end: the last page there is.
            index = m_source->availablePageCount() - 1;
        }
        // Asking for the page already on view, as nextPage does on the last page, keeps the scroll
        // position.
        const bool samePage = index == m_page;
        m_page = index;
        // Must follow the change of m_page, because the page size is read through it.
        updateScrollBars();
        if (!samePage)
            verticalScrollBar()->setValue(0);
    }
    viewport()->update();
    updateStatus();
    emit pageChanged();
}

void Viewer::firstPage()
{
    showPage(0);
}

void Viewer::priorPage()
{
    showPage(std::max(0, m_page - 1));
}

void Viewer::nextPage()
{
    showPage(m_page + 1);
}

void Viewer::lastPage()
{
    if (m_source) {
        // The index just past the available pages stands for "more are needed", so an unfinished
        // run ended by a print is replaced before its title and page count are asked for.
        resumeAfterPrint(m_source->availablePageCount());
        withProgress(QCoreApplication::translate("report", "Gerando páginas - %1").arg(m_source->title()),
                     [this] { m_source->pageCount(); });
        showPage(m_source->availablePageCount() - 1);
    } else {
        showPage(0);
    }
}

// Runs work with a progress window attached to the current run. The window lives on this stack
// frame, so both ways out must detach it before it is destroyed.
void Viewer::withProgress(const QString& title, const std::function<void()>& work)
{
    ProgressWindow progress(window(), title);
    // A fresh screen run started meanwhile takes it too (startScreenRun).
    m_progress = &progress;
    if (m_run)
        m_run->setProgress(&progress);
    // Looks up m_run when called, not when created, so a run that replaced the first one during
    // work is detached too.
    const auto detach = [this] {
        if (m_run)
            m_run->setProgress(nullptr);
        m_progress = nullptr;
    };
    try {
        work();
    } catch (...) {
        detach();
        updateStatus();
        throw;
    }
    detach();
}

// Page numbers count from 1; 0 becomes index -1, which showPage turns into the first page.
void Viewer::gotoPage(int pageNumber)
{
    showPage(pageNumber - 1);
}

void Viewer::setStatus(const QString& status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void Viewer::updateStatus()
{
    if (!m_source || m_page < 0) {
        setStatus(QString());
        return;
    }
    const QString title = m_source->title();
    // Until the run is complete the total is not known, so only the page number is shown.
    if (m_source->isComplete())
        setStatus(QCoreApplication::translate("report", "Página %1 de %2 - %3").arg(m_page + 1).arg(m_source->availablePageCount()).arg(title));
    else
        setStatus(QCoreApplication::translate("report", "Página %1 - %2").arg(m_page + 1).arg(title));
}

// Size of the page on view, else the report's, else A4. The check against the available pages
// matters after a fresh run starts, when m_page may lie beyond what it has made; sizing the view
// must not generate pages.
QSizeF Viewer::pageSizeMm() const
{
    if (m_source && m_page >= 0 && m_page < m_source->availablePageCount()) {
        const Page* page = m_source->page(m_page);
        return QSizeF(page->width(), page->height());
    }
    if (m_report)
        return QSizeF(m_report->pageWidth(), m_report->pageHeight());
    return QSizeF(210, 297);
}

double Viewer::pixelsPerMm() const
{
    const QSizeF size = pageSizeMm();
    // At least 1 pixel, so a viewport smaller than the margins does not give a zero or negative
    // scale.
    const double vw = std::max(1, viewport()->width() - 2 * kPageSpace);
    const double vh = std::max(1, viewport()->height() - 2 * kPageSpace);
    switch (m_zoom) {
    case Zoom::PageWidth:
        return vw / size.width();
    case Zoom::WholePage:
        return std::min(vw / size.width(), vh / size.height());
    case Zoom::Percentage:
        break;
    }
    // At 96 dpi, 100 % gives 96 / 25.4 = 3.78 pixels per millimetre.
    return logicalDpiX() * (m_percent / 100.0) / 25.4;
}

// The inverse of the percentage formula, valid in every zoom mode: 3 pixels per millimetre at 96
// dpi give 79 %.
int Viewer::zoomPercentage() const
{
    return int(std::lround(pixelsPerMm() * 25.4 / logicalDpiX() * 100.0));
}

void Viewer::setZoom(Zoom zoom)
{
    m_zoom = zoom;
    updateScrollBars();
    viewport()->update();
}

void Viewer::setZoomPercentage(int percent)
{
    m_percent = std::clamp(percent, 1, 1000);
    setZoom(Zoom::Percentage);
}

void Viewer::updateScrollBars()
{
    const QSizeF size = pageSizeMm();
    const double s = pixelsPerMm();
    // The page rounded up to whole pixels, plus the margin on both sides; showBox and paintEvent
    // count from the same origin.
    const int contentW = int(std::ceil(size.width() * s)) + 2 * kPageSpace;
    const int contentH = int(std::ceil(size.height() * s)) + 2 * kPageSpace;
    const int vw = viewport()->width();
    const int vh = viewport()->height();
    QScrollBar* v = verticalScrollBar();
    v->setPageStep(vh);
    // One step scrolls 5 mm of the page, whatever the zoom.
    v->setSingleStep(std::max(1, int(std::lround(5 * s))));
    // Content 1200 high in a viewport of 800 gives a range of 0 to 400; content that fits gives 0.
    v->setRange(0, std::max(0, contentH - vh));
    QScrollBar* h = horizontalScrollBar();
    h->setPageStep(vw);
    h->setSingleStep(std::max(1, int(std::lround(5 * s))));
    h->setRange(0, std::max(0, contentW - vw));
}

void Viewer::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// Repaints everything instead of shifting pixels: paintEvent reads the scroll bar positions
// itself, so the deltas are not needed.
void Viewer::scrollContentsBy(int, int)
{
    viewport()->update();
}

void Viewer::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (!m_source || m_page < 0 || m_page >= m_source->availablePageCount())
        return;
    const Page* page = m_source->page(m_page);
    const double s = pixelsPerMm();
    const double pw = page->width() * s;
    const double ph = page->height() * s;
    // Centres a page narrower than the viewport: 600 pixels in 1000 start at 200. A wider one
    // starts at the margin, moved by the scroll position.
    const double x = std::max<double>(kPageSpace, (viewport()->width() - pw) / 2) - horizontalScrollBar()->value();
    const double y = kPageSpace - verticalScrollBar()->value();
    painter.fillRect(QRectF(x, y, pw, ph), palette().color(QPalette::Base));
    if (m_marksPage == m_page) {
        // Under the text, so it stays readable.
        for (int i = 0; i < m_marks.size(); ++i) {
            const QRectF& b = m_marks[i];
            const QColor colour = i == m_currentMark ? QColor(255, 150, 50) : QColor(255, 235, 120);
            painter.fillRect(QRectF(x + b.x() * s, y + b.y() * s, b.width() * s, b.height() * s), colour);
        }
    }
    PageRenderer::render(painter, *page, QPointF(x, y), s);
}

// Returns false only when the dialog is cancelled, before anything has changed. A report is run
// again for the printer, whereas a page source is delivered as it stands. Errors are rethrown once
// the status is restored.
bool Viewer::print()
{
    if (!m_report && !m_source)
        throw core::Error(QCoreApplication::translate("report", "Não há relatório para imprimir."));
    const PrintSetup setup = m_report ? PrintSetup::forReport(*m_report, absolutePageNo())
                                      : PrintSetup::forPages(m_source->title(), absolutePageNo());
    PrintDialog dialog(setup, window());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const PrintOptions options = dialog.options();
    const QString doing = QCoreApplication::translate("report", "Imprimindo - %1").arg(setup.title);
    setStatus(doing);
    // The screen run, when complete, tells how many pages the print makes.
    ProgressWindow progress(window(), doing, m_run && m_run->isComplete() && !m_run->failed() ? m_run->availablePageCount() : -1);
    try {
        // Both ways out of the inner block restore the device; otherwise the next screen run would
        // start with the report still set to the printer.
        if (m_report) {
            // The report goes to the printer for this run, then back.
            const Device device = m_report->deviceType();
            m_report->setDeviceType(Device::Printer);
            try {
                m_report->print(options, &progress);
            } catch (...) {
                m_report->setDeviceType(device);
                throw;
            }
            m_report->setDeviceType(device);
        } else {
            deliver(*m_source, options);
        }
    } catch (...) {
        updateStatus();
        throw;
    }
    updateStatus();
    return true;
}

int Viewer::verticalPosition() const
{
    return verticalScrollBar()->value();
}

void Viewer::setVerticalPosition(int position)
{
    verticalScrollBar()->setValue(position);
}

// Maximum plus page step is the full content height, 400 + 800 = 1200, or the viewport height when
// the page fits.
int Viewer::verticalRange() const
{
    return verticalScrollBar()->maximum() + verticalScrollBar()->pageStep();
}

int Viewer::verticalStep() const
{
    return verticalScrollBar()->singleStep();
}

int Viewer::horizontalPosition() const
{
    return horizontalScrollBar()->value();
}

void Viewer::setHorizontalPosition(int position)
{
    horizontalScrollBar()->setValue(position);
}

int Viewer::horizontalRange() const
{
    return horizontalScrollBar()->maximum() + horizontalScrollBar()->pageStep();
}

int Viewer::horizontalStep() const
{
    return horizontalScrollBar()->singleStep();
}

int Viewer::clientHeight() const
{
    return viewport()->height();
}

int Viewer::clientWidth() const
{
    return viewport()->width();
}

// ---- the engine's own preview window ------------------------------------------

PreviewDialog::PreviewDialog(Report& report, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("reportPreview"));
    setWindowTitle(report.shownJobName());
    m_viewer = new Viewer(this);
    m_viewer->setReport(&report);

    auto* print = new QPushButton(QCoreApplication::translate("report", "Imprimir"), this);
    auto* first = new QPushButton(QCoreApplication::translate("report", "Primeira"), this);
    auto* prior = new QPushButton(QCoreApplication::translate("report", "Anterior"), this);
    m_pageBox = new QSpinBox(this);
    m_pageBox->setRange(0, 999999);
    auto* next = new QPushButton(QCoreApplication::translate("report", "Próxima"), this);
    auto* last = new QPushButton(QCoreApplication::translate("report", "Última"), this);
    m_zoomBox = new QComboBox(this);
    m_zoomBox->addItems({QCoreApplication::translate("report", "Largura da página"), QCoreApplication::translate("report", "Página inteira"), QStringLiteral("50%"),
                         QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("150%")});
    auto* close = new QPushButton(QCoreApplication::translate("report", "Fechar"), this);
    m_statusLabel = new QLabel(this);

    auto* bar = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(print), static_cast<QWidget*>(first), static_cast<QWidget*>(prior),
                       static_cast<QWidget*>(m_pageBox), static_cast<QWidget*>(next), static_cast<QWidget*>(last),
                       static_cast<QWidget*>(m_zoomBox)})
        bar->addWidget(w);
    bar->addStretch(1);
    bar->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_viewer, 1);
    layout->addWidget(m_statusLabel);
    resize(900, 700);

    // Qt must never see an exception: errors of later pages are shown here.
    auto guarded = [this](auto&& fn) {
        // fn is copied into the slot, since the lambda passed in is gone by the time a button is
        // clicked.
        return [this, fn] {
            try {
                fn();
            } catch (const core::Error& e) {
                QMessageBox::critical(this, windowTitle(), e.message());
            } catch (const std::exception& e) {
                QMessageBox::critical(this, windowTitle(), QString::fromLocal8Bit(e.what()));
            }
        };
    };
    connect(print, &QPushButton::clicked, this, guarded([this] { m_viewer->print(); }));
    connect(first, &QPushButton::clicked, this, guarded([this] { m_viewer->firstPage(); }));
    connect(prior, &QPushButton::clicked, this, guarded([this] { m_viewer->priorPage(); }));
    connect(next, &QPushButton::clicked, this, guarded([this] { m_viewer->nextPage(); }));
    connect(last, &QPushButton::clicked, this, guarded([this] { m_viewer->lastPage(); }));
    // Also emitted when the box loses focus; going to the page already shown then leaves the
    // scroll position alone.
    connect(m_pageBox, &QSpinBox::editingFinished, this,
            guarded([this] { m_viewer->gotoPage(m_pageBox->value()); }));
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Runs parallel to the entries added to m_zoomBox, so both must change together: index 3
        // is 75 %. The first two slots are placeholders for the fitting modes.
        static const int percents[] = {0, 0, 50, 75, 100, 150};
        if (index == 0)
            m_viewer->setZoom(Viewer::Zoom::PageWidth);
        else if (index == 1)
            m_viewer->setZoom(Viewer::Zoom::WholePage);
        else if (index > 1 && index < 6)
            m_viewer->setZoomPercentage(percents[index]);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // showPage emits this even when the page stays the same, so a number typed past the end is
    // replaced by the page really on view.
    connect(m_viewer, &Viewer::pageChanged, this, [this] {
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setValue(m_viewer->absolutePageNo());
    });
    connect(m_viewer, &Viewer::statusChanged, this, [this] { m_statusLabel->setText(m_viewer->status()); });
}

} // namespace report
