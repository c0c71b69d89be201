#pragma once

#include "platform/report/FontFace.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace report {

// What a font needs of the PDF writer to put itself in the file.
class PdfObjects {
public:
    virtual int reserve() = 0;
    // An object: its body, a dictionary followed by a line break.
    virtual void object(int number, const QByteArray& body) = 0;
    // A stream; dictionary holds the entries besides /Length and /Filter.
    virtual void stream(int number, const QByteArray& dictionary, const char* data, qsizetype size, bool compress) = 0;

protected:
    ~PdfObjects() = default;
};

// One face as a document uses it: the codes its glyphs are shown with and
// what each code stands for. A code is the glyph's id the first time; the
// same glyph standing for another text (a replacement, a glyph two
// characters share) gets a code of its own, so the ToUnicode map gives every
// code its own text. Written at the end as a Type 0 font over a
// CIDFontType2 subset (Identity-H, CIDSet, ToUnicode).
class PdfFontUse {
public:
    PdfFontUse(std::shared_ptr<FontFace> face, int object);

    FontFace& face() const { return *m_face; }
    int object() const { return m_object; }

    // The code for glyph standing for one character (quick: what nearly every
    // glyph is), or for a text (empty: a further glyph of the previous one's text).
    quint16 code(quint16 glyph, char32_t character)
    {
        if (m_used[glyph] && m_single[glyph] == character)
            return glyph;
        return codeSlow(glyph, character);
    }
    quint16 code(quint16 glyph, QStringView text);

    void write(PdfObjects& pdf) const;

private:
    quint16 codeSlow(quint16 glyph, char32_t character);
    quint16 glyphOf(int code) const;

    std::shared_ptr<FontFace> m_face;
    int m_object;
    std::vector<quint8> m_used;      // by glyph id
    std::vector<char32_t> m_single;  // by glyph id: its one character, or kNone
    std::vector<QString> m_text;     // by glyph id
    std::map<std::pair<quint16, QString>, quint16> m_extra; // further codes
    std::vector<quint16> m_extraGlyph;                      // by code - glyph count
    std::vector<QString> m_extraText;
    static constexpr char32_t kNone = 0xFFFFFFFF;
};

} // namespace report
