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
#include <sys/stat.h>
#include <unistd.h>

namespace report {

namespace {

constexpr char kMagic[8] = {'K', 'R', 'V', 'R', 'A', 'F', '\r', '\n'};
constexpr char kEnd[4] = {'E', 'N', 'D', '!'};
constexpr qsizetype kHeaderSize = 16;
constexpr qsizetype kTrailerSize = 8;


quint32 crc32(const char* data, qsizetype size)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        crc = table[(crc ^ quint8(data[i])) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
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
    void f32(float v) { raw(v); }
    void f64(double v) { raw(v); }
    void str(const QString& s)
    {
        const QByteArray utf8 = s.toUtf8();
        u32(quint32(utf8.size()));
        bytes.append(utf8);
    }
};

// Bounds-checked reading of the mapped body.
class Reader {
public:
    Reader(const char* data, qsizetype size, QString fileName) : m_data(data), m_size(size), m_file(std::move(fileName)) {}

    [[noreturn]] void damaged() const
    {
        throw core::Error(QCoreApplication::translate("report", "O arquivo \"%1\" está danificado e não pode ser aberto.")
                              .arg(QDir::toNativeSeparators(m_file)));
    }
    void need(qsizetype n) const
    {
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
    float f32() { return raw<float>(); }
    double f64() { return raw<double>(); }
    // A count of elements each at least minSize bytes long.
    quint32 count(qsizetype minSize)
    {
        const quint32 n = u32();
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
    return int(std::clamp(std::ceil(mm * kPixelsPerMm), double(kMinSideLimit), double(kMaxSide)));
}

// The formats a page's picture is kept in: up to 32 bits a pixel.
bool knownFormat(quint32 format)
{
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
    reader.setDecideFormatFromContent(false);
    if (!reader.canRead())
        in.damaged();
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty() || declared.width() > sideLimit(widestMm)
        || declared.height() > sideLimit(tallestMm))
        in.damaged();
    // The larger of what the decoder makes (at most 8 bytes a pixel, for 16-bit
    // channels) and of what the picture is kept in.
    const qint64 pixels = qint64(declared.width()) * declared.height();
    const int keptBits = QImage::toPixelFormat(QImage::Format(format)).bitsPerPixel();
    const qint64 kept = (pixels * keptBits + 7) / 8;
    if (kept > kMaxPictureBytes || decodedTotal + kept > kMaxPicturesBytes)
        in.damaged();
    reader.setAllocationLimit(int(std::min<qint64>(kMaxPictureBytes, pixels * 8) >> 20) + 1);
    QImage image = reader.read();
    if (image.isNull() || image.size() != declared)
        in.damaged();
    image = image.convertToFormat(QImage::Format(format));
    if (image.isNull())
        in.damaged();
    decodedTotal += kept;
    return image;
}

class ArchivePages : public PageSource {
public:
    QString title() const override { return m_title; }
    core::DateTime printedAt() const override { return m_printed; }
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
    core::DateTime m_printed;
    std::vector<std::unique_ptr<Page>> m_pages;
};

} // namespace

void writeArchive(PageSource& source, const QString& fileName, const PageRange& range)
{
    core::OutputFile::checkTarget(fileName);

    // Pages first (generating them may fail), each written as it comes and
    // released, then the resources they use, which go before them in the file.
    Writer pageBytes;
    quint32 pageCount = 0;
    std::shared_ptr<ResourceTable> resources;
    // How large each picture is drawn, so none is stored with more pixels
    // than a reader accepts for it.
    std::vector<std::pair<double, double>> drawn;
    forEachSelected(source, range, [&](const Page& page, bool) {
        if (!resources)
            resources = page.resources();
        else if (page.resources() != resources)
            throw core::Error(QCoreApplication::translate("report", "As páginas escolhidas não são de uma mesma execução do relatório."));
        for (const Page::Record& r : page.records())
            if ((r.meta & 3u) == 2) {
                if (r.ref >= drawn.size())
                    drawn.resize(size_t(r.ref) + 1, {0.0, 0.0});
                drawn[r.ref].first = std::max(drawn[r.ref].first, double(std::abs(r.c)));
                drawn[r.ref].second = std::max(drawn[r.ref].second, double(std::abs(r.d)));
            }
        pageBytes.f64(page.width());
        pageBytes.f64(page.height());
        const QString& text = page.textBuffer();
        pageBytes.u32(quint32(text.size()));
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            pageBytes.bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        } else {
            for (QChar c : text)
                pageBytes.u16(c.unicode());
        }
        pageBytes.u32(quint32(page.records().size()));
        for (const Page::Record& r : page.records()) {
            pageBytes.f32(r.a);
            pageBytes.f32(r.b);
            pageBytes.f32(r.c);
            pageBytes.f32(r.d);
            pageBytes.u32(r.ref);
            pageBytes.u16(r.length);
            pageBytes.u16(r.meta);
        }
        ++pageCount;
    });
    if (pageCount == 0)
        throw core::Error(QCoreApplication::translate("report", "Nenhuma página do relatório está no intervalo escolhido."));

    Writer body;
    body.str(source.title());
    body.f64(source.printedAt().days());
    body.u32(quint32(resources->fonts.size()));
    for (const Font& f : resources->fonts) {
        body.str(f.family);
        body.f64(f.size);
        body.u8(quint8((f.bold ? 1 : 0) | (f.italic ? 2 : 0)));
    }
    body.u32(quint32(resources->images.size()));
    drawn.resize(resources->images.size(), {0.0, 0.0});
    for (size_t index = 0; index < resources->images.size(); ++index) {
        const QImage& original = resources->images[index];
        // Kept in a format every reader takes, and no larger than allowed.
        QImage image = knownFormat(quint32(original.format()))
                           ? original
                           : original.convertToFormat(original.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        const QSize most(sideLimit(drawn[index].first), sideLimit(drawn[index].second));
        if (image.width() > most.width() || image.height() > most.height())
            image = image.scaled(image.size().boundedTo(most).expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(image.format());
        if (qint64(image.width()) * image.height() * image.depth() / 8 > kMaxPictureBytes)
            image = image.scaled(QSize(4096, 4096), Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(image.format());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        body.u32(quint32(image.format()));
        body.u32(quint32(png.size()));
        body.bytes.append(png);
    }
    body.u32(pageCount);
    body.bytes.append(pageBytes.bytes);
    pageBytes.bytes.clear();

    Writer head;
    head.bytes.append(kMagic, 8);
    head.u16(kArchiveVersion);
    head.u16(0);
    head.u32(quint32(body.bytes.size()));
    Writer tail;
    tail.u32(crc32(body.bytes.constData(), body.bytes.size()));
    tail.bytes.append(kEnd, 4);

    core::OutputFile file(fileName);
    file.write(head.bytes);
    file.write(body.bytes);
    file.write(tail.bytes);
    file.commit(); // raises the first failed write's reason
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
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw core::Error(notArchive);
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw core::Error(QCoreApplication::translate("report", "Não foi possível abrir o arquivo \"%1\": %2").arg(shown, file.errorString()));
    }
    const qint64 size = file.size();
    if (size < kHeaderSize + kTrailerSize)
        throw core::Error(notArchive);
    const uchar* mapped = file.map(0, size);
    QByteArray copy;
    const char* data = reinterpret_cast<const char*>(mapped);
    if (!mapped) {
        copy = file.readAll();
        data = copy.constData();
    }
    if (std::memcmp(data, kMagic, 8) != 0)
        throw core::Error(notArchive);
    Reader header(data, kHeaderSize, fileName);
    header.skip(8);
    const quint16 version = header.u16();
    header.u16();
    const quint32 bodySize = header.u32();
    if (version == 0 || version > kArchiveVersion)
        throw core::Error(QCoreApplication::translate("report", "O arquivo \"%1\" é da versão %2 do formato de arquivo de relatório, "
                             "que esta versão do programa não lê.")
                              .arg(shown)
                              .arg(version));
    if (qint64(bodySize) != size - kHeaderSize - kTrailerSize)
        Reader(nullptr, 0, fileName).damaged();
    const char* bodyData = data + kHeaderSize;
    Reader tail(bodyData + bodySize, kTrailerSize, fileName);
    const quint32 crc = tail.u32();
    if (std::memcmp(tail.here(), kEnd, 4) != 0 || crc != crc32(bodyData, qsizetype(bodySize)))
        tail.damaged();

    Reader in(bodyData, qsizetype(bodySize), fileName);
    auto out = std::make_unique<ArchivePages>();
    auto resources = std::make_shared<ResourceTable>();
    out->m_title = in.str();
    out->m_printed = core::DateTime(in.f64());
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
        resources->fonts.push_back(f);
    }
    // Pictures are decoded only once the pages say how large they are drawn.
    struct Picture {
        quint32 format;
        QByteArray png;
        double widestMm = 0;
        double tallestMm = 0;
    };
    std::vector<Picture> pictures;
    const quint32 images = in.count(8);
    for (quint32 i = 0; i < images; ++i) {
        const quint32 format = in.u32();
        if (!knownFormat(format))
            in.damaged();
        pictures.push_back(Picture{format, in.bytes(in.u32())});
    }
    const quint32 pages = in.count(24);
    for (quint32 p = 0; p < pages; ++p) {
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
                if (quint64(r.ref) + r.length > textLength || quint32(Page::fontOf(r)) >= fonts
                    || ((r.meta >> 2) & 3u) > 2)
                    in.damaged();
                break;
            case 1: { // line
                float weight;
                std::memcpy(&weight, &r.ref, sizeof weight);
                if (!finite(weight) || weight < 0 || r.length != 0 || (r.meta >> 2) != 0)
                    in.damaged();
                break;
            }
            case 2: // picture
                if (r.ref >= images || r.length != 0 || (r.meta >> 2) != 0)
                    in.damaged();
                pictures[r.ref].widestMm = std::max(pictures[r.ref].widestMm, double(std::abs(r.c)));
                pictures[r.ref].tallestMm = std::max(pictures[r.ref].tallestMm, double(std::abs(r.d)));
                break;
            default:
                in.damaged();
            }
        }
        auto page = std::make_unique<Page>(width, height, resources);
        page->adopt(std::move(records), std::move(text));
        out->m_pages.push_back(std::move(page));
    }
    if (!in.atEnd())
        in.damaged();
    if (out->m_pages.empty())
        in.damaged();
    qint64 decodedTotal = 0;
    for (const Picture& p : pictures)
        resources->images.push_back(decodePicture(p.format, p.png, p.widestMm, p.tallestMm, decodedTotal, in));
    return out;
}

} // namespace report
