#pragma once

#include "platform/report/Types.h"

#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

namespace report {

// Characters a report font lacks, drawn with other fonts: per character, the
// first font of fontconfig's fallback list for that font that has it (fonts
// with TrueType outlines only, the kind the PDF writer embeds). Measuring, the
// painter and the PDF writer all split texts here, so every output draws the
// same glyphs at the same places. A character no installed font has is shown
// as a replacement (U+FFFD; a control character as its picture, U+2400 ...)
// while the text itself stays what it was.
class FontFallback {
public:
    static FontFallback& instance();

    // One piece of a text, drawn with one font.
    struct Piece {
        Font font;        // the report font, or a fallback face at the same size
        qsizetype from;   // where its text starts in the original (UTF-16 units)
        qsizetype length; // its length there
        QString shown;    // what is drawn: the text itself, or its replacement
        bool replaced;    // shown stands for text the fonts lack
        bool rightToLeft;
    };

    // True when font draws every character of text itself: one piece, the
    // text as it stands. Quick; most texts of a report are like this.
    bool covers(const Font& font, QStringView text);
    // The pieces of text from left to right (a run of right-to-left pieces
    // is laid out in reverse, as a left-to-right line shows it).
    std::vector<Piece> split(const Font& font, QStringView text);

    ~FontFallback();

private:
    FontFallback();
    struct Family;
    Family& family(const Font& font);
    std::vector<std::unique_ptr<Family>> m_families;
    Family* m_last = nullptr;
};

} // namespace report
