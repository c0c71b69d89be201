#include "platform/report/PdfWriter.h"

#include "platform/core/Errors.h"
#include "platform/report/FontFace.h"
#include "platform/report/TextMetrics.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QIODevice>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <zlib.h>

namespace report {

namespace {

constexpr double kPtPerMm = 72.0 / 25.4;

// Appends v / 100 with at most two decimals ("12.5", "-0.05", "3").
void fixed2(QByteArray& out, qint64 hundredths)
{
    char buf[32];
    char* end = buf + sizeof buf;
    char* p = end;
    const bool negative = hundredths < 0;
    quint64 v = negative ? quint64(-hundredths) : quint64(hundredths);
    const unsigned frac = unsigned(v % 100);
    v /= 100;
    if (frac) {
        if (frac % 10) {
            *--p = char('0' + frac % 10);
            *--p = char('0' + frac / 10);
        } else {
            *--p = char('0' + frac / 10);
        }
        *--p = '.';
    }
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (negative)
        *--p = '-';
    out.append(p, end - p);
}

qint64 hundredths(double v)
{
    return qint64(std::llround(v * 100.0));
}

void number(QByteArray& out, double v)
{
    fixed2(out, hundredths(v));
}

void integer(QByteArray& out, qint64 v)
{
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    out.append(buf, n);
}

void ref(QByteArray& out, int object)
{
    integer(out, object);
    out.append(" 0 R", 4);
}

// A text string of the document information: UTF-16BE with its mark.
QByteArray textString(const QString& s)
{
    QByteArray out = "<FEFF";
    for (QChar c : s) {
        char buf[5];
        std::snprintf(buf, sizeof buf, "%04X", unsigned(c.unicode()));
        out += buf;
    }
    out += '>';
    return out;
}

QByteArray pdfDate(const QDateTime& when)
{
    const QDateTime local = when.toLocalTime();
    QByteArray out = "(D:" + local.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    const int offset = local.offsetFromUtc();
    if (offset == 0) {
        out += "Z";
    } else {
        const int minutes = std::abs(offset) / 60;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%c%02d'%02d'", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
        out += buf;
    }
    return out + ')';
}

// Where a JPEG file's frame says how it is coded; false when a reader could
// not take it as it is (only 8-bit gray or colour baseline/progressive).
bool jpegInfo(const QByteArray& data, int& width, int& height, int& components)
{
    const auto* p = reinterpret_cast<const quint8*>(data.constData());
    const qsizetype n = data.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    qsizetype i = 2;
    while (i + 4 <= n) {
        if (p[i] != 0xFF)
            return false;
        const quint8 marker = p[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        const int length = p[i + 2] << 8 | p[i + 3];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            if (i + 10 > n)
                return false;
            const int precision = p[i + 4];
            height = p[i + 5] << 8 | p[i + 6];
            width = p[i + 7] << 8 | p[i + 8];
            components = p[i + 9];
            return precision == 8 && (components == 1 || components == 3) && width > 0 && height > 0;
        }
        if ((marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) || marker == 0xD9)
            return false; // lossless, arithmetic, hierarchical: not for every reader
        i += 2 + length;
    }
    return false;
}

} // namespace

struct PdfWriter::State {
    QIODevice& device;
    Info info;
    int level;
    QByteArray out;       // not yet written to the device
    qint64 flushed = 0;   // bytes written to the device
    std::vector<qint64> offsets{0}; // by object number; -1 while reserved
    std::vector<int> pageObjects;
    bool finished = false;

    // Deflate, kept from stream to stream.
    z_stream zs{};
    bool zReady = false;
    QByteArray packed;

    // Faces used, in order of first use: /F1, /F2 ...
    struct FaceUse {
        std::shared_ptr<FontFace> face;
        int object = 0;          // the Type 0 font
        std::vector<quint8> used; // by glyph id
        std::vector<QString> text; // what each used glyph stands for
    };
    std::vector<FaceUse> faces;
    std::map<const FontFace*, int> faceIndex;

    // The page model's fonts and pictures, for the resource table at hand.
    const ResourceTable* resources = nullptr;
    struct FontRef {
        int face = -1;
        double size = 0;
        double ascentMm = 0;
        qint64 sizeHundredths = 0;
    };
    std::vector<FontRef> fontRefs;
    std::map<std::pair<const ResourceTable*, int>, int> imageNames; // -> index in images
    std::map<qint64, int> imageByKey;  // same picture, same XObject
    std::vector<int> images;            // XObject numbers: /Im1, /Im2 ...

    QByteArray content;
    std::vector<FontFace::Glyph> glyphs;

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
        if (device.write(out) != out.size())
            failed();
        flushed += out.size();
        out.clear();
    }

    qint64 position() const { return flushed + out.size(); }

    int reserve()
    {
        offsets.push_back(-1);
        return int(offsets.size() - 1);
    }

    void begin(int object)
    {
        offsets[size_t(object)] = position();
        integer(out, object);
        out.append(" 0 obj\n", 7);
    }

    void end()
    {
        out.append("endobj\n", 7);
        if (out.size() > (1 << 20))
            flush();
    }

    const QByteArray& deflate(const char* data, qsizetype size)
    {
        if (!zReady) {
            if (deflateInit(&zs, level) != Z_OK)
                throw core::Error(QCoreApplication::translate("report", "Sem memória para compactar o PDF."));
            zReady = true;
        } else {
            deflateReset(&zs);
        }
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

    // A stream object; dictionary holds the entries besides /Length and /Filter.
    void stream(int object, const QByteArray& dictionary, const char* data, qsizetype size, bool compress)
    {
        begin(object);
        const char* body = data;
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
        if (resources != &table) {
            resources = &table;
            fontRefs.clear();
        }
    }

    const FontRef& fontRef(int index)
    {
        if (size_t(index) >= fontRefs.size())
            fontRefs.resize(size_t(index) + 1);
        FontRef& f = fontRefs[size_t(index)];
        if (f.face < 0) {
            const Font& font = resources->fonts[size_t(index)];
            std::shared_ptr<FontFace> face = FontFace::forFont(font);
            auto found = faceIndex.find(face.get());
            if (found == faceIndex.end()) {
                FaceUse use;
                use.object = reserve();
                use.used.assign(size_t(face->glyphCount()), 0);
                use.text.resize(size_t(face->glyphCount()));
                use.face = face;
                faces.push_back(std::move(use));
                found = faceIndex.emplace(face.get(), int(faces.size() - 1)).first;
            }
            f.face = found->second;
            // The size the texts were measured at (see TextMetrics).
            f.size = TextMetrics::drawnSize(font.size);
            f.sizeHundredths = hundredths(f.size);
            f.ascentMm = TextMetrics::instance().ascent(font);
        }
        return f;
    }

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
            const QByteArray jpeg = size_t(index) < resources->jpegFiles.size() ? resources->jpegFiles[size_t(index)]
                                                                                : QByteArray();
            images.push_back(writeImage(image, jpeg));
            name = int(images.size());
            imageByKey.emplace(image.cacheKey(), name);
        }
        imageNames.emplace(key, name);
        return name;
    }

    int writeImage(const QImage& image, const QByteArray& jpeg)
    {
        int w = 0, h = 0, components = 0;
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
        const bool alpha = image.hasAlphaChannel();
        const bool gray = image.allGray();
        const QImage rgb = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        QByteArray pixels;
        QByteArray mask;
        pixels.reserve(qsizetype(w) * h * (gray ? 1 : 3));
        if (alpha)
            mask.reserve(qsizetype(w) * h);
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const char*>(rgb.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                const char* px = line + x * (alpha ? 4 : 3);
                if (gray)
                    pixels.append(px[0]);
                else
                    pixels.append(px, 3);
                if (alpha)
                    mask.append(px[3]);
            }
        }
        int maskObject = 0;
        if (alpha) {
            maskObject = reserve();
            stream(maskObject,
                   "/Type/XObject/Subtype/Image/Width " + QByteArray::number(w) + "/Height " + QByteArray::number(h)
                       + "/ColorSpace/DeviceGray/BitsPerComponent 8",
                   mask.constData(), mask.size(), true);
        }
        const int object = reserve();
        QByteArray dict = "/Type/XObject/Subtype/Image/Width " + QByteArray::number(w) + "/Height " + QByteArray::number(h)
                          + (gray ? "/ColorSpace/DeviceGray" : "/ColorSpace/DeviceRGB") + "/BitsPerComponent 8";
        if (alpha)
            dict += "/SMask " + QByteArray::number(maskObject) + " 0 R";
        stream(object, dict, pixels.constData(), pixels.size(), true);
        return object;
    }

    void pageContent(const Page& page);
    void writeFont(FaceUse& use, int number);
};

namespace {

// Glyph ids as a literal string, two bytes each.
void glyphBytes(QByteArray& out, quint16 id)
{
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

void PdfWriter::State::pageContent(const Page& page)
{
    QByteArray& c = content;
    c.clear();
    const double pageHeight = page.height() * kPtPerMm;
    enum class Mode { None, Text, Path } mode = Mode::None;
    int currentFace = -1;
    qint64 currentSize = -1;
    qint64 lineX = 0, lineY = 0;  // start of the current text line, 1/100 pt
    double currentWidth = -1;
    bool pathOpen = false;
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
        switch (Page::Kind(r.meta & 3u)) {
        case Page::Kind::Text: {
            if (r.length == 0)
                break;
            const FontRef& f = fontRef(Page::fontOf(r));
            FaceUse& use = faces[size_t(f.face)];
            FontFace& face = *use.face;
            const QStringView text(buffer.constData() + r.ref, r.length);
            face.shape(text, glyphs);
            if (glyphs.empty())
                break;
            qint64 units = 0;
            for (const FontFace::Glyph& g : glyphs)
                units += g.advance;
            const double scale = f.size / face.unitsPerEm(); // points per font unit
            const double widthMm = units * scale / kPtPerMm;
            double x = r.a;
            switch (Page::alignOf(r)) {
            case Align::Left:
                break;
            case Align::Right:
                x = double(r.a) + double(r.c) - widthMm;
                break;
            case Align::Center:
                x = double(r.a) + (double(r.c) - widthMm) / 2;
                break;
            }
            const qint64 px = hundredths(x * kPtPerMm);
            const qint64 py = hundredths(pageHeight - (double(r.b) + f.ascentMm) * kPtPerMm);
            if (mode != Mode::Text) {
                leave();
                c.append("BT\n", 3);
                mode = Mode::Text;
                lineX = lineY = 0;
            }
            if (f.face != currentFace || f.sizeHundredths != currentSize) {
                c.append("/F", 2);
                integer(c, f.face + 1);
                c.append(' ');
                fixed2(c, f.sizeHundredths);
                c.append(" Tf\n", 4);
                currentFace = f.face;
                currentSize = f.sizeHundredths;
            }
            fixed2(c, px - lineX);
            c.append(' ');
            fixed2(c, py - lineY);
            c.append(" Td", 3);
            lineX = px;
            lineY = py;

            // The glyphs, with an adjustment wherever shaping moved a glyph
            // from where its own width would put it.
            const double perUnit = 1000.0 / face.unitsPerEm();
            bool array = false;
            for (const FontFace::Glyph& g : glyphs) {
                if (g.advance != face.advance(g.id) || g.xOffset || g.yOffset) {
                    array = true;
                    break;
                }
            }
            c.append(array ? "[(" : "(", array ? 2 : 1);
            qint32 rise = 0;
            for (size_t i = 0; i < glyphs.size(); ++i) {
                const FontFace::Glyph& g = glyphs[i];
                if (g.yOffset != rise) {
                    // A raised or lowered mark: the rest of the line on its own.
                    c.append(")]TJ ", 5);
                    fixed2(c, hundredths(g.yOffset * scale));
                    c.append(" Ts[(", 5);
                    rise = g.yOffset;
                }
                if (g.xOffset) {
                    c.append(')');
                    fixed2(c, hundredths(-g.xOffset * perUnit));
                    c.append('(');
                }
                glyphBytes(c, g.id);
                // The pen ends where the shaped advance puts it.
                const qint32 extra = g.advance - face.advance(g.id) - g.xOffset;
                if (extra) {
                    c.append(')');
                    fixed2(c, hundredths(-extra * perUnit));
                    c.append('(');
                }
                if (!use.used[g.id]) {
                    use.used[g.id] = 1;
                    // The text of the glyph's cluster, given to its first glyph.
                    if (i == 0 || glyphs[i - 1].cluster != g.cluster) {
                        quint32 endCluster = quint32(text.size());
                        for (size_t j = i + 1; j < glyphs.size(); ++j) {
                            if (glyphs[j].cluster != g.cluster) {
                                endCluster = glyphs[j].cluster;
                                break;
                            }
                        }
                        if (endCluster > g.cluster)
                            use.text[g.id] = text.mid(g.cluster, endCluster - g.cluster).toString();
                    }
                }
            }
            c.append(array ? ")]TJ" : ")Tj", array ? 4 : 3);
            if (rise)
                c.append(" 0 Ts", 5);
            c.append('\n');
            break;
        }
        case Page::Kind::Line: {
            float weight;
            std::memcpy(&weight, &r.ref, sizeof weight);
            if (mode != Mode::Path) {
                leave();
                mode = Mode::Path;
            }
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
            leave();
            const int name = imageName(int(r.ref));
            c.append("q ", 2);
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

void PdfWriter::State::writeFont(FaceUse& use, int number)
{
    FontFace& face = *use.face;
    std::vector<quint16> glyphs;
    std::vector<char32_t> codePoints;
    for (size_t g = 0; g < use.used.size(); ++g) {
        if (!use.used[g])
            continue;
        glyphs.push_back(quint16(g));
        for (char32_t u : use.text[g].toUcs4())
            codePoints.push_back(u);
    }
    const QByteArray program = face.subset(glyphs, codePoints);

    // A tag of six capitals from the glyphs used, as subsets are named.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(reinterpret_cast<const char*>(glyphs.data()), qsizetype(glyphs.size() * sizeof(quint16)))
            + face.postScriptName(),
        QCryptographicHash::Md5);
    QByteArray name;
    for (int i = 0; i < 6; ++i)
        name += char('A' + quint8(digest[i]) % 26);
    name += '+' + face.postScriptName();

    const double perUnit = 1000.0 / face.unitsPerEm();
    auto thousandths = [&](double v) { return QByteArray::number(qRound(v * perUnit)); };

    const int file = reserve();
    stream(file, face.isCff() ? QByteArray("/Subtype/OpenType") : "/Length1 " + QByteArray::number(program.size()),
           program.constData(), program.size(), true);

    const FontFace::Metrics& m = face.metrics();
    const int descriptor = reserve();
    begin(descriptor);
    int flags = 4; // symbolic: the glyphs are reached by id, not by a standard encoding
    if (m.fixedPitch)
        flags |= 1;
    if (m.serif)
        flags |= 2;
    if (m.italic)
        flags |= 64;
    out += "<</Type/FontDescriptor/FontName/" + name + "/Flags " + QByteArray::number(flags) + "/FontBBox["
           + thousandths(m.xMin) + ' ' + thousandths(m.yMin) + ' ' + thousandths(m.xMax) + ' ' + thousandths(m.yMax)
           + "]/ItalicAngle " + QByteArray::number(m.italicAngle, 'f', 2) + "/Ascent " + thousandths(m.ascender)
           + "/Descent " + thousandths(m.descender) + "/CapHeight " + thousandths(m.capHeight) + "/StemV "
           + "80" + (face.isCff() ? "/FontFile3 " : "/FontFile2 ")
           + QByteArray::number(file) + " 0 R>>\n";
    end();

    // Widths of the glyphs used, in runs of consecutive ids.
    QByteArray widths = "[";
    for (size_t i = 0; i < glyphs.size();) {
        size_t j = i;
        while (j + 1 < glyphs.size() && glyphs[j + 1] == glyphs[j] + 1)
            ++j;
        widths += QByteArray::number(glyphs[i]) + '[';
        for (size_t k = i; k <= j; ++k) {
            if (k > i)
                widths += ' ';
            QByteArray w;
            fixed2(w, hundredths(face.advance(glyphs[k]) * perUnit));
            widths += w;
        }
        widths += ']';
        i = j + 1;
    }
    widths += ']';

    const int cidFont = reserve();
    begin(cidFont);
    out += QByteArray(face.isCff() ? "<</Type/Font/Subtype/CIDFontType0/BaseFont/" : "<</Type/Font/Subtype/CIDFontType2/BaseFont/")
           + name + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor "
           + QByteArray::number(descriptor) + " 0 R/DW 0/W" + widths
           + (face.isCff() ? QByteArray() : QByteArray("/CIDToGIDMap/Identity")) + ">>\n";
    end();

    // What each glyph stands for, so extracted text reads as printed.
    QByteArray cmap = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                      "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    std::vector<quint16> mapped;
    for (quint16 g : glyphs)
        if (!use.text[g].isEmpty())
            mapped.push_back(g);
    for (size_t i = 0; i < mapped.size(); i += 100) {
        const size_t n = std::min<size_t>(100, mapped.size() - i);
        cmap += QByteArray::number(qulonglong(n)) + " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "<%04X>", unsigned(mapped[k]));
            cmap += buf;
            cmap += '<';
            for (QChar ch : use.text[mapped[k]]) {
                std::snprintf(buf, sizeof buf, "%04X", unsigned(ch.unicode()));
                cmap += buf;
            }
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    const int toUnicode = reserve();
    stream(toUnicode, QByteArray(), cmap.constData(), cmap.size(), true);

    begin(number);
    out += "<</Type/Font/Subtype/Type0/BaseFont/" + name + "/Encoding/Identity-H/DescendantFonts["
           + QByteArray::number(cidFont) + " 0 R]/ToUnicode " + QByteArray::number(toUnicode) + " 0 R>>\n";
    end();
}

PdfWriter::PdfWriter(QIODevice& device, Info info, int compressionLevel)
    : d(std::make_unique<State>(device, std::move(info), compressionLevel))
{
    // 1 catalogue, 2 page tree, 3 resources shared by every page, 4 information.
    for (int i = 0; i < 4; ++i)
        d->reserve();
    d->out.append("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
}

PdfWriter::~PdfWriter() = default;

int PdfWriter::pageCount() const
{
    return int(d->pageObjects.size());
}

qint64 PdfWriter::bytesWritten() const
{
    return d->position();
}

void PdfWriter::addPage(const Page& page)
{
    if (d->finished)
        throw core::Error(QStringLiteral("PdfWriter: page added after finish()"));
    d->useResources(*page.resources());
    d->pageContent(page);
    const int contents = d->reserve();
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
}

void PdfWriter::finish()
{
    if (d->finished)
        return;
    d->finished = true;
    QByteArray& out = d->out;
    for (State::FaceUse& use : d->faces)
        d->writeFont(use, use.object);

    d->begin(3);
    out += "<</ProcSet[/PDF/Text/ImageB/ImageC]";
    if (!d->faces.empty()) {
        out += "/Font<<";
        for (size_t i = 0; i < d->faces.size(); ++i)
            out += "/F" + QByteArray::number(qulonglong(i + 1)) + ' ' + QByteArray::number(d->faces[i].object) + " 0 R";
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

    d->begin(1);
    out += "<</Type/Catalog/Pages 2 0 R>>\n";
    d->end();

    d->begin(4);
    out += "<</Title" + textString(d->info.title) + "/Producer" + textString(d->info.producer) + "/CreationDate"
           + pdfDate(d->info.created) + ">>\n";
    d->end();

    const qint64 xref = d->position();
    const size_t count = d->offsets.size();
    out += "xref\n0 " + QByteArray::number(qulonglong(count)) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < count; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(std::max<qint64>(0, d->offsets[i])));
        out.append(line, 20);
        if (out.size() > (1 << 20))
            d->flush();
    }
    const QByteArray id = QCryptographicHash::hash(d->info.title.toUtf8() + pdfDate(d->info.created)
                                                       + QByteArray::number(xref) + QByteArray::number(qulonglong(count)),
                                                   QCryptographicHash::Md5)
                              .toHex()
                              .toUpper();
    out += "trailer\n<</Size " + QByteArray::number(qulonglong(count)) + "/Root 1 0 R/Info 4 0 R/ID[<" + id + "><" + id
           + ">]>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    d->flush();
}

} // namespace report
