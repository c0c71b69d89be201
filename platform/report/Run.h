#pragma once

#include "platform/core/DateTime.h"
#include "platform/report/Page.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace report {

class Progress;
class Report;

// Pages to show, print or write: a run of a report or an archive read back.
class PageSource {
public:
    virtual ~PageSource();

    // The print job name.
    virtual QString title() const = 0;
    // Pages there are so far (a run generates on demand).
    virtual int availablePageCount() const = 0;
    virtual bool isComplete() const = 0;
    // The page at index (from 0), generated when needed; null past the last
    // page. A failing event raises its exception here.
    virtual const Page* page(int index) = 0;
    // Every page, generating the rest.
    int pageCount();
    // Bytes held by the pages there are.
    virtual size_t cacheBytes() const = 0;
    // The caller will not ask for the page at index again: a source that
    // keeps no pages (see ReportRun::setKeepPages) drops it.
    virtual void release(int index);
};

// One run of a report: walks the report's pipelines and raises its events as
// pages are asked for, keeping every page it has made (the page cache), so a
// viewer shows page 1 as soon as it exists and paging back raises no events.
// An exception from an event ends the run (the pages made so far stay) and
// reaches the caller of page().
class ReportRun : public PageSource {
public:
    ~ReportRun() override;

    QString title() const override;
    int availablePageCount() const override;
    bool isComplete() const override;
    const Page* page(int index) override;
    size_t cacheBytes() const override;
    void release(int index) override;

    // A run made for one output (a file, the printer) keeps no page once it
    // has been written, so memory stays flat however long the report; a run
    // that is shown (the viewer) keeps them all, the default. A page
    // released this way cannot be asked for again.
    void setKeepPages(bool keep);
    bool keepsPages() const;

    // A run that keeps its pages holds whole at most this many bytes of them
    // (and always the last few asked for); the others are packed (a tenth
    // or so of their size) and made whole again when asked for, so a long
    // report shown to its end stays within bounds. A page given out stays
    // valid while a few others are asked for.
    static constexpr size_t kDefaultCacheBudget = size_t(32) << 20;
    void setCacheBudget(size_t bytes);
    size_t cacheBudget() const;
    // Kept pages held packed at the moment.
    int packedPageCount() const;

    // The moment the run started: the print date and time of its pages.
    core::DateTime startedAt() const;
    // Ended by an exception from an event or the data.
    bool failed() const;
    // A later run of the same report has started (or the report is gone): this
    // one can make no more pages.
    bool isRetired() const;
    // Pages the engine has begun: the finished ones and the one being filled.
    int startedPageCount() const;

    // Told before each step of the run; may stop it there (Cancelled), which
    // leaves the run able to go on. Null for none; the caller keeps it.
    void setProgress(Progress* progress);

    // Told each time a page has been generated, with its number (from 1).
    std::function<void(int)> pageGenerated;

private:
    friend class Report;
    explicit ReportRun(Report& report);

    struct State;
    std::unique_ptr<State> d;
};

} // namespace report
