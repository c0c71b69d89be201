// The paginator.
//
// - A band is kept whole on one page: when it does not fit below what the page
//   already holds it starts the next page; a band taller than a whole page is
//   cut between its items.

#include "platform/report/Paginator.h"

#include "platform/report/BodyRun.h"
#include "platform/report/Report.h"

#include <algorithm>

namespace report {

namespace {
constexpr double kEps = kLayoutEps;
}

Paginator::Paginator(Report& report, Layouter& layouter, std::shared_ptr<ResourceTable> resources,
                     std::function<void(std::unique_ptr<Page>)> pageDone)
    : m_report(report), m_layouter(layouter), m_resources(std::move(resources)), m_pageDone(std::move(pageDone))
{
}

void Paginator::finish()
{
    if (!m_current && m_pagesDone == 0)
        openPage();
    if (m_current)
        closePage();
}

void Paginator::openPage()
{
    m_current = std::make_unique<Page>(m_report.pageWidth(), m_report.pageHeight(), m_resources);
    // Pages of a report are much alike: room for what the last one held.
    if (m_pagesDone > 0)
        m_current->reserve(m_lastItems, m_lastTextLength);
    ++m_layouter.pageNumber;
    m_y = m_report.margins().top;
    m_pageHasBody = false;
    Band& footer = m_report.pageFooter();
    m_footerTop = m_report.pageHeight() - m_report.margins().bottom
                  - (footer.isUsed() && footer.visible() ? footer.height() : 0.0);
    m_bodyBottom = m_footerTop;
    m_body->printBand(m_report.pageHeader());
    if (!m_reprinting) {
        m_reprinting = true;
        for (int i = 0; i < m_report.groupCount(); ++i) {
            Group& group = m_report.group(i);
            if (m_body->groupOpen(i) && group.reprintHeaderOnNewPage()) {
                group.setReprintingHeader(true);
                struct Done {
                    Group& g;
                    ~Done() { g.setReprintingHeader(false); }
                } done{group};
                m_body->printBand(group.header());
            }
        }
        m_reprinting = false;
    }
}

void Paginator::closePage()
{
    m_body->printBand(m_report.pageFooter());
    m_current->squeeze();
    m_lastItems = m_current->itemCount();
    m_lastTextLength = m_current->textBuffer().size();
    ++m_pagesDone;
    m_pageDone(std::move(m_current));
}

void Paginator::place(Band& band, const Page& content, double height, bool newPage)
{
    const double left = m_report.margins().left;
    if (band.kind() == Band::Kind::PageHeader) {
        m_current->append(content, left, m_y);
        m_y += height;
        return;
    }
    if (band.kind() == Band::Kind::PageFooter) {
        const double top = std::min(m_footerTop, m_report.pageHeight() - m_report.margins().bottom - height);
        m_current->append(content, left, top);
        return;
    }
    if (!m_current)
        openPage();
    if (newPage && m_pageHasBody) {
        closePage();
        openPage();
    }
    if (m_y + height > m_bodyBottom + kEps && m_pageHasBody) {
        closePage();
        openPage();
    }
    if (band.bookmark() && !m_reprinting)
        bookmark(band.bookmark()());
    if (m_y + height <= m_bodyBottom + kEps) {
        m_current->append(content, left, m_y);
        m_y += height;
    } else {
        split(content, height, left);
    }
    if (!m_reprinting)
        m_pageHasBody = true;
}

void Paginator::bookmark(const QStringList& path)
{
    // The entries above the band's own are those of the band before it while
    // they are the same; the band's own is always new.
    qsizetype same = 0;
    while (same + 1 < path.size() && same < m_lastBookmark.size() && path[same] == m_lastBookmark[same])
        ++same;
    for (qsizetype i = same; i < path.size(); ++i)
        m_outline.push_back({int(i), path[i], m_pagesDone, m_y});
    m_lastBookmark = path;
}

// A band taller than what a page holds: its items go onto as many pages as
// they need, each item whole.
void Paginator::split(const Page& content, double height, double left)
{
    std::vector<int> rest(static_cast<size_t>(content.itemCount()));
    for (int i = 0; i < content.itemCount(); ++i)
        rest[size_t(i)] = i;
    double offset = 0; // band position shown at m_y
    const bool wasReprinting = m_reprinting;
    while (true) {
        std::vector<int> later;
        bool placedAny = false;
        for (int i : rest) {
            if (content.itemBottom(i) - offset <= m_bodyBottom - m_y + kEps) {
                m_current->appendRange(content, i, i + 1, left, m_y - offset);
                placedAny = true;
            } else {
                later.push_back(i);
            }
        }
        if (!placedAny && !later.empty()) {
            // Nothing fits even on this page: the first item goes anyway.
            const int i = later.front();
            m_current->appendRange(content, i, i + 1, left, m_y - offset);
            later.erase(later.begin());
        }
        if (later.empty())
            break;
        rest = std::move(later);
        closePage();
        m_reprinting = true; // no group headers between the parts of one band
        openPage();
        m_reprinting = wasReprinting;
        double next = content.itemTop(rest.front());
        for (int i : rest)
            next = std::min(next, content.itemTop(i));
        offset = next;
    }
    m_y += std::max(0.0, height - offset);
}

} // namespace report
