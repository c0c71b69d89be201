#pragma once

// The generator's paginator: puts the bands a report's body prints onto
// pages, with the page header, the group headers again at the top of each
// further page and the page footer. Internal to the engine.

#include "platform/report/Layouter.h"
#include "platform/report/Run.h"

#include <functional>
#include <memory>

namespace report {

class BodyRun;
class Report;

class Paginator : public Sink {
public:
    // pageDone takes each page once its footer is on it.
    Paginator(Report& report, Layouter& layouter, std::shared_ptr<ResourceTable> resources,
              std::function<void(std::unique_ptr<Page>)> pageDone);

    // The report's own body, which prints the page bands and the group
    // headers repeated on a new page.
    void setBody(BodyRun& body) { m_body = &body; }

    void place(Band& band, const Page& content, double height, bool newPage) override;
    // Ends the last page (a report that printed nothing still has one).
    void finish();
    // Drops the page being filled (the run failed).
    void abandon() { m_current.reset(); }
    bool hasOpenPage() const { return bool(m_current); }
    // The bookmarks of the bands placed so far.
    const std::vector<PageSource::OutlineEntry>& outline() const { return m_outline; }

private:
    void openPage();
    void closePage();
    void split(const Page& content, double height, double left);
    void bookmark(const QStringList& path);

    Report& m_report;
    Layouter& m_layouter;
    std::shared_ptr<ResourceTable> m_resources;
    std::function<void(std::unique_ptr<Page>)> m_pageDone;
    BodyRun* m_body = nullptr;
    std::vector<PageSource::OutlineEntry> m_outline;
    QStringList m_lastBookmark;
    std::unique_ptr<Page> m_current;
    int m_pagesDone = 0;
    int m_lastItems = 0; // size of the last page made
    qsizetype m_lastTextLength = 0;
    double m_y = 0;
    double m_bodyBottom = 0;
    double m_footerTop = 0;
    bool m_pageHasBody = false;
    bool m_reprinting = false;
};

} // namespace report
