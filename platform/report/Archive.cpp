/*
 * Saves a report's pages to an archive file and opens such a file as a PageSource again. Both
 * versions share one layout for a page and for the directory of title, fonts and pictures; version
 * 1 puts the directory before the pages in one body, version 2 writes pages as they come and the
 * directory behind them. Records refer to fonts and pictures by index, so the reader needs the
 * directory before the pages, and decodes pictures only after the pages, whose records set how
 * large each may be.
 */
#include "platform/report/Archive.h"

#include "platform/core/Errors.h"
#include "platform/core/OutputFile.h"
#include "platform/core/SystemReason.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace report {

namespace {

// The CR LF at the end makes a file whose line endings were converted in transfer fail the
// comparison when opened.
constexpr char kMagic[8] = {'K', 'R', 'V', 'R', 'A', 'F', '\r', '\n'};
constexpr char kEnd[4] = {'E', 'N', 'D', '!'};
// Magic 8, version 2, a zero 2, and 4 for the body's size (version 1) or zero (version 2): 16
// bytes.
constexpr qsizetype kHeaderSize = 16;
// Checksum 4 and end mark 4. Version 2 puts the directory's 8-byte offset in front, giving 16.
constexpr qsizetype kTrailerSize = 8;   // version 1
constexpr qsizetype kTrailerSize2 = 16; // version 2
// Pages a version-2 reader keeps made at once.
constexpr size_t kPagesKept = 8;


// CRC-32 (IEEE), continued from crc over the next bytes.
quint32 checksum(quint32 crc, const char* data, qsizetype size)
{
    // With null data zlib returns the CRC's starting value, so callers begin with checksum(0,
    // nullptr, 0) and feed the result back in for each further piece.
    return quint32(::crc32_z(crc, reinterpret_cast<const Bytef*>(data), size_t(size)));
}

class Writer {
public:
    QByteArray bytes;

    template <class T>
    void raw(T v)
    {
        // Little-endian on every machine.
        char buf[sizeof(T)];
        std::memcpy(buf, &v, sizeof(T));
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
            std::reverse(buf, buf + sizeof(T));
        bytes.append(buf, qsizetype(sizeof(T)));
    }
    void u8(quint8 v) { raw(v); }
    void u16(quint16 v) { raw(v); }
    void u32(quint32 v) { raw(v); }
    void u64(quint64 v) { raw(v); }
    void f32(float v) { raw(v); }
    void f64(double v) { raw(v); }
    void str(const QString& s)
    {
        // The length counts UTF-8 bytes, not characters: "é" is written as 2 followed by two
        // bytes.
        const QByteArray utf8 = s.toUtf8();
        u32(quint32(utf8.size()));
        bytes.append(utf8);
    }
};

// Bounds-checked reading of the mapped body.
class Reader {
public:
    // Keeps only the pointer; the buffer must outlive the reader.
    Reader(const char* data, qsizetype size, QString fileName) : m_data(data), m_size(size), m_file(std::move(fileName)) {}

    // Code with no reader at hand builds an empty one just to raise this, as in Reader(nullptr, 0,
    // fileName).damaged().
    [[noreturn]] void damaged() const
    {
        throw core::Error(QCoreApplication::translate("report", "O arquivo \"%1\" está danificado e não pode ser aberto.")
                              .arg(QDir::toNativeSeparators(m_file)));
    }
    void need(qsizetype n) const
    {
        // m_pos never passes m_size, so the subtraction cannot go below zero, while m_pos + n
        // could overflow for a huge n.
        if (n < 0 || m_size - m_pos < n)
            damaged();
    }
    template <class T>
    T raw()
    {
        need(qsizetype(sizeof(T)));
        char buf[sizeof(T)];
        std::memcpy(buf, m_data + m_pos, sizeof(T));
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
            std::reverse(buf, buf + sizeof(T));
        m_pos += qsizetype(sizeof(T));
        T v;
        std::memcpy(&v, buf, sizeof(T));
        return v;
    }
    quint8 u8() { return raw<quint8>(); }
    quint16 u16() { return raw<quint16>(); }
    quint32 u32() { return raw<quint32>(); }
    quint64 u64() { return raw<quint64>(); }
    float f32() { return raw<float>(); }
    double f64() { return raw<double>(); }
    // A count of elements each at least minSize bytes long.
    quint32 count(qsizetype minSize)
    {
        const quint32 n = u32();
        // Refuses an impossible count before anything is allocated for it: with 100 bytes left,
        // count(24) accepts at most 4.
        if (minSize > 0 && qsizetype(n) > (m_size - m_pos) / minSize)
            damaged();
        return n;
    }
    QByteArray bytes(quint32 n)
    {
        need(qsizetype(n));
        QByteArray out(m_data + m_pos, qsizetype(n));
        m_pos += qsizetype(n);
        return out;
    }
    QString str()
    {
        const quint32 n = u32();
        need(qsizetype(n));
        const QString s = QString::fromUtf8(m_data + m_pos, qsizetype(n));
        m_pos += qsizetype(n);
        return s;
    }
    // Unchecked: the caller must know that the bytes it reads from here exist, through need() or a
    // buffer of known size.
    const char* here() const { return m_data + m_pos; }
    void skip(qsizetype n)
    {
        need(n);
        m_pos += n;
    }
    bool atEnd() const { return m_pos == m_size; }

private:
    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    QString m_file;
};

bool finite(double v)
{
    // NaN and infinities fail, as does 1.0e7 itself, since the bound is exclusive.
    return std::isfinite(v) && std::abs(v) < 1.0e7;
}

// No page is larger than a few metres.
constexpr double kMaxPageMm = 5000.0;

// Picture limits. A picture may hold as many pixels as its largest placement
// needs at 1200 dpi (the finest any output draws), never fewer than a
// logo's 2048 per side; never more than 16384 per side, 128 MB decoded, nor
// 512 MB for all pictures of one archive.
constexpr double kPixelsPerMm = 1200.0 / 25.4;
constexpr int kMinSideLimit = 2048;
constexpr int kMaxSide = 16384;
constexpr qint64 kMaxPictureBytes = qint64(128) << 20;
constexpr qint64 kMaxPicturesBytes = qint64(512) << 20;

// The pixels a picture may have along a side it is drawn mm long.
int sideLimit(double mm)
{
    // 100 mm gives 4724.4, rounded up to 4725; 20 mm would give 945 and is raised to 2048; from
    // about 347 mm on the answer stays 16384. Clamping in double comes before the cast, so a large
    // mm cannot overflow int.
    return int(std::clamp(std::ceil(mm * kPixelsPerMm), double(kMinSideLimit), double(kMaxSide)));
}

// The formats a page's picture is kept in: up to 32 bits a pixel.
bool knownFormat(quint32 format)
{
    // Zero is QImage's invalid format; values beyond the enum must be refused before the cast
    // below.
    if (format == 0 || format >= quint32(QImage::NImageFormats))
        return false;
    const int bits = QImage::toPixelFormat(QImage::Format(format)).bitsPerPixel();
    return bits > 0 && bits <= 32;
}

// Checks the picture's declared size against its need and the ceilings from
// its header alone, then decodes it within that allowance.
QImage decodePicture(quint32 format, const QByteArray& png, double widestMm, double tallestMm, qint64& decodedTotal,
                     const Reader& in)
{
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Holds the reader to the PNG handler instead of letting the bytes choose another one.
    reader.setDecideFormatFromContent(false);
    if (!reader.canRead())
        in.damaged();
    // size() takes the dimensions from the header, so an oversized picture is refused before its
    // pixels are decoded.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty() || declared.width() > sideLimit(widestMm)
        || declared.height() > sideLimit(tallestMm))
        in.damaged();
    // The larger of what the decoder makes (at most 8 bytes a pixel, for 16-bit
    // channels) and of what the picture is kept in.
    const qint64 pixels = qint64(declared.width()) * declared.height();
    const int keptBits = QImage::toPixelFormat(QImage::Format(format)).bitsPerPixel();
    // Bits to bytes, rounded up: 10 pixels at 1 bit take 2 bytes.
    const qint64 kept = (pixels * keptBits + 7) / 8;
    if (kept > kMaxPictureBytes || decodedTotal + kept > kMaxPicturesBytes)
        in.damaged();
    // The limit is in whole megabytes and 0 would switch it off, hence the + 1: 100 x 100 pixels
    // need 80000 bytes, which shifts to 0 and becomes 1; 1000 x 1000 gives 7 + 1.
    reader.setAllocationLimit(int(std::min<qint64>(kMaxPictureBytes, pixels * 8) >> 20) + 1);
    QImage image = reader.read();
    if (image.isNull() || image.size() != declared)
        in.damaged();
    // PNG does not preserve the QImage format, so the one recorded in the archive is restored.
    image = image.convertToFormat(QImage::Format(format));
    if (image.isNull())
        in.damaged();
    // The caller passes the same total for all pictures of an archive, which is what enforces the
    // 512 MB.
    decodedTotal += kept;
    return image;
}

// A picture as the directory holds it, decoded once every page has said how
// large it is drawn.
struct Picture {
    quint32 format = 0;
    QByteArray png;
    // Zero until a page draws the picture; one never drawn is held to the 2048-pixel floor of
    // sideLimit.
    double widestMm = 0;
    double tallestMm = 0;
};

// The directory's head: title, fonts and pictures (as PNG).
struct Directory {
    QString title;
    // Shared with every page made from this directory, so images appended later reach pages that
    // already exist.
    std::shared_ptr<ResourceTable> resources = std::make_shared<ResourceTable>();
    std::vector<Picture> pictures;
};

// One page's bytes.
void writePage(Writer& out, const Page& page)
{
    // Two sizes at 8 bytes and two counts at 4 make 24 bytes for an empty page, the minimum that
    // the readers rely on.
    out.f64(page.width());
    out.f64(page.height());
    const QString& text = page.textBuffer();
    // Counts UTF-16 units, two bytes each, because text records address the buffer by unit.
    out.u32(quint32(text.size()));
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        out.bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    } else {
        for (QChar c : text)
            out.u16(c.unicode());
    }
    out.u32(quint32(page.records().size()));
    for (const Page::Record& r : page.records()) {
        // 16 bytes of floats, 4 of ref and 2 each of length and meta: 24 a record, matching
        // count(24) in readPage.
        out.f32(r.a);
        out.f32(r.b);
        out.f32(r.c);
        out.f32(r.d);
        out.u32(r.ref);
        out.u16(r.length);
        out.u16(r.meta);
    }
}

// The pages written so far: the run they come from, and how large each
// picture is drawn, so none is stored with more pixels than a reader accepts
// for it.
struct PagesSeen {
    std::shared_ptr<ResourceTable> resources;
    std::vector<std::pair<double, double>> drawn;
    quint32 count = 0;

    void add(const Page& page)
    {
        // The pointer itself is compared: refs are indexes into one table, so pages with different
        // tables could not share a directory.
        if (!resources)
            resources = page.resources();
        else if (page.resources() != resources)
            throw core::Error(QCoreApplication::translate("report", "As páginas escolhidas não são de uma mesma execução do relatório."));
        // The low two bits of meta give the record's kind, 2 being a picture; ref is then its
        // index, and c and d its drawn size, whose sign is ignored.
        for (const Page::Record& r : page.records())
            if ((r.meta & 3u) == 2) {
                if (r.ref >= drawn.size())
                    drawn.resize(size_t(r.ref) + 1, {0.0, 0.0});
                drawn[r.ref].first = std::max(drawn[r.ref].first, double(std::abs(r.c)));
                drawn[r.ref].second = std::max(drawn[r.ref].second, double(std::abs(r.d)));
            }
        ++count;
    }
    // Must pass before writeDirectory, which dereferences resources; that pointer is set only by
    // the first add().
    void none() const
    {
        if (count == 0)
            throw core::Error(QCoreApplication::translate("report", "Nenhuma página do relatório está no intervalo escolhido."));
    }
};

// Title, date, fonts and pictures.
void writeDirectory(Writer& out, const QString& title, PagesSeen& seen)
{
    const ResourceTable& resources = *seen.resources;
    out.str(title);
    // Takes 8 bytes, which readDirectory reads past without using them.
    out.f64(core::DateTime::now().days());
    out.u32(quint32(resources.fonts.size()));
    for (const Font& f : resources.fonts) {
        out.str(f.family);
        out.f64(f.size);
        out.u8(quint8((f.bold ? 1 : 0) | (f.italic ? 2 : 0)));
    }
    out.u32(quint32(resources.images.size()));
    // One entry per image, so the loop can index it; images that no page drew get a zero size and
    // so the 2048-pixel limit.
    seen.drawn.resize(resources.images.size(), {0.0, 0.0});
    for (size_t index = 0; index < resources.images.size(); ++index) {
        const QImage& original = resources.images[index];
        // Kept in a format every reader takes, and no larger than allowed.
        QImage image = knownFormat(quint32(original.format()))
                           ? original
                           : original.convertToFormat(original.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        // The same sideLimit that decodePicture applies to the same placements; a looser limit
        // here would produce archives that the reader refuses.
        const QSize most(sideLimit(seen.drawn[index].first), sideLimit(seen.drawn[index].second));
        // Each side is cut to its limit, then the ratio kept: 6000 x 3000 drawn at 50 x 25 mm has
        // limits of 2363 and 2048 and becomes 2363 x 1181. Smooth scaling may change the format,
        // so it is converted back.
        if (image.width() > most.width() || image.height() > most.height())
            image = image.scaled(image.size().boundedTo(most).expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(image.format());
        // At 32 bits this needs over 33554432 pixels, so the longer side exceeds 5792 and fitting
        // into 4096 x 4096 does shrink it, to 64 MB at most.
        if (qint64(image.width()) * image.height() * image.depth() / 8 > kMaxPictureBytes)
            image = image.scaled(QSize(4096, 4096), Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(image.format());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        out.u32(quint32(image.format()));
        out.u32(quint32(png.size()));
        out.bytes.append(png);
    }
}

void readDirectory(Reader& in, Directory& d)
{
    d.title = in.str();
    in.f64();
    // 13 is the smallest font entry: 4 for an empty family's length, 8 for the size, 1 for the
    // flags.
    const quint32 fonts = in.count(13);
    if (fonts > quint32(Page::kMaxFonts))
        in.damaged();
    for (quint32 i = 0; i < fonts; ++i) {
        Font f;
        f.family = in.str();
        f.size = in.f64();
        const quint8 flags = in.u8();
        if (!finite(f.size) || f.size <= 0 || flags > 3)
            in.damaged();
        f.bold = flags & 1;
        f.italic = flags & 2;
        d.resources->fonts.push_back(f);
    }
    // Format and PNG length, 4 bytes each, are the least a picture takes.
    const quint32 images = in.count(8);
    for (quint32 i = 0; i < images; ++i) {
        const quint32 format = in.u32();
        if (!knownFormat(format))
            in.damaged();
        // The PNG stays compressed here because its allowed size depends on pages not yet read.
        d.pictures.push_back(Picture{format, in.bytes(in.u32())});
    }
}

// One page, every record checked against the directory; notes how large each
// picture is drawn.
std::unique_ptr<Page> readPage(Reader& in, Directory& d)
{
    const quint32 fonts = quint32(d.resources->fonts.size());
    const quint32 images = quint32(d.pictures.size());
    const double width = in.f64();
    const double height = in.f64();
    if (!finite(width) || !finite(height) || width <= 0 || height <= 0 || width > kMaxPageMm || height > kMaxPageMm)
        in.damaged();
    const quint32 textLength = in.count(2);
    QString text(qsizetype(textLength), Qt::Uninitialized);
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        in.need(qsizetype(textLength) * 2);
        std::memcpy(text.data(), in.here(), size_t(textLength) * 2);
        in.skip(qsizetype(textLength) * 2);
    } else {
        for (quint32 i = 0; i < textLength; ++i)
            text[qsizetype(i)] = QChar(in.u16());
    }
    const quint32 items = in.count(24);
    std::vector<Page::Record> records(items);
    for (quint32 i = 0; i < items; ++i) {
        Page::Record& r = records[i];
        r.a = in.f32();
        r.b = in.f32();
        r.c = in.f32();
        r.d = in.f32();
        r.ref = in.u32();
        r.length = in.u16();
        r.meta = in.u16();
        if (!finite(r.a) || !finite(r.b) || !finite(r.c) || !finite(r.d))
            in.damaged();
        switch (r.meta & 3u) {
        case 0: // text
            // ref is the start in the text buffer. Adding in 64 bits matters: 4294967295 + 2 would
            // wrap to 1 in 32 bits and pass.
            if (quint64(r.ref) + r.length > textLength || quint32(Page::fontOf(r)) >= fonts || ((r.meta >> 2) & 3u) > 2)
                in.damaged();
            break;
        case 1: { // line
            // A line keeps its weight as float bits in ref; the unused length and upper meta bits
            // must be zero.
            float weight;
            std::memcpy(&weight, &r.ref, sizeof weight);
            if (!finite(weight) || weight < 0 || r.length != 0 || (r.meta >> 2) != 0)
                in.damaged();
            break;
        }
        case 2: // picture
            if (r.ref >= images || r.length != 0 || (r.meta >> 2) != 0)
                in.damaged();
            // Keeps the largest placement over all pages read so far; decodePicture takes its
            // limit from it, so every page must be read first.
            d.pictures[r.ref].widestMm = std::max(d.pictures[r.ref].widestMm, double(std::abs(r.c)));
            d.pictures[r.ref].tallestMm = std::max(d.pictures[r.ref].tallestMm, double(std::abs(r.d)));
            break;
        default:
            in.damaged();
        }
    }
    auto page = std::make_unique<Page>(width, height, d.resources);
    // Handed over only after each record has been checked against this text and the directory.
    page->adopt(std::move(records), std::move(text));
    return page;
}

// The pictures, once the pages have said how large each is drawn.
void decodePictures(Directory& d, const Reader& in)
{
    qint64 decodedTotal = 0;
    // Appends in directory order, so a record's ref is also the index into images; a second run on
    // the same directory would append them again.
    for (const Picture& p : d.pictures)
        d.resources->images.push_back(decodePicture(p.format, p.png, p.widestMm, p.tallestMm, decodedTotal, in));
}

// A version-1 archive: every page read at once.
class ArchivePages : public PageSource {
public:
    QString title() const override { return m_title; }
    int availablePageCount() const override { return int(m_pages.size()); }
    bool isComplete() const override { return true; }
    const Page* page(int index) override
    {
        return index >= 0 && size_t(index) < m_pages.size() ? m_pages[size_t(index)].get() : nullptr;
    }
    size_t cacheBytes() const override
    {
        size_t total = 0;
        for (const auto& p : m_pages)
            total += p->memoryUsage();
        return total;
    }

    QString m_title;
    std::vector<std::unique_ptr<Page>> m_pages;
};

// A version-2 archive: checked whole when opened, then each page read from
// the file when asked for; the last few stay made.
class StreamedArchivePages : public PageSource {
public:
    StreamedArchivePages(QString fileName, Directory directory, std::vector<quint64> offsets, quint64 end)
        : m_fileName(std::move(fileName)), m_directory(std::move(directory)), m_offsets(std::move(offsets)), m_end(end)
    {
    }

    QString title() const override { return m_directory.title; }
    int availablePageCount() const override { return int(m_offsets.size()); }
    bool isComplete() const override { return true; }
    // The pointer lives until the page is dropped from m_kept, so it must not be held across calls
    // for many other pages. Null means an index out of range; a failed read throws.
    const Page* page(int index) override
    {
        if (index < 0 || size_t(index) >= m_offsets.size())
            return nullptr;
        for (const auto& [kept, page] : m_kept)
            if (kept == index)
                return page.get();
        const quint64 from = m_offsets[size_t(index)];
        // The last page ends where the directory starts.
        const quint64 to = size_t(index) + 1 < m_offsets.size() ? m_offsets[size_t(index) + 1] : m_end;
        QByteArray bytes(qsizetype(to - from), Qt::Uninitialized);
        if (!m_file->seek(qint64(from)) || m_file->read(bytes.data(), bytes.size()) != bytes.size())
            Reader(nullptr, 0, m_fileName).damaged(); // changed since it was checked
        Reader in(bytes.constData(), bytes.size(), m_fileName);
        // Checks the page again in full. The entries in m_directory.pictures must stay after
        // decoding, as readPage tests refs against their number.
        std::unique_ptr<Page> made = readPage(in, m_directory);
        if (!in.atEnd())
            in.damaged();
        // Drops the page made longest ago; a hit above does not renew a page. With 0 to 7 kept,
        // asking for 8 drops 0.
        if (m_kept.size() >= kPagesKept)
            m_kept.erase(m_kept.begin());
        m_kept.emplace_back(index, std::move(made));
        return m_kept.back().second.get();
    }
    size_t cacheBytes() const override
    {
        size_t total = 0;
        for (const auto& kept : m_kept)
            total += kept.second->memoryUsage();
        return total;
    }

    // Set by readVersion2 after construction; page() needs it as soon as a page is not in m_kept.
    std::unique_ptr<QFile> m_file;

private:
    QString m_fileName;
    Directory m_directory;
    std::vector<quint64> m_offsets;
    quint64 m_end;
    std::vector<std::pair<int, std::unique_ptr<Page>>> m_kept;
};

// Version 2: each page goes to the file as it comes.
void writeStreamed(PageSource& source, const QString& fileName, const PageRange& range)
{
    core::OutputFile file(fileName);
    quint64 offset = 0;
    quint32 crc = checksum(0, nullptr, 0);
    // Keeps offset and checksum in step with what was written. Header and tail are passed with
    // summed false, so the checksum covers pages and directory only.
    auto put = [&](const QByteArray& bytes, bool summed) {
        if (file.write(bytes) != bytes.size())
            file.commit(); // raises the failed write's reason
        if (summed)
            crc = checksum(crc, bytes.constData(), bytes.size());
        offset += quint64(bytes.size());
    };
    Writer head;
    head.bytes.append(kMagic, 8);
    head.u16(kArchiveVersion);
    head.u16(0);
    // Version 1 keeps the body's size in this field; here it is not known yet, and readVersion2
    // works from the end instead.
    head.u32(0);
    put(head.bytes, false);

    PagesSeen seen;
    std::vector<quint64> offsets;
    Writer out;
    forEachSelected(source, range, [&](const Page& page, bool) {
        seen.add(page);
        // One buffer is reused, so only a single page's bytes are held at a time.
        out.bytes.clear();
        writePage(out, page);
        // Must be taken before put(), which moves offset past the page.
        offsets.push_back(offset);
        put(out.bytes, true);
    });
    seen.none();

    // The directory follows the pages because picture sizes are settled only after the last one.
    const quint64 directory = offset;
    Writer dir;
    writeDirectory(dir, source.title(), seen);
    dir.u32(quint32(offsets.size()));
    for (quint64 at : offsets)
        dir.u64(at);
    put(dir.bytes, true);
    Writer tail;
    // A tail of fixed size lets the reader find the directory without scanning the pages.
    tail.u64(directory);
    tail.u32(crc);
    tail.bytes.append(kEnd, 4);
    put(tail.bytes, false);
    file.commit();
}

// Version 1: the pages kept until the end, after the directory's head.
void writeVersion1(PageSource& source, const QString& fileName, const PageRange& range)
{
    PagesSeen seen;
    Writer pageBytes;
    forEachSelected(source, range, [&](const Page& page, bool) {
        seen.add(page);
        writePage(pageBytes, page);
    });
    seen.none();

    Writer body;
    // Picture limits depend on all pages, yet the directory goes in front, so the page bytes have
    // waited in pageBytes.
    writeDirectory(body, source.title(), seen);
    body.u32(seen.count);
    body.bytes.append(pageBytes.bytes);
    pageBytes.bytes.clear();
    // The header stores the size in 32 bits. The check comes before the output file is opened.
    if (quint64(body.bytes.size()) > std::numeric_limits<quint32>::max())
        throw core::Error(QCoreApplication::translate("report", "O relatório é grande demais para a versão 1 do arquivo de relatório (mais de 4 GB)."));

    Writer head;
    head.bytes.append(kMagic, 8);
    head.u16(1);
    head.u16(0);
    head.u32(quint32(body.bytes.size()));
    Writer tail;
    tail.u32(checksum(checksum(0, nullptr, 0), body.bytes.constData(), body.bytes.size()));
    tail.bytes.append(kEnd, 4);

    core::OutputFile file(fileName);
    file.write(head.bytes);
    file.write(body.bytes);
    file.write(tail.bytes);
    file.commit(); // raises the first failed write's reason
}

std::unique_ptr<PageSource> readVersion1(const char* data, qint64 size, const QString& fileName)
{
    Reader header(data, kHeaderSize, fileName);
    header.skip(12);
    const quint32 bodySize = header.u32();
    // The size must match exactly: a 1000-byte file has a body of 976. This also keeps the tail's
    // pointer below inside the data.
    if (qint64(bodySize) != size - kHeaderSize - kTrailerSize)
        Reader(nullptr, 0, fileName).damaged();
    const char* bodyData = data + kHeaderSize;
    Reader tail(bodyData + bodySize, kTrailerSize, fileName);
    const quint32 crc = tail.u32();
    if (std::memcmp(tail.here(), kEnd, 4) != 0 || crc != checksum(checksum(0, nullptr, 0), bodyData, qsizetype(bodySize)))
        tail.damaged();

    Reader in(bodyData, qsizetype(bodySize), fileName);
    auto out = std::make_unique<ArchivePages>();
    Directory d;
    readDirectory(in, d);
    out->m_title = d.title;
    // Pages have no offsets in this version; each starts where the previous one ended.
    const quint32 pages = in.count(24);
    for (quint32 p = 0; p < pages; ++p)
        out->m_pages.push_back(readPage(in, d));
    if (!in.atEnd() || out->m_pages.empty())
        in.damaged();
    // The pages were given the same resource table, so they see the images added now.
    decodePictures(d, in);
    return out;
}

// Reads [from, from + size) of the file whole, or says the file is damaged.
QByteArray readAt(QFile& file, quint64 from, quint64 size, const QString& fileName)
{
    // Refused before the cast to qsizetype and the allocation below.
    if (size > quint64(std::numeric_limits<qsizetype>::max()) / 2)
        Reader(nullptr, 0, fileName).damaged();
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (!file.seek(qint64(from)) || file.read(bytes.data(), bytes.size()) != bytes.size())
        Reader(nullptr, 0, fileName).damaged();
    return bytes;
}

std::unique_ptr<PageSource> readVersion2(std::unique_ptr<QFile> file, qint64 size, const QString& fileName)
{
    const Reader nothing(nullptr, 0, fileName);
    // readArchive has only asked for version 1's minimum of 24 bytes; this version needs 32.
    if (size < kHeaderSize + kTrailerSize2)
        nothing.damaged();
    const QByteArray tailBytes = readAt(*file, quint64(size - kTrailerSize2), kTrailerSize2, fileName);
    Reader tail(tailBytes.constData(), tailBytes.size(), fileName);
    const quint64 directory = tail.u64();
    const quint32 crc = tail.u32();
    if (std::memcmp(tail.here(), kEnd, 4) != 0)
        tail.damaged();
    const quint64 end = quint64(size - kTrailerSize2);
    // Keeps end - directory above zero and the directory behind the header.
    if (directory < quint64(kHeaderSize) || directory >= end)
        tail.damaged();

    // Read ahead of the pages it follows in the file, since readPage needs the numbers of fonts
    // and pictures.
    const QByteArray dirBytes = readAt(*file, directory, end - directory, fileName);
    Reader in(dirBytes.constData(), dirBytes.size(), fileName);
    Directory d;
    readDirectory(in, d);
    const quint32 pages = in.count(8);
    std::vector<quint64> offsets(pages);
    for (quint32 p = 0; p < pages; ++p) {
        offsets[p] = in.u64();
        // In order, one after another from the header on, every one at
        // least as long as a page with nothing on it.
        const quint64 earliest = p == 0 ? quint64(kHeaderSize) : offsets[p - 1] + 24;
        // The first page must start at 16 and the second at 40 or later; the last must leave 24
        // bytes before the directory.
        if ((p == 0 && offsets[p] != earliest) || offsets[p] < earliest || offsets[p] + 24 > directory)
            in.damaged();
    }
    if (!in.atEnd() || offsets.empty())
        in.damaged();

    // Every page checked, and the checksum over pages and directory, in one
    // pass that keeps no page.
    quint32 sum = checksum(0, nullptr, 0);
    for (quint32 p = 0; p < pages; ++p) {
        const quint64 to = p + 1 < pages ? offsets[p + 1] : directory;
        const QByteArray bytes = readAt(*file, offsets[p], to - offsets[p], fileName);
        // The sum must run in the order of writing, pages and then directory, though the directory
        // was read first.
        sum = checksum(sum, bytes.constData(), bytes.size());
        Reader page(bytes.constData(), bytes.size(), fileName);
        // The page is discarded, but its picture sizes stay noted in d for decodePictures.
        readPage(page, d);
        if (!page.atEnd())
            page.damaged();
    }
    sum = checksum(sum, dirBytes.constData(), dirBytes.size());
    if (sum != crc)
        nothing.damaged();
    decodePictures(d, nothing);
    // The directory's offset serves as the end of the last page.
    auto out = std::make_unique<StreamedArchivePages>(fileName, std::move(d), std::move(offsets), directory);
    out->m_file = std::move(file);
    return out;
}

} // namespace

void writeArchive(PageSource& source, const QString& fileName, const PageRange& range, quint16 version)
{
    // Comes before the pages are fetched, so a target it refuses costs no work on them.
    core::OutputFile::checkTarget(fileName);
    if (version == 1)
        writeVersion1(source, fileName, range);
    else if (version == kArchiveVersion)
        writeStreamed(source, fileName, range);
    else
        throw core::Error(QCoreApplication::translate("report", "Versão %1 do arquivo de relatório desconhecida.").arg(version));
}

std::unique_ptr<PageSource> readArchive(const QString& fileName)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    const QString notArchive = QCoreApplication::translate("report", "O arquivo \"%1\" não é um arquivo de relatório.").arg(shown);
    if (fileName.isEmpty())
        throw core::Error(QCoreApplication::translate("report", "Informe o nome do arquivo."));
    // Opened without waiting, so a FIFO or a device cannot hang the reader;
    // only a regular file is read.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw core::Error(QCoreApplication::translate("report", "Não foi possível abrir o arquivo \"%1\": %2").arg(shown, core::systemReason(errno)));
    struct stat st {};
    // fstat asks about the descriptor just opened, not the path, so the file checked is the one
    // that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw core::Error(notArchive);
    }
    auto file = std::make_unique<QFile>();
    // From here the QFile closes the descriptor, on the throws below as well; until this succeeds
    // it must be closed by hand.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw core::Error(QCoreApplication::translate("report", "Não foi possível abrir o arquivo \"%1\": %2").arg(shown, file->errorString()));
    }
    const qint64 size = file->size();
    if (size < kHeaderSize + kTrailerSize)
        throw core::Error(notArchive);
    const QByteArray header = file->read(kHeaderSize);
    if (header.size() != kHeaderSize || std::memcmp(header.constData(), kMagic, 8) != 0)
        throw core::Error(notArchive);
    Reader fields(header.constData(), kHeaderSize, fileName);
    fields.skip(8);
    const quint16 version = fields.u16();
    if (version == 0 || version > kArchiveVersion)
        throw core::Error(QCoreApplication::translate("report", "O arquivo \"%1\" é da versão %2 do formato de arquivo de relatório, "
                             "que esta versão do programa não lê.")
                              .arg(shown)
                              .arg(version));
    // Hands the open file over, since pages are read from it later; version 1 needs it only until
    // this function returns.
    if (version == kArchiveVersion)
        return readVersion2(std::move(file), size, fileName);

    // The mapping belongs to file, which must stay alive until readVersion1 returns. Nothing made
    // there points into it: strings, records and PNG bytes are copies.
    const uchar* mapped = file->map(0, size);
    QByteArray copy;
    const char* data = reinterpret_cast<const char*>(mapped);
    if (!mapped) {
        // The header has already been read, so the position goes back to the start. copy must
        // outlive the call below, as data points into it.
        file->seek(0);
        copy = file->readAll();
        data = copy.constData();
        if (copy.size() != size)
            Reader(nullptr, 0, fileName).damaged();
    }
    return readVersion1(data, size, fileName);
}

} // namespace report
