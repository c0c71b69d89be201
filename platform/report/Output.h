#pragma once

#include "platform/report/Page.h"
#include "platform/report/Run.h"
#include "platform/report/Types.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QIODevice;
class QPainter;

namespace report {

// Pages to output, numbered from 1: all of them, or a selection such as "1-3, 5"
// (open ends allowed: "4-" is page 4 to the last).
class PageRange {
public:
    PageRange() = default; // every page
    static PageRange single(int pageNumber);
    // Null for a malformed selection (or one naming page 0).
    static std::optional<PageRange> parse(const QString& text);

    bool isAll() const { return m_spans.isEmpty(); }
    bool contains(int pageNumber) const;
    // No page after this one is selected.
    bool isPast(int pageNumber) const;

private:
    QList<std::pair<int, int>> m_spans;
};

// What the print dialog settles: where the pages go and which.
struct PrintOptions {
    enum class Pages { All, Current, Range };

    QString printerName; // empty or "Default": the system's default printer
    Pages pages = Pages::All;
    int currentPage = 1;
    QString range;       // for Pages::Range
    int copies = 1;      // printer only
    // Of the paper; printer only. Unset: as the first page is laid out.
    std::optional<Orientation> orientation;
    QString paperBin = QStringLiteral("Default"); // printer only: "Default", "Upper", "Lower", "Manual", ...
    bool duplex = false; // printer only: both sides, turning on the long edge
    bool toFile = false;
    FileType fileType = FileType::Pdf;
    QString fileName;    // for toFile

    // Raises core::Error for a malformed range.
    PageRange selection() const;
};

// Walks the selected pages in order, generating them as needed and releasing
// each once fn is done with it (PageSource::release), as every output does;
// fn gets the page and whether an earlier page was selected. False when no
// page was selected.
bool forEachSelected(PageSource& source, const PageRange& range,
                     const std::function<void(const Page& page, bool started)>& fn);

// Draws pages with QPainter: the renderer of the screen and the printer. Text is drawn with the engine's fonts scaled to the device.
class PageRenderer {
public:
    // Draws page with its top-left corner at origin (device pixels), scale
    // device pixels per mm.
    static void render(QPainter& painter, const Page& page, QPointF origin, double pixelsPerMm);
};

// PDF through the engine's own writer (PdfWriter.h): one PDF page per page,
// written as it is generated, fonts embedded as subsets, no encryption, the
// document title being the source's title (the print job name). Raises
// core::Error when the file cannot be written, or when no page is selected;
// a failed run leaves no file behind.
void writePdf(PageSource& source, const QString& fileName, const PageRange& pages = PageRange());

// Prints to a printer of the system ("Default" or empty: the default one) as
// one job: the selected pages go to a PDF first and the print queue gets it
// whole with the copies, the paper's orientation, the sides and the paper
// bin asked for (PrintJob.cpp), so a run stopped on the way (Cancelled, a
// failing event) sends nothing. Raises core::Error when there is no such
// printer, when the system has none, or when the queue refuses the job.
void printPages(PageSource& source, const PrintOptions& options);

// Does what the options say: printer, PDF file or archive file.
void deliver(PageSource& source, const PrintOptions& options);

// The page model as JSON:
// {"pages":[{"width":mm,"height":mm,"items":[
//   {"kind":"text","x":..,"y":..,"w":..,"h":..,"align":"left|right|center",
//    "font":index in "fonts","text":..},
//   {"kind":"line","x1":..,"y1":..,"x2":..,"y2":..,"width":pt},
//   {"kind":"image","x":..,"y":..,"w":..,"h":..}]}],
//  "fonts":[{"family":..,"size":..,"bold":..,"italic":..}]}
// Positions in mm on the page, rounded to a thousandth. Each font is named
// once, after the pages (a run adds fonts as it goes).
void writeJson(PageSource& source, QIODevice& out, const PageRange& pages = PageRange());
QByteArray toJson(PageSource& source, const PageRange& pages = PageRange());
void writeJsonFile(PageSource& source, const QString& fileName, const PageRange& pages = PageRange());

} // namespace report
