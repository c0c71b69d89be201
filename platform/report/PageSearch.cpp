/*
 * Finds a folded needle in the text runs of pages and turns each hit back into a position in the
 * run's own text. The constructor folds the needle once; matchesOn() folds each run the same way,
 * searches it and keeps the sorted list per page, and stepping, numbering and counting all read
 * those lists. Pages come through page(), which also learns where the report ends. The kept lists
 * and the known last page describe one run of the report, so forget() has to be called when the
 * pages are replaced.
 */
#include "platform/report/PageSearch.h"

#include "platform/report/TextMetrics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace report {

namespace {

// The folded form of one character (marks dropped, lower case).
QString foldChar(QChar c)
{
    QString out;
    // Compatibility decomposition splits a letter from its marks and spells out ligatures: é
    // becomes e and U+0301, of which the mark is skipped below, and the single character ﬁ becomes
    // the two letters f and i. The result can therefore be longer than one unit, or empty for a
    // mark on its own.
    const QString spelt = QString(c).normalized(QString::NormalizationForm_KD);
    for (QChar part : spelt) {
        const QChar::Category category = part.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        out += part.toCaseFolded();
    }
    return out;
}

// Latin-1 is nearly every character of a report: worked out once.
const std::array<QString, 256>& latin1Folds()
{
    static const std::array<QString, 256> table = [] {
        std::array<QString, 256> t;
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = foldChar(QChar(char16_t(i)));
        return t;
    }();
    return table;
}

} // namespace

QString searchFold(QStringView text, std::vector<int>* origins)
{
    const auto& latin1 = latin1Folds();
    QString out;
    out.reserve(text.size());
    if (origins) {
        origins->clear();
        origins->reserve(size_t(text.size()));
    }
    // One origin is pushed per unit of out, not per unit of text, so both stay the same length.
    // "aﬁ" gives "afi" with origins 0, 1, 1.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        QString folded;
        if (u < 0x80) {
            out += QChar(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u);
            if (origins)
                origins->push_back(int(i));
            continue;
        }
        if (u < 0x100)
            folded = latin1[u];
        else if (c.isSurrogate())
            folded = QString(c); // outside the basic plane: kept as it is
        else
            folded = foldChar(c);
        out += folded;
        if (origins)
            origins->insert(origins->end(), size_t(folded.size()), int(i));
    }
    return out;
}

PageSearch::PageSearch(PageAt pageAt, const QString& text)
    : m_pageAt(std::move(pageAt)), m_text(text), m_needle(searchFold(text))
{
    // The trim is only a test: a needle with some text in it keeps its outer blanks and matches
    // them too. Clearing a blank one makes the searches below return at once.
    if (m_needle.trimmed().isEmpty())
        m_needle.clear();
}

void PageSearch::forget()
{
    m_pages.clear();
    m_lastPage = -1;
}

// The last page is learnt only when a missing page follows one that exists. With three pages,
// page(3) is null and page(2) is there, so m_lastPage becomes 2 and later requests beyond it no
// longer reach m_pageAt. Asking for page 7 first teaches nothing.
const Page* PageSearch::page(int index)
{
    if (index < 0 || (m_lastPage >= 0 && index > m_lastPage))
        return nullptr;
    const Page* p = m_pageAt(index);
    if (!p && index > 0 && m_pageAt(index - 1))
        m_lastPage = index - 1;
    return p;
}

const std::vector<TextMatch>& PageSearch::matchesOn(int index)
{
    static const std::vector<TextMatch> none;
    if (index < 0 || m_needle.isEmpty())
        return none;
    // Growing m_pages can move the lists, so a reference returned earlier holds only until a
    // higher page is asked for or forget() runs. Callers that keep one while calling indexOn()
    // stay on the same page, which is already sized.
    if (size_t(index) >= m_pages.size())
        m_pages.resize(size_t(index) + 1);
    // A set entry with an empty list means searched without a hit; an unset one means not searched
    // yet. A missing page leaves its entry unset.
    if (m_pages[size_t(index)])
        return *m_pages[size_t(index)];
    const Page* p = page(index);
    if (!p)
        return none;
    std::vector<TextMatch> found;
    std::vector<int> origins;
    const auto& records = p->records();
    for (size_t r = 0; r < records.size(); ++r) {
        if (Page::Kind(records[r].meta & 3u) != Page::Kind::Text)
            continue;
        const QStringView text = p->textOf(records[r]);
        const QString folded = searchFold(text, &origins);
        // The search resumes behind the hit, so occurrences never overlap: "aa" in "aaaa" is found
        // at 0 and 2.
        for (qsizetype at = folded.indexOf(m_needle); at >= 0; at = folded.indexOf(m_needle, at + m_needle.size())) {
            // Both ends go back through origins, so a character hit in part is taken whole. For
            // the text "ﬁm", folded to "fim" with origins 0, 0, 1, the needle "im" at 1 gives from
            // 0, end 2 and length 2.
            const int from = origins[size_t(at)];
            const int end = origins[size_t(at + m_needle.size() - 1)] + 1;
            found.push_back({index, int(r), from, end - from});
        }
    }
    // Reading order: by line (half-millimetre rows), then across.
    std::stable_sort(found.begin(), found.end(), [&](const TextMatch& a, const TextMatch& b) {
        const Page::Record& ra = records[size_t(a.item)];
        const Page::Record& rb = records[size_t(b.item)];
        // Rounding to fixed rows, rather than comparing with a tolerance, keeps the order
        // consistent as a sort requires. Tops of 10.1 and 10.2 both give row 20, while 10.3 gives
        // 21.
        const long rowA = std::lround(ra.b * 2);
        const long rowB = std::lround(rb.b * 2);
        if (rowA != rowB)
            return rowA < rowB;
        if (ra.a != rb.a)
            return ra.a < rb.a;
        return a.item == b.item ? a.from < b.from : a.item < b.item;
    });
    m_pages[size_t(index)] = std::move(found);
    return *m_pages[size_t(index)];
}

int PageSearch::indexOn(const TextMatch& match)
{
    const auto& list = matchesOn(match.page);
    const auto it = std::find(list.begin(), list.end(), match);
    return it == list.end() ? -1 : int(it - list.begin());
}

// Tries the rest of the current page, then the later pages, then wraps. Without `after`, start
// page 2 searches 2 to the end, then 0 and 1. With it, the wrap includes the page of `after`
// itself, so a sole occurrence is found again with wrapped set. A match no longer in its page's
// list goes on from the following page.
std::optional<PageSearch::Found> PageSearch::next(const std::optional<TextMatch>& after, int startPage)
{
    if (m_needle.isEmpty())
        return std::nullopt;
    int from = std::max(0, startPage);
    int wrapUpTo = from - 1; // pages searched again after wrapping
    if (after) {
        const auto& list = matchesOn(after->page);
        const int at = indexOn(*after);
        if (at >= 0 && at + 1 < int(list.size()))
            return Found{list[size_t(at + 1)], false};
        from = after->page + 1;
        wrapUpTo = after->page;
    }
    for (int i = from; page(i); ++i) {
        const auto& list = matchesOn(i);
        if (!list.empty())
            return Found{list.front(), false};
    }
    for (int i = 0; i <= wrapUpTo && page(i); ++i) {
        const auto& list = matchesOn(i);
        if (!list.empty())
            return Found{list.front(), true};
    }
    return std::nullopt;
}

std::optional<PageSearch::Found> PageSearch::previous(const std::optional<TextMatch>& before, int startPage)
{
    if (m_needle.isEmpty())
        return std::nullopt;
    int from = std::max(0, startPage);
    // Start page 2 searches 2, 1, 0 and then from the last page down to 3; with `before`, the wrap
    // goes down to its own page again.
    int wrapDownTo = from + 1;
    if (before) {
        const auto& list = matchesOn(before->page);
        const int at = indexOn(*before);
        if (at > 0)
            return Found{list[size_t(at - 1)], false};
        from = before->page - 1;
        wrapDownTo = before->page;
    }
    // A start past the last page stands at the last page.
    while (from > 0 && !page(from))
        --from;
    for (int i = from; i >= 0; --i) {
        const auto& list = matchesOn(i);
        if (!list.empty())
            return Found{list.back(), false};
    }
    // Round to the end: every page is needed to know which is the last.
    int last = std::max(0, wrapDownTo);
    // If the wrap would begin past the end, last rests on a missing page with an empty list; the
    // pages that exist were covered by the loop above.
    while (page(last + 1))
        ++last;
    for (int i = last; i >= wrapDownTo && i >= 0; --i) {
        const auto& list = matchesOn(i);
        if (!list.empty())
            return Found{list.back(), true};
    }
    return std::nullopt;
}

int PageSearch::ordinal(const TextMatch& match)
{
    // With 3 hits on page 0, the second hit on page 1 is 3 + 1 + 1 = 5.
    return countIn(match.page) + indexOn(match) + 1;
}

int PageSearch::countIn(int pageCount)
{
    int total = 0;
    for (int i = 0; i < pageCount; ++i)
        total += int(matchesOn(i).size());
    return total;
}

QRectF PageSearch::box(const TextMatch& match)
{
    const Page* p = page(match.page);
    if (!p || match.item < 0 || match.item >= p->itemCount())
        return QRectF();
    const Page::Record& r = p->records()[size_t(match.item)];
    const Font& font = p->resources()->fonts[size_t(Page::fontOf(r))];
    const QStringView text = p->textOf(r);
    TextMetrics& metrics = TextMetrics::instance();
    double left = r.a;
    // The record holds the box of the run, not where its text begins, so that is worked out from
    // the text's width. In a box at 20 that is 50 wide, a text 30 wide starts at 40 when
    // right-aligned and at 30 when centred.
    switch (Page::alignOf(r)) {
    case Align::Left:
        break;
    case Align::Right:
        left = r.a + r.c - metrics.width(font, text);
        break;
    case Align::Center:
        left = r.a + (r.c - metrics.width(font, text)) / 2;
        break;
    }
    const double x0 = left + metrics.width(font, text.left(match.from));
    const double x1 = left + metrics.width(font, text.left(match.from + match.length));
    // The minimum width keeps an occurrence without any measured width from giving an empty
    // rectangle.
    return QRectF(x0, r.b, std::max(0.1, x1 - x0), std::max(double(r.d), metrics.lineHeight(font)));
}

} // namespace report
