/*
 * Turns pages of text, line and image records into PDF objects, buffering the bytes in memory and
 * passing them to the device in large blocks. Each added page becomes a content stream and a page
 * object at once, while the fonts and pictures it uses are collected in shared state under names
 * such as /F1 and /Im1. Finishing then writes what depends on all the pages: fonts, the shared
 * resource dictionary, the page tree, metadata, the outline, the catalogue and the cross-reference
 * table. Object numbers are reserved before their objects are written, so objects can refer
 * forward, and the offset noted as each one begins feeds the final table. Pages must therefore all
 * be added before finishing.
 */
#include "platform/report/PdfWriter.h"

#include "platform/core/Errors.h"
#include "platform/report/FontFace.h"
#include "platform/report/FontFallback.h"
#include "platform/report/PdfFontUse.h"
#include "platform/report/PdfMetadata.h"
#include "platform/report/PdfSyntax.h"
#include "platform/report/TextMetrics.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QIODevice>
#include <QPainter>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <zlib.h>

namespace report {

using namespace pdf;

namespace {

// PDF space counts 72 points to the inch and the page model counts millimetres: a width of 210 mm
// becomes 595.28 pt.
constexpr double kPtPerMm = 72.0 / 25.4;

// Where a JPEG file's frame says how it is coded; false when a reader could
// not take it as it is (only 8-bit gray or colour baseline/progressive).
bool jpegInfo(const QByteArray& data, int& width, int& height, int& components)
{
    const auto* p = reinterpret_cast<const quint8*>(data.constData());
    const qsizetype n = data.size();
    // The file must open with the start-of-image marker FF D8; the walk over the segments begins
    // right after it, at offset 2.
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    qsizetype i = 2;
    while (i + 4 <= n) {
        if (p[i] != 0xFF)
            return false;
        const quint8 marker = p[i + 1];
        // Extra FF bytes may pad the space before a marker, so the walk moves one byte and looks
        // again.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // Segment lengths are big-endian and count their own two bytes but not the marker's. FF E0
        // 00 10 at offset 2 gives 16, so the next marker is looked for at 2 + 2 + 16 = 20.
        const int length = p[i + 2] << 8 | p[i + 3];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // The frame fields read below reach p[i + 9], further than the loop condition
            // guarantees.
            if (i + 10 > n)
                return false;
            // In a frame header the precision comes first, then height before width, then the
            // number of components.
            const int precision = p[i + 4];
            height = p[i + 5] << 8 | p[i + 6];
            width = p[i + 7] << 8 | p[i + 8];
            components = p[i + 9];
            // Four-component files are refused here, since the caller only names a gray or an RGB
            // colour space.
            return precision == 8 && (components == 1 || components == 3) && width > 0 && height > 0;
        }
        // C4, C8 and CC lie inside this range but are not frame headers, so the walk steps over
        // them. D9 ends the image: no usable frame came before it.
        if ((marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) || marker == 0xD9)
            return false; // lossless, arithmetic, hierarchical: not for every reader
        i += 2 + length;
    }
    return false;
}

} // namespace

// Everything the writer keeps between calls. It is also the PdfObjects that each PdfFontUse
// receives in finish(), so fonts reserve numbers and write objects through the same buffer and
// offset table as the pages.
struct PdfWriter::State : PdfObjects {
    // Held by reference, not owned: the device has to outlive the last flush.
    QIODevice& device;
    Info info;
    int level;
    QByteArray out;       // not yet written to the device
    qint64 flushed = 0;   // bytes written to the device
    // Entry 0 stands for object 0, the head of the free list, so the first reserved number is 1.
    std::vector<qint64> offsets{0}; // by object number; -1 while reserved
    // Runs parallel to pageHeights; the index in both is the page index that outline entries use.
    std::vector<int> pageObjects;
    std::vector<double> pageHeights; // points
    std::vector<OutlineEntry> outline;
    bool finished = false;
    // Every byte of the file, for its identifier.
    QCryptographicHash digest{QCryptographicHash::Md5};

    // Deflate, kept from stream to stream.
    z_stream zs{};
    // Tells whether zs has been initialised: deflate() sets it up on first use, and the destructor
    // may release it only then.
    bool zReady = false;
    QByteArray packed;

    // Faces used, in order of first use: /F1, /F2 ...
    std::vector<std::unique_ptr<PdfFontUse>> faces;
    // The value is an index into faces; the name in the file is one higher, so index 0 is /F1.
    std::map<const FontFace*, int> faceIndex;

    // The page model's fonts and pictures, for the resource table at hand.
    const ResourceTable* resources = nullptr;
    // What one font index of the current resource table resolves to, worked out on first use. A
    // face of -1 marks an entry not resolved yet.
    struct FontRef {
        int face = -1;
        double size = 0;
        double ascentMm = 0;
        qint64 sizeHundredths = 0;
    };
    std::vector<FontRef> fontRefs;
    // The value counts from 1: the picture at images[0] is stored as 1 and drawn as /Im1.
    std::map<std::pair<const ResourceTable*, int>, int> imageNames; // -> index in images
    std::map<qint64, int> imageByKey;  // same picture, same XObject
    std::vector<int> images;            // XObject numbers: /Im1, /Im2 ...

    // The content stream of the page being written; it is cleared for each page, so its memory is
    // reused.
    QByteArray content;
    // Scratch for the glyphs of a text drawn in one face; textPieces() keeps its own lists because
    // it holds several at once.
    std::vector<FontFace::Glyph> glyphs;

    // The compression level is forced into 1 to 9, so 0 becomes 1 and 12 becomes 9.
    State(QIODevice& d, Info i, int l) : device(d), info(std::move(i)), level(std::clamp(l, 1, 9)) {}
    ~State()
    {
        if (zReady)
            deflateEnd(&zs);
    }

    [[noreturn]] void failed()
    {
        throw core::Error(QCoreApplication::translate("report", "Não foi possível gravar o PDF: %1").arg(device.errorString()));
    }

    void flush()
    {
        if (out.isEmpty())
            return;
        // A short write counts as a failure too. The digest and the flushed count advance only
        // after the device has taken the whole block.
        if (device.write(out) != out.size())
            failed();
        digest.addData(out);
        flushed += out.size();
        out.clear();
    }

    // The file offset of the next byte appended. A flush moves bytes from one term to the other
    // and leaves the sum alone, so flushing is possible even in the middle of an object.
    qint64 position() const { return flushed + out.size(); }

    // Hands out the next object number without writing anything. The -1 stays until begin()
    // replaces it with the real offset, so objects may be written in any order.
    int reserve() override
    {
        offsets.push_back(-1);
        return int(offsets.size() - 1);
    }

    void begin(int object)
    {
        // The offset must be taken before the object's header is appended, because the
        // cross-reference table points at the object number itself.
        offsets[size_t(object)] = position();
        integer(out, object);
        out.append(" 0 obj\n", 7);
    }

    void end()
    {
        out.append("endobj\n", 7);
        // Past 1 MiB the buffer goes to the device. The check comes once an object is complete, so
        // a single large object can exceed the limit first.
        if (out.size() > (1 << 20))
            flush();
    }

    // Compresses a whole block in one call and returns a reference to packed, which the next call
    // overwrites; stream() copies the result into out straight away.
    const QByteArray& deflate(const char* data, qsizetype size)
    {
        if (!zReady) {
            if (deflateInit(&zs, level) != Z_OK)
                throw core::Error(QCoreApplication::translate("report", "Sem memória para compactar o PDF."));
            zReady = true;
        } else {
            // Resetting keeps zlib's allocated memory and level, which is cheaper than a new
            // initialisation for every stream.
            deflateReset(&zs);
        }
        // deflateBound gives the worst-case size, so one Z_FINISH call has room to complete and
        // anything but Z_STREAM_END is an error. The buffer is cut to the real length below.
        packed.resize(qsizetype(deflateBound(&zs, uLong(size))));
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        zs.avail_in = uInt(size);
        zs.next_out = reinterpret_cast<Bytef*>(packed.data());
        zs.avail_out = uInt(packed.size());
        if (::deflate(&zs, Z_FINISH) != Z_STREAM_END)
            throw core::Error(QCoreApplication::translate("report", "Falha ao compactar o PDF."));
        packed.resize(qsizetype(packed.size() - zs.avail_out));
        return packed;
    }

    void object(int number, const QByteArray& body) override
    {
        begin(number);
        out += body;
        end();
    }

    // A stream object; dictionary holds the entries besides /Length and /Filter.
    void stream(int object, const QByteArray& dictionary, const char* data, qsizetype size, bool compress) override
    {
        begin(object);
        const char* body = data;
        // The length written is that of the stored bytes, after compression if there is any. The
        // line break before endstream is not part of it.
        qsizetype length = size;
        if (compress) {
            const QByteArray& z = deflate(data, size);
            body = z.constData();
            length = z.size();
        }
        out.append("<<", 2);
        out.append(dictionary);
        if (compress)
            out.append("/Filter/FlateDecode", 19);
        out.append("/Length ", 8);
        integer(out, length);
        out.append(">>\nstream\n", 10);
        out.append(body, length);
        out.append("\nendstream\n", 11);
        end();
    }

    void useResources(const ResourceTable& table)
    {
        // Font indexes only mean something within one table, so the resolved entries are dropped
        // when the table changes. Pages sharing a table keep them, and the faces themselves stay
        // in either case.
        if (resources != &table) {
            resources = &table;
            fontRefs.clear();
        }
    }

    // Resolves a font index of the current table, so useResources() must have run. The returned
    // reference holds until a later call enlarges fontRefs; textPieces() goes through faceFor()
    // instead and leaves it intact.
    const FontRef& fontRef(int index)
    {
        if (size_t(index) >= fontRefs.size())
            fontRefs.resize(size_t(index) + 1);
        FontRef& f = fontRefs[size_t(index)];
        if (f.face < 0) {
            const Font& font = resources->fonts[size_t(index)];
            f.face = faceFor(font);
            // The size the texts were measured at (see TextMetrics).
            f.size = TextMetrics::drawnSize(font.size);
            f.sizeHundredths = hundredths(f.size);
            f.ascentMm = TextMetrics::instance().ascent(font);
        }
        return f;
    }

    // Finds or adds the face that draws a font. Several fonts can share one face, since the size
    // is not part of the name. A new face gets its object number here, although finish() writes
    // the font later, once all the glyphs used are known.
    int faceFor(const Font& font)
    {
        std::shared_ptr<FontFace> face = FontFace::forFont(font);
        auto found = faceIndex.find(face.get());
        if (found == faceIndex.end()) {
            faces.push_back(std::make_unique<PdfFontUse>(face, reserve()));
            found = faceIndex.emplace(face.get(), int(faces.size() - 1)).first;
        }
        return found->second;
    }

    // Returns the number N of /ImN, writing the picture on first use. The first lookup goes by
    // table and index; the second by QImage's cache key, so copies of one image met in different
    // tables share one object.
    int imageName(int index)
    {
        const auto key = std::make_pair(resources, index);
        if (auto found = imageNames.find(key); found != imageNames.end())
            return found->second;
        const QImage& image = resources->images[size_t(index)];
        int name;
        if (auto same = imageByKey.find(image.cacheKey()); same != imageByKey.end()) {
            name = same->second;
        } else {
            // The list of JPEG files may be shorter than the list of images; a picture beyond its
            // end counts as having no file.
            const QByteArray jpeg = size_t(index) < resources->jpegFiles.size() ? resources->jpegFiles[size_t(index)]
                                                                                : QByteArray();
            images.push_back(writeImage(image, jpeg));
            name = int(images.size());
            imageByKey.emplace(image.cacheKey(), name);
        }
        imageNames.emplace(key, name);
        return name;
    }

    // Writes one picture as an object of its own and returns its number. It runs while page
    // content is still gathering in content, which is separate from out, so the two do not mix.
    int writeImage(const QImage& image, const QByteArray& jpeg)
    {
        int w = 0, h = 0, components = 0;
        // The original file is embedded only if its frame is usable and its size equals that of
        // the decoded image; otherwise the pixels are written below.
        if (!jpeg.isEmpty() && jpegInfo(jpeg, w, h, components) && w == image.width() && h == image.height()) {
            const int object = reserve();
            QByteArray dict = "/Type/XObject/Subtype/Image/Width " + QByteArray::number(w) + "/Height "
                              + QByteArray::number(h) + (components == 1 ? "/ColorSpace/DeviceGray" : "/ColorSpace/DeviceRGB")
                              + "/BitsPerComponent 8/Filter/DCTDecode";
            stream(object, dict, jpeg.constData(), jpeg.size(), false);
            return object;
        }
        w = image.width();
        h = image.height();
        // Archival PDF has no transparency: a picture with an alpha channel
        // goes in as it looks on the white page.
        QImage flat = image;
        if (image.hasAlphaChannel()) {
            flat = QImage(image.size(), QImage::Format_RGB888);
            flat.fill(Qt::white);
            QPainter painter(&flat);
            painter.drawImage(0, 0, image);
        }
        const bool gray = flat.allGray();
        // One known layout of three bytes per pixel, whatever the source format. For a gray
        // picture the three are equal, so the first is enough.
        const QImage rgb = flat.convertToFormat(QImage::Format_RGB888);
        QByteArray pixels;
        pixels.reserve(qsizetype(w) * h * (gray ? 1 : 3));
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const char*>(rgb.constScanLine(y));
            if (!gray) {
                // Copied line by line because QImage pads its lines to four bytes: 5 pixels take
                // 15 bytes, but the line occupies 16.
                pixels.append(line, qsizetype(w) * 3);
                continue;
            }
            for (int x = 0; x < w; ++x)
                pixels.append(line[x * 3]);
        }
        const int object = reserve();
        const QByteArray dict = "/Type/XObject/Subtype/Image/Width " + QByteArray::number(w) + "/Height "
                                + QByteArray::number(h) + (gray ? "/ColorSpace/DeviceGray" : "/ColorSpace/DeviceRGB")
                                + "/BitsPerComponent 8";
        stream(object, dict, pixels.constData(), pixels.size(), true);
        return object;
    }

    void pageContent(const Page& page);
    void showGlyphs(PdfFontUse& use, const std::vector<FontFace::Glyph>& shaped, QStringView text, bool replaced,
                    double points);
    void textPieces(const Page::Record& r, const Font& font, QStringView text, qint64 py, int& currentFace,
                    qint64& currentSize, qint64& lineX, qint64& lineY);
    void setFont(int face, qint64 size, int& currentFace, qint64& currentSize);
    void moveTo(qint64 px, qint64 py, qint64& lineX, qint64& lineY);
    int writeOutline();
};

namespace {

// Glyph ids as a literal string, two bytes each.
void glyphBytes(QByteArray& out, quint16 id)
{
    // High byte first. Parentheses and backslashes are escaped because they delimit or alter a
    // literal string, and a bare carriage return because readers take it for a line feed. Code
    // 0x0028 is written as 00 5C 28.
    const char bytes[2] = {char(id >> 8), char(id & 0xFF)};
    for (char b : bytes) {
        switch (b) {
        case '(':
        case ')':
        case '\\':
            out.append('\\');
            out.append(b);
            break;
        case '\r':
            out.append("\\r", 2);
            break;
        default:
            out.append(b);
        }
    }
}

} // namespace

// Moves the text line's start to (px, py), 1/100 pt, from where it was.
void PdfWriter::State::moveTo(qint64 px, qint64 py, qint64& lineX, qint64& lineY)
{
    // Td moves relative to the start of the current line, not to where the last glyph ended. From
    // (7200, 50000) to (7200, 48800) it writes "0 -12 Td". Whole hundredths keep the differences
    // exact, so rounding does not build up along a page.
    fixed2(content, px - lineX);
    content.append(' ');
    fixed2(content, py - lineY);
    content.append(" Td", 3);
    lineX = px;
    lineY = py;
}

void PdfWriter::State::setFont(int face, qint64 size, int& currentFace, qint64& currentSize)
{
    // The font is part of the graphics state and outlasts ET, so a selection still in force is not
    // repeated, even in a later text block.
    if (face == currentFace && size == currentSize)
        return;
    content.append("/F", 2);
    integer(content, face + 1);
    content.append(' ');
    fixed2(content, size);
    content.append(" Tf\n", 4);
    currentFace = face;
    currentSize = size;
}

// The glyphs of one text in one face, with an adjustment wherever shaping
// moved a glyph from where its own width would put it. Each glyph is shown
// with the code that stands for its text: the first glyph of a cluster for
// the cluster's characters, further ones for nothing; a replacement's first
// glyph for the whole text it replaces.
void PdfWriter::State::showGlyphs(PdfFontUse& use, const std::vector<FontFace::Glyph>& shaped, QStringView text,
                                  bool replaced, double points)
{
    QByteArray& c = content;
    FontFace& face = use.face();
    // TJ adjustments count in thousandths of the font size and Ts in points, so font units need
    // two different scales.
    const double perUnit = 1000.0 / face.unitsPerEm();
    const double scale = points / face.unitsPerEm(); // points per font unit
    bool array = false;
    // The usual case: one glyph per UTF-16 unit, in order. Each glyph then stands for exactly one
    // unit and the cluster search can be skipped.
    bool oneToOne = !replaced && shaped.size() == size_t(text.size());
    for (size_t i = 0; i < shaped.size(); ++i) {
        const FontFace::Glyph& g = shaped[i];
        oneToOne = oneToOne && g.cluster == i;
        // A single glyph off its natural place makes the whole text an array for TJ; otherwise the
        // shorter Tj form will do.
        if (g.advance != face.advance(g.id) || g.xOffset || g.yOffset)
            array = true;
    }
    // Where each cluster's text ends: at the next cluster up (glyphs of a
    // right-to-left text come last cluster first).
    std::vector<quint32> starts;
    // For "office" with an ffi ligature the clusters are 0, 1, 4 and 5. The ligature's text runs
    // from 1 up to the next start, 4, giving "ffi"; the last cluster ends with the text.
    if (!oneToOne && !replaced) {
        for (const FontFace::Glyph& g : shaped)
            starts.push_back(g.cluster);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    }
    c.append(array ? "[(" : "(", array ? 2 : 1);
    qint32 rise = 0;
    for (size_t i = 0; i < shaped.size(); ++i) {
        const FontFace::Glyph& g = shaped[i];
        // Text rise can't change inside an array, so the array is closed, shown and opened again.
        // Reaching this line means some yOffset is not zero, so the array form was chosen above.
        if (g.yOffset != rise) {
            // A raised or lowered mark: the rest of the line on its own.
            c.append(")]TJ ", 5);
            fixed2(c, hundredths(g.yOffset * scale));
            c.append(" Ts[(", 5);
            rise = g.yOffset;
        }
        if (g.xOffset) {
            c.append(')');
            // TJ subtracts its numbers from the position, hence the minus sign: a positive offset
            // moves the glyph to the right.
            fixed2(c, hundredths(-g.xOffset * perUnit));
            c.append('(');
        }
        quint16 code;
        if (oneToOne) {
            code = use.code(g.id, char32_t(text[qsizetype(i)].unicode()));
        } else if (replaced) {
            // The whole original text goes to the first glyph and nothing to the others, so that
            // extraction yields it once.
            code = use.code(g.id, i == 0 ? text : QStringView());
        } else if (i > 0 && shaped[i - 1].cluster == g.cluster) {
            code = use.code(g.id, QStringView());
        } else {
            const auto next = std::upper_bound(starts.begin(), starts.end(), g.cluster);
            const qsizetype end = next == starts.end() ? text.size() : qsizetype(*next);
            code = use.code(g.id, text.mid(g.cluster, end - qsizetype(g.cluster)));
        }
        glyphBytes(c, code);
        // The pen ends where the shaped advance puts it.
        const qint32 extra = g.advance - face.advance(g.id) - g.xOffset;
        if (extra) {
            c.append(')');
            fixed2(c, hundredths(-extra * perUnit));
            c.append('(');
        }
    }
    c.append(array ? ")]TJ" : ")Tj", array ? 4 : 3);
    // The rise would otherwise carry over to later texts.
    if (rise)
        c.append(" 0 Ts", 5);
    c.append('\n');
}

// A text some of whose characters other faces draw: piece by piece, each in
// its face, all on the baseline of the text's own font (as the painter does).
void PdfWriter::State::textPieces(const Page::Record& r, const Font& font, QStringView text, qint64 py,
                                  int& currentFace, qint64& currentSize, qint64& lineX, qint64& lineY)
{
    // One piece, shaped but not yet shown. All pieces must be measured first, because centred or
    // right-aligned text needs the total width before the first one can be placed.
    struct Shaped {
        int face;
        std::vector<FontFace::Glyph> glyphs;
        QStringView text;
        bool replaced;
        double widthPt;
    };
    const double size = TextMetrics::drawnSize(font.size);
    std::vector<Shaped> shaped;
    double total = 0;
    for (const FontFallback::Piece& p : FontFallback::instance().split(font, text)) {
        // The text kept is the slice of the original, while the glyphs come from what is actually
        // shown; the two can differ for a replacement.
        Shaped s{faceFor(p.font), {}, text.mid(p.from, p.length), p.replaced, 0};
        FontFace& face = faces[size_t(s.face)]->face();
        face.shape(p.shown, s.glyphs);
        qint64 units = 0;
        for (const FontFace::Glyph& g : s.glyphs)
            units += g.advance;
        s.widthPt = double(units) * size / face.unitsPerEm();
        total += s.widthPt;
        shaped.push_back(std::move(s));
    }
    const double widthMm = total / kPtPerMm;
    double xPt = Page::alignedLeft(r, widthMm) * kPtPerMm;
    const qint64 sizeHundredths = hundredths(size);
    for (const Shaped& s : shaped) {
        if (!s.glyphs.empty()) {
            setFont(s.face, sizeHundredths, currentFace, currentSize);
            moveTo(hundredths(xPt), py, lineX, lineY);
            showGlyphs(*faces[size_t(s.face)], s.glyphs, s.text, s.replaced, size);
        }
        // The position stays unrounded and is rounded only when written, so rounding errors do not
        // add up from piece to piece.
        xPt += s.widthPt;
    }
}

// Turns the page's records, in their order, into operators in content. Neighbouring records of the
// same kind share one text block or one path, and fonts and widths are written only when they
// change.
void PdfWriter::State::pageContent(const Page& page)
{
    QByteArray& c = content;
    c.clear();
    const double pageHeight = page.height() * kPtPerMm;
    enum class Mode { None, Text, Path } mode = Mode::None;
    // The -1 values match no real face, size or width, so the first text and the first line set
    // theirs. A new page starts here again because its content stream starts with a fresh graphics
    // state.
    int currentFace = -1;
    qint64 currentSize = -1;
    qint64 lineX = 0, lineY = 0;  // start of the current text line, 1/100 pt
    double currentWidth = -1;
    bool pathOpen = false;
    // Closes whatever is open: a text block with ET, a path by stroking it. It runs before every
    // change of mode and at the end of the page.
    auto leave = [&] {
        if (mode == Mode::Text)
            c.append("ET\n", 3);
        else if (mode == Mode::Path && pathOpen)
            c.append("S\n", 2);
        pathOpen = false;
        mode = Mode::None;
    };
    const QString& buffer = page.textBuffer();
    for (const Page::Record& r : page.records()) {
        // The two lowest bits of meta hold the record's kind.
        switch (Page::Kind(r.meta & 3u)) {
        case Page::Kind::Text: {
            if (r.length == 0)
                break;
            const FontRef& f = fontRef(Page::fontOf(r));
            const QStringView text(buffer.constData() + r.ref, r.length);
            const Font& font = resources->fonts[size_t(Page::fontOf(r))];
            // The page model measures down from the top, PDF up from the bottom. On a 297 mm page
            // (841.89 pt), a box top at 20 mm with a 4 mm ascent puts the baseline at 841.89 -
            // 68.03 = 773.86 pt.
            const qint64 py = hundredths(pageHeight - (double(r.b) + f.ascentMm) * kPtPerMm);
            if (mode != Mode::Text) {
                leave();
                c.append("BT\n", 3);
                mode = Mode::Text;
                // BT puts the line start back at the origin, so the tracked position must follow
                // or the next relative move would land wrong.
                lineX = lineY = 0;
            }
            if (!FontFallback::instance().covers(font, text)) {
                textPieces(r, font, text, py, currentFace, currentSize, lineX, lineY);
                break;
            }
            PdfFontUse& use = *faces[size_t(f.face)];
            FontFace& face = use.face();
            face.shape(text, glyphs);
            if (glyphs.empty())
                break;
            qint64 units = 0;
            for (const FontFace::Glyph& g : glyphs)
                units += g.advance;
            const double scale = f.size / face.unitsPerEm(); // points per font unit
            const double widthMm = units * scale / kPtPerMm;
            const qint64 px = hundredths(Page::alignedLeft(r, widthMm) * kPtPerMm);
            setFont(f.face, f.sizeHundredths, currentFace, currentSize);
            moveTo(px, py, lineX, lineY);
            showGlyphs(use, glyphs, text, false, f.size);
            break;
        }
        case Page::Kind::Line: {
            float weight;
            // A line record carries its weight as the bits of a float in ref; memcpy reads them
            // without breaking the aliasing rules.
            std::memcpy(&weight, &r.ref, sizeof weight);
            if (mode != Mode::Path) {
                leave();
                mode = Mode::Path;
            }
            // Stroking uses the width in force when S runs, so lines already gathered must be
            // stroked before the width changes.
            if (weight != currentWidth) {
                if (pathOpen)
                    c.append("S\n", 2);
                pathOpen = false;
                number(c, weight);
                c.append(" w\n", 3);
                currentWidth = weight;
            }
            number(c, r.a * kPtPerMm);
            c.append(' ');
            number(c, pageHeight - r.b * kPtPerMm);
            c.append(" m ", 3);
            number(c, r.c * kPtPerMm);
            c.append(' ');
            number(c, pageHeight - r.d * kPtPerMm);
            c.append(" l\n", 3);
            pathOpen = true;
            break;
        }
        case Page::Kind::Image: {
            // Neither q nor Do may stand inside a text block or an unfinished path.
            leave();
            const int name = imageName(int(r.ref));
            c.append("q ", 2);
            // A picture fills the unit square, which the matrix scales to its width and height and
            // moves to its lower left corner. That corner's height comes from the box's bottom
            // edge, b + d. The q and Q pair keeps the matrix away from later records.
            number(c, r.c * kPtPerMm);
            c.append(" 0 0 ", 5);
            number(c, r.d * kPtPerMm);
            c.append(' ');
            number(c, r.a * kPtPerMm);
            c.append(' ');
            number(c, pageHeight - (double(r.b) + double(r.d)) * kPtPerMm);
            c.append(" cm /Im", 7);
            integer(c, name);
            c.append(" Do Q\n", 6);
            break;
        }
        }
    }
    leave();
}

// The outline: entries nest under the nearest earlier entry of a lower
// level; each opens its page at the entry's height. Entries with children
// start closed. 0 when there is none.
int PdfWriter::State::writeOutline()
{
    // Page indexes are checked here rather than in setOutline(), so the outline may be set before
    // its pages are added.
    std::vector<const OutlineEntry*> items;
    for (const OutlineEntry& e : outline)
        if (e.page >= 0 && size_t(e.page) < pageObjects.size())
            items.push_back(&e);
    if (items.empty())
        return 0;
    const size_t n = items.size();
    const int root = reserve();
    // Links are indexes into items, with -1 for none. The first loop settles them and reserves
    // every number; only then can an entry name its next sibling or first child.
    std::vector<int> node(n), parent(n, -1), first(n, -1), last(n, -1), prev(n, -1), next(n, -1), children(n, 0);
    int rootFirst = -1, rootLast = -1, rootCount = 0;
    // A stack of the current entry's ancestors, with levels rising from bottom to top. Levels 0,
    // 1, 2, 1, 0 get the parents none, 0, 1, 0, none: the second level 1 pops the 2 and the
    // earlier 1 before it finds its parent.
    std::vector<int> open;
    for (size_t i = 0; i < n; ++i) {
        node[i] = reserve();
        while (!open.empty() && items[size_t(open.back())]->level >= items[i]->level)
            open.pop_back();
        const int p = open.empty() ? -1 : open.back();
        parent[i] = p;
        // The same linking serves both cases: the list is that of the top level or that of the
        // parent's children.
        int& head = p < 0 ? rootFirst : first[size_t(p)];
        int& tail = p < 0 ? rootLast : last[size_t(p)];
        if (tail >= 0) {
            next[size_t(tail)] = int(i);
            prev[i] = tail;
        } else {
            head = int(i);
        }
        tail = int(i);
        if (p < 0)
            ++rootCount;
        else
            ++children[size_t(p)];
        open.push_back(int(i));
    }
    auto link = [&](QByteArray& o, const char* key, int index) {
        if (index >= 0)
            o += QByteArray(key) + ' ' + QByteArray::number(node[size_t(index)]) + " 0 R";
    };
    for (size_t i = 0; i < n; ++i) {
        const OutlineEntry& e = *items[i];
        QByteArray o = "<</Title" + textString(e.title) + "/Parent "
                       + QByteArray::number(parent[i] < 0 ? root : node[size_t(parent[i])]) + " 0 R";
        link(o, "/Prev", prev[i]);
        link(o, "/Next", next[i]);
        link(o, "/First", first[i]);
        link(o, "/Last", last[i]);
        // A negative count marks a closed entry. Only direct children are counted, as those below
        // them are closed as well.
        if (children[i])
            o += "/Count " + QByteArray::number(-children[i]);
        o += "/Dest[" + QByteArray::number(pageObjects[size_t(e.page)]) + " 0 R/XYZ 0 ";
        // The height is turned from the page top to PDF's bottom-up axis. The null leaves the
        // reader's zoom as it is.
        number(o, pageHeights[size_t(e.page)] - e.top * kPtPerMm);
        o += " null]>>\n";
        object(node[i], o);
    }
    QByteArray r = "<</Type/Outlines/First " + QByteArray::number(node[size_t(rootFirst)]) + " 0 R/Last "
                   + QByteArray::number(node[size_t(rootLast)]) + " 0 R/Count " + QByteArray::number(rootCount) + ">>\n";
    object(root, r);
    return root;
}

PdfWriter::PdfWriter(QIODevice& device, Info info, int compressionLevel)
    : d(std::make_unique<State>(device, std::move(info), compressionLevel))
{
    // 1 catalogue, 2 page tree, 3 resources shared by every page, 4 information.
    for (int i = 0; i < 4; ++i)
        d->reserve();
    // The second line is a comment of four bytes above 0x7F, which marks the file as binary for
    // programs that guess the type.
    d->out.append("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

// Defined here, where State is a complete type. It does not call finish(): without that call the
// file has no page tree and no cross-reference table.
PdfWriter::~PdfWriter() = default;

int PdfWriter::pageCount() const
{
    return int(d->pageObjects.size());
}

qint64 PdfWriter::bytesWritten() const
{
    // Includes bytes still waiting in the buffer, so the figure can be ahead of what the device
    // has received.
    return d->position();
}

void PdfWriter::addPage(const Page& page)
{
    if (d->finished)
        throw core::Error(QStringLiteral("PdfWriter: page added after finish()"));
    // Must come before pageContent(), which looks up fonts and pictures in this table.
    d->useResources(*page.resources());
    d->pageContent(page);
    const int contents = d->reserve();
    // Written before the page object starts, since objects cannot nest. Pictures first used on
    // this page have already gone out during pageContent().
    d->stream(contents, QByteArray(), d->content.constData(), d->content.size(), true);
    const int object = d->reserve();
    d->begin(object);
    QByteArray& out = d->out;
    out.append("<</Type/Page/Parent 2 0 R/MediaBox[0 0 ");
    number(out, page.width() * kPtPerMm);
    out.append(' ');
    number(out, page.height() * kPtPerMm);
    out.append("]/Resources 3 0 R/Contents ");
    ref(out, contents);
    out.append(">>\n");
    d->end();
    d->pageObjects.push_back(object);
    d->pageHeights.push_back(page.height() * kPtPerMm);
}

void PdfWriter::setOutline(std::vector<OutlineEntry> entries)
{
    d->outline = std::move(entries);
}

void PdfWriter::finish()
{
    if (d->finished)
        return;
    // Set before anything is written, so a second call does nothing, even if the first one raised
    // an error midway.
    d->finished = true;
    QByteArray& out = d->out;
    // The fonts come after all the pages because only now is the set of glyphs each one needs
    // complete.
    for (const auto& use : d->faces)
        use->write(*d);

    d->begin(3);
    out += "<</ProcSet[/PDF/Text/ImageB/ImageC]";
    if (!d->faces.empty()) {
        out += "/Font<<";
        // Names are the index plus one, as setFont() and imageName() give them in the content
        // streams; the two must stay in step.
        for (size_t i = 0; i < d->faces.size(); ++i)
            out += "/F" + QByteArray::number(qulonglong(i + 1)) + ' ' + QByteArray::number(d->faces[i]->object()) + " 0 R";
        out += ">>";
    }
    if (!d->images.empty()) {
        out += "/XObject<<";
        for (size_t i = 0; i < d->images.size(); ++i)
            out += "/Im" + QByteArray::number(qulonglong(i + 1)) + ' ' + QByteArray::number(d->images[i]) + " 0 R";
        out += ">>";
    }
    out += ">>\n";
    d->end();

    d->begin(2);
    out += "<</Type/Pages/Count " + QByteArray::number(qulonglong(d->pageObjects.size())) + "/Kids[";
    for (size_t i = 0; i < d->pageObjects.size(); ++i) {
        if (i)
            out += ' ';
        ref(out, d->pageObjects[i]);
        if (out.size() > (1 << 20))
            d->flush();
    }
    out += "]>>\n";
    d->end();

    // Archival form: metadata matching the information below, colours
    // meant as sRGB.
    const QByteArray xmp = xmpPacket(d->info.title, d->info.producer, d->info.created);
    const int metadata = d->reserve();
    // Left uncompressed, as PDF/A-1 requires of metadata streams, so that tools can read it
    // without a PDF parser.
    d->stream(metadata, "/Type/Metadata/Subtype/XML", xmp.constData(), xmp.size(), false);
    const QByteArray icc = srgbProfile();
    const int profile = d->reserve();
    d->stream(profile, "/N 3", icc.constData(), icc.size(), true);
    // Like the metadata and the profile, the outline writes objects of its own and must be done
    // before the catalogue begins.
    const int outline = d->writeOutline();

    d->begin(1);
    out += "<</Type/Catalog/Pages 2 0 R/Metadata " + QByteArray::number(metadata)
           + " 0 R/OutputIntents[<</Type/OutputIntent/S/GTS_PDFA1/OutputConditionIdentifier(sRGB IEC61966-2.1)"
             "/Info(sRGB IEC61966-2.1)/DestOutputProfile "
           + QByteArray::number(profile) + " 0 R>>]";
    if (outline)
        out += "/Outlines " + QByteArray::number(outline) + " 0 R/PageMode/UseOutlines";
    if (!d->info.language.isEmpty())
        out += "/Lang" + textString(d->info.language);
    out += ">>\n";
    d->end();

    d->begin(4);
    out += "<</Title" + textString(d->info.title) + "/Producer" + textString(d->info.producer) + "/CreationDate"
           + date(d->info.created) + "/ModDate" + date(d->info.created) + ">>\n";
    d->end();

    // The offset for startxref, taken before the table's first byte. From here on no number may be
    // reserved, since count fixes the size of the table.
    const qint64 xref = d->position();
    const size_t count = d->offsets.size();
    out += "xref\n0 " + QByteArray::number(qulonglong(count)) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < count; ++i) {
        char line[32];
        // Each entry takes exactly 20 bytes, which lets readers jump straight to any object. An
        // object right after the 15-byte header is listed as 0000000015. A number reserved but not
        // written would get offset 0.
        std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(std::max<qint64>(0, d->offsets[i])));
        out.append(line, 20);
        if (out.size() > (1 << 20))
            d->flush();
    }
    // The identifier comes from the content: the same pages give the same file.
    d->flush();
    const QByteArray id = d->digest.result().toHex().toUpper();
    out += "trailer\n<</Size " + QByteArray::number(qulonglong(count)) + "/Root 1 0 R/Info 4 0 R/ID[<" + id + "><" + id
           + ">]>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    d->flush();
}

} // namespace report
