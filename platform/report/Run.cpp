// A run of a report: the pages it has made so far, made on demand by the
// walk over the report's body (BodyRun), laid out by the Layouter and put on
// pages by the Paginator.

#include "platform/report/Run.h"

#include "platform/core/Errors.h"
#include "platform/report/BodyRun.h"
#include "platform/report/Layouter.h"
#include "platform/report/Paginator.h"
#include "platform/report/Progress.h"
#include "platform/report/Report.h"

#include <QCoreApplication>
#include <algorithm>
#include <deque>

namespace report {

PageSource::~PageSource() = default;

Cancelled::~Cancelled() = default;

Progress::~Progress() = default;

void PageSource::release(int) {}

int PageSource::pageCount()
{
    while (!isComplete()) {
        if (!page(availablePageCount()))
            break;
    }
    return availablePageCount();
}

struct ReportRun::State {
    State(Report& r, ReportRun* owner)
        : report(r),
          life(r.m_life),
          self(owner),
          resources(std::make_shared<ResourceTable>()),
          started(core::DateTime::now()),
          layouter(r, resources, started),
          paginator(r, layouter, resources, [this](std::unique_ptr<Page> page) { pageDone(std::move(page)); })
    {
    }

    Report& report;
    std::weak_ptr<int> life;
    ReportRun* self;
    std::shared_ptr<ResourceTable> resources;
    core::DateTime started;
    Layouter layouter;
    Paginator paginator;
    std::unique_ptr<BodyRun> main;
    std::vector<std::unique_ptr<Page>> pages; // null once released or packed
    // A kept page not held whole: packed until asked for again.
    std::vector<QByteArray> packed;
    // The pages held whole, least recently asked for first, and their bytes.
    std::deque<int> whole;
    size_t wholeBytes = 0;
    size_t packedBytes = 0;
    size_t budget = ReportRun::kDefaultCacheBudget;
    bool keepPages = true;
    Progress* progress = nullptr;
    bool done = false;
    bool failed = false;

    void step()
    {
        if (!main) {
            main = std::make_unique<BodyRun>(layouter, report, paginator);
            paginator.setBody(*main);
        }
        if (!main->step()) {
            paginator.finish();
            done = true;
        }
    }

    void pageDone(std::unique_ptr<Page> page)
    {
        pages.push_back(std::move(page));
        packed.emplace_back();
        if (keepPages) {
            wholeBytes += pages.back()->memoryUsage();
            whole.push_back(int(pages.size()) - 1);
            trim();
        }
        if (self->pageGenerated)
            self->pageGenerated(int(pages.size()));
    }

    // Packs the pages asked for longest ago while the whole ones pass the
    // budget; the last few asked for stay whole whatever their size, so a
    // page just given out stays valid while a few others are asked for.
    void trim()
    {
        while (wholeBytes > budget && whole.size() > kAlwaysWhole) {
            const size_t index = size_t(whole.front());
            whole.pop_front();
            Page& page = *pages[index];
            wholeBytes -= page.memoryUsage();
            packed[index] = page.pack();
            packedBytes += size_t(packed[index].size());
            pages[index].reset();
        }
    }

    // The page at index, whole, as the one asked for last.
    const Page* use(size_t index)
    {
        if (!keepPages)
            return pages[index].get();
        if (pages[index]) {
            auto at = std::find(whole.rbegin(), whole.rend(), int(index));
            if (at != whole.rbegin() && at != whole.rend()) {
                whole.erase(std::next(at).base());
                whole.push_back(int(index));
            }
            return pages[index].get();
        }
        if (packed[index].isEmpty())
            return nullptr;
        pages[index] = Page::unpack(packed[index], resources);
        packedBytes -= size_t(packed[index].size());
        packed[index] = QByteArray();
        wholeBytes += pages[index]->memoryUsage();
        whole.push_back(int(index));
        trim();
        return pages[index].get();
    }

    static constexpr size_t kAlwaysWhole = 8;
};

ReportRun::ReportRun(Report& report) : d(std::make_unique<State>(report, this)) {}

ReportRun::~ReportRun()
{
    if (!d->life.expired())
        d->report.runEnded(this);
}

QString ReportRun::title() const
{
    return d->life.expired() ? QString() : d->report.shownJobName();
}

int ReportRun::availablePageCount() const
{
    return int(d->pages.size());
}

int ReportRun::startedPageCount() const
{
    return int(d->pages.size()) + (d->paginator.hasOpenPage() ? 1 : 0);
}

bool ReportRun::isComplete() const
{
    return d->done;
}

bool ReportRun::failed() const
{
    return d->failed;
}

bool ReportRun::isRetired() const
{
    return d->life.expired() || (!d->done && !d->report.isCurrentRun(this));
}

core::DateTime ReportRun::startedAt() const
{
    return d->started;
}

size_t ReportRun::cacheBytes() const
{
    size_t total = d->packedBytes;
    for (const auto& page : d->pages)
        if (page)
            total += page->memoryUsage();
    return total;
}

void ReportRun::setProgress(Progress* progress)
{
    d->progress = progress;
}

void ReportRun::setCacheBudget(size_t bytes)
{
    d->budget = bytes;
    d->trim();
}

size_t ReportRun::cacheBudget() const
{
    return d->budget;
}

int ReportRun::packedPageCount() const
{
    return int(std::count_if(d->packed.begin(), d->packed.end(), [](const QByteArray& b) { return !b.isEmpty(); }));
}

void ReportRun::setKeepPages(bool keep)
{
    d->keepPages = keep;
}

bool ReportRun::keepsPages() const
{
    return d->keepPages;
}

void ReportRun::release(int index)
{
    if (!d->keepPages && index >= 0 && size_t(index) < d->pages.size())
        d->pages[size_t(index)].reset();
}

const Page* ReportRun::page(int index)
{
    if (index < 0)
        return nullptr;
    while (size_t(index) >= d->pages.size() && !d->done) {
        if (d->life.expired())
            throw core::Error(QCoreApplication::translate("report", "O relatório desta execução não existe mais."));
        if (!d->report.isCurrentRun(this))
            throw core::Error(QCoreApplication::translate("report", "Esta execução do relatório foi substituída por uma execução mais recente."));
        // Between steps nothing is half done: a stop here leaves the run whole.
        if (d->progress)
            d->progress->pagesMade(int(d->pages.size()));
        try {
            d->step();
        } catch (...) {
            d->failed = true;
            d->done = true;
            d->paginator.abandon();
            throw;
        }
    }
    if (size_t(index) >= d->pages.size())
        return nullptr;
    if (const Page* page = d->use(size_t(index)))
        return page;
    throw core::Error(QCoreApplication::translate("report", "A página %1 já foi gravada e descartada desta execução.")
                          .arg(index + 1));
}

std::unique_ptr<ReportRun> Report::createRun()
{
    std::unique_ptr<ReportRun> run(new ReportRun(*this));
    m_currentRun = run.get();
    return run;
}

void Report::runEnded(const ReportRun* run)
{
    if (m_currentRun == run)
        m_currentRun = nullptr;
}

} // namespace report
