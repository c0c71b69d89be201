// A run of a report: the pages it has made so far, made on demand by the
// walk over the report's body (BodyRun), laid out by the Layouter and put on
// pages by the Paginator.

#include "platform/report/Run.h"

#include "platform/core/Errors.h"
#include "platform/report/BodyRun.h"
#include "platform/report/Layouter.h"
#include "platform/report/Paginator.h"
#include "platform/report/Report.h"

#include <QCoreApplication>

namespace report {

PageSource::~PageSource() = default;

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
          started(r.printDateTime().value_or(core::DateTime::now())),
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
    std::vector<std::unique_ptr<Page>> pages; // null once released
    bool keepPages = true;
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
        if (self->pageGenerated)
            self->pageGenerated(int(pages.size()));
    }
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

core::DateTime ReportRun::printedAt() const
{
    return d->started;
}

QString ReportRun::language() const
{
    return d->life.expired() ? QString() : d->report.language();
}

QString PageSource::language() const
{
    return QString();
}

std::vector<PageSource::OutlineEntry> PageSource::outline() const
{
    return {};
}

std::vector<PageSource::OutlineEntry> ReportRun::outline() const
{
    return d->paginator.outline();
}

size_t ReportRun::cacheBytes() const
{
    size_t total = 0;
    for (const auto& page : d->pages)
        if (page)
            total += page->memoryUsage();
    return total;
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
    if (!d->pages[size_t(index)])
        throw core::Error(QCoreApplication::translate("report", "A página %1 já foi gravada e descartada desta execução.")
                              .arg(index + 1));
    return d->pages[size_t(index)].get();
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
