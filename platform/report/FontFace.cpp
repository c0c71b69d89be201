/*
 * Loads an installed font through Qt, rebuilds its font program for HarfBuzz, and from that shapes
 * text, reports metrics and cuts subsets for embedding in a PDF. Faces are cached by family and
 * style, and loading ends by building Latin-1 tables with the help of the full shaper. Shaping
 * then tries those tables first and hands the whole text to HarfBuzz when a character or pair is
 * not covered. Both paths give advances in font units, and subsets keep glyph ids, so shaped ids
 * stay valid in the embedded font. The shaping buffer is shared by all calls on a face.
 */
#include "platform/report/FontFace.h"

#include "platform/core/Errors.h"
#include "platform/report/TextMetrics.h"

#include <QCoreApplication>
#include <QRawFont>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <map>
#include <tuple>

namespace report {

namespace {

// Font tables are big-endian: bytes 04 00 give 1024. A read past the end gives 0, so a missing or
// short table yields zero metrics instead of an out-of-range access.
quint16 be16(const QByteArray& t, int at)
{
    return at + 2 <= t.size() ? quint16(quint8(t[at]) << 8 | quint8(t[at + 1])) : 0;
}

quint32 be32(const QByteArray& t, int at)
{
    return at + 4 <= t.size() ? quint32(be16(t, at)) << 16 | be16(t, at + 2) : 0;
}

// Every table a font program of ours may need, TrueType or CFF outlines.
constexpr const char* kTables[] = {"head", "hhea", "maxp", "OS/2", "hmtx", "cmap", "loca", "glyf", "name",
                                   "post", "cvt ", "fpgm", "prep", "gasp", "GDEF", "GPOS", "GSUB", "kern",
                                   "CFF ", "VORG", "vhea", "vmtx"};

// Needs exactly four characters, which is why names such as "cvt " and "CFF " carry a trailing
// blank.
hb_tag_t tagOf(const char* t)
{
    return HB_TAG(t[0], t[1], t[2], t[3]);
}

} // namespace

std::shared_ptr<FontFace> FontFace::forFont(const Font& font)
{
    // One face per family and style for the whole process.
    static std::map<std::tuple<QString, bool, bool>, std::shared_ptr<FontFace>> faces;
    // The family is lowercased so that spellings differing only in case share one face. The size
    // is left out because everything kept here is in font units.
    const auto key = std::make_tuple(font.family.toLower(), font.bold, font.italic);
    if (auto found = faces.find(key); found != faces.end())
        return found->second;

    const QRawFont raw = QRawFont::fromFont(TextMetrics::qfont(font, 12.0));
    if (!raw.isValid())
        throw core::Error(QCoreApplication::translate("report", "A fonte \"%1\" não está instalada.").arg(font.family));
    // The program Qt draws with, put together again from its tables.
    hb_face_t* builder = hb_face_builder_create();
    bool hasGlyf = false;
    bool hasCff = false;
    for (const char* t : kTables) {
        QByteArray data = raw.fontTable(t);
        if (data.isEmpty())
            continue;
        hasGlyf = hasGlyf || qstrcmp(t, "glyf") == 0;
        hasCff = hasCff || qstrcmp(t, "CFF ") == 0;
        // Duplicated because data is gone at the end of this pass, while the builder needs the
        // table until the program is put together. The builder holds its own reference, so ours
        // can be released at once.
        hb_blob_t* blob = hb_blob_create(data.constData(), unsigned(data.size()), HB_MEMORY_MODE_DUPLICATE, nullptr,
                                         nullptr);
        hb_face_builder_add_table(builder, tagOf(t), blob);
        hb_blob_destroy(blob);
    }
    hb_blob_t* program = hb_face_reference_blob(builder);
    hb_face_destroy(builder);
    auto face = std::shared_ptr<FontFace>(new FontFace());
    face->m_face = hb_face_create(program, 0);
    hb_blob_destroy(program);
    face->m_upem = hb_face_get_upem(face->m_face);
    face->m_glyphCount = int(hb_face_get_glyph_count(face->m_face));
    // The shared pointer already owns the face here, so throwing releases it; the font and buffer
    // are still null, which HarfBuzz's destroy functions accept.
    if ((!hasGlyf && !hasCff) || face->m_glyphCount <= 0 || face->m_upem == 0)
        throw core::Error(QCoreApplication::translate("report", "A fonte \"%1\" não pode ser incluída no PDF.").arg(font.family));
    face->m_cff = !hasGlyf;
    // A new HarfBuzz font is scaled to the face's units per em, so all positions and advances come
    // out in font units. Setting another scale would break the tables and metrics built on it.
    face->m_font = hb_font_create(face->m_face);
    face->m_buffer = hb_buffer_create();

    char name[128];
    unsigned size = sizeof name;
    if (hb_ot_name_get_utf8(face->m_face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name) > 0)
        face->m_psName = QByteArray(name, int(size));
    if (face->m_psName.isEmpty())
        face->m_psName = (raw.familyName() + QLatin1Char('-') + raw.styleName()).toLatin1();
    // A PDF name: no blanks or delimiters.
    QByteArray clean;
    // The test also drops bytes above 126, whether char is signed or not. "Noto Sans-Bold" becomes
    // "NotoSans-Bold".
    for (char c : std::as_const(face->m_psName))
        if (c > ' ' && c < 127 && !QByteArray("()<>[]{}/%#").contains(c))
            clean += c;
    face->m_psName = clean.isEmpty() ? QByteArray("Font") : clean;

    Metrics& m = face->m_metrics;
    hb_position_t v = 0;
    if (hb_ot_metrics_get_position(face->m_font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &v))
        m.ascender = v;
    if (hb_ot_metrics_get_position(face->m_font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &v))
        m.descender = v;
    // A font without a positive cap height gets its ascender instead, so this must follow the
    // ascender's own lookup.
    m.capHeight = hb_ot_metrics_get_position(face->m_font, HB_OT_METRICS_TAG_CAP_HEIGHT, &v) && v > 0 ? v : m.ascender;
    const QByteArray head = raw.fontTable("head");
    // The bounding box values are signed, and the cast restores the sign: FF 38 is read as 65336
    // and becomes -200.
    m.xMin = qint16(be16(head, 36));
    m.yMin = qint16(be16(head, 38));
    m.xMax = qint16(be16(head, 40));
    m.yMax = qint16(be16(head, 42));
    const QByteArray post = raw.fontTable("post");
    // A signed 16.16 fixed-point number: FFF40000 hex is -786432, and divided by 65536 gives -12
    // degrees.
    m.italicAngle = qint32(be32(post, 4)) / 65536.0;
    m.fixedPitch = be32(post, 12) != 0;
    m.italic = font.italic || m.italicAngle != 0;
    const QByteArray os2 = raw.fontTable("OS/2");
    const int family = os2.size() > 32 ? quint8(os2[32]) : 0; // sFamilyClass, high byte
    m.serif = family >= 1 && family <= 7;

    // Shapes text, so the font and the buffer must exist by now. The face enters the cache only
    // afterwards; a load that throws is tried again at the next request.
    face->prepareFastPath();
    faces.emplace(key, face);
    return face;
}

FontFace::~FontFace()
{
    hb_buffer_destroy(m_buffer);
    hb_font_destroy(m_font);
    hb_face_destroy(m_face);
}

qint32 FontFace::advance(quint16 glyph) const
{
    return hb_font_get_glyph_h_advance(m_font, glyph);
}

void FontFace::shapeFully(QStringView text, std::vector<Glyph>& out)
{
    out.clear();
    if (text.isEmpty())
        return;
    // The buffer is reused between calls. Clearing also forgets the previous text's direction and
    // script, which are then guessed anew from this text.
    hb_buffer_clear_contents(m_buffer);
    hb_buffer_add_utf16(m_buffer, reinterpret_cast<const uint16_t*>(text.utf16()), int(text.size()), 0,
                        int(text.size()));
    hb_buffer_guess_segment_properties(m_buffer);
    hb_shape(m_font, m_buffer, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(m_buffer, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(m_buffer, &n);
    out.reserve(n);
    // After shaping, codepoint holds the glyph id, not a character. The arrays belong to the
    // buffer and last only until its next use, hence the copy.
    for (unsigned i = 0; i < n; ++i)
        out.push_back(Glyph{quint16(info[i].codepoint), pos[i].x_advance, pos[i].x_offset, pos[i].y_offset,
                            info[i].cluster});
}

void FontFace::shape(QStringView text, std::vector<Glyph>& out)
{
    // fastShape may give up halfway and leave out partly filled; shapeFully clears it before
    // starting over.
    if (!m_fast || !fastShape(text, out))
        shapeFully(text, out);
}

bool FontFace::fastShape(QStringView text, std::vector<Glyph>& out) const
{
    const qsizetype n = text.size();
    out.resize(size_t(n));
    int previous = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const int c = int(text[i].unicode()) - kFirst;
        if (c < 0 || c >= kCount || !m_latinSimple[size_t(c)])
            return false;
        if (previous >= 0) {
            // The row is the first character and the column the second. For "AV" the indexes are
            // 33 and 54, so the pair is 33 * 224 + 54 = 7446, and its kerning goes to the advance
            // of the A already written.
            const size_t pair = size_t(previous) * kCount + size_t(c);
            if (m_pairSlow[pair])
                return false;
            out[size_t(i - 1)].advance += m_kern[pair];
        }
        out[size_t(i)] = Glyph{m_latinGlyph[size_t(c)], m_latinAdvance[size_t(c)], 0, 0, quint32(i)};
        previous = c;
    }
    return true;
}

void FontFace::prepareFastPath()
{
    // Each character shaped between every other ("c d1 c d2 c ... c"): what
    // HarfBuzz does beyond the plain glyph is either a kerning on the first
    // glyph of a pair, or marks the character or the pair for HarfBuzz.
    for (int c = 0; c < kCount; ++c) {
        hb_codepoint_t g = 0;
        // Glyph 0 is .notdef, so a character the font lacks is left to HarfBuzz.
        m_latinSimple[size_t(c)] = hb_font_get_nominal_glyph(m_font, hb_codepoint_t(c + kFirst), &g) && g != 0;
        m_latinGlyph[size_t(c)] = quint16(g);
        m_latinAdvance[size_t(c)] = m_latinSimple[size_t(c)] ? hb_font_get_glyph_h_advance(m_font, g) : 0;
    }
    m_kern.assign(size_t(kCount) * kCount, 0);
    m_pairSlow.assign(size_t(kCount) * kCount, 0);
    std::vector<char16_t> probe;
    std::vector<int> others;
    for (int d = 0; d < kCount; ++d)
        if (m_latinSimple[size_t(d)])
            others.push_back(d);
    std::vector<Glyph> shaped;
    for (int c = 0; c < kCount; ++c) {
        if (!m_latinSimple[size_t(c)])
            continue;
        probe.clear();
        // The alternation puts c both before and after each other character, itself included, in
        // one shaping call. With all 224 characters present the probe is 449 long.
        for (int d : others) {
            probe.push_back(char16_t(c + kFirst));
            probe.push_back(char16_t(d + kFirst));
        }
        probe.push_back(char16_t(c + kFirst));
        shapeFully(QStringView(probe.data(), qsizetype(probe.size())), shaped);
        // With a different number of glyphs, such as after a ligature, positions no longer match
        // characters, so nothing in this probe can be assigned to a pair.
        if (shaped.size() != probe.size()) {
            m_latinSimple[size_t(c)] = false; // substituted: HarfBuzz only
            continue;
        }
        for (size_t i = 0; i + 1 < shaped.size(); ++i) {
            const int a = probe[i] - kFirst;
            const int b = probe[i + 1] - kFirst;
            const Glyph& gl = shaped[i];
            const Glyph& next = shaped[i + 1];
            const size_t pair = size_t(a) * kCount + size_t(b);
            // The second glyph is checked too, since a pair can change or shift it alone. Its
            // advance is left for the next turn, where it is the first glyph and carries its own
            // kerning. A plain advance of 1200 shaped as 1126 stores -74.
            if (gl.id != m_latinGlyph[size_t(a)] || gl.xOffset || gl.yOffset || next.xOffset || next.yOffset
                || next.id != m_latinGlyph[size_t(b)])
                m_pairSlow[pair] = 1;
            else
                m_kern[pair] = qint16(gl.advance - m_latinAdvance[size_t(a)]);
        }
    }
    // Trusted only when it agrees with HarfBuzz on a spread of texts.
    m_fast = true;
    // The fixed seed tries the same texts on every load, so the outcome for a given font does not
    // vary between runs.
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    std::vector<Glyph> quick;
    for (int sample = 0; sample < 400 && m_fast; ++sample) {
        const int length = 1 + int(next() % 24);
        probe.clear();
        for (int i = 0; i < length; ++i) {
            const int r = int(next() % 10);
            // About three in ten characters are blanks, two in ten digits, and the rest come from
            // the whole table range.
            probe.push_back(r < 3 ? u' ' : r < 5 ? char16_t(u'0' + next() % 10) : char16_t(kFirst + next() % kCount));
        }
        const QStringView text(probe.data(), qsizetype(probe.size()));
        // A text the tables refuse goes to HarfBuzz in shape() as well, so it says nothing about
        // their accuracy.
        if (!fastShape(text, quick))
            continue;
        shapeFully(text, shaped);
        if (shaped.size() != quick.size()) {
            m_fast = false;
            break;
        }
        for (size_t i = 0; i < shaped.size(); ++i) {
            // The fast path always writes zero offsets, so any offset from HarfBuzz is a
            // difference. One difference turns the fast path off for the whole face.
            if (shaped[i].id != quick[i].id || shaped[i].advance != quick[i].advance || shaped[i].xOffset
                || shaped[i].yOffset) {
                m_fast = false;
                break;
            }
        }
    }
}

QByteArray FontFace::subset(const std::vector<quint16>& glyphs, const std::vector<char32_t>& codePoints) const
{
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        throw core::Error(QCoreApplication::translate("report", "Sem memória para incluir a fonte no PDF."));
    hb_set_t* glyphSet = hb_subset_input_glyph_set(input);
    // Both sets belong to input and are freed with it. Each code point also brings in the glyph
    // the font maps it to.
    hb_set_add(glyphSet, 0);
    for (quint16 g : glyphs)
        hb_set_add(glyphSet, g);
    hb_set_t* unicodes = hb_subset_input_unicode_set(input);
    for (char32_t u : codePoints)
        hb_set_add(unicodes, u);
    // Glyph ids stay what the content streams say; the reader needs no
    // layout tables, and the screen draws without hints.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* t : {"GDEF", "GPOS", "GSUB", "kern", "gasp", "name", "VORG", "vhea", "vmtx", "DSIG"})
        hb_set_add(drop, tagOf(t));
    hb_face_t* cut = hb_subset_or_fail(m_face, input);
    // Released before the result is tested, so the failure path has nothing left to free.
    hb_subset_input_destroy(input);
    if (!cut)
        throw core::Error(QCoreApplication::translate("report", "A fonte \"%1\" não pode ser incluída no PDF.")
                              .arg(QString::fromLatin1(m_psName)));
    hb_blob_t* blob = hb_face_reference_blob(cut);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    // Copies the bytes, since data points into the blob that is released next.
    QByteArray bytes(data, qsizetype(length));
    hb_blob_destroy(blob);
    hb_face_destroy(cut);
    return bytes;
}

} // namespace report
