#pragma once

#include "platform/report/Page.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;

namespace report {

// The engine's own PDF writer over the page model, writing archival PDF
// (PDF/A-1b: XMP metadata, an sRGB output intent, fonts embedded with their
// CIDSet, no transparency) whose bytes follow from the pages and the
// information alone. Each page is written as
// soon as it is added (the caller may drop it then): PDF 1.4 with a
// cross-reference table, one Flate content stream per page with the texts in
// BT ... ET runs that share font and position (relative moves, glyph-id
// strings), lines as paths and pictures as image XObjects written once and
// reused (JPEG files as they are, others Flate). Fonts are Type 0 /
// CIDFontType2 with Identity-H, one subset font program per face used and a
// ToUnicode map, so text copied or extracted reads as printed. Positions are
// those of the page model; texts stand on the baseline the screen renderer
// uses (top of the box plus the font's ascent).
class PdfWriter {
public:
    struct Info {
        QString title;    // the print job name
        QString producer = QStringLiteral("Korva report engine");
        QDateTime created = QDateTime::currentDateTime(); // every date of the file
        QString language; // the document's, such as "pt-BR"; empty: not said
    };

    // An entry of the document outline (bookmarks), in document order.
    struct OutlineEntry {
        int level = 0;  // 0 at the top; an entry nests under the nearest earlier one of a lower level
        QString title;
        int page = 0;   // index of the written page, from 0
        double top = 0; // mm from the page's top edge
    };

    // Flate level of the content streams: 1 (fastest) to 9. 2 was measured
    // best (bench-report --levels, 1,000 dense pages): level 1 is no faster
    // and its files 7 % larger; 3 and 4 take 11-14 % more time for files
    // 3-7 % smaller; 5 and 6 take 34-50 % more for 9-14 %.
    static constexpr int kDefaultCompression = 2;

    // Writes to out, which must stay open until finish(). Raises core::Error
    // when a write fails.
    PdfWriter(QIODevice& out, Info info, int compressionLevel = kDefaultCompression);
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    void addPage(const Page& page);
    // The outline written by finish(); entries naming a page not written are left out.
    void setOutline(std::vector<OutlineEntry> entries);
    // Fonts, shared resources, page tree, document information and the
    // cross-reference table. Nothing may be added afterwards.
    void finish();

    int pageCount() const;
    qint64 bytesWritten() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace report
