#include "platform/report/FontFallback.h"

#include <QHash>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <fontconfig/fontconfig.h>

namespace report {

namespace {

// Characters no font needs to draw: joiners, variation selectors and the like.
bool ignorable(char32_t c)
{
    // fontFor() leaves these out of its search, so a font that lacks just a joiner still counts as
    // having the cluster. The ranges also take in direction marks and the tag characters at
    // U+E0000.
    return c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E)
           || (c >= 0x2060 && c <= 0x206F) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || (c >= 0xE0000 && c <= 0xE0FFF);
}

void ucs4(QStringView text, std::vector<char32_t>& out)
{
    // Clearing keeps the buffer's memory, so split() can pass the same vector for one cluster
    // after another.
    out.clear();
    for (uint c : text.toUcs4())
        out.push_back(char32_t(c));
}

bool control(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// What a control character shows: its picture (U+2400 ...), a tab a blank.
char32_t controlPicture(char32_t c)
{
    if (c == u'\t')
        return u' ';
    // The pictures lie in the same order as the controls: a line feed, 0x0A, shows as U+240A.
    if (c < 0x20)
        return 0x2400 + c;
    if (c == 0x7F)
        return 0x2421;
    // Controls from 0x80 to 0x9F have no pictures in that block and get the general replacement.
    return 0xFFFD;
}

// Blanks, punctuation and common digits are neutral for the choice of a face, although
// leftToRight() gives digits a direction of their own.
bool neutral(char32_t c)
{
    const QChar::Script s = QChar::script(c);
    return s == QChar::Script_Common || s == QChar::Script_Inherited;
}

bool leftToRight(char32_t c)
{
    const QChar::Direction d = QChar::direction(c);
    // European and Arabic-Indic digits count too, so a number inside a right-to-left phrase
    // becomes a left-to-right piece and keeps its digit order.
    return d == QChar::DirL || d == QChar::DirEN || d == QChar::DirAN;
}

bool rightToLeft(char32_t c)
{
    const QChar::Direction d = QChar::direction(c);
    return d == QChar::DirR || d == QChar::DirAL;
}

// The caller owns the pattern and has to destroy it. fontconfig copies the family name, so the
// byte array may go when this returns.
FcPattern* patternFor(const Font& font)
{
    FcPattern* p = FcPatternCreate();
    const QByteArray family = font.family.toUtf8();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcPatternAddInteger(p, FC_WEIGHT, font.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Matching and sorting expect both substitutions, the configuration's rules first and then the
    // defaults for what is still unset.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    return p;
}

} // namespace

// What is known of one font at whatever size: its own characters, its fallback faces and the
// choices made so far. It owns a reference to each charset it holds, so it must not be copied.
struct FontFallback::Family {
    Font font; // size ignored
    // Characters of the Basic Multilingual Plane the font has itself.
    std::vector<quint64> bmp = std::vector<quint64>(0x10000 / 64, 0);
    // The whole charset, also beyond the basic plane; null when fontconfig gave no match or no
    // charset.
    FcCharSet* own = nullptr;

    struct Entry {
        Font font;
        FcCharSet* charset;
    };
    bool listed = false;
    std::vector<Entry> fallbacks; // after the font itself
    QHash<char32_t, int> chosen;  // character -> 0 (itself), 1 + fallback, -1 none

    // Reads the coverage of fontconfig's best match, which may be another face when the family is
    // not installed.
    explicit Family(const Font& f) : font(f)
    {
        font.size = 0;
        FcPattern* p = patternFor(f);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, p, &result);
        FcPatternDestroy(p);
        FcCharSet* cs = nullptr;
        if (match && FcPatternGetCharSet(match, FC_CHARSET, 0, &cs) == FcResultMatch && cs) {
            // cs belongs to match, which is destroyed below, so a reference of its own is needed.
            own = FcCharSetCopy(cs);
            FcChar32 map[FC_CHARSET_MAP_SIZE];
            FcChar32 next = 0;
            // A page of the charset is 256 characters in 32-bit words, and pages come in rising
            // order, so the walk can stop past the basic plane. For U+00E9 (233), base 0, word 7
            // and bit 9 give 7 * 32 + 9 = 233, stored in bmp[3] at bit 41.
            for (FcChar32 base = FcCharSetFirstPage(own, map, &next); base != FC_CHARSET_DONE && base < 0x10000;
                 base = FcCharSetNextPage(own, map, &next)) {
                for (int i = 0; i < FC_CHARSET_MAP_SIZE; ++i) {
                    for (int b = 0; b < 32; ++b) {
                        if (map[i] & (1u << b)) {
                            const FcChar32 c = base + FcChar32(i * 32 + b);
                            bmp[c / 64] |= quint64(1) << (c % 64);
                        }
                    }
                }
            }
        }
        if (match)
            FcPatternDestroy(match);
    }

    ~Family()
    {
        if (own)
            FcCharSetDestroy(own);
        for (Entry& e : fallbacks)
            FcCharSetDestroy(e.charset);
    }

    bool hasOwn(char32_t c) const
    {
        if (c < 0x10000)
            return bmp[c / 64] >> (c % 64) & 1;
        // The bitmap ends at U+FFFF; characters above it are looked up in the charset.
        return own && FcCharSetHasChar(own, c);
    }

    // fontconfig's fallback list for the font, cut down to the faces that add
    // characters and that can be embedded as they are drawn.
    void list()
    {
        // Set before the search, so a font for which fontconfig returns nothing is not searched
        // again.
        listed = true;
        FcPattern* p = patternFor(font);
        FcResult result = FcResultNoMatch;
        // The list is asked for untrimmed: fontconfig would drop faces covered by earlier ones,
        // and those may be of a kind the loop rejects. seen does the trimming among the accepted
        // faces.
        FcFontSet* set = FcFontSort(nullptr, p, FcFalse, nullptr, &result);
        FcPatternDestroy(p);
        if (!set)
            return;
        // Characters covered so far by the font itself and the faces already accepted.
        FcCharSet* seen = own ? FcCharSetCopy(own) : FcCharSetCreate();
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* f = set->fonts[i];
            FcChar8* format = nullptr;
            FcChar8* familyName = nullptr;
            FcCharSet* cs = nullptr;
            FcBool flag = FcFalse;
            if (FcPatternGetString(f, FC_FONTFORMAT, 0, &format) != FcResultMatch
                || qstrcmp(reinterpret_cast<const char*>(format), "TrueType") != 0)
                continue;
            // A face that does not state one of these properties passes; it is rejected just for
            // an explicit bitmap, colour or variable flag.
            if ((FcPatternGetBool(f, FC_OUTLINE, 0, &flag) == FcResultMatch && !flag)
                || (FcPatternGetBool(f, FC_COLOR, 0, &flag) == FcResultMatch && flag)
                || (FcPatternGetBool(f, FC_VARIABLE, 0, &flag) == FcResultMatch && flag))
                continue;
            if (FcPatternGetString(f, FC_FAMILY, 0, &familyName) != FcResultMatch
                || FcPatternGetCharSet(f, FC_CHARSET, 0, &cs) != FcResultMatch || !cs || FcCharSetIsSubset(cs, seen))
                continue;
            // These defaults stay when the face's pattern has no weight or slant.
            int weight = FC_WEIGHT_REGULAR;
            int slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(f, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(f, FC_SLANT, 0, &slant);
            Font face{QString::fromUtf8(reinterpret_cast<const char*>(familyName)), 0, weight >= FC_WEIGHT_DEMIBOLD,
                      slant != FC_SLANT_ROMAN};
            fallbacks.push_back(Entry{face, FcCharSetCopy(cs)});
            // The union is a new set, so the old one has to be released before seen takes it over.
            FcCharSet* both = FcCharSetUnion(seen, cs);
            FcCharSetDestroy(seen);
            seen = both;
        }
        FcCharSetDestroy(seen);
        FcFontSetDestroy(set);
    }

    bool has(int index, char32_t c) const
    {
        return index == 0 ? hasOwn(c) : FcCharSetHasChar(fallbacks[size_t(index - 1)].charset, c);
    }

    // The first font that has every character of a cluster; -1 for none.
    int fontFor(const std::vector<char32_t>& cluster)
    {
        if (!listed)
            list();
        std::vector<char32_t> needed;
        for (char32_t c : cluster)
            if (!ignorable(c))
                needed.push_back(c);
        // A cluster of nothing but ignorable characters needs no other face.
        if (needed.empty())
            return 0;
        // Only single characters are remembered; a letter with a combining mark is searched each
        // time, because one face must have both.
        if (needed.size() == 1) {
            if (auto found = chosen.constFind(needed[0]); found != chosen.constEnd())
                return *found;
        }
        int pick = -1;
        for (int i = 0; i <= int(fallbacks.size()) && pick < 0; ++i) {
            if (std::all_of(needed.begin(), needed.end(), [&](char32_t c) { return has(i, c); }))
                pick = i;
        }
        if (needed.size() == 1)
            chosen.insert(needed[0], pick);
        return pick;
    }

    Font fontAt(int index, double size) const
    {
        // An index of -1 also gives the font itself, so a replacement that no face has still gets
        // a font.
        Font f = index <= 0 ? font : fallbacks[size_t(index - 1)].font;
        f.size = size;
        return f;
    }
};

FontFallback& FontFallback::instance()
{
    static FontFallback fallback;
    return fallback;
}

FontFallback::FontFallback()
{
    // Loads fontconfig's configuration before the first Family asks for a match.
    FcInit();
}

// Defined here because destroying m_families needs the complete Family, which the header just
// declares.
FontFallback::~FontFallback() = default;

FontFallback::Family& FontFallback::family(const Font& font)
{
    // The size is not compared: 9 and 12 point of one face share a Family, and fontAt() puts the
    // size back.
    auto same = [&](const Family& f) {
        return f.font.bold == font.bold && f.font.italic == font.italic && f.font.family == font.family;
    };
    if (m_last && same(*m_last))
        return *m_last;
    for (auto& f : m_families) {
        if (same(*f)) {
            m_last = f.get();
            return *f;
        }
    }
    // Each Family sits behind a pointer, so m_last and references handed out earlier stay valid
    // when the vector grows.
    m_families.push_back(std::make_unique<Family>(font));
    m_last = m_families.back().get();
    return *m_last;
}

bool FontFallback::covers(const Font& font, QStringView text)
{
    Family& f = family(font);
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // Surrogates are refused because the bitmap knows nothing above U+FFFF, and controls
        // because split() must replace them by pictures.
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || QChar::isSurrogate(u) || !(f.bmp[u / 64] >> (u % 64) & 1))
            return false;
        // Right-to-left scripts go through split(), which orders the runs.
        if ((u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB1D && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF))
            return false;
    }
    return true;
}

std::vector<FontFallback::Piece> FontFallback::split(const Font& font, QStringView text)
{
    std::vector<Piece> pieces;
    if (text.isEmpty())
        return pieces;
    Family& f = family(font);
    if (covers(font, text)) {
        pieces.push_back(Piece{font, 0, text.size(), text.toString(), false, false});
        return pieces;
    }

    // The unit of the split: a grapheme cluster goes to one face as a whole, so a mark is not
    // parted from its letter. from and to count UTF-16 units.
    struct Cluster {
        qsizetype from, to;
        int font;      // -1: replaced
        char32_t shown; // the replacement, when replaced
        bool neutral;
        bool rtl; // a right-to-left character
        bool ltr; // a left-to-right one (digits too: each piece has one direction)
    };
    std::vector<Cluster> clusters;
    const QString whole = text.toString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, whole);
    qsizetype start = 0;
    std::vector<char32_t> cps;
    while (start < whole.size()) {
        qsizetype end = finder.toNextBoundary();
        // The finder gives -1 when it has no further boundary; the last cluster then takes the
        // rest, so start moves on and the loop ends.
        if (end <= start || end > whole.size())
            end = whole.size();
        ucs4(QStringView(whole).mid(start, end - start), cps);
        // Starts as neutral with no direction; one character of a real script ends the neutrality
        // for the whole cluster.
        Cluster c{start, end, 0, 0, true, false, false};
        for (char32_t cp : cps) {
            c.neutral = c.neutral && neutral(cp);
            c.rtl = c.rtl || rightToLeft(cp);
            c.ltr = c.ltr || leftToRight(cp);
        }
        if (cps.size() == 1 && control(cps[0])) {
            c.shown = controlPicture(cps[0]);
            c.font = -1;
        } else {
            c.font = f.fontFor(cps);
            // No single face has all of the cluster, so one U+FFFD stands for all its characters.
            if (c.font < 0)
                c.shown = 0xFFFD;
        }
        clusters.push_back(c);
        start = end;
    }

    // Blanks and punctuation between two clusters of one fallback face go
    // with them, so a phrase in another script is shaped as one run.
    const size_t n = clusters.size();
    // The face of the nearest cluster with a script of its own on either side; -1 at the edges of
    // the text or beside a replaced cluster.
    std::vector<int> before(n, -1), after(n, -1);
    int last = -1;
    for (size_t i = 0; i < n; ++i) {
        before[i] = last;
        if (!clusters[i].neutral)
            last = clusters[i].font;
    }
    last = -1;
    for (size_t i = n; i-- > 0;) {
        after[i] = last;
        if (!clusters[i].neutral)
            last = clusters[i].font;
    }
    for (size_t i = 0; i < n; ++i) {
        Cluster& c = clusters[i];
        // Just blanks the font itself would draw can move, and both sides must agree on one
        // fallback. With faces 2, 0, 2 the middle one becomes 2; with 2, 0, 0 it stays.
        if (!c.neutral || c.font != 0 || before[i] <= 0 || before[i] != after[i])
            continue;
        ucs4(QStringView(whole).mid(c.from, c.to - c.from), cps);
        // The fallback must have the blank or sign too, else it stays with the font itself.
        if (std::all_of(cps.begin(), cps.end(), [&](char32_t cp) { return ignorable(cp) || f.has(before[i], cp); }))
            c.font = before[i];
    }

    // Which way each cluster runs: blanks and punctuation run right to left
    // only between two right-to-left clusters.
    std::vector<bool> rtl(n, false);
    {
        int lastStrong = 0; // -1 rtl, 1 ltr
        std::vector<int> nextStrong(n, 0);
        int next = 0;
        for (size_t i = n; i-- > 0;) {
            nextStrong[i] = next;
            if (clusters[i].rtl)
                next = -1;
            else if (clusters[i].ltr)
                next = 1;
        }
        for (size_t i = 0; i < n; ++i) {
            const Cluster& c = clusters[i];
            // A blank between two Hebrew letters runs right to left; between a Hebrew letter and a
            // digit, or at the edge of the text, it does not.
            rtl[i] = c.rtl || (!c.ltr && lastStrong == -1 && nextStrong[i] == -1);
            if (c.rtl)
                lastStrong = -1;
            else if (c.ltr)
                lastStrong = 1;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const Cluster& c = clusters[i];
        if (c.font < 0) {
            const char32_t shown[1] = {c.shown};
            const QString s = QString::fromUcs4(shown, 1);
            // The replacement needs a face of its own, since the report font may lack the picture
            // as well.
            const int face = c.shown == u' ' ? 0 : f.fontFor({c.shown});
            pieces.push_back(Piece{f.fontAt(std::max(face, 0), font.size), c.from, c.to - c.from, s, true, rtl[i]});
            continue;
        }
        // Neighbours join when face and direction agree. Replaced pieces stay single, because what
        // they show differs from the text they stand for.
        if (!pieces.empty() && !pieces.back().replaced && pieces.back().from + pieces.back().length == c.from
            && pieces.back().rightToLeft == rtl[i] && pieces.back().font == f.fontAt(c.font, font.size)) {
            pieces.back().length = c.to - pieces.back().from;
            continue;
        }
        pieces.push_back(Piece{f.fontAt(c.font, font.size), c.from, c.to - c.from, QString(), false, rtl[i]});
    }
    // Filled in after the merging, when the lengths are final.
    for (Piece& p : pieces)
        if (!p.replaced)
            p.shown = whole.mid(p.from, p.length);

    // A left-to-right line shows a run of right-to-left pieces last first.
    for (size_t i = 0; i < pieces.size();) {
        if (!pieces[i].rightToLeft) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < pieces.size() && pieces[j].rightToLeft)
            ++j;
        // Pieces A, H1, H2, B with H1 and H2 right to left become A, H2, H1, B, so from no longer
        // rises along the list.
        std::reverse(pieces.begin() + qsizetype(i), pieces.begin() + qsizetype(j));
        i = j;
    }
    return pieces;
}

} // namespace report
