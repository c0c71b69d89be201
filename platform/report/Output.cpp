#include "platform/report/Output.h"

#include "platform/core/Errors.h"
#include "platform/core/OutputFile.h"
#include "platform/report/Archive.h"
#include "platform/report/TextMetrics.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <map>

namespace report {

namespace {

QPageLayout pageLayoutFor(const Page& page)
{
    const bool landscape = page.width() > page.height();
    const QSizeF portrait(std::min(page.width(), page.height()), std::max(page.width(), page.height()));
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Walks the selected pages, generating as needed; false when none was selected.
template <class Fn>
bool forEachSelected(PageSource& source, const PageRange& range, Fn&& fn)
{
    bool any = false;
    for (int i = 0;; ++i) {
        if (range.isPast(i + 1))
            break;
        const Page* page = source.page(i);
        if (!page)
            break;
        if (range.contains(i + 1)) {
            fn(*page, any);
            any = true;
        }
    }
    return any;
}

// Qt embeds subsets of the fonts and tags the subset in each font descriptor
// ("QNAAAA+LiberationSans"), but leaves the tag off the /BaseFont of the font
// dictionaries, which readers take as a full font. This pass copies the tag
// there. Font objects come last in Qt's output, so only the file's tail is
// rewritten, with the cross-reference table after it. Anything unexpected
// leaves the file as it is.
void tagSubsetFonts(core::OutputFile& file)
{
    const qint64 size = file.size();
    const qint64 window = std::min<qint64>(size, 16 << 20);
    const qint64 tailStart = size - window;
    if (!file.seek(tailStart))
        return;
    const QByteArray tail = file.read(window);
    if (tail.size() != window)
        return;
    const qsizetype sx = tail.lastIndexOf("startxref");
    if (sx < 0)
        return;
    bool ok = false;
    const qint64 xref = tail.mid(sx + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || xref < tailStart || xref >= size)
        return;
    const qsizetype xrefAt = qsizetype(xref - tailStart);
    const qsizetype trailerAt = tail.indexOf("trailer", xrefAt);
    if (!tail.mid(xrefAt, 4).startsWith("xref") || trailerAt < 0)
        return;
    // One subsection from object 0, as Qt writes it.
    const QList<QByteArray> lines = tail.mid(xrefAt, trailerAt - xrefAt).split('\n');
    if (lines.size() < 3)
        return;
    const QList<QByteArray> header = lines[1].simplified().split(' ');
    if (header.size() != 2 || header[0] != "0")
        return;
    const int count = header[1].toInt(&ok);
    if (!ok || count <= 0 || lines.size() < count + 2)
        return;
    struct Entry {
        qint64 offset;
        QByteArray generation;
        bool used;
    };
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        const QList<QByteArray> f = lines[i + 2].simplified().split(' ');
        if (f.size() != 3)
            return;
        entries.push_back(Entry{f[0].toLongLong(), f[1], f[2] == "n"});
    }
    auto body = [&](int object) -> QByteArray {
        // The object's dictionary, up to its stream if it has one.
        const Entry& e = entries[size_t(object)];
        if (!e.used || e.offset < tailStart || e.offset >= xref)
            return QByteArray();
        const qsizetype at = qsizetype(e.offset - tailStart);
        qsizetype end = tail.indexOf("endobj", at);
        const qsizetype stream = tail.indexOf("stream", at);
        if (stream >= 0 && (end < 0 || stream < end))
            end = stream;
        return end < 0 ? QByteArray() : tail.mid(at, end - at);
    };
    auto nameAfter = [](const QByteArray& dict, const QByteArray& key) -> QByteArray {
        const qsizetype k = dict.indexOf(key);
        if (k < 0)
            return QByteArray();
        qsizetype i = k + key.size();
        while (i < dict.size() && (dict[i] == ' ' || dict[i] == '\n' || dict[i] == '\r'))
            ++i;
        if (i >= dict.size() || dict[i] != '/')
            return QByteArray();
        qsizetype j = ++i;
        while (j < dict.size() && !QByteArray(" \r\n/[]<>()").contains(dict[j]))
            ++j;
        return dict.mid(i, j - i);
    };
    auto refAfter = [](const QByteArray& dict, const QByteArray& key) -> int {
        const qsizetype k = dict.indexOf(key);
        if (k < 0)
            return -1;
        const QByteArray rest = dict.mid(k + key.size(), 24).replace('[', ' ').simplified();
        bool fine = false;
        const int n = rest.split(' ').value(0).toInt(&fine);
        return fine ? n : -1;
    };
    std::map<int, QByteArray> newBase; // font object -> tagged name
    for (int i = 0; i < count; ++i) {
        const QByteArray dict = body(i);
        if (!dict.contains("/CIDFontType2") && !dict.contains("/CIDFontType0"))
            continue;
        const int descriptor = refAfter(dict, "/FontDescriptor");
        if (descriptor <= 0 || descriptor >= count)
            continue;
        const QByteArray tagged = nameAfter(body(descriptor), "/FontName");
        const QByteArray base = nameAfter(dict, "/BaseFont");
        const qsizetype plus = tagged.indexOf('+');
        if (plus == 6 && !base.contains('+') && tagged.mid(plus + 1) == base)
            newBase[i] = tagged;
    }
    for (int i = 0; i < count; ++i) {
        const QByteArray dict = body(i);
        if (!dict.contains("/Type0"))
            continue;
        const int child = refAfter(dict, "/DescendantFonts");
        const auto found = newBase.find(child);
        if (found != newBase.end() && nameAfter(dict, "/BaseFont") == found->second.mid(7))
            newBase[i] = found->second;
    }
    if (newBase.empty())
        return;
    qint64 from = xref;
    for (const auto& [object, name] : newBase)
        from = std::min(from, entries[size_t(object)].offset);
    std::vector<int> order;
    for (int i = 0; i < count; ++i) {
        if (entries[size_t(i)].used && entries[size_t(i)].offset >= from && entries[size_t(i)].offset < xref)
            order.push_back(i);
    }
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return entries[size_t(a)].offset < entries[size_t(b)].offset; });
    if (order.empty() || entries[size_t(order.front())].offset != from)
        return;
    QByteArray out;
    std::vector<qint64> offsets(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        offsets[size_t(i)] = entries[size_t(i)].offset;
    for (size_t k = 0; k < order.size(); ++k) {
        const int object = order[k];
        const qint64 start = entries[size_t(object)].offset;
        const qint64 end = k + 1 < order.size() ? entries[size_t(order[k + 1])].offset : xref;
        QByteArray chunk = tail.mid(qsizetype(start - tailStart), qsizetype(end - start));
        const auto found = newBase.find(object);
        if (found != newBase.end()) {
            const QByteArray oldText = "/BaseFont /" + found->second.mid(7);
            const qsizetype at = chunk.indexOf(oldText);
            if (at < 0)
                return;
            chunk.replace(at, oldText.size(), "/BaseFont /" + found->second);
        }
        offsets[size_t(object)] = from + out.size();
        out += chunk;
    }
    const qint64 newXref = from + out.size();
    out += "xref\n0 " + QByteArray::number(count) + " \n";
    for (int i = 0; i < count; ++i) {
        char line[24];
        std::snprintf(line, sizeof line, "%010lld %s %c \n", static_cast<long long>(offsets[size_t(i)]),
                      entries[size_t(i)].generation.constData(), entries[size_t(i)].used ? 'n' : 'f');
        out += line;
    }
    out += tail.mid(trailerAt, sx - trailerAt);
    out += "startxref\n" + QByteArray::number(newXref) + " \n%%EOF\n";
    if (!file.resize(from) || !file.seek(from))
        return;
    file.write(out);
}
} // namespace

// ---- PageRange --------------------------------------------------------------

PageRange PageRange::single(int pageNumber)
{
    PageRange r;
    r.m_spans.append({pageNumber, pageNumber});
    return r;
}

std::optional<PageRange> PageRange::parse(const QString& text)
{
    PageRange r;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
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
    if (m_spans.isEmpty())
        return true;
    for (const auto& span : m_spans) {
        if (pageNumber >= span.first && pageNumber <= span.second)
            return true;
    }
    return false;
}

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

// ---- renderer ---------------------------------------------------------------

void PageRenderer::render(QPainter& painter, const Page& page, QPointF origin, double s)
{
    const ResourceTable& res = *page.resources();
    const int dpiY = painter.device() ? painter.device()->logicalDpiY() : 96;
    const double fontScale = s * 25.4 / dpiY;
    std::vector<QFont> fonts(res.fonts.size());
    std::vector<bool> made(res.fonts.size(), false);
    int currentFont = -1;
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
        switch (Page::Kind(r.meta & 3u)) {
        case Page::Kind::Text: {
            const int f = Page::fontOf(r);
            if (f != currentFont) {
                if (!made[size_t(f)]) {
                    const Font& font = res.fonts[size_t(f)];
                    fonts[size_t(f)] = TextMetrics::qfont(font, font.size * fontScale);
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
            const QString run = QString::fromRawData(text.constData() + r.ref, r.length);
            painter.drawText(QRectF(ox + r.a * s, oy + r.b * s, r.c * s, r.d * s), flags, run);
            break;
        }
        case Page::Kind::Line: {
            float weight;
            std::memcpy(&weight, &r.ref, sizeof weight);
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
    painter.restore();
}

// ---- PDF ----------------------------------------------------------------------

void writePdf(PageSource& source, const QString& fileName, const PageRange& pages)
{
    // Written to a fresh temporary beside the target and renamed at the end,
    // so a failure or an interruption leaves no broken file.
    core::OutputFile file(fileName);
    bool any = false;
    {
        QPdfWriter writer(&file);
        writer.setTitle(source.title());
        writer.setCreator(QStringLiteral("Korva report engine"));
        writer.setResolution(1200);
        QPainter painter;
        const double s = writer.resolution() / 25.4;
        QSizeF lastSize;
        try {
            any = forEachSelected(source, pages, [&](const Page& page, bool started) {
                // The layout is set only when the size changes: it costs.
                if (QSizeF(page.width(), page.height()) != lastSize) {
                    writer.setPageLayout(pageLayoutFor(page));
                    lastSize = QSizeF(page.width(), page.height());
                }
                if (!started) {
                    if (!painter.begin(&writer))
                        throw core::Error(QCoreApplication::translate("report", "Não foi possível gravar o arquivo \"%1\".")
                                              .arg(QDir::toNativeSeparators(fileName)));
                } else {
                    writer.newPage();
                }
                PageRenderer::render(painter, page, QPointF(0, 0), s);
            });
        } catch (...) {
            if (painter.isActive())
                painter.end();
            throw;
        }
        if (painter.isActive())
            painter.end();
    }
    if (!any)
        throw core::Error(QCoreApplication::translate("report", "Nenhuma página do relatório está no intervalo escolhido."));
    tagSubsetFonts(file);
    file.commit();
}

// ---- printer ------------------------------------------------------------------

void printPages(PageSource& source, const PrintOptions& options)
{
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (printers.isEmpty())
        throw core::Error(QCoreApplication::translate("report", "Nenhuma impressora está instalada. Para gerar o relatório, escolha imprimir em arquivo."));
    QPrinterInfo info;
    const QString name = options.printerName.trimmed();
    if (name.isEmpty() || name.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0) {
        info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            info = printers.first();
    } else {
        info = QPrinterInfo::printerInfo(name);
        if (info.isNull())
            throw core::Error(QCoreApplication::translate("report", "A impressora \"%1\" não foi encontrada.").arg(name));
    }
    const PageRange range = options.selection();
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(source.title());
    printer.setCreator(QStringLiteral("Korva report engine"));
    printer.setFullPage(true);
    printer.setCopyCount(std::max(1, options.copies));
    if (options.duplex)
        printer.setDuplex(QPrinter::DuplexLongSide);
    const QString bin = options.paperBin.trimmed();
    if (!bin.isEmpty() && bin.compare(QLatin1String("Default"), Qt::CaseInsensitive) != 0) {
        static const std::pair<const char*, QPrinter::PaperSource> bins[] = {
            {"Upper", QPrinter::Upper},           {"OnlyOne", QPrinter::OnlyOne},
            {"Lower", QPrinter::Lower},           {"Middle", QPrinter::Middle},
            {"Manual", QPrinter::Manual},         {"Envelope", QPrinter::Envelope},
            {"EnvelopeManual", QPrinter::EnvelopeManual}, {"Auto", QPrinter::Auto},
            {"Tractor", QPrinter::Tractor},       {"SmallFormat", QPrinter::SmallFormat},
            {"LargeFormat", QPrinter::LargeFormat}, {"LargeCapacity", QPrinter::LargeCapacity},
            {"Cassette", QPrinter::Cassette},     {"FormSource", QPrinter::FormSource},
        };
        bool found = false;
        for (const auto& [name, source] : bins) {
            if (bin.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                printer.setPaperSource(source);
                found = true;
            }
        }
        if (!found)
            throw core::Error(QCoreApplication::translate("report", "Bandeja de papel desconhecida: \"%1\".").arg(bin));
    }
    QPainter painter;
    bool any = false;
    forEachSelected(source, range, [&](const Page& page, bool started) {
        printer.setPageLayout(pageLayoutFor(page));
        if (!started) {
            if (!painter.begin(&printer))
                throw core::Error(QCoreApplication::translate("report", "Não foi possível iniciar a impressão em \"%1\".").arg(info.printerName()));
        } else if (!printer.newPage()) {
            throw core::Error(QCoreApplication::translate("report", "A impressão em \"%1\" foi interrompida.").arg(info.printerName()));
        }
        PageRenderer::render(painter, page, QPointF(0, 0), printer.resolution() / 25.4);
        any = true;
    });
    if (painter.isActive())
        painter.end();
    if (!any)
        throw core::Error(QCoreApplication::translate("report", "Nenhuma página do relatório está no intervalo escolhido."));
}

void deliver(PageSource& source, const PrintOptions& options)
{
    if (!options.toFile) {
        printPages(source, options);
        return;
    }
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

void number(QByteArray& out, double v)
{
    if (!std::isfinite(v))
        v = 0;
    const double rounded = std::round(v * 1000.0) / 1000.0;
    QByteArray text = QByteArray::number(rounded == 0 ? 0.0 : rounded, 'f', 3);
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

void pageJson(QByteArray& out, const Page& page)
{
    const ResourceTable& res = *page.resources();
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
            const Font& f = res.fonts[size_t(Page::fontOf(r))];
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
            out += "\",\"font\":{\"family\":";
            string(out, f.family);
            out += ",\"size\":";
            number(out, f.size);
            out += f.bold ? ",\"bold\":true" : ",\"bold\":false";
            out += f.italic ? ",\"italic\":true}" : ",\"italic\":false}";
            out += ",\"text\":";
            string(out, page.textOf(r));
            out += '}';
            break;
        }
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

void writeJson(PageSource& source, QIODevice& device, const PageRange& pages)
{
    QByteArray chunk = "{\"pages\":[";
    forEachSelected(source, pages, [&](const Page& page, bool started) {
        if (started)
            chunk += ',';
        pageJson(chunk, page);
        if (chunk.size() > (1 << 20)) {
            if (device.write(chunk) != chunk.size())
                throw core::Error(QCoreApplication::translate("report", "Não foi possível gravar o JSON: %1").arg(device.errorString()));
            chunk.clear();
        }
    });
    chunk += "]}\n";
    if (device.write(chunk) != chunk.size())
        throw core::Error(QCoreApplication::translate("report", "Não foi possível gravar o JSON: %1").arg(device.errorString()));
}

QByteArray toJson(PageSource& source, const PageRange& pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeJson(source, buffer, pages);
    return bytes;
}

void writeJsonFile(PageSource& source, const QString& fileName, const PageRange& pages)
{
    core::OutputFile file(fileName);
    writeJson(source, file, pages);
    file.commit();
}

} // namespace report
