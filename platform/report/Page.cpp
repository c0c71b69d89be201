/*
 * Builds, reads, compares and compresses display-list pages. Each item is a fixed-size record in
 * m_items, and the texts lie back to back in m_text, where a text record finds its own by offset
 * and length. Fonts and pictures are held as indices into a ResourceTable the page shares, so a
 * record means something only together with the table its indices came from. Callers therefore get
 * an index from the table first and pass it to addText or addImage. pack and unpack carry the
 * records and text but not the table, which has to be handed in again.
 */
#include "platform/report/Page.h"

#include "platform/core/Errors.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstring>
#include <zlib.h>

namespace report {

// A linear search, so equal fonts share one index. The limit exists because a record keeps the
// font in 12 bits of meta, enough for 0 to 4095; a font already listed is still found when the
// table is full, since the search comes first.
int ResourceTable::fontIndex(const Font& font)
{
    for (size_t i = 0; i < fonts.size(); ++i) {
        if (fonts[i] == font)
            return int(i);
    }
    if (int(fonts.size()) >= Page::kMaxFonts)
        throw core::Error(QCoreApplication::translate("report", "O relatório usa fontes demais (mais de %1).")
                              .arg(Page::kMaxFonts));
    fonts.push_back(font);
    return int(fonts.size() - 1);
}

// Pictures match by cacheKey, which identifies QImage's shared data rather than its pixels: copies
// of one QImage share an index, while the same file loaded twice takes two. For a picture already
// listed, jpegFile is ignored.
int ResourceTable::imageIndex(const QImage& image, const QByteArray& jpegFile)
{
    for (size_t i = 0; i < images.size(); ++i) {
        if (images[i].cacheKey() == image.cacheKey())
            return int(i);
    }
    images.push_back(image);
    if (!jpegFile.isEmpty()) {
        // Pads with empty entries for earlier pictures that came without a JPEG, keeping both
        // lists aligned: if only the third picture has one, entries 0 and 1 are empty.
        jpegFiles.resize(images.size());
        jpegFiles.back() = jpegFile;
    }
    return int(images.size() - 1);
}

namespace {

// A line has no text offset, so its weight travels in the record's integer ref. The bits are
// copied because a plain conversion would turn 0.5 into 0.
quint32 floatBits(float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

float bitsFloat(quint32 bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace

Page::Page(double width, double height, std::shared_ptr<ResourceTable> resources)
    : m_width(width), m_height(height), m_resources(std::move(resources))
{
}

// The index is not checked. Font and text are copied out, so the result stays valid when the page
// changes later.
TextRun Page::text(int index) const
{
    const Record& r = m_items[size_t(index)];
    return TextRun{r.a, r.b, r.c, r.d, alignOf(r), m_resources->fonts[size_t(fontOf(r))], textOf(r).toString()};
}

LineRun Page::line(int index) const
{
    const Record& r = m_items[size_t(index)];
    return LineRun{r.a, r.b, r.c, r.d, bitsFloat(r.ref)};
}

ImageRun Page::image(int index) const
{
    const Record& r = m_items[size_t(index)];
    return ImageRun{r.a, r.b, r.c, r.d, m_resources->images[r.ref]};
}

std::vector<TextRun> Page::texts() const
{
    std::vector<TextRun> out;
    for (int i = 0; i < itemCount(); ++i) {
        if (kind(i) == Kind::Text)
            out.push_back(text(i));
    }
    return out;
}

std::vector<LineRun> Page::lines() const
{
    std::vector<LineRun> out;
    for (int i = 0; i < itemCount(); ++i) {
        if (kind(i) == Kind::Line)
            out.push_back(line(i));
    }
    return out;
}

std::vector<ImageRun> Page::images() const
{
    std::vector<ImageRun> out;
    for (int i = 0; i < itemCount(); ++i) {
        if (kind(i) == Kind::Image)
            out.push_back(image(i));
    }
    return out;
}

std::optional<TextRun> Page::findText(const QString& wanted) const
{
    for (int i = 0; i < itemCount(); ++i) {
        if (kind(i) == Kind::Text && textOf(m_items[size_t(i)]) == wanted)
            return text(i);
    }
    return std::nullopt;
}

QStringList Page::textStrings() const
{
    QStringList out;
    for (const Record& r : m_items) {
        if ((r.meta & 3u) == quint16(Kind::Text))
            out << textOf(r).toString();
    }
    return out;
}

void Page::addText(double x, double y, double w, double h, Align align, int font, QStringView text)
{
    // The record's length field has 16 bits, so a longer text is cut to 65535 units; unclipped,
    // the length would wrap around.
    const qsizetype length = std::min<qsizetype>(text.size(), 0xFFFF);
    // The offset is the buffer's size before the append below, so the record must be built first.
    // In meta, alignment value 2 with font 5 gives 0 + 8 + 80 = 88, and 88 >> 4 is 5 again.
    Record r{float(x), float(y), float(w), float(h), quint32(m_text.size()), quint16(length),
             quint16(quint16(Kind::Text) | (quint16(align) << 2) | (quint16(font) << 4))};
    m_text.append(text.first(length));
    m_items.push_back(r);
}

void Page::addLine(double x1, double y1, double x2, double y2, double widthPt)
{
    m_items.push_back(Record{float(x1), float(y1), float(x2), float(y2), floatBits(float(widthPt)), 0,
                             quint16(Kind::Line)});
}

void Page::addImage(double x, double y, double w, double h, int image)
{
    m_items.push_back(Record{float(x), float(y), float(w), float(h), quint32(image), 0, quint16(Kind::Image)});
}

void Page::append(const Page& other, double dx, double dy)
{
    appendRange(other, 0, other.itemCount(), dx, dy);
}

// Font and picture indices are copied unchanged, hence the need for a common table. a and b are a
// position for every kind, but c and d move only for lines, where they are the second end point;
// elsewhere they are a width and height.
void Page::appendRange(const Page& other, int from, int to, double dx, double dy)
{
    const float fx = float(dx);
    const float fy = float(dy);
    if (from == 0 && to == other.itemCount()) {
        // The whole page (a band onto its page): its texts in one piece.
        const quint32 base = quint32(m_text.size());
        // The buffer is copied whole, so one shift fits every text: with 10 units already here, an
        // offset of 4 becomes 14.
        m_text.append(other.m_text);
        for (Record r : other.m_items) {
            r.a += fx;
            r.b += fy;
            switch (Kind(r.meta & 3u)) {
            case Kind::Text:
                r.ref += base;
                break;
            case Kind::Line:
                r.c += fx;
                r.d += fy;
                break;
            case Kind::Image:
                break;
            }
            m_items.push_back(r);
        }
        return;
    }
    for (int i = from; i < to; ++i) {
        Record r = other.m_items[size_t(i)];
        r.a += fx;
        r.b += fy;
        switch (Kind(r.meta & 3u)) {
        case Kind::Text: {
            // A slice may leave out texts before or between its items, so each text is copied by
            // itself and gets a new offset.
            const quint32 offset = quint32(m_text.size());
            m_text.append(other.textOf(r));
            r.ref = offset;
            break;
        }
        case Kind::Line:
            r.c += fx;
            r.d += fy;
            break;
        case Kind::Image:
            break;
        }
        m_items.push_back(r);
    }
}

void Page::truncate(int count)
{
    if (count < 0 || count >= itemCount())
        return;
    // Texts are appended in item order: the first dropped text's offset
    // is where the kept texts end.
    for (size_t i = size_t(count); i < m_items.size(); ++i) {
        // Other kinds are skipped because their ref is no text offset. With "Total", a line and
        // "12", truncate(1) passes the line, finds offset 5 and cuts the buffer back to "Total".
        if (Kind(m_items[i].meta & 3u) == Kind::Text) {
            m_text.truncate(qsizetype(m_items[i].ref));
            break;
        }
    }
    m_items.resize(size_t(count));
}

void Page::clear()
{
    m_items.clear();
    m_text.clear();
}

void Page::reserve(int items, qsizetype textLength)
{
    m_items.reserve(size_t(items));
    m_text.reserve(textLength);
}

void Page::squeeze()
{
    m_items.shrink_to_fit();
    m_text.squeeze();
}

double Page::itemTop(int index) const
{
    const Record& r = m_items[size_t(index)];
    // A line may be drawn upwards, so either end can be the top.
    if (Kind(r.meta & 3u) == Kind::Line)
        return std::min(r.b, r.d);
    return r.b;
}

double Page::itemBottom(int index) const
{
    const Record& r = m_items[size_t(index)];
    if (Kind(r.meta & 3u) == Kind::Line)
        return std::max(r.b, r.d);
    return double(r.b) + double(r.d);
}

// Counts capacity, not size, so squeeze lowers the figure. The shared table is left out.
size_t Page::memoryUsage() const
{
    return sizeof(Page) + m_items.capacity() * sizeof(Record) + size_t(m_text.capacity()) * sizeof(QChar);
}

bool Page::sameContent(const Page& other) const
{
    if (m_width != other.m_width || m_height != other.m_height || m_items.size() != other.m_items.size())
        return false;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Record& a = m_items[i];
        const Record& b = other.m_items[i];
        // The mask 0xF covers kind and alignment only. Font indices may differ between two tables,
        // so fonts are compared by value below. Coordinates must match exactly, and items in the
        // same order.
        if (a.a != b.a || a.b != b.b || a.c != b.c || a.d != b.d || (a.meta & 0xFu) != (b.meta & 0xFu))
            return false;
        switch (Kind(a.meta & 3u)) {
        case Kind::Text:
            if (textOf(a) != other.textOf(b)
                || !(m_resources->fonts[size_t(fontOf(a))] == other.m_resources->fonts[size_t(fontOf(b))]))
                return false;
            break;
        case Kind::Line:
            if (a.ref != b.ref)
                return false;
            break;
        case Kind::Image: {
            const QImage& ia = m_resources->images[a.ref];
            const QImage& ib = other.m_resources->images[b.ref];
            // Converting to one format lets equal pixels match even when stored differently; the
            // cheaper size test goes first.
            if (ia.size() != ib.size()
                || ia.convertToFormat(QImage::Format_ARGB32) != ib.convertToFormat(QImage::Format_ARGB32))
                return false;
            break;
        }
        }
    }
    return true;
}

// Takes both as they are: every text record's offset and length must already fit this text.
void Page::adopt(std::vector<Record> records, QString text)
{
    m_items = std::move(records);
    m_text = std::move(text);
}

namespace {
// What a packed page starts with, before its records and text.
struct PackedHead {
    double width;
    double height;
    quint64 records;
    quint64 textLength;
};
} // namespace

// The result is the plain size in 8 bytes, then a zlib stream of head, records and text. Two
// records and 10 UTF-16 units make 32 + 48 + 20 = 100 plain bytes.
QByteArray Page::pack() const
{
    const PackedHead head{m_width, m_height, m_items.size(), quint64(m_text.size())};
    const size_t recordBytes = m_items.size() * sizeof(Record);
    const size_t textBytes = size_t(m_text.size()) * sizeof(QChar);
    QByteArray plain(qsizetype(sizeof head + recordBytes + textBytes), Qt::Uninitialized);
    std::memcpy(plain.data(), &head, sizeof head);
    if (recordBytes)
        std::memcpy(plain.data() + sizeof head, m_items.data(), recordBytes);
    if (textBytes)
        std::memcpy(plain.data() + sizeof head + recordBytes, m_text.constData(), textBytes);
    // The fastest level: a page is packed once and may be unpacked often.
    uLongf size = compressBound(uLong(plain.size()));
    // compressBound gives the worst case, so the output fits. compress2 then sets size to the
    // bytes really written, and the array is cut to that.
    QByteArray packed(qsizetype(sizeof(quint64) + size), Qt::Uninitialized);
    const quint64 plainSize = quint64(plain.size());
    std::memcpy(packed.data(), &plainSize, sizeof plainSize);
    if (compress2(reinterpret_cast<Bytef*>(packed.data() + sizeof plainSize), &size,
                  reinterpret_cast<const Bytef*>(plain.constData()), uLong(plain.size()), Z_BEST_SPEED) != Z_OK)
        throw core::Error(QCoreApplication::translate("report", "Não há memória para guardar as páginas do relatório."));
    packed.resize(qsizetype(sizeof plainSize + size));
    packed.squeeze();
    return packed;
}

// Expects bytes made by pack, and a table in which the page's indices still hold; appending to the
// table does not disturb them.
std::unique_ptr<Page> Page::unpack(const QByteArray& packed, std::shared_ptr<ResourceTable> resources)
{
    quint64 plainSize = 0;
    std::memcpy(&plainSize, packed.constData(), sizeof plainSize);
    QByteArray plain(qsizetype(plainSize), Qt::Uninitialized);
    uLongf size = uLongf(plainSize);
    // The stream does not state its unpacked length, hence the stored size. uncompress overwrites
    // size with what it produced, and a different count is refused as well.
    if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &size,
                   reinterpret_cast<const Bytef*>(packed.constData() + sizeof plainSize),
                   uLong(packed.size() - qsizetype(sizeof plainSize))) != Z_OK
        || size != plainSize)
        throw core::Error(QCoreApplication::translate("report", "Não há memória para mostrar as páginas do relatório."));
    PackedHead head;
    std::memcpy(&head, plain.constData(), sizeof head);
    auto page = std::make_unique<Page>(head.width, head.height, std::move(resources));
    std::vector<Record> records(size_t(head.records));
    if (!records.empty())
        std::memcpy(records.data(), plain.constData() + sizeof head, records.size() * sizeof(Record));
    QString text(qsizetype(head.textLength), Qt::Uninitialized);
    if (!text.isEmpty())
        std::memcpy(text.data(), plain.constData() + sizeof head + records.size() * sizeof(Record),
                    size_t(text.size()) * sizeof(QChar));
    page->adopt(std::move(records), std::move(text));
    return page;
}

} // namespace report
