/*
 * Gives out the two-byte codes that text is shown with and finally writes the font those codes
 * belong to. Each call to code() records the glyph and its text; a second text for the same glyph
 * gets a number past the glyph count. write() turns these records into the font subset, widths,
 * glyph map and text map, so it has to come after the last call to code(). The tables by glyph id
 * and the two lists of further codes are the state shared by both halves.
 */
#include "platform/report/PdfFontUse.h"

#include "platform/report/PdfSyntax.h"

#include <QCryptographicHash>
#include <algorithm>

namespace report {

using namespace pdf;

// The tables have one entry per glyph and are indexed unchecked, so a glyph id must be below the
// face's glyph count. m_face is declared first because the sizes are read through it.
PdfFontUse::PdfFontUse(std::shared_ptr<FontFace> face, int object)
    : m_face(std::move(face)),
      m_object(object),
      m_used(size_t(m_face->glyphCount()), 0),
      m_single(size_t(m_face->glyphCount()), kNone),
      m_text(size_t(m_face->glyphCount()))
{
}

// Reached when the quick test fails: on a glyph's first use, or when it now stands for something
// else, which the text version then settles.
quint16 PdfFontUse::codeSlow(quint16 glyph, char32_t character)
{
    if (!m_used[glyph]) {
        m_used[glyph] = 1;
        m_single[glyph] = character;
        m_text[glyph] = QString::fromUcs4(&character, 1);
        return glyph;
    }
    return code(glyph, QString::fromUcs4(&character, 1));
}

quint16 PdfFontUse::code(quint16 glyph, QStringView text)
{
    if (!m_used[glyph]) {
        m_used[glyph] = 1;
        m_text[glyph] = text.toString();
        const QList<uint> ucs = text.toUcs4();
        // Only a text of exactly one character can satisfy the quick test later. A ligature's "fi"
        // or an empty text stores kNone, which is no valid character, so these go the slow way.
        m_single[glyph] = ucs.size() == 1 ? char32_t(ucs[0]) : kNone;
        return glyph;
    }
    if (m_text[glyph] == text)
        return glyph;
    // A code of its own; CFF programs pick glyphs by their own charset, so
    // there the glyph keeps its first text.
    const int next = m_face->glyphCount() + int(m_extraGlyph.size());
    if (m_face->isCff())
        return glyph;
    // The pair of glyph and text is the key, so a repeat gets the same code back. With 500 glyphs,
    // glyph 36 first shown as "A" has code 36; shown later as a Greek Alpha it gets 500, and the
    // next new pair 501.
    auto key = std::make_pair(glyph, text.toString());
    if (auto found = m_extra.find(key); found != m_extra.end())
        return found->second;
    // Codes are two bytes wide. Once they run out the glyph still prints correctly under its own
    // id, but stands for its first text.
    if (next > 0xFFFF)
        return glyph;
    m_extra.emplace(key, quint16(next));
    // Both lists are indexed by code minus glyph count and must grow together. The map took a copy
    // of key, so its text is still there to store.
    m_extraGlyph.push_back(glyph);
    m_extraText.push_back(key.second);
    return quint16(next);
}

quint16 PdfFontUse::glyphOf(int code) const
{
    return code < m_face->glyphCount() ? quint16(code) : m_extraGlyph[size_t(code - m_face->glyphCount())];
}

// Writes from the inside out: each object is reserved and written before a dictionary refers to
// its number, and the font object under m_object comes last.
void PdfFontUse::write(PdfObjects& pdf) const
{
    FontFace& face = *m_face;
    // Codes in use, ascending: the glyph ids first, then the further codes.
    std::vector<int> codes;
    std::vector<quint16> glyphs;
    std::vector<char32_t> codePoints;
    for (size_t g = 0; g < m_used.size(); ++g) {
        if (!m_used[g])
            continue;
        codes.push_back(int(g));
        glyphs.push_back(quint16(g));
        for (char32_t u : m_text[g].toUcs4())
            codePoints.push_back(u);
    }
    // Their glyphs are already in the subset list, since a further code is made only for a glyph
    // in use. Appending them last keeps codes ascending, which lastCode and the width runs rely
    // on.
    for (size_t i = 0; i < m_extraGlyph.size(); ++i)
        codes.push_back(face.glyphCount() + int(i));
    const QByteArray program = face.subset(glyphs, codePoints);

    // A tag of six capitals from the glyphs used, as subsets are named.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(reinterpret_cast<const char*>(glyphs.data()), qsizetype(glyphs.size() * sizeof(quint16)))
            + face.postScriptName(),
        QCryptographicHash::Md5);
    QByteArray name;
    // The same glyphs of the same face give the same tag. A digest byte of 200 leaves 18 and gives
    // S; the unsigned cast keeps bytes above 127 from giving a negative remainder.
    for (int i = 0; i < 6; ++i)
        name += char('A' + quint8(digest[i]) % 26);
    name += '+' + face.postScriptName();

    // PDF measures glyphs in thousandths of the em: with 2048 units per em, 1024 units become 500.
    const double perUnit = 1000.0 / face.unitsPerEm();
    auto thousandths = [&](double v) { return QByteArray::number(qRound(v * perUnit)); };

    const int file = pdf.reserve();
    // Length1 is the size of the TrueType program before compression; a CFF face is embedded as an
    // OpenType file and names that subtype instead.
    pdf.stream(file, face.isCff() ? QByteArray("/Subtype/OpenType") : "/Length1 " + QByteArray::number(program.size()),
               program.constData(), program.size(), true);

    // Which codes the subset holds (.notdef always), one bit each from the
    // high bit of the first byte.
    const int lastCode = codes.empty() ? 0 : codes.back();
    // For a last code of 10 this is 10 / 8 + 1 = 2 bytes, and code 10 sets bit 0x20 of the second.
    QByteArray cidSet(lastCode / 8 + 1, '\0');
    cidSet[0] = char(quint8(cidSet[0]) | 0x80);
    for (int c : codes)
        cidSet[c / 8] = char(quint8(cidSet[c / 8]) | (0x80 >> (c % 8)));
    const int cidSetObject = pdf.reserve();
    pdf.stream(cidSetObject, QByteArray(), cidSet.constData(), cidSet.size(), true);

    const FontFace::Metrics& m = face.metrics();
    const int descriptor = pdf.reserve();
    // The flags add up: an italic serif face has 4 + 2 + 64 = 70.
    int flags = 4; // symbolic: the glyphs are reached by id, not by a standard encoding
    if (m.fixedPitch)
        flags |= 1;
    if (m.serif)
        flags |= 2;
    if (m.italic)
        flags |= 64;
    pdf.object(descriptor, "<</Type/FontDescriptor/FontName/" + name + "/Flags " + QByteArray::number(flags)
                               + "/FontBBox[" + thousandths(m.xMin) + ' ' + thousandths(m.yMin) + ' '
                               + thousandths(m.xMax) + ' ' + thousandths(m.yMax) + "]/ItalicAngle "
                               + QByteArray::number(m.italicAngle, 'f', 2) + "/Ascent " + thousandths(m.ascender)
                               + "/Descent " + thousandths(m.descender) + "/CapHeight " + thousandths(m.capHeight)
                               + "/StemV 80" + (face.isCff() ? "/FontFile3 " : "/FontFile2 ")
                               + QByteArray::number(file) + " 0 R/CIDSet " + QByteArray::number(cidSetObject)
                               + " 0 R>>\n");

    // Widths of the codes used, in runs of consecutive codes.
    QByteArray widths = "[";
    // Codes 5, 6, 7 and 12 are written as 5[...] with three widths and 12[...] with one. Codes
    // left out fall back to the default width of 0 set by /DW.
    for (size_t i = 0; i < codes.size();) {
        size_t j = i;
        while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1)
            ++j;
        widths += QByteArray::number(codes[i]) + '[';
        for (size_t k = i; k <= j; ++k) {
            if (k > i)
                widths += ' ';
            // A further code has the width of the glyph it shows, hence the detour through
            // glyphOf().
            fixed2(widths, hundredths(face.advance(glyphOf(codes[k])) * perUnit));
        }
        widths += ']';
        i = j + 1;
    }
    widths += ']';

    // Codes past the glyphs need a map to the glyph each one shows.
    QByteArray cidToGid = "/CIDToGIDMap/Identity";
    if (!face.isCff() && !m_extraGlyph.empty()) {
        // Two bytes per code, high byte first: glyph 300 is stored as 01 2C. As further codes
        // exist here, lastCode is the last of them and every index into m_extraGlyph is in range.
        QByteArray map(qsizetype(lastCode + 1) * 2, '\0');
        for (int c = 0; c <= lastCode; ++c) {
            const quint16 g = c < face.glyphCount() ? quint16(c) : m_extraGlyph[size_t(c - face.glyphCount())];
            map[2 * c] = char(g >> 8);
            map[2 * c + 1] = char(g & 0xFF);
        }
        const int mapObject = pdf.reserve();
        pdf.stream(mapObject, QByteArray(), map.constData(), map.size(), true);
        cidToGid = "/CIDToGIDMap " + QByteArray::number(mapObject) + " 0 R";
    }

    const int cidFont = pdf.reserve();
    pdf.object(cidFont, QByteArray(face.isCff() ? "<</Type/Font/Subtype/CIDFontType0/BaseFont/"
                                                : "<</Type/Font/Subtype/CIDFontType2/BaseFont/")
                            + name + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor "
                            + QByteArray::number(descriptor) + " 0 R/DW 0/W" + widths
                            + (face.isCff() ? QByteArray() : cidToGid) + ">>\n");

    // What each code stands for, so extracted text reads as printed.
    QByteArray cmap = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                      "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    auto textOf = [&](int c) -> const QString& {
        return c < face.glyphCount() ? m_text[size_t(c)] : m_extraText[size_t(c - face.glyphCount())];
    };
    std::vector<int> mapped;
    // A code with empty text gets no entry: its glyph belongs to the text of the one before it,
    // which already carries the characters.
    for (int c : codes)
        if (!textOf(c).isEmpty())
            mapped.push_back(c);
    // A bfchar block may hold at most 100 entries, so 250 codes make blocks of 100, 100 and 50.
    for (size_t i = 0; i < mapped.size(); i += 100) {
        const size_t n = std::min<size_t>(100, mapped.size() - i);
        cmap += QByteArray::number(qulonglong(n)) + " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "<%04X>", unsigned(mapped[k]));
            cmap += buf;
            cmap += '<';
            // Written as UTF-16 units, so a character beyond the basic plane appears as its pair:
            // U+1D11E gives D834DD1E.
            for (QChar ch : textOf(mapped[k])) {
                std::snprintf(buf, sizeof buf, "%04X", unsigned(ch.unicode()));
                cmap += buf;
            }
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    const int toUnicode = pdf.reserve();
    pdf.stream(toUnicode, QByteArray(), cmap.constData(), cmap.size(), true);

    pdf.object(m_object, "<</Type/Font/Subtype/Type0/BaseFont/" + name + "/Encoding/Identity-H/DescendantFonts["
                             + QByteArray::number(cidFont) + " 0 R]/ToUnicode " + QByteArray::number(toUnicode)
                             + " 0 R>>\n");
}

} // namespace report
