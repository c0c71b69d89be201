#pragma once

#include "platform/report/Types.h"

#include <QByteArray>
#include <QStringView>
#include <array>
#include <memory>
#include <vector>

struct hb_face_t;
struct hb_font_t;
struct hb_buffer_t;

namespace report {

// One face of a report font as the PDF writer needs it: the very font program
// Qt measures and draws with (read back from Qt table by table), shaped with
// HarfBuzz as Qt shapes it, and cut down to the glyphs a document uses.
// Not thread-safe; one writer at a time uses a face.
class FontFace {
public:
    // The face that draws font (its size does not matter). Faces are loaded
    // once per process. Raises core::Error when no usable face is found.
    static std::shared_ptr<FontFace> forFont(const Font& font);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    struct Glyph {
        quint16 id;
        qint32 advance;    // font units, kerning included
        qint32 xOffset;    // font units
        qint32 yOffset;    // font units, up
        quint32 cluster;   // index of the first UTF-16 unit it stands for
    };
    // Shapes text into out (cleared first).
    void shape(QStringView text, std::vector<Glyph>& out);
    // The same through HarfBuzz alone, without the table-driven fast path.
    void shapeFully(QStringView text, std::vector<Glyph>& out);

    unsigned unitsPerEm() const { return m_upem; }
    // Advance of a glyph with no kerning, font units.
    qint32 advance(quint16 glyph) const;
    int glyphCount() const { return m_glyphCount; }
    bool isCff() const { return m_cff; }
    QByteArray postScriptName() const { return m_psName; }

    // Metrics for the font descriptor, font units.
    struct Metrics {
        int ascender = 0, descender = 0, capHeight = 0;
        int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
        double italicAngle = 0;
        bool fixedPitch = false;
        bool italic = false;
        bool serif = false;
    };
    const Metrics& metrics() const { return m_metrics; }

    // The font program holding only these glyphs (plus .notdef), glyph ids
    // unchanged, hints and layout tables dropped; codePoints keep a cmap.
    // Raises core::Error when HarfBuzz cannot subset the face.
    QByteArray subset(const std::vector<quint16>& glyphs, const std::vector<char32_t>& codePoints) const;

private:
    FontFace() = default;
    void prepareFastPath();
    bool fastShape(QStringView text, std::vector<Glyph>& out) const;

    hb_face_t* m_face = nullptr;
    hb_font_t* m_font = nullptr;
    hb_buffer_t* m_buffer = nullptr;
    unsigned m_upem = 1000;
    int m_glyphCount = 0;
    bool m_cff = false;
    QByteArray m_psName;
    Metrics m_metrics;

    // Latin-1 text shaped from tables: HarfBuzz gives the same glyphs and
    // advances for this face as long as no character or pair is marked as
    // doing more than a pair kerning (checked when the face loads).
    static constexpr int kFirst = 0x20;
    static constexpr int kCount = 0x100 - kFirst;
    bool m_fast = false;
    std::array<quint16, kCount> m_latinGlyph{};
    std::array<qint32, kCount> m_latinAdvance{};
    std::array<bool, kCount> m_latinSimple{};
    std::vector<qint16> m_kern;     // kCount x kCount, added to the first glyph's advance
    std::vector<quint8> m_pairSlow; // kCount x kCount, 1 where only HarfBuzz knows
};

} // namespace report
