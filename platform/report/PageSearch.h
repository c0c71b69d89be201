#pragma once

#include "platform/report/Page.h"

#include <QRectF>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

namespace report {

// Text reduced for searching: lower case, accents and other marks dropped,
// compatibility forms spelt out ("JOÃO" and "joao" both give "joao"). When
// origins is given, it receives for each unit of the result the unit of text
// it came from.
QString searchFold(QStringView text, std::vector<int>* origins = nullptr);

// One occurrence of the searched text inside one text run of a page.
struct TextMatch {
    int page = -1; // index from 0
    int item = -1; // the run's record on the page
    int from = 0;  // first UTF-16 unit of the occurrence in the run's text
    int length = 0;

    friend bool operator==(const TextMatch&, const TextMatch&) = default;
};

// Finds a text in the pages of a report as printed, ignoring letter case and
// accents, page by page and generating pages only as far as it has to go.
// Pages are asked for through a function (null past the last page), so the
// search follows a viewer whose run is replaced; forget() drops what it has
// learnt of the pages when that happens.
class PageSearch {
public:
    using PageAt = std::function<const Page*(int index)>;

    PageSearch(PageAt pageAt, const QString& text);

    const QString& text() const { return m_text; }
    // Nothing to look for (an empty or all-blank text).
    bool isEmpty() const { return m_needle.isEmpty(); }

    struct Found {
        TextMatch match;
        bool wrapped = false; // went past the last page to the first (or back)
    };
    // The occurrence after `after` in reading order, or without one the
    // first from the top of page `startPage`; past the last page the search
    // goes on from the first. Null when the text is nowhere.
    std::optional<Found> next(const std::optional<TextMatch>& after, int startPage);
    // The same backwards: before `before`, or from the bottom of `startPage`;
    // before the first page it goes on from the last (every page is made).
    std::optional<Found> previous(const std::optional<TextMatch>& before, int startPage);

    // The occurrences on a page in reading order (top to bottom, then left to
    // right); empty past the last page.
    const std::vector<TextMatch>& matchesOn(int page);
    // The number of an occurrence from 1, counting those of earlier pages.
    int ordinal(const TextMatch& match);
    // Occurrences in pages 0 to pageCount - 1.
    int countIn(int pageCount);
    // Where an occurrence stands on its page, in mm.
    QRectF box(const TextMatch& match);

    void forget();

private:
    const Page* page(int index);
    // Position of a match in the page's reading order; -1 when not there.
    int indexOn(const TextMatch& match);

    PageAt m_pageAt;
    QString m_text;
    QString m_needle;
    std::vector<std::optional<std::vector<TextMatch>>> m_pages;
    int m_lastPage = -1; // index of the last page, once known
};

} // namespace report
