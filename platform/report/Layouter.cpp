// The layouter: one band's items laid out in mm.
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

#include "platform/report/Layouter.h"

#include "platform/core/Format.h"
#include "platform/report/BodyRun.h"
#include "platform/report/Report.h"
#include "platform/report/TextMetrics.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>

namespace report {

namespace {

constexpr double kEps = kLayoutEps;

QString numberText(double value, bool integer, const QString& pattern, bool blankWhenZero)
{
    if (blankWhenZero && value == 0.0)
        return QString();
    if (!pattern.isEmpty())
        return core::formatFloat(pattern, value);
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

// A sub-report's bands, one under the other; details fill a row of columns
// from left to right, then the next row.
class ColumnSink : public Sink {
public:
    ColumnSink(Page& out, double x, double y, int columns, double columnWidth)
        : m_out(out), m_x(x), m_y(y), m_columns(columns), m_columnWidth(columnWidth)
    {
    }

    void place(Band& band, const Page& content, double height, bool) override
    {
        if (band.kind() == Band::Kind::Detail) {
            m_out.append(content, m_x + m_column * m_columnWidth, m_y + m_used);
            m_rowHeight = std::max(m_rowHeight, height);
            if (++m_column >= m_columns)
                endRow();
            return;
        }
        endRow();
        m_out.append(content, m_x, m_y + m_used);
        m_used += height;
    }

    double finish()
    {
        endRow();
        return m_used;
    }

private:
    void endRow()
    {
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

} // namespace

Page* ScratchPool::acquire()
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

Layouter::Layouter(Report& report, std::shared_ptr<ResourceTable> resources, core::DateTime started)
    : m_report(report), m_resources(resources), m_scratch(resources), m_started(started),
      m_metrics(TextMetrics::instance())
{
}

double Layouter::layoutBand(Band& band, Page& out)
{
    double bottom = 0;
    // Bands of a sub-report are laid out inside a band of their parent.
    Band* const outer = m_band;
    const double outerGrown = m_grown;
    m_band = &band;
    m_grown = 0;
    layoutContainer(band, 0.0, out, 0.0, 0.0, bottom);
    const double grown = m_grown;
    m_band = outer;
    m_grown = outerGrown;
    // A static band grows by the lines its figures moved down.
    return band.dynamicHeight() ? std::max(0.0, bottom) : band.height() + grown;
}

double Layouter::storedHeight(const Item& item)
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
        return 0.0;
    }
}

// Lays out the items of container, whose stored tops are moved by shiftY,
// into out at origin (ox, oy); bottom grows to the lowest shown bottom.
void Layouter::layoutContainer(Container& container, double shiftY, Page& out, double ox, double oy, double& bottom)
{
    const int n = container.itemCount();
    if (n == 0)
        return;
    // Work space of this nesting level, kept from band to band.
    if (size_t(m_depth) >= m_work.size())
        m_work.push_back(std::make_unique<Work>());
    Work& work = *m_work[size_t(m_depth)];
    ++m_depth;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{m_depth};
    std::vector<Slot>& placed = work.placed;
    std::vector<int>& order = work.order;
    order.resize(size_t(n));
    work.lift.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return container.item(a).top() < container.item(b).top();
    });
    bool identity = true;
    for (int i = 0; i < n; ++i)
        identity = identity && order[size_t(i)] == i;

    // Items are emitted in layout order; they are put back in the order
    // they were added (their stacking order) when the two differ.
    std::optional<ScratchPool::Lease> temp;
    if (!identity)
        temp.emplace(m_scratch);
    Page& target = identity ? out : **temp;
    const int mark = target.itemCount();
    const double bottomBefore = bottom;
    const bool outermost = &container == static_cast<Container*>(m_band);

    // A second pass only when a figure too wide for its box has to print
    // on a further line: what lies below it then moves down.
    double firstBottom = bottom;
    bool relaid = false;
    for (int pass = 0; pass < 2; ++pass) {
    placed.assign(size_t(n), Slot());
    work.overflow.assign(size_t(n), 0);
    bottom = bottomBefore;
    for (int idx : order) {
        Item& item = container.item(idx);
        Slot& s = placed[size_t(idx)];
        s.storedTop = item.top() + shiftY;
        s.storedBottom = s.storedTop + storedHeight(item);

        int targetIndex = -1;
        if (Item* sibling = item.shiftTarget()) {
            for (int j = 0; j < n; ++j) {
                if (&container.item(j) == sibling) {
                    targetIndex = j;
                    break;
                }
            }
        }
        if (targetIndex >= 0 && placed[size_t(targetIndex)].done) {
            const Slot& t = placed[size_t(targetIndex)];
            const double gap = s.storedTop - t.storedBottom;
            s.top = (t.shown ? t.top + t.height : t.top) + gap;
        } else {
            double push = 0;
            for (int j = 0; j < n; ++j) {
                const Slot& u = placed[size_t(j)];
                if (j != idx && u.done && u.shown && u.storedBottom <= s.storedTop + kEps)
                    push = std::max(push, u.top + u.height - u.storedBottom);
            }
            s.top = s.storedTop + push;
        }
        s.done = true;
        s.from = s.to = target.itemCount();
        if (!item.visible())
            continue;
        s.shown = true;
        m_liftNow = work.lift[size_t(idx)];
        m_overflowNow = false;
        s.height = emitItem(item, target, ox, oy, s.top);
        work.overflow[size_t(idx)] = m_overflowNow;
        m_liftNow = 0;
        m_overflowNow = false;
        s.to = target.itemCount();
        bottom = std::max(bottom, s.top + s.height);
    }
    if (pass == 1 || !placeFigures(container, work, target, mark))
        break;
    firstBottom = bottom;
    relaid = true;
    target.truncate(mark);
    }
    if (outermost && relaid && bottom > firstBottom)
        m_grown = bottom - firstBottom;
    if (!identity) {
        for (int i = 0; i < n; ++i) {
            const Slot& s = placed[size_t(i)];
            if (s.to > s.from)
                out.appendRange(target, s.from, s.to, 0.0, 0.0);
        }
    }
}

Pipeline* Layouter::pipelineOf(DataTextItem& item)
{
    Pipeline* p = item.pipeline() ? item.pipeline() : item.owner().pipeline();
    return p;
}

double Layouter::emitItem(Item& item, Page& out, double ox, double oy, double top)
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
QString Layouter::translated(const QString& text) const
{
    const QByteArray& context = m_report.textContext();
    if (context.isEmpty() || text.isEmpty())
        return text;
    auto found = m_translations.constFind(text);
    if (found == m_translations.constEnd())
        found = m_translations.insert(text, QCoreApplication::translate(context.constData(), text.toUtf8().constData()));
    return *found;
}

// A field's value as the layout asks it translated (see DBText).
QString Layouter::translatedValue(const DBText& item, const QString& value) const
{
    if (m_report.textContext().isEmpty() || value.isEmpty())
        return value;
    if (item.translatesValue())
        return translated(value);
    const std::optional<QStringList> dados = item.valuePatternData(value);
    if (!dados)
        return value;
    // One pass over the translated pattern, so data holding "%2" stays data.
    static const QRegularExpression marcador(QStringLiteral("%([1-9])"));
    const QString modelo = translated(item.valuePattern());
    QString texto;
    qsizetype desde = 0;
    for (QRegularExpressionMatchIterator it = marcador.globalMatch(modelo); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        texto += QStringView(modelo).mid(desde, m.capturedStart() - desde);
        texto += dados->value(m.captured(1).toInt() - 1, m.captured());
        desde = m.capturedEnd();
    }
    texto += QStringView(modelo).mid(desde);
    return texto;
}

QString Layouter::fieldText(DataTextItem& item)
{
    Pipeline* p = pipelineOf(item);
    if (!p)
        return QString();
    const core::Any v = p->value(item.fieldRef());
    const db::FieldType type = v.isText() ? p->fieldType(item.fieldRef()) : db::FieldType::Unknown;
    return valueText(v, type, item.displayFormat(), item.blankWhenZero());
}

QString Layouter::systemText(const SystemVariable& var)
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

double Layouter::emitText(TextItem& item, const QString& text, Page& out, double ox, double oy, double top)
{
    const Font& font = item.font();
    const double h = item.autoHeight() ? m_metrics.lineHeight(font) : item.height();
    if (text.isEmpty())
        return h;
    double x = item.left();
    double w = item.width();
    QStringView shown(text);
    if (item.autoSize()) {
        const double tw = m_metrics.width(font, shown);
        if (item.alignment() == Align::Right)
            x = item.left() + item.width() - tw;
        else if (item.alignment() == Align::Center)
            x = item.left() + (item.width() - tw) / 2;
        w = tw;
    } else if (!m_metrics.fits(font, shown, w)) {
        if (item.keepWhole())
            return emitWhole(item, shown, out, ox + x, oy + top, h);
        if (item.shrinkToFit())
            return emitShrunk(item, shown, out, ox + x, oy + top, h);
        if (item.elideCut()) {
            const QString cut = elided(item, shown, w);
            if (!cut.isEmpty())
                out.addText(ox + x, oy + top, w, h, item.alignment(), m_resources->fontIndex(font), cut);
            return h;
        }
        // What does not fit in a fixed box is cut at a whole character,
        // keeping the side the text is aligned to.
        if (item.alignment() == Align::Right)
            shown = shown.last(m_metrics.fittingSuffix(font, shown, w));
        else
            shown = shown.first(m_metrics.fittingPrefix(font, shown, w));
    }
    if (!shown.isEmpty())
        out.addText(ox + x, oy + top, w, h, item.alignment(), m_resources->fontIndex(font), shown);
    return h;
}

// A text cut at its box's edge, marked there with an ellipsis; the blanks
// the cut leaves before the mark go.
QString Layouter::elided(const TextItem& item, QStringView text, double width)
{
    const Font& font = item.font();
    static const QString mark(QChar(0x2026));
    const double room = width - m_metrics.width(font, mark);
    if (room <= 0)
        return m_metrics.fits(font, mark, width) ? mark : QString();
    if (item.alignment() == Align::Right)
        return mark + text.last(m_metrics.fittingSuffix(font, text, room)).trimmed().toString();
    return text.first(m_metrics.fittingPrefix(font, text, room)).trimmed().toString() + mark;
}

// A figure wider than its fixed box (see TextItem::setKeepWhole): whole at
// its own size, its box widened on the side away from its alignment and
// kept inside the band, on the line placeFigures chose for it.
double Layouter::emitWhole(const TextItem& item, QStringView text, Page& out, double x, double y, double h)
{
    const Font& font = item.font();
    const double width = m_metrics.width(font, text);
    const double extra = width - item.width();
    double left = x;
    if (item.alignment() == Align::Right)
        left -= extra;
    else if (item.alignment() == Align::Center)
        left -= extra / 2;
    // Inside the band: x is on the page, the band starts at x - item.left().
    const double bandLeft = x - item.left();
    const double bandRight = bandLeft + m_report.printableWidth();
    left = std::max(bandLeft, std::min(left, bandRight - width));
    const double down = m_liftNow * m_metrics.lineSpacing(font);
    out.addText(left, y + down, width, h, Align::Left, m_resources->fontIndex(font), text);
    m_overflowNow = true;
    return h + down;
}

bool Layouter::placeFigures(Container& container, Work& work, const Page& out, int mark)
{
    const int n = container.itemCount();
    if (std::none_of(work.overflow.begin(), work.overflow.end(), [](char o) { return o != 0; }))
        return false;
    struct Extent {
        double x1, x2, y1, y2;
        int owner;
    };
    // What each shown item printed, as the reader sees it.
    std::vector<Extent> printed;
    std::vector<int> figures;
    for (int i = 0; i < n; ++i) {
        const Slot& s = work.placed[size_t(i)];
        if (!s.shown)
            continue;
        if (work.overflow[size_t(i)])
            figures.push_back(i);
        for (int r = std::max(s.from, mark); r < s.to; ++r) {
            if (out.kind(r) != Page::Kind::Text)
                continue;
            const TextRun t = out.text(r);
            const double w = m_metrics.width(t.font, t.text);
            double x1 = t.x;
            if (t.align == Align::Right)
                x1 = t.x + t.w - w;
            else if (t.align == Align::Center)
                x1 = t.x + (t.w - w) / 2;
            printed.push_back({x1, x1 + w, t.y, t.y + m_metrics.lineHeight(t.font), i});
        }
    }
    if (figures.empty())
        return false;
    auto isFigure = [&](int i) { return work.overflow[size_t(i)] != 0; };
    auto extentOf = [&](int i) {
        Extent e{1e9, -1e9, 1e9, -1e9, i};
        for (const Extent& p : printed)
            if (p.owner == i)
                e = {std::min(e.x1, p.x1), std::max(e.x2, p.x2), std::min(e.y1, p.y1), std::max(e.y2, p.y2), i};
        return e;
    };
    std::sort(figures.begin(), figures.end(), [&](int a, int b) {
        const Slot& sa = work.placed[size_t(a)];
        const Slot& sb = work.placed[size_t(b)];
        if (std::abs(sa.top - sb.top) > kEps)
            return sa.top < sb.top;
        return extentOf(a).x1 < extentOf(b).x1;
    });
    constexpr int kMostLines = 8;
    std::vector<Extent> decided;
    bool moved = false;
    for (int f : figures) {
        const auto& item = static_cast<const TextItem&>(container.item(f));
        const Extent e = extentOf(f);
        const double gap = m_metrics.width(item.font(), u" ");
        const double spacing = m_metrics.lineSpacing(item.font());
        const Slot& sf = work.placed[size_t(f)];
        // An item below the figure moves down with it, out of its way.
        auto movesDown = [&](int i) { return i != f && work.placed[size_t(i)].storedTop + kEps >= sf.storedBottom; };
        auto clashes = [&](const Extent& a, double y1, double y2) {
            return a.x1 < e.x2 + gap && e.x1 - gap < a.x2 && std::min(a.y2, y2) - std::max(a.y1, y1) > 0.01;
        };
        int line = 0;
        for (; line < kMostLines; ++line) {
            const double y1 = e.y1 + line * spacing;
            const double y2 = e.y2 + line * spacing;
            bool free = true;
            for (const Extent& p : printed) {
                if (p.owner == f || isFigure(p.owner) || (line > 0 && movesDown(p.owner)))
                    continue;
                if (clashes(p, y1, y2)) {
                    free = false;
                    break;
                }
            }
            for (const Extent& d : decided) {
                if (!free)
                    break;
                if (!(line > 0 && movesDown(d.owner)) && clashes(d, y1, y2))
                    free = false;
            }
            if (free)
                break;
        }
        line = std::min(line, kMostLines - 1);
        work.lift[size_t(f)] = line;
        moved = moved || line > 0;
        decided.push_back({e.x1, e.x2, e.y1 + line * spacing, e.y2 + line * spacing, f});
    }
    return moved;
}

// A text too wide for its fixed box at its own size (see
// TextItem::setShrinkToFit), its box at x, y on the page.
double Layouter::emitShrunk(const TextItem& item, QStringView text, Page& out, double x, double y, double h)
{
    const Font& font = item.font();
    const double boxWidth = item.width();
    // Sizes go in tenths of a point, so a run uses few distinct fonts.
    const int smallest = int(std::ceil(item.minimumFontSize() * 10.0 - 1e-6));
    const int below = int(std::ceil(font.size * 10.0 - 1e-6)) - 1; // the largest size under the item's own
    Font shrunk = font;
    if (smallest <= below) {
        // Widths follow the size almost but not quite in proportion:
        // start just above that size and step down until it fits.
        const double proportional = font.size * boxWidth / m_metrics.width(font, text);
        int size = std::clamp(int(std::floor(proportional * 10.0 + 1e-6)) + 2, smallest, below);
        shrunk.size = size / 10.0;
        while (size > smallest && !m_metrics.fits(shrunk, text, boxWidth))
            shrunk.size = --size / 10.0;
    }
    double w = boxWidth;
    if (!m_metrics.fits(shrunk, text, boxWidth)) {
        // Not even the smallest size holds it: it prints whole, its box
        // widened on the side away from its alignment.
        const double extra = m_metrics.width(shrunk, text) - boxWidth;
        if (item.alignment() == Align::Right)
            x -= extra;
        else if (item.alignment() == Align::Center)
            x -= extra / 2;
        w += extra;
    }
    // On the baseline the text has at its own size.
    const double drop = std::max(0.0, m_metrics.ascent(font) - m_metrics.ascent(shrunk));
    out.addText(x, y + drop, w, std::max(0.0, h - drop), item.alignment(), m_resources->fontIndex(shrunk), text);
    return h;
}

double Layouter::emitMemo(TextItem& item, const QString& text, bool stretch, Page& out, double ox, double oy, double top)
{
    const Font& font = item.font();
    const double stored = storedHeight(item);
    if (text.isEmpty())
        return stored;
    const double lineHeight = m_metrics.lineHeight(font);
    const double spacing = m_metrics.lineSpacing(font);
    const double wrapWidth = item.autoSize() ? 1.0e9 : item.width();
    const QStringList lines = m_metrics.wrap(font, text, wrapWidth);
    const double content = lines.isEmpty() ? 0.0 : (lines.size() - 1) * spacing + lineHeight;
    const double height = stretch ? std::max(stored, content) : stored;
    const int fontIndex = m_resources->fontIndex(font);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const double y = i * spacing;
        if (!stretch && y + lineHeight > stored + kEps)
            break;
        const QString& line = lines[i];
        if (line.isEmpty())
            continue;
        double x = item.left();
        double w = item.width();
        if (item.autoSize()) {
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

double Layouter::emitLine(const Line& line, Page& out, double ox, double oy, double top)
{
    const double x = ox + line.left();
    const double y = oy + top;
    const double w = line.width();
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

double Layouter::emitImage(const Image& image, Page& out, double ox, double oy, double top)
{
    const double h = image.autoHeight() ? 0.0 : image.height();
    const QImage& picture = image.picture();
    if (picture.isNull())
        return h;
    const double boxW = image.width();
    double w = boxW;
    double ih = h;
    if (image.stretch()) {
        if (image.maintainAspectRatio() && picture.width() > 0 && picture.height() > 0) {
            const double scale = std::min(boxW / picture.width(), h / picture.height());
            w = picture.width() * scale;
            ih = picture.height() * scale;
        }
    } else {
        const double dpmX = picture.dotsPerMeterX() > 0 ? picture.dotsPerMeterX() : 96.0 / 0.0254;
        const double dpmY = picture.dotsPerMeterY() > 0 ? picture.dotsPerMeterY() : 96.0 / 0.0254;
        w = picture.width() / dpmX * 1000.0;
        ih = picture.height() / dpmY * 1000.0;
    }
    double x = image.left();
    double y = top;
    if (image.center()) {
        x += (boxW - w) / 2;
        y += (h - ih) / 2;
    }
    out.addImage(ox + x, oy + y, w, ih, m_resources->imageIndex(picture, image.jpegFile()));
    return h;
}

double Layouter::emitRegion(Region& region, Page& out, double ox, double oy, double top)
{
    const double stored = region.autoHeight() ? 0.0 : region.height();
    double bottom = top;
    // Children keep their place in the region as it moves.
    layoutContainer(region, top - region.top(), out, ox, oy, bottom);
    const double height = region.stretch() ? std::max(stored, bottom - top) : stored;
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

double Layouter::emitSubReport(SubReport& sub, Page& out, double ox, double oy, double top)
{
    ChildReport& child = sub.report();
    const int columns = child.columns();
    const double columnWidth = child.columnWidth() == kAuto ? sub.width() / columns : child.columnWidth();
    ColumnSink sink(out, ox + sub.left(), oy + top, columns, columnWidth);
    BodyRun run(*this, child, sink);
    while (run.step()) {
    }
    return sink.finish();
}

} // namespace report
