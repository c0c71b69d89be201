// The generator: walks a report's pipelines, raises its events, lays out its
// bands and breaks them into pages.
//
// Layout rules, all in mm:
// - Items are laid out in order of their stored top. An item that shifts
//   relative to a sibling keeps its stored gap below the sibling's actual
//   bottom (below its actual top when the sibling is hidden, so it takes the
//   sibling's place). Any other item moves down by the largest growth of the
//   shown items whose stored bottom lies above its stored top; nothing moves up
//   on its own.
// - A stretching memo is as tall as its lines (never below its stored height);
//   a stretching region is as tall as its children reach (never below its
//   stored height); a sub-report is as tall as what its child report prints,
//   which is nothing (height 0) when its pipeline has no rows.
// - A dynamic band is as tall as the lowest bottom of what it shows; a static
//   band keeps its height.
// - A band is kept whole on one page: when it does not fit below what the page
//   already holds it starts the next page; a band taller than a whole page is
//   cut between its items.
// - Group footers and the summary print with the pipeline on the last row of
//   the rows they close (a unidirectional data set cannot move back: its last
//   row is then kept as a copy, which the items read).

#include "platform/report/Run.h"

#include "platform/core/Errors.h"
#include "platform/core/Format.h"
#include "platform/report/Report.h"
#include "platform/report/TextMetrics.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>

namespace report {

PageSource::~PageSource() = default;

void PageSource::release(int) {}

// Counting forces the rest of the pages to be made: asking for the page just past the available
// ones makes the source go on. The loop also ends when the source answers with no page before it
// is complete.
int PageSource::pageCount()
{
    while (!isComplete()) {
        if (!page(availablePageCount()))
            break;
    }
    return availablePageCount();
}

namespace {

// Tolerance in mm for comparing positions that are sums of fractions: 0.1 + 0.2 comes out slightly
// above 0.3, and a band that exactly fills the page must still fit.
constexpr double kEps = 1e-6;


// Decides whether a group breaks in BodyRun::advance(). The order of the tests matters: empty
// values first, then numbers and texts by content, and just then the kind.
bool sameValue(const core::Any& a, const core::Any& b)
{
    // Two empty values are the same, an empty and a filled one differ, so consecutive rows without
    // a value stay in one group.
    if (a.isNullOrEmpty() || b.isNullOrEmpty())
        return a.isNullOrEmpty() == b.isNullOrEmpty();
    // Compared as numbers, so an integer 5 and a floating 5.0 do not break a group.
    if (a.isNumber() && b.isNumber())
        return a.toDouble() == b.toDouble();
    if (a.isText() && b.isText())
        return a.toText() == b.toText();
    if (a.kind() == core::Any::Kind::DateTime && b.kind() == core::Any::Kind::DateTime)
        return a.toDateTime() == b.toDateTime();
    if (a.kind() != b.kind())
        return false;
    if (a.kind() == core::Any::Kind::Bytes)
        return a.toBytes() == b.toBytes();
    return a.toText() == b.toText();
}

QString numberText(double value, bool integer, const QString& pattern, bool blankWhenZero)
{
    // Tested before the pattern, so a zero prints nothing even when the pattern would show one.
    if (blankWhenZero && value == 0.0)
        return QString();
    if (!pattern.isEmpty())
        return core::formatFloat(pattern, value);
    // Up to this size a double still holds whole numbers exactly and the cast to 64 bits cannot
    // overflow; larger values take the general form.
    if (integer && std::abs(value) < 9.0e15)
        return QString::number(qint64(value));
    return core::floatToText(value);
}

QString dateText(core::DateTime value, const QString& pattern)
{
    if (pattern.isEmpty())
        return core::dateTimeToText(value, core::moduleSettings());
    return core::formatDateTime(pattern, value);
}

// Gives the printed form of a field value. The value's own kind decides, and the field's type
// matters just for texts, which may hold a date or a number that the pattern has to be applied to.
QString valueText(const core::Any& v, db::FieldType type, const QString& pattern, bool blankWhenZero)
{
    using K = core::Any::Kind;
    if (v.isNullOrEmpty())
        return QString();
    switch (v.kind()) {
    case K::Boolean:
        return v.toText(core::moduleSettings());
    case K::DateTime:
        return dateText(v.toDateTime(), pattern);
    case K::Bytes:
        return QString();
    default:
        break;
    }
    if (v.isText()) {
        const QString text = v.toText();
        if (type == db::FieldType::Date) {
            core::DateTime dt;
            if (core::DateTime::fromIso(text.trimmed(), dt))
                return dateText(dt, pattern);
        } else if (type == db::FieldType::Integer || type == db::FieldType::Float) {
            bool ok = false;
            const double d = text.trimmed().toDouble(&ok);
            if (ok)
                return numberText(d, type == db::FieldType::Integer, pattern, blankWhenZero);
        }
        return text;
    }
    return numberText(v.toDouble(), v.isInteger(), pattern, blankWhenZero);
}

// A value to add into a sum; false for an empty one.
bool summand(const core::Any& v, double& out)
{
    if (v.isNullOrEmpty())
        return false;
    if (v.isText()) {
        const QString text = v.toText().trimmed();
        // A text of blanks counts as empty and is left out, instead of going to the conversion
        // below.
        if (text.isEmpty())
            return false;
        bool ok = false;
        out = text.toDouble(&ok);
        if (!ok)
            out = v.toDouble(); // regional form, or a clear conversion error
        return true;
    }
    out = v.toDouble();
    return true;
}

// Goes down into regions at any depth but not into sub-reports: their sums belong to the child
// body, whose own BodyRun collects them.
void collectSums(Container& container, std::vector<Sum*>& out)
{
    for (int i = 0; i < container.itemCount(); ++i) {
        Item& item = container.item(i);
        if (item.type() == Item::Type::Sum)
            out.push_back(static_cast<Sum*>(&item));
        else if (item.type() == Item::Type::Region)
            collectSums(static_cast<Region&>(item), out);
    }
}

// Reusable scratch pages for band contents, one per nesting level.
class ScratchPool {
public:
    // The scratch pages share the run's resource table, so font and image indices stored in them
    // still hold when their items are appended to a real page.
    explicit ScratchPool(std::shared_ptr<ResourceTable> resources) : m_resources(std::move(resources)) {}

    // Borrows a page for a scope and gives it back on leaving, also when an exception passes. A
    // copy would give the same page back twice.
    class Lease {
    public:
        Lease(ScratchPool& pool) : m_pool(pool), m_page(pool.acquire()) {}
        ~Lease() { m_pool.m_free.push_back(m_page); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Page& operator*() const { return *m_page; }
        Page* operator->() const { return m_page; }

    private:
        ScratchPool& m_pool;
        Page* m_page;
    };

private:
    // A new page is made just when all others are lent out, so the pool grows to the largest
    // number in use at once. Pages are cleared when lent, not when returned.
    Page* acquire()
    {
        if (m_free.empty()) {
            m_all.push_back(std::make_unique<Page>(0.0, 0.0, m_resources));
            m_free.push_back(m_all.back().get());
        }
        Page* page = m_free.back();
        m_free.pop_back();
        page->clear();
        return page;
    }

    std::shared_ptr<ResourceTable> m_resources;
    std::vector<std::unique_ptr<Page>> m_all;
    // Pages not lent out at the moment; m_all owns them.
    std::vector<Page*> m_free;
};

// Where a body puts the bands it prints.
class Sink {
public:
    virtual ~Sink() = default;
    // content has the band's top left corner as its origin and is a borrowed scratch page, so it
    // must be copied during the call. newPage asks for a page break before the band.
    virtual void place(Band& band, const Page& content, double height, bool newPage) = 0;
};

class Layouter;

// Walks one body (a report or a sub-report's child) over its pipeline, one
// row per step.
class BodyRun {
public:
    BodyRun(Layouter& layouter, ReportBase& body, Sink& sink) : m_layouter(layouter), m_body(body), m_sink(sink) {}

    // False once the body has printed its last band.
    bool step();
    void printBand(Band& band, bool newPage = false);
    bool groupOpen(int index) const { return m_open[size_t(index)]; }
    ReportBase& body() const { return m_body; }

private:
    void start();
    void advance();
    void startGroups(int from);
    void endGroups(int to);
    void enterRow();
    bool skipRow();
    core::Any groupValue(int index);
    template <class Fn>
    void onLastRow(int row, Fn&& fn);

    // Start lasts until the first step, which prints the title and the first row; Rows takes one
    // further row per step.
    enum class Phase { Start, Rows, Done };
    Layouter& m_layouter;
    ReportBase& m_body;
    Sink& m_sink;
    Phase m_phase = Phase::Start;
    std::vector<Sum*> m_sums;
    // True from after a group's header until after its footer; ReportRun::State reads it through
    // groupOpen() to know which headers to repeat on a new page.
    std::vector<bool> m_open;
    // The break value each group had when it was last started, compared with that of each new row.
    std::vector<core::Any> m_breakValues;
    // Whether something still prints on the last row of closed rows, so the row must be kept when
    // the data cannot go back.
    bool m_keepLastRow = false;
};

// Lays out bands and items (shared by every body of a run).
class Layouter {
public:
    Layouter(Report& report, std::shared_ptr<ResourceTable> resources, core::DateTime started)
        : m_report(report), m_resources(resources), m_scratch(resources), m_started(started),
          m_metrics(TextMetrics::instance())
    {
    }

    ScratchPool& scratch() { return m_scratch; }
    // Raised by ReportRun::State::openPage() before the header prints, so the first page is 1.
    int pageNumber = 0;

    double layoutBand(Band& band, Page& out)
    {
        double bottom = 0;
        layoutContainer(band, 0.0, out, 0.0, 0.0, bottom);
        // A static band reports its own height even when items reach below it; a dynamic one that
        // shows nothing is 0 high.
        return band.dynamicHeight() ? std::max(0.0, bottom) : band.height();
    }

private:
    // Where one item of a container was meant to be and where it went. Stored values carry the
    // container's shift, so the difference between the two shows growth alone.
    struct Slot {
        double storedTop = 0;
        double storedBottom = 0;
        double top = 0;
        double height = 0;
        // Half-open range of the entries the item added to the target page; empty for a hidden
        // item.
        int from = 0;
        int to = 0;
        // Laid out already, also when hidden; items that shift relative to it may then use its
        // top.
        bool done = false;
        bool shown = false;
    };

    double storedHeight(const Item& item)
    {
        if (!item.autoHeight())
            return item.height();
        switch (item.type()) {
        case Item::Type::Label:
        case Item::Type::DBText:
        case Item::Type::Memo:
        case Item::Type::DBMemo:
        case Item::Type::Sum:
        case Item::Type::SystemVariable:
            return m_metrics.lineHeight(static_cast<const TextItem&>(item).font());
        default:
            // With a stored height of 0, all that an automatic sub-report prints counts as growth
            // and pushes down what is stored below its top.
            return 0.0;
        }
    }

    // Lays out the items of container, whose stored tops are moved by shiftY,
    // into out at origin (ox, oy); bottom grows to the lowest shown bottom.
    void layoutContainer(Container& container, double shiftY, Page& out, double ox, double oy, double& bottom)
    {
        const int n = container.itemCount();
        if (n == 0)
            return;
        // Work space of this nesting level, kept from band to band.
        if (size_t(m_depth) >= m_work.size())
            m_work.push_back(std::make_unique<Work>());
        // The reference survives nested calls that add levels to m_work, because each Work sits
        // behind its own pointer.
        Work& work = *m_work[size_t(m_depth)];
        // Regions and sub-reports come back into this method while placed is still in use; the
        // higher depth gives them a work space of their own. Leave lowers it again, also on an
        // exception.
        ++m_depth;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{m_depth};
        std::vector<Slot>& placed = work.placed;
        std::vector<int>& order = work.order;
        placed.assign(size_t(n), Slot());
        order.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            order[size_t(i)] = i;
        // Sorting by stored top puts an item after those stored above it, whose growth it needs.
        // Items with equal tops keep the order they were added in.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return container.item(a).top() < container.item(b).top();
        });
        bool identity = true;
        for (int i = 0; i < n; ++i)
            identity = identity && order[size_t(i)] == i;

        // Items are emitted in layout order; they are put back in the order
        // they were added (their stacking order) when the two differ.
        std::optional<ScratchPool::Lease> temp;
        // Items added in top order go straight to out, without the detour over a scratch page.
        if (!identity)
            temp.emplace(m_scratch);
        Page& target = identity ? out : **temp;

        for (int idx : order) {
            Item& item = container.item(idx);
            Slot& s = placed[size_t(idx)];
            s.storedTop = item.top() + shiftY;
            s.storedBottom = s.storedTop + storedHeight(item);

            int targetIndex = -1;
            if (Item* sibling = item.shiftTarget()) {
                // A target in another container is not found, and the item then follows the
                // general rule below, as it does when its target has not been laid out yet.
                for (int j = 0; j < n; ++j) {
                    if (&container.item(j) == sibling) {
                        targetIndex = j;
                        break;
                    }
                }
            }
            if (targetIndex >= 0 && placed[size_t(targetIndex)].done) {
                const Slot& t = placed[size_t(targetIndex)];
                // With the sibling stored from 0 to 5 and this item at 7, the gap is 2. If the
                // sibling grows to 15 the item goes to 17; if it is hidden the item goes to 2.
                const double gap = s.storedTop - t.storedBottom;
                s.top = (t.shown ? t.top + t.height : t.top) + gap;
            } else {
                double push = 0;
                for (int j = 0; j < n; ++j) {
                    const Slot& u = placed[size_t(j)];
                    // A memo stored down to 10 that now reaches 25 pushes by 15, so an item stored
                    // at 12 lands at 27. The tolerance lets an item that starts exactly at the
                    // stored bottom move as well.
                    if (j != idx && u.done && u.shown && u.storedBottom <= s.storedTop + kEps)
                        push = std::max(push, u.top + u.height - u.storedBottom);
                }
                s.top = s.storedTop + push;
            }
            // Set before the visibility test, so items that shift relative to a hidden one find
            // its place.
            s.done = true;
            s.from = s.to = target.itemCount();
            if (!item.visible())
                continue;
            s.shown = true;
            s.height = emitItem(item, target, ox, oy, s.top);
            s.to = target.itemCount();
            bottom = std::max(bottom, s.top + s.height);
        }
        if (!identity) {
            // The entries already stand at their final positions, so they are copied without an
            // offset, just in another order.
            for (int i = 0; i < n; ++i) {
                const Slot& s = placed[size_t(i)];
                if (s.to > s.from)
                    out.appendRange(target, s.from, s.to, 0.0, 0.0);
            }
        }
    }

    Pipeline* pipelineOf(DataTextItem& item)
    {
        // The item's own pipeline wins; without one it reads from the pipeline of the container
        // that owns it.
        Pipeline* p = item.pipeline() ? item.pipeline() : item.owner().pipeline();
        return p;
    }

    // Draws one item with its top at the given position and returns the height it takes, which
    // layoutContainer() uses to push later items and to find the bottom.
    double emitItem(Item& item, Page& out, double ox, double oy, double top)
    {
        switch (item.type()) {
        case Item::Type::Label: {
            auto& label = static_cast<Label&>(item);
            return emitText(label, translated(label.text()), out, ox, oy, top);
        }
        case Item::Type::DBText: {
            auto& text = static_cast<DBText&>(item);
            return emitText(text, translatedValue(text, fieldText(text)), out, ox, oy, top);
        }
        case Item::Type::Sum: {
            // Prints the total as it stands now: enterRow() adds the row before the detail prints,
            // so a sum in a detail band runs along.
            auto& sum = static_cast<Sum&>(item);
            return emitText(sum, numberText(sum.total(), false, sum.displayFormat(), sum.blankWhenZero()), out, ox, oy,
                            top);
        }
        case Item::Type::SystemVariable: {
            auto& var = static_cast<SystemVariable&>(item);
            return emitText(var, systemText(var), out, ox, oy, top);
        }
        case Item::Type::Memo: {
            auto& memo = static_cast<Memo&>(item);
            return emitMemo(memo, translated(memo.text()), memo.stretch(), out, ox, oy, top);
        }
        case Item::Type::DBMemo: {
            auto& memo = static_cast<DBMemo&>(item);
            // A field's memo text prints as stored; just fixed texts and DBText values go through
            // the translation.
            return emitMemo(memo, fieldText(memo), memo.stretch(), out, ox, oy, top);
        }
        case Item::Type::Line:
            return emitLine(static_cast<Line&>(item), out, ox, oy, top);
        case Item::Type::Image:
            return emitImage(static_cast<Image&>(item), out, ox, oy, top);
        case Item::Type::Region:
            return emitRegion(static_cast<Region&>(item), out, ox, oy, top);
        case Item::Type::SubReport:
            return emitSubReport(static_cast<SubReport&>(item), out, ox, oy, top);
        }
        return 0.0;
    }

    // A fixed text of the layout in the language of the moment, looked up
    // once per run: the same labels print on every page.
    QString translated(const QString& text) const
    {
        const QByteArray& context = m_report.textContext();
        // Without a context the layout prints its texts as they are.
        if (context.isEmpty() || text.isEmpty())
            return text;
        auto found = m_translations.constFind(text);
        // The first lookup of a text decides for the whole run, since the table lives as long as
        // the Layouter; a change of language shows in the next run.
        if (found == m_translations.constEnd())
            found = m_translations.insert(text, QCoreApplication::translate(context.constData(), text.toUtf8().constData()));
        return *found;
    }

    // A field's value as the layout asks it translated (see DBText).
    QString translatedValue(const DBText& item, const QString& value) const
    {
        if (m_report.textContext().isEmpty() || value.isEmpty())
            return value;
        if (item.translatesValue())
            return translated(value);
        // Splits the value into the data that the pattern's placeholders stand for; a value that
        // gives none prints unchanged.
        const std::optional<QStringList> dados = item.valuePatternData(value);
        if (!dados)
            return value;
        // One pass over the translated pattern, so data holding "%2" stays data.
        static const QRegularExpression marcador(QStringLiteral("%([1-9])"));
        // The pattern is translated with its placeholders, so a language may put them in another
        // order.
        const QString modelo = translated(item.valuePattern());
        QString texto;
        qsizetype desde = 0;
        for (QRegularExpressionMatchIterator it = marcador.globalMatch(modelo); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            texto += QStringView(modelo).mid(desde, m.capturedStart() - desde);
            // %1 takes entry 0. A placeholder without data stays in the text as written, and since
            // one digit is read, "%12" is %1 followed by a 2.
            texto += dados->value(m.captured(1).toInt() - 1, m.captured());
            desde = m.capturedEnd();
        }
        // What follows the last placeholder, or the whole pattern when it has none.
        texto += QStringView(modelo).mid(desde);
        return texto;
    }

    QString fieldText(DataTextItem& item)
    {
        Pipeline* p = pipelineOf(item);
        if (!p)
            return QString();
        const core::Any v = p->value(item.fieldRef());
        // The field's type is asked just for texts, the one case in which valueText() uses it.
        const db::FieldType type = v.isText() ? p->fieldType(item.fieldRef()) : db::FieldType::Unknown;
        return valueText(v, type, item.displayFormat(), item.blankWhenZero());
    }

    // Dates and times come from the start of the run, so all its pages show the same moment; page
    // numbers are those of the page under way.
    QString systemText(const SystemVariable& var)
    {
        const QString& pattern = var.displayFormat();
        switch (var.kind()) {
        case SystemVariable::Kind::PrintDateTime:
            return pattern.isEmpty() ? core::dateTimeToText(m_started, core::moduleSettings())
                                     : core::formatDateTime(pattern, m_started);
        case SystemVariable::Kind::PrintDate:
            return core::formatDateTime(pattern.isEmpty() ? QStringLiteral("ddddd") : pattern, m_started);
        case SystemVariable::Kind::PrintTime:
            return core::formatDateTime(pattern.isEmpty() ? core::moduleSettings().longTimeFormat : pattern,
                                        m_started);
        case SystemVariable::Kind::PageNumber:
            return pattern.isEmpty() ? QString::number(pageNumber) : core::formatFloat(pattern, pageNumber);
        case SystemVariable::Kind::PageNumberDesc:
            return QCoreApplication::translate("report", "Page") + QLatin1Char(' ') + QString::number(pageNumber);
        case SystemVariable::Kind::PrintJobName:
            return m_report.shownJobName();
        }
        return QString();
    }

    double emitText(TextItem& item, const QString& text, Page& out, double ox, double oy, double top)
    {
        const Font& font = item.font();
        const double h = item.autoHeight() ? m_metrics.lineHeight(font) : item.height();
        // An empty text draws nothing but keeps its height, so the items around it do not close
        // up.
        if (text.isEmpty())
            return h;
        double x = item.left();
        double w = item.width();
        QStringView shown(text);
        // The box takes the width of the text and keeps the aligned edge: right-aligned in a box
        // from 10 to 40, a text 12 wide starts at 28.
        if (item.autoSize()) {
            const double tw = m_metrics.width(font, shown);
            if (item.alignment() == Align::Right)
                x = item.left() + item.width() - tw;
            else if (item.alignment() == Align::Center)
                x = item.left() + (item.width() - tw) / 2;
            w = tw;
        } else if (!m_metrics.fits(font, shown, w)) {
            // Must come before the cutting: an item that shrinks prints its text whole.
            if (item.shrinkToFit())
                return emitShrunk(item, shown, out, ox + x, oy + top, h);
            // What does not fit in a fixed box is cut at a whole character,
            // keeping the side the text is aligned to.
            if (item.alignment() == Align::Right)
                shown = shown.last(m_metrics.fittingSuffix(font, shown, w));
            else
                shown = shown.first(m_metrics.fittingPrefix(font, shown, w));
        }
        // The cut may leave no character at all when the box is very narrow.
        if (!shown.isEmpty())
            out.addText(ox + x, oy + top, w, h, item.alignment(), m_resources->fontIndex(font), shown);
        return h;
    }

    // A text too wide for its fixed box at its own size (see
    // TextItem::setShrinkToFit), its box at x, y on the page.
    double emitShrunk(const TextItem& item, QStringView text, Page& out, double x, double y, double h)
    {
        const Font& font = item.font();
        const double boxWidth = item.width();
        // Sizes go in tenths of a point, so a run uses few distinct fonts.
        const int smallest = int(std::ceil(item.minimumFontSize() * 10.0 - 1e-6));
        // For 10 points this is 99, that is 9.9 points; for 10.05 it is 100. The small subtraction
        // keeps a rounding error from lifting an exact tenth to the next one.
        const int below = int(std::ceil(font.size * 10.0 - 1e-6)) - 1; // the largest size under the item's own
        Font shrunk = font;
        // When the minimum is not below the item's own size, the text keeps that size and just the
        // widening further down applies.
        if (smallest <= below) {
            // Widths follow the size almost but not quite in proportion:
            // start just above that size and step down until it fits.
            const double proportional = font.size * boxWidth / m_metrics.width(font, text);
            // At 10 points, a text 40 wide in a box of 30 should fit at 7.5; the search starts at
            // 7.7 and goes down by tenths.
            int size = std::clamp(int(std::floor(proportional * 10.0 + 1e-6)) + 2, smallest, below);
            shrunk.size = size / 10.0;
            // Ends at the smallest size whether the text fits there or not; the test below handles
            // the rest.
            while (size > smallest && !m_metrics.fits(shrunk, text, boxWidth))
                shrunk.size = --size / 10.0;
        }
        double w = boxWidth;
        if (!m_metrics.fits(shrunk, text, boxWidth)) {
            // Not even the smallest size holds it: it prints whole, its box
            // widened on the side away from its alignment.
            const double extra = m_metrics.width(shrunk, text) - boxWidth;
            // Right-aligned text grows to the left, centred text by half on each side,
            // left-aligned text to the right by the width alone.
            if (item.alignment() == Align::Right)
                x -= extra;
            else if (item.alignment() == Align::Center)
                x -= extra / 2;
            w += extra;
        }
        // On the baseline the text has at its own size.
        const double drop = std::max(0.0, m_metrics.ascent(font) - m_metrics.ascent(shrunk));
        // The box loses at its top what the text was lowered by, so its bottom stays; the item's
        // own height h is returned unchanged.
        out.addText(x, y + drop, w, std::max(0.0, h - drop), item.alignment(), m_resources->fontIndex(shrunk), text);
        return h;
    }

    // Wraps a text into lines and adds each as a text of its own. The stretched height returned is
    // what pushes the items below it.
    double emitMemo(TextItem& item, const QString& text, bool stretch, Page& out, double ox, double oy, double top)
    {
        const Font& font = item.font();
        const double stored = storedHeight(item);
        if (text.isEmpty())
            return stored;
        const double lineHeight = m_metrics.lineHeight(font);
        const double spacing = m_metrics.lineSpacing(font);
        // A width no text reaches, so an auto-size memo breaks just where its text does.
        const double wrapWidth = item.autoSize() ? 1.0e9 : item.width();
        const QStringList lines = m_metrics.wrap(font, text, wrapWidth);
        // The distance between lines counts once less than the lines: three lines with spacing 4
        // and line height 5 take 2 * 4 + 5 = 13.
        const double content = lines.isEmpty() ? 0.0 : (lines.size() - 1) * spacing + lineHeight;
        const double height = stretch ? std::max(stored, content) : stored;
        const int fontIndex = m_resources->fontIndex(font);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const double y = i * spacing;
            // A fixed memo shows whole lines alone. With height 12, spacing 4 and line height 5,
            // the third line would end at 13, so two are printed.
            if (!stretch && y + lineHeight > stored + kEps)
                break;
            const QString& line = lines[i];
            // A blank line adds nothing to the page but keeps its place, as y comes from the
            // line's index.
            if (line.isEmpty())
                continue;
            double x = item.left();
            double w = item.width();
            if (item.autoSize()) {
                // Each line of an auto-size memo gets its own width and is aligned by itself
                // within the item.
                w = m_metrics.width(font, line);
                if (item.alignment() == Align::Right)
                    x = item.left() + item.width() - w;
                else if (item.alignment() == Align::Center)
                    x = item.left() + (item.width() - w) / 2;
            }
            out.addText(ox + x, oy + top + y, w, lineHeight, item.alignment(), fontIndex, line);
        }
        return height;
    }

    double emitLine(const Line& line, Page& out, double ox, double oy, double top)
    {
        const double x = ox + line.left();
        const double y = oy + top;
        const double w = line.width();
        // With automatic height the box is flat, so its top and bottom edges are the same line.
        // The line's weight is not part of the height.
        const double h = line.autoHeight() ? 0.0 : line.height();
        switch (line.position()) {
        case Line::Position::Top:
            out.addLine(x, y, x + w, y, line.weight());
            break;
        case Line::Position::Bottom:
            out.addLine(x, y + h, x + w, y + h, line.weight());
            break;
        case Line::Position::Left:
            out.addLine(x, y, x, y + h, line.weight());
            break;
        case Line::Position::Right:
            out.addLine(x + w, y, x + w, y + h, line.weight());
            break;
        }
        return h;
    }

    double emitImage(const Image& image, Page& out, double ox, double oy, double top)
    {
        const double h = image.autoHeight() ? 0.0 : image.height();
        const QImage& picture = image.picture();
        // Without a picture the item still takes the height of its box.
        if (picture.isNull())
            return h;
        const double boxW = image.width();
        double w = boxW;
        double ih = h;
        if (image.stretch()) {
            if (image.maintainAspectRatio() && picture.width() > 0 && picture.height() > 0) {
                // The smaller ratio keeps the whole picture inside the box: 400 x 200 pixels in 50
                // x 50 mm give a scale of 0.125 and a size of 50 x 25.
                const double scale = std::min(boxW / picture.width(), h / picture.height());
                w = picture.width() * scale;
                ih = picture.height() * scale;
            }
        } else {
            // Not stretched, a picture prints at its own resolution, or at 96 dots per inch when
            // it states none: 96 pixels are then 25.4 mm.
            const double dpmX = picture.dotsPerMeterX() > 0 ? picture.dotsPerMeterX() : 96.0 / 0.0254;
            const double dpmY = picture.dotsPerMeterY() > 0 ? picture.dotsPerMeterY() : 96.0 / 0.0254;
            w = picture.width() / dpmX * 1000.0;
            ih = picture.height() / dpmY * 1000.0;
        }
        double x = image.left();
        double y = top;
        // A picture larger than its box gets a negative offset here and sticks out equally on both
        // sides.
        if (image.center()) {
            x += (boxW - w) / 2;
            y += (h - ih) / 2;
        }
        out.addImage(ox + x, oy + y, w, ih, m_resources->imageIndex(picture, image.jpegFile()));
        // The height of the box, even when the picture is drawn larger or smaller.
        return h;
    }

    double emitRegion(Region& region, Page& out, double ox, double oy, double top)
    {
        const double stored = region.autoHeight() ? 0.0 : region.height();
        // Starting at the region's own top makes a region that shows nothing measure 0. Children
        // store their tops in the band's coordinates: when a region stored at 20 moves to 35, a
        // child stored at 25 goes to 40.
        double bottom = top;
        // Children keep their place in the region as it moves.
        layoutContainer(region, top - region.top(), out, ox, oy, bottom);
        const double height = region.stretch() ? std::max(stored, bottom - top) : stored;
        // Drawn after the children, because the height of a stretching region is known just then.
        if (region.border()) {
            const double x = ox + region.left();
            const double y = oy + top;
            const double w = region.width();
            const double weight = region.borderWeight();
            out.addLine(x, y, x + w, y, weight);
            out.addLine(x + w, y, x + w, y + height, weight);
            out.addLine(x + w, y + height, x, y + height, weight);
            out.addLine(x, y + height, x, y, weight);
        }
        return height;
    }

    double emitSubReport(SubReport& sub, Page& out, double ox, double oy, double top);

    struct Work {
        std::vector<Slot> placed;
        std::vector<int> order;
    };
    // One work space per nesting depth, indexed by m_depth.
    std::vector<std::unique_ptr<Work>> m_work;
    int m_depth = 0;

    Report& m_report;
    std::shared_ptr<ResourceTable> m_resources;
    ScratchPool m_scratch;
    mutable QHash<QString, QString> m_translations; // fixed text -> its translation, for this run
    core::DateTime m_started;
    TextMetrics& m_metrics;
};

// A sub-report's bands, one under the other; details fill a row of columns
// from left to right, then the next row.
class ColumnSink : public Sink {
public:
    ColumnSink(Page& out, double x, double y, int columns, double columnWidth)
        : m_out(out), m_x(x), m_y(y), m_columns(columns), m_columnWidth(columnWidth)
    {
    }

    // The page break flag is ignored: a sub-report is laid out inside one band of its parent, and
    // breaking into pages happens to that band.
    void place(Band& band, const Page& content, double height, bool) override
    {
        if (band.kind() == Band::Kind::Detail) {
            m_out.append(content, m_x + m_column * m_columnWidth, m_y + m_used);
            // The tallest detail sets the height of its row. With 2 columns and details 5, 8 and 6
            // high, the third one starts at 8.
            m_rowHeight = std::max(m_rowHeight, height);
            if (++m_column >= m_columns)
                endRow();
            return;
        }
        // Any other band first closes a row of columns that is not full, so it does not print
        // beside the details.
        endRow();
        m_out.append(content, m_x, m_y + m_used);
        m_used += height;
    }

    // Closes the last row before giving the height used; without that, details in an unfilled row
    // would not count.
    double finish()
    {
        endRow();
        return m_used;
    }

private:
    void endRow()
    {
        // Does nothing when no row is open, so it can be called before each band and again at the
        // end.
        if (m_column > 0) {
            m_used += m_rowHeight;
            m_rowHeight = 0;
            m_column = 0;
        }
    }

    Page& m_out;
    double m_x;
    double m_y;
    int m_columns;
    double m_columnWidth;
    int m_column = 0;
    double m_rowHeight = 0;
    double m_used = 0;
};

// Runs the child body from its first row to its last band within this call, and returns the height
// of all it printed. It stands here because it needs the complete BodyRun and ColumnSink.
double Layouter::emitSubReport(SubReport& sub, Page& out, double ox, double oy, double top)
{
    ChildReport& child = sub.report();
    const int columns = child.columns();
    // With an automatic width the columns share the sub-report's own: 180 over 3 columns gives 60
    // each.
    const double columnWidth = child.columnWidth() == kAuto ? sub.width() / columns : child.columnWidth();
    ColumnSink sink(out, ox + sub.left(), oy + top, columns, columnWidth);
    BodyRun run(*this, child, sink);
    while (run.step()) {
    }
    return sink.finish();
}

// ---- BodyRun ------------------------------------------------------------------

bool BodyRun::step()
{
    switch (m_phase) {
    case Phase::Start:
        start();
        break;
    case Phase::Rows:
        advance();
        break;
    case Phase::Done:
        break;
    }
    return m_phase != Phase::Done;
}

void BodyRun::printBand(Band& band, bool newPage)
{
    // An unused band raises no events at all.
    if (!band.isUsed())
        return;
    // The event comes before the visibility test so that its handler can show or hide the band.
    // afterPrint is raised just for a band that was printed.
    if (band.beforePrint)
        band.beforePrint();
    if (!band.visible())
        return;
    // The page stays lent until the band has been placed. Placing may open a page and print its
    // header through this same method, which then borrows another one.
    ScratchPool::Lease content(m_layouter.scratch());
    const double height = m_layouter.layoutBand(band, *content);
    m_sink.place(band, *content, height, newPage);
    if (band.afterPrint)
        band.afterPrint();
}

void BodyRun::start()
{
    if (m_body.beforePrint)
        m_body.beforePrint();
    // Collected after beforePrint, so items its handler adds or changes are taken into account.
    m_sums.clear();
    for (Band* band : m_body.bands())
        collectSums(*band, m_sums);
    for (Sum* sum : m_sums)
        sum->reset();
    const int groups = m_body.groupCount();
    m_open.assign(size_t(groups), false);
    m_breakValues.assign(size_t(groups), core::Any());
    m_keepLastRow = groups > 0 || m_body.summary().isUsed();

    Pipeline* pipeline = m_body.pipeline();
    if (!pipeline) {
        // Without data the body prints once, as for a single row.
        printBand(m_body.title());
        startGroups(0);
        enterRow();
        endGroups(0);
        printBand(m_body.summary());
        m_phase = Phase::Done;
        if (m_body.afterPrint)
            m_body.afterPrint();
        return;
    }
    pipeline->openOrRewind();
    // With no rows just the no-data band prints; title, groups and summary are left out.
    if (pipeline->eof()) {
        printBand(m_body.noData());
        m_phase = Phase::Done;
        if (m_body.afterPrint)
            m_body.afterPrint();
        return;
    }
    // Title, group headers and the first detail print with the pipeline on its first row, so
    // advance() can begin by moving on.
    printBand(m_body.title());
    startGroups(0);
    enterRow();
    m_phase = Phase::Rows;
}

core::Any BodyRun::groupValue(int index)
{
    Group& group = m_body.group(index);
    Pipeline* p = group.pipeline() ? group.pipeline() : m_body.pipeline();
    // Without a pipeline the value is empty, and empty values are equal to each other, so such a
    // group does not break.
    return p ? p->value(group.breakFieldRef()) : core::Any();
}

// Opens the group from and all groups inside it, outermost first.
void BodyRun::startGroups(int from)
{
    for (int i = from; i < m_body.groupCount(); ++i) {
        Group& group = m_body.group(i);
        // Sums are reset before the header prints and before enterRow() adds the new row, so the
        // first row of a group counts in its own total.
        for (Sum* sum : m_sums) {
            if (sum->resetGroup() == &group)
                sum->reset();
        }
        m_breakValues[size_t(i)] = groupValue(i);
        printBand(group.header(), group.newPage());
        // Set after the header has printed: if the header itself starts a new page, openPage()
        // does not repeat it there as an open group's header.
        m_open[size_t(i)] = true;
    }
}

void BodyRun::endGroups(int to)
{
    // Innermost group first, the reverse of startGroups(), down to the group to.
    for (int i = m_body.groupCount() - 1; i >= to; --i) {
        printBand(m_body.group(i).footer());
        // Closed after the footer has printed, so a page started by the footer still repeats this
        // group's header.
        m_open[size_t(i)] = false;
    }
}

// Runs fn with the pipeline reading the given row, the last one of the rows being closed, and puts
// it back afterwards. It is called after the pipeline has moved on.
template <class Fn>
void BodyRun::onLastRow(int row, Fn&& fn)
{
    Pipeline& p = *m_body.pipeline();
    db::DataSet* ds = p.dataSet();
    if (p.canMoveBack()) {
        // The data set's number alone does not tell: at the end of the data it also has to be
        // moved back onto a row.
        const bool moved = ds->recNo() != row || ds->eof();
        const int now = ds->recNo();
        if (moved)
            ds->moveTo(row);
        fn();
        // With a group closing on row 4 and the pipeline on row 5, this returns to 5 for the next
        // header. After the last row there may be no other row to return to.
        if (moved && !ds->eof() && now >= 0 && now != row)
            ds->moveTo(now);
    } else {
        // Values now come from the copy that advance() took with holdRow(). The switch has to be
        // undone on an exception too, or later reads would still get the old row.
        p.useHeldRow(true);
        try {
            fn();
        } catch (...) {
            p.useHeldRow(false);
            throw;
        }
        p.useHeldRow(false);
    }
}

// Moves one row on, closes what ended on the row before, opens what starts on the new one and
// prints it. The order of footers, headers and detail depends on which row the pipeline stands on.
void BodyRun::advance()
{
    Pipeline& p = *m_body.pipeline();
    db::DataSet* ds = p.dataSet();
    const int row = ds->recNo();
    // The copy must be taken before next(), and just when a group or the summary will read it.
    if (!p.canMoveBack() && m_keepLastRow)
        p.holdRow();
    p.next();
    // No row follows: all groups close and the summary prints on the last row.
    if (p.eof()) {
        onLastRow(row, [&] {
            endGroups(0);
            printBand(m_body.summary());
        });
        m_phase = Phase::Done;
        if (m_body.afterPrint)
            m_body.afterPrint();
        return;
    }
    int changed = -1;
    // The outermost group whose value changed decides, and those inside it restart even with equal
    // values: a new state with the same city name also begins a new city group.
    for (int i = 0; i < m_body.groupCount(); ++i) {
        if (!sameValue(m_breakValues[size_t(i)], groupValue(i))) {
            changed = i;
            break;
        }
    }
    if (changed >= 0) {
        // Footers need the old row and headers the new one, so just the closing runs on the last
        // row.
        onLastRow(row, [&] { endGroups(changed); });
        startGroups(changed);
    }
    enterRow();
}

// Tells whether the detail of this row is left out: a visible sub-report directly in the detail
// band reads a pipeline linked to this one that has no records and asks to be skipped then.
bool BodyRun::skipRow()
{
    Band& detail = m_body.detail();
    for (int i = 0; i < detail.itemCount(); ++i) {
        Item& item = detail.item(i);
        if (item.type() != Item::Type::SubReport || !item.visible())
            continue;
        Pipeline* child = static_cast<SubReport&>(item).report().pipeline();
        if (child && child->skipWhenNoRecords() && child->masterPipeline() == m_body.pipeline() && child->isEmpty())
            return true;
    }
    return false;
}

void BodyRun::enterRow()
{
    // Sums take the row before the detail prints, and also when skipRow() leaves the detail out.
    for (Sum* sum : m_sums) {
        Pipeline* p = sum->pipeline() ? sum->pipeline() : m_body.pipeline();
        if (!p)
            continue;
        double value = 0;
        // An empty value adds nothing to the sum.
        if (summand(p->value(sum->fieldRef()), value))
            sum->add(value);
    }
    if (!skipRow())
        printBand(m_body.detail());
}

} // namespace

// ---- the run ------------------------------------------------------------------

struct ReportRun::State : public Sink {
    // The layouter is built from resources and started, so those two must stay declared before it.
    State(Report& r, ReportRun* owner)
        : report(r),
          life(r.m_life),
          self(owner),
          resources(std::make_shared<ResourceTable>()),
          started(core::DateTime::now()),
          layouter(r, resources, started)
    {
    }

    Report& report;
    // Expires when the report is destroyed; it has to be tested before the reference above is used
    // from outside a step.
    std::weak_ptr<int> life;
    ReportRun* self;
    std::shared_ptr<ResourceTable> resources;
    core::DateTime started;
    Layouter layouter;
    std::unique_ptr<BodyRun> main;
    std::vector<std::unique_ptr<Page>> pages; // null once released
    // The page being filled; null before the first one and after the last has been closed.
    std::unique_ptr<Page> current;
    int lastItems = 0;           // size of the last page made
    qsizetype lastTextLength = 0;
    bool keepPages = true;
    // Where the next body band goes, from the top of the page.
    double y = 0;
    double bodyBottom = 0;
    double footerTop = 0;
    // Stays false while the page holds just headers. It guards the page breaks: a band that does
    // not fit on such a page is split, since another fresh page would offer no more room.
    bool pageHasBody = false;
    // Set while headers are repeated or a band is being split, to keep openPage() from repeating
    // group headers again.
    bool reprinting = false;
    bool done = false;
    bool failed = false;

    void step()
    {
        // Made at the first step, so creating a run raises no events and reads no data yet.
        if (!main)
            main = std::make_unique<BodyRun>(layouter, report, *this);
        if (!main->step())
            finish();
    }

    void finish()
    {
        // A report that printed no body band still gets one page, with its header and footer.
        if (!current && pages.empty())
            openPage();
        if (current)
            closePage();
        done = true;
    }

    void openPage()
    {
        current = std::make_unique<Page>(report.pageWidth(), report.pageHeight(), resources);
        // Pages of a report are much alike: room for what the last one held.
        if (!pages.empty())
            current->reserve(lastItems, lastTextLength);
        // Counted before the header prints, so the header shows the number of its own page.
        ++layouter.pageNumber;
        y = report.margins().top;
        pageHasBody = false;
        Band& footer = report.pageFooter();
        // The footer's room is reserved in advance: on a page 297 high with a bottom margin of 10
        // and a footer of 12, the body ends at 275.
        footerTop = report.pageHeight() - report.margins().bottom
                    - (footer.isUsed() && footer.visible() ? footer.height() : 0.0);
        bodyBottom = footerTop;
        // Goes through place(), which moves y below the header.
        main->printBand(report.pageHeader());
        // A repeated header that does not fit opens further pages itself; the flag keeps those
        // from starting the repetition over.
        if (!reprinting) {
            reprinting = true;
            for (int i = 0; i < report.groupCount(); ++i) {
                Group& group = report.group(i);
                // Just groups whose header has printed and whose footer has not, outermost first.
                if (main->groupOpen(i) && group.reprintHeaderOnNewPage())
                    main->printBand(group.header());
            }
            reprinting = false;
        }
    }

    void closePage()
    {
        // The footer must print while current is still set, because place() appends it there.
        main->printBand(report.pageFooter());
        current->squeeze();
        // Both sizes are read before the page is moved away; openPage() uses them to reserve room.
        lastItems = current->itemCount();
        lastTextLength = current->textBuffer().size();
        pages.push_back(std::move(current));
        // Raised after the page is stored, so a handler can already ask for it. The number is the
        // count of pages, starting at 1.
        if (self->pageGenerated)
            self->pageGenerated(int(pages.size()));
    }

    void place(Band& band, const Page& content, double height, bool newPage) override
    {
        const double left = report.margins().left;
        if (band.kind() == Band::Kind::PageHeader) {
            current->append(content, left, y);
            y += height;
            return;
        }
        if (band.kind() == Band::Kind::PageFooter) {
            // A footer that came out taller than reserved moves up to end at the margin: 20 high
            // instead of 12, it starts at 267 and not at 275.
            const double top = std::min(footerTop, report.pageHeight() - report.margins().bottom - height);
            current->append(content, left, top);
            return;
        }
        if (!current)
            openPage();
        // On a page without body bands the wish for a new page is met already, so the first group
        // leaves no empty page behind.
        if (newPage && pageHasBody) {
            closePage();
            openPage();
        }
        // The band moves on whole. y is fresh after openPage(), so the test below measures the new
        // page.
        if (y + height > bodyBottom + kEps && pageHasBody) {
            closePage();
            openPage();
        }
        if (y + height <= bodyBottom + kEps) {
            current->append(content, left, y);
            y += height;
        } else {
            // Reached when the band does not fit even on a page that holds just headers.
            split(content, height, left);
        }
        // Repeated group headers do not count as body; otherwise a tall band below them would move
        // from page to page without end.
        if (!reprinting)
            pageHasBody = true;
    }

    // A band taller than what a page holds: its items go onto as many pages
    // as they need, each item whole.
    void split(const Page& content, double height, double left)
    {
        std::vector<int> rest(static_cast<size_t>(content.itemCount()));
        for (int i = 0; i < content.itemCount(); ++i)
            rest[size_t(i)] = i;
        double offset = 0; // band position shown at y
        const bool wasReprinting = reprinting;
        // Each pass places at least one item, so the loop ends. An item that fits is placed even
        // when one before it has to wait.
        while (true) {
            std::vector<int> later;
            bool placedAny = false;
            for (int i : rest) {
                // An item ending at 300 in the band, with the part from 250 on shown here, needs
                // 50 of the room left.
                if (content.itemBottom(i) - offset <= bodyBottom - y + kEps) {
                    current->appendRange(content, i, i + 1, left, y - offset);
                    placedAny = true;
                } else {
                    later.push_back(i);
                }
            }
            if (!placedAny && !later.empty()) {
                // Nothing fits even on this page: the first item goes anyway.
                const int i = later.front();
                // It may reach below the body; without this an item taller than a page would be
                // put off forever.
                current->appendRange(content, i, i + 1, left, y - offset);
                later.erase(later.begin());
            }
            if (later.empty())
                break;
            rest = std::move(later);
            closePage();
            reprinting = true; // no group headers between the parts of one band
            openPage();
            reprinting = wasReprinting;
            // The highest item still waiting moves to the top of the free room on the new page.
            // The items are not sorted by top, hence the search.
            double next = content.itemTop(rest.front());
            for (int i : rest)
                next = std::min(next, content.itemTop(i));
            offset = next;
        }
        // The next band goes below the part shown here: with a height of 400 and an offset of 250,
        // y moves down by 150.
        y += std::max(0.0, height - offset);
    }
};

ReportRun::ReportRun(Report& report) : d(std::make_unique<State>(report, this)) {}

ReportRun::~ReportRun()
{
    // A run may outlive its report, which is then no longer there to be told.
    if (!d->life.expired())
        d->report.runEnded(this);
}

QString ReportRun::title() const
{
    return d->life.expired() ? QString() : d->report.shownJobName();
}

int ReportRun::availablePageCount() const
{
    // Released pages still count, as their places in the list remain.
    return int(d->pages.size());
}

int ReportRun::startedPageCount() const
{
    return int(d->pages.size()) + (d->current ? 1 : 0);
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
    // A finished run stays usable after a newer one has started; an unfinished one does not,
    // because it could not produce its remaining pages.
    return d->life.expired() || (!d->done && !d->report.isCurrentRun(this));
}

core::DateTime ReportRun::startedAt() const
{
    return d->started;
}

size_t ReportRun::cacheBytes() const
{
    // Counts the pages still held, not the one under way nor the shared fonts and images.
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
    // Does nothing while pages are kept. The entry stays in the list as null, so the indices of
    // other pages do not change.
    if (!d->keepPages && index >= 0 && size_t(index) < d->pages.size())
        d->pages[size_t(index)].reset();
}

// Makes pages on demand: runs the body step by step until the page has been closed or the report
// ends. Events are therefore raised inside this call.
const Page* ReportRun::page(int index)
{
    if (index < 0)
        return nullptr;
    while (size_t(index) >= d->pages.size() && !d->done) {
        // Tested before each step, since a step reads the report and its pipelines; pages made
        // earlier are returned without this test.
        if (d->life.expired())
            throw core::Error(QCoreApplication::translate("report", "O relatório desta execução não existe mais."));
        if (!d->report.isCurrentRun(this))
            throw core::Error(QCoreApplication::translate("report", "Esta execução do relatório foi substituída por uma execução mais recente."));
        try {
            d->step();
        } catch (...) {
            // A failed run does not go on: the half-filled page is dropped, pages already closed
            // stay readable, and asking for later ones gives null.
            d->failed = true;
            d->done = true;
            d->current.reset();
            throw;
        }
    }
    if (size_t(index) >= d->pages.size())
        return nullptr;
    // A null entry is a page that release() let go; it cannot be made again within this run.
    if (!d->pages[size_t(index)])
        throw core::Error(QCoreApplication::translate("report", "A página %1 já foi gravada e descartada desta execução.")
                              .arg(index + 1));
    return d->pages[size_t(index)].get();
}

std::unique_ptr<ReportRun> Report::createRun()
{
    std::unique_ptr<ReportRun> run(new ReportRun(*this));
    // The newest run becomes the current one, and an older run that is not finished throws at its
    // next step.
    m_currentRun = run.get();
    return run;
}

void Report::runEnded(const ReportRun* run)
{
    // An older run may be destroyed after a newer one has started, and must not clear that one.
    if (m_currentRun == run)
        m_currentRun = nullptr;
}

} // namespace report
