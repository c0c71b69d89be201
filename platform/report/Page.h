#pragma once

#include "platform/report/Types.h"

#include <QImage>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

namespace report {

// Fonts and pictures of a run, shared by its pages (append-only while the run
// goes on). Pages refer to them by index.
struct ResourceTable {
    std::vector<Font> fonts;
    std::vector<QImage> images;
    // The JPEG file a picture was read from, by picture index where known
    // (may be shorter than images): PDF takes it as it is.
    std::vector<QByteArray> jpegFiles;

    int fontIndex(const Font& font);   // adds when new
    // Adds when new (same picture data: same index).
    int imageIndex(const QImage& image, const QByteArray& jpegFile = QByteArray());
};

struct TextRun {
    double x, y, w, h; // mm on the page
    Align align;
    Font font;
    QString text;
};

struct LineRun {
    double x1, y1, x2, y2; // mm on the page
    double width;          // points
};

struct ImageRun {
    double x, y, w, h; // mm on the page
    QImage image;
};

// One generated page: a display list in mm, positions measured from the
// page's top-left corner (margins included). Kept compact, since a run keeps
// every page it has generated: one packed 24-byte record per item and the
// page's texts in one buffer.
class Page {
public:
    enum class Kind : quint8 { Text = 0, Line = 1, Image = 2 };

    Page(double width, double height, std::shared_ptr<ResourceTable> resources);

    double width() const { return m_width; }
    double height() const { return m_height; }
    const std::shared_ptr<ResourceTable>& resources() const { return m_resources; }

    int itemCount() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    Kind kind(int index) const { return Kind(m_items[size_t(index)].meta & 3u); }
    TextRun text(int index) const;
    LineRun line(int index) const;
    ImageRun image(int index) const;

    // Conveniences for tests and tools.
    std::vector<TextRun> texts() const;
    std::vector<LineRun> lines() const;
    std::vector<ImageRun> images() const;
    std::optional<TextRun> findText(const QString& text) const; // first exact match
    QStringList textStrings() const;

    // Building.
    void addText(double x, double y, double w, double h, Align align, int font, QStringView text);
    void addLine(double x1, double y1, double x2, double y2, double widthPt);
    void addImage(double x, double y, double w, double h, int image);
    // Copies every item of other (same resources), moved by dx, dy.
    void append(const Page& other, double dx, double dy);
    // Copies the items of other whose index is in [from, to), moved by dx, dy.
    void appendRange(const Page& other, int from, int to, double dx, double dy);
    // Drops the items from index count on (a band laid out again).
    void truncate(int count);
    void clear();
    void reserve(int items, qsizetype textLength);
    void squeeze();

    // Vertical extent of an item (for splitting tall bands across pages).
    double itemTop(int index) const;
    double itemBottom(int index) const;

    // Bytes this page holds (for the cache's budget).
    size_t memoryUsage() const;

    // Same size and the same items (fonts and pictures compared by value).
    bool sameContent(const Page& other) const;

    // Raw access for the renderer and the archive.
    struct Record {
        float a, b, c, d;  // text/image: x, y, w, h; line: x1, y1, x2, y2
        quint32 ref;       // text: offset in the text buffer; line: weight (float bits); image: picture index
        quint16 length;    // text: length in UTF-16 units
        quint16 meta;      // bits 0-1 kind, 2-3 alignment, 4-15 font index
    };
    static constexpr int kMaxFonts = 4096;
    const std::vector<Record>& records() const { return m_items; }
    const QString& textBuffer() const { return m_text; }
    QStringView textOf(const Record& r) const { return QStringView(m_text).mid(qsizetype(r.ref), r.length); }
    static int fontOf(const Record& r) { return int(r.meta >> 4); }
    static Align alignOf(const Record& r) { return Align((r.meta >> 2) & 3u); }
    // Where a text widthMm wide starts in its record's box, as aligned there.
    static double alignedLeft(const Record& r, double widthMm)
    {
        switch (alignOf(r)) {
        case Align::Right: return double(r.a) + double(r.c) - widthMm;
        case Align::Center: return double(r.a) + (double(r.c) - widthMm) / 2;
        case Align::Left: break;
        }
        return r.a;
    }
    // Used by the archive reader, which has checked every record.
    void adopt(std::vector<Record> records, QString text);

    // The page in a few bytes (its records and text, compressed) and back,
    // for a run that keeps more pages than it holds whole. The bytes are
    // for this process only.
    QByteArray pack() const;
    static std::unique_ptr<Page> unpack(const QByteArray& packed, std::shared_ptr<ResourceTable> resources);

private:
    double m_width;
    double m_height;
    std::shared_ptr<ResourceTable> m_resources;
    std::vector<Record> m_items;
    QString m_text;
};

static_assert(sizeof(Page::Record) == 24, "page records stay packed");

} // namespace report
