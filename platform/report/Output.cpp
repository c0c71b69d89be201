/*
 * Takes finished pages from a PageSource and sends them to a painter, a PDF file or JSON, and
 * parses the page ranges that choose among them. The PDF and JSON writers pull pages through
 * forEachSelected, which asks for one page at a time, hands over the selected ones and releases
 * each before the next. Page numbers in ranges count from 1, while the source's indexes count from
 * 0. The file writers commit their output file as the last step, so an exception on the way skips
 * the commit.
 */
#include "platform/report/Output.h"

#include "platform/core/Errors.h"
#include "platform/core/OutputFile.h"
#include "platform/report/Archive.h"
#include "platform/report/PdfWriter.h"
#include "platform/report/TextMetrics.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QTransform>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <map>

namespace report {


// ---- PageRange --------------------------------------------------------------

PageRange PageRange::single(int pageNumber)
{
    PageRange r;
    r.m_spans.append({pageNumber, pageNumber});
    return r;
}

// Turns "1-3, 5" into the spans {1,3} and {5,5}, and "4-" into {4, INT_MAX}. One bad piece rejects
// the whole text: a page 0, a backward span such as "5-3", or the empty piece left by a trailing
// comma. Blank text is rejected too, because a range without spans would mean every page.
std::optional<PageRange> PageRange::parse(const QString& text)
{
    PageRange r;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Nine digits at most keep toInt within an int: 999999999 still fits. The dash is captured by
    // itself so that "4-" can be told from "4".
    static const QRegularExpression part(QStringLiteral("^\\s*(\\d{1,9})\\s*(?:(-)\\s*(\\d{1,9})?)?\\s*$"));
    for (const QString& piece : trimmed.split(QRegularExpression(QStringLiteral("[,;]")))) {
        const auto m = part.match(piece);
        if (!m.hasMatch())
            return std::nullopt;
        const int from = m.captured(1).toInt();
        int to = from;
        if (!m.captured(2).isEmpty())
            to = m.captured(3).isEmpty() ? INT_MAX : m.captured(3).toInt();
        if (from < 1 || to < from)
            return std::nullopt;
        r.m_spans.append({from, to});
    }
    return r;
}

bool PageRange::contains(int pageNumber) const
{
    // No spans means no restriction, which is what a default-constructed range stands for.
    if (m_spans.isEmpty())
        return true;
    for (const auto& span : m_spans) {
        if (pageNumber >= span.first && pageNumber <= span.second)
            return true;
    }
    return false;
}

// Tells whether no page from this one on can be selected, so a caller can stop early. Spans keep
// the order they were typed in, so each is checked: with "5, 1-3", page 4 is not past because 5 is
// still to come. An open span such as "4-" is not passed, and then the end of the source ends the
// walk.
bool PageRange::isPast(int pageNumber) const
{
    if (m_spans.isEmpty())
        return false;
    for (const auto& span : m_spans) {
        if (pageNumber <= span.second)
            return false;
    }
    return true;
}

PageRange PrintOptions::selection() const
{
    switch (pages) {
    case Pages::All:
        return PageRange();
    case Pages::Current:
        return PageRange::single(std::max(1, currentPage));
    case Pages::Range:
        if (auto r = PageRange::parse(range))
            return *r;
        throw core::Error(QCoreApplication::translate("report", "Intervalo de páginas inválido: \"%1\". Use, por exemplo, 1-3, 5.").arg(range));
    }
    return PageRange();
}

// Gives back whether fn ran at all, which lets a caller tell an empty selection from a finished
// one. started is false on the first call of fn and true afterwards.
bool forEachSelected(PageSource& source, const PageRange& range,
                     const std::function<void(const Page& page, bool started)>& fn)
{
    bool any = false;
    for (int i = 0;; ++i) {
        // Tested before page(i) is called, so a source that makes pages on demand is not asked for
        // one beyond the range.
        if (range.isPast(i + 1))
            break;
        const Page* page = source.page(i);
        if (!page)
            break;
        if (range.contains(i + 1)) {
            fn(*page, any);
            any = true;
        }
        // Skipped pages are released as well. fn has returned by now, so it must not keep a
        // reference to the page.
        source.release(i);
    }
    return any;
}

// ---- renderer ---------------------------------------------------------------

void PageRenderer::render(QPainter& painter, const Page& page, QPointF origin, double s)
{
    const ResourceTable& res = *page.resources();
    // Texts are drawn at their size on the measuring basis, scaled down to
    // the device: Qt sizes fonts in whole device pixels, which at screen
    // resolutions is several percent off the measured size.
    const double basisPerMm = TextMetrics::kBasisDpi / 25.4;
    // s is device units per mm, so k takes units of the measuring basis to device units. The scale
    // is applied first and the painter's own transform after it.
    const double k = s / basisPerMm;
    const QTransform base = painter.worldTransform();
    const QTransform scaled = QTransform::fromScale(k, k) * base;
    bool textMode = false;
    // Indexed like the resource table's fonts and filled on first use, so a page builds just the
    // fonts it shows.
    std::vector<QFont> fonts(res.fonts.size());
    std::vector<bool> made(res.fonts.size(), false);
    int currentFont = -1;
    // The pen now set: 0 stands for the text pen and a positive value for a line's width. Line
    // widths are at least 0.5, so they cannot be mistaken for the text pen, and -1 forces the
    // first pen to be set.
    double currentPen = -1;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black));
    const QString& text = page.textBuffer();
    const double ox = origin.x();
    const double oy = origin.y();
    for (const Page::Record& r : page.records()) {
        const Page::Kind kind = Page::Kind(r.meta & 3u);
        // The transform is switched just where text and other records meet, so a run of texts
        // shares one switch.
        if ((kind == Page::Kind::Text) != textMode) {
            textMode = kind == Page::Kind::Text;
            painter.setWorldTransform(textMode ? scaled : base);
        }
        switch (kind) {
        case Page::Kind::Text: {
            const int f = Page::fontOf(r);
            if (f != currentFont) {
                if (!made[size_t(f)]) {
                    const Font& font = res.fonts[size_t(f)];
                    fonts[size_t(f)] = TextMetrics::qfont(font, font.size);
                    fonts[size_t(f)].setPixelSize(TextMetrics::basisPixelSize(font.size));
                    made[size_t(f)] = true;
                }
                painter.setFont(fonts[size_t(f)]);
                currentFont = f;
            }
            if (currentPen != 0) {
                painter.setPen(QPen(Qt::black));
                currentPen = 0;
            }
            int flags = Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
            switch (Page::alignOf(r)) {
            case Align::Left:
                flags |= Qt::AlignLeft;
                break;
            case Align::Right:
                flags |= Qt::AlignRight;
                break;
            case Align::Center:
                flags |= Qt::AlignHCenter;
                break;
            }
            // Shares the page's text buffer without copying it, so the string must not outlive the
            // page.
            const QString run = QString::fromRawData(text.constData() + r.ref, r.length);
            // The origin is divided by k because the transform multiplies it again. With s = 4 and
            // a basis of 40 units per mm, k is 0.1: an origin of 20 becomes 200, a left edge at 10
            // mm adds 400, and 600 scales back to 60, which is 20 + 10 * 4.
            painter.drawText(QRectF((ox / k) + r.a * basisPerMm, (oy / k) + r.b * basisPerMm, r.c * basisPerMm,
                                    r.d * basisPerMm),
                             flags, run);
            break;
        }
        case Page::Kind::Line: {
            float weight;
            // A line keeps the bits of its float weight in ref, the field that is a text offset or
            // an image index in the other kinds. memcpy reads them back without an invalid cast.
            std::memcpy(&weight, &r.ref, sizeof weight);
            // The floor of half a device unit keeps thin lines visible at small scales.
            const double px = std::max(weight * kPointMm * s, 0.5);
            if (currentPen != px) {
                painter.setPen(QPen(QBrush(Qt::black), px, Qt::SolidLine, Qt::FlatCap));
                currentPen = px;
            }
            painter.drawLine(QPointF(ox + r.a * s, oy + r.b * s), QPointF(ox + r.c * s, oy + r.d * s));
            break;
        }
        case Page::Kind::Image:
            painter.drawImage(QRectF(ox + r.a * s, oy + r.b * s, r.c * s, r.d * s), res.images[r.ref]);
            break;
        }
    }
    painter.setWorldTransform(base);
    painter.restore();
}

// ---- PDF ----------------------------------------------------------------------

void writePdf(PageSource& source, const QString& fileName, const PageRange& pages)
{
    // Written to a fresh temporary beside the target and renamed at the end,
    // so a failure or an interruption leaves no broken file.
    core::OutputFile file(fileName);
    PdfWriter writer(file, PdfWriter::Info{.title = source.title()});
    const bool any = forEachSelected(source, pages, [&](const Page& page, bool) { writer.addPage(page); });
    // Thrown before commit, so an empty selection does not replace the target file.
    if (!any)
        throw core::Error(QCoreApplication::translate("report", "Nenhuma página do relatório está no intervalo escolhido."));
    writer.finish();
    file.commit();
}

void deliver(PageSource& source, const PrintOptions& options)
{
    // Printing takes the options as they are; the range is worked out here for files alone.
    if (!options.toFile) {
        printPages(source, options);
        return;
    }
    // Throws on an invalid range before any output file is opened.
    const PageRange range = options.selection();
    switch (options.fileType) {
    case FileType::Pdf: writePdf(source, options.fileName, range); break;
    case FileType::Archive: writeArchive(source, options.fileName, range); break;
    case FileType::Spreadsheet:
        // Pages carry no rows to put in cells; the report writes its own.
        throw core::Error(QCoreApplication::translate("report", "Estas páginas não podem ser gravadas como planilha."));
    }
}

// ---- JSON -----------------------------------------------------------------------

namespace {

// Writes at most three decimals, without trailing zeros: 12.5 goes from "12.500" to "12.5", and
// 100 from "100.000" to "100". JSON has no NaN or infinity, so those become 0.
void number(QByteArray& out, double v)
{
    if (!std::isfinite(v))
        v = 0;
    const double rounded = std::round(v * 1000.0) / 1000.0;
    // Rounding -0.0001 gives a negative zero, which would print with a minus sign; the comparison
    // replaces it with plain 0.
    QByteArray text = QByteArray::number(rounded == 0 ? 0.0 : rounded, 'f', 3);
    // The decimal point stops this loop, so the zeros of 100 itself survive.
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    out += text;
}

void string(QByteArray& out, QStringView s)
{
    out += '"';
    for (QChar c : s) {
        const char16_t u = c.unicode();
        switch (u) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (u < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(u));
                out += buf;
            } else if (u < 0x80) {
                out += char(u);
            } else {
                out += QString(c).toUtf8();
            }
        }
    }
    out += '"';
}

const char* alignName(Align a)
{
    switch (a) {
    case Align::Right: return "right";
    case Align::Center: return "center";
    case Align::Left: break;
    }
    return "left";
}

void fontJson(QByteArray& out, const Font& f)
{
    out += "{\"family\":";
    string(out, f.family);
    out += ",\"size\":";
    number(out, f.size);
    out += f.bold ? ",\"bold\":true" : ",\"bold\":false";
    out += f.italic ? ",\"italic\":true}" : ",\"italic\":false}";
}

// Writes a page's records in their stored order. A text refers to its font by index in the "fonts"
// array that writeJson adds at the end, and an image gives just its box, without picture data.
void pageJson(QByteArray& out, const Page& page)
{
    out += "{\"width\":";
    number(out, page.width());
    out += ",\"height\":";
    number(out, page.height());
    out += ",\"items\":[";
    bool first = true;
    for (const Page::Record& r : page.records()) {
        if (!first)
            out += ',';
        first = false;
        switch (Page::Kind(r.meta & 3u)) {
        case Page::Kind::Text: {
            out += "{\"kind\":\"text\",\"x\":";
            number(out, r.a);
            out += ",\"y\":";
            number(out, r.b);
            out += ",\"w\":";
            number(out, r.c);
            out += ",\"h\":";
            number(out, r.d);
            out += ",\"align\":\"";
            out += alignName(Page::alignOf(r));
            out += "\",\"font\":";
            out += QByteArray::number(Page::fontOf(r));
            out += ",\"text\":";
            string(out, page.textOf(r));
            out += '}';
            break;
        }
        // For a line, c and d are the end point, not a width and height as in the other kinds.
        case Page::Kind::Line: {
            float weight;
            std::memcpy(&weight, &r.ref, sizeof weight);
            out += "{\"kind\":\"line\",\"x1\":";
            number(out, r.a);
            out += ",\"y1\":";
            number(out, r.b);
            out += ",\"x2\":";
            number(out, r.c);
            out += ",\"y2\":";
            number(out, r.d);
            out += ",\"width\":";
            number(out, weight);
            out += '}';
            break;
        }
        case Page::Kind::Image:
            out += "{\"kind\":\"image\",\"x\":";
            number(out, r.a);
            out += ",\"y\":";
            number(out, r.b);
            out += ",\"w\":";
            number(out, r.c);
            out += ",\"h\":";
            number(out, r.d);
            out += '}';
            break;
        }
    }
    out += "]}";
}

} // namespace

// Streams the document in chunks instead of holding it whole. An empty selection is no error here,
// unlike in writePdf, and gives empty "pages" and "fonts" arrays.
void writeJson(PageSource& source, QIODevice& device, const PageRange& pages)
{
    QByteArray chunk = "{\"pages\":[";
    std::shared_ptr<ResourceTable> resources;
    forEachSelected(source, pages, [&](const Page& page, bool started) {
        if (started)
            chunk += ',';
        // Shared ownership keeps the font table alive after the page is released. The table of the
        // last page written is the one used below.
        resources = page.resources();
        pageJson(chunk, page);
        // Checked after a whole page, so a chunk may exceed 1 MiB (1 << 20 bytes) by what that
        // page added. Since started spans the whole run, the comma is still written when a page
        // begins a new chunk.
        if (chunk.size() > (1 << 20)) {
            if (device.write(chunk) != chunk.size())
                throw core::Error(QCoreApplication::translate("report", "Não foi possível gravar o JSON: %1").arg(device.errorString()));
            chunk.clear();
        }
    });
    // The fonts last: a run adds them as its pages are made.
    chunk += "],\"fonts\":[";
    if (resources)
        for (size_t i = 0; i < resources->fonts.size(); ++i) {
            if (i > 0)
                chunk += ',';
            fontJson(chunk, resources->fonts[i]);
        }
    chunk += "]}\n";
    // Writes what is left since the last flush. A short count is treated as a failure, just like
    // the -1 of an error.
    if (device.write(chunk) != chunk.size())
        throw core::Error(QCoreApplication::translate("report", "Não foi possível gravar o JSON: %1").arg(device.errorString()));
}

QByteArray toJson(PageSource& source, const PageRange& pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // writeJson expects a device already open for writing.
    buffer.open(QIODevice::WriteOnly);
    writeJson(source, buffer, pages);
    return bytes;
}

void writeJsonFile(PageSource& source, const QString& fileName, const PageRange& pages)
{
    core::OutputFile file(fileName);
    writeJson(source, file, pages);
    // Reached only when every write succeeded, since writeJson throws otherwise.
    file.commit();
}

} // namespace report
