#pragma once

// Pages of the PDFs the tests write against the page model: texts given
// back, and pictures drawn by poppler against the screen renderer's.

#include "PdfCheck.h"
#include "platform/report/Output.h"
#include "platform/report/Page.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>

namespace testsupport {

// The texts of a page model that the extracted text does not give back, in
// order (each searched after the previous one found).
inline QStringList textsMissing(const report::Page& page, const QString& extracted)
{
    QStringList missing;
    // pdftotext joins what stands on one line with blanks and breaks lines.
    QString flat = extracted;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (const QString& t : page.textStrings()) {
        if (!flat.contains(t))
            missing << t;
    }
    return missing;
}

// Page `page` (from 1) of a PDF as pdftoppm draws it, in grey, dpi dots per inch.
inline QImage pdfPagePicture(const QString& file, int page, int dpi)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    const ToolRun r = runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                                           QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                                           QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                           QString::number(page), file, base});
    if (r.code != 0)
        return QImage();
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// The same page as the screen renderer draws it, same size and scale.
inline QImage painterPicture(const report::Page& page, QSize size, int dpi)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        report::PageRenderer::render(p, page, QPointF(0, 0), dpi / 25.4);
    }
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// Resolution the comparisons are made at.
constexpr int kPictureDpi = 200;

struct PictureDifference {
    double differing = 1.0; // share of the inked pixels that differ
    int inked = 0;          // pixels dark in either picture
};

// Compares two grey pictures of one page, forgiving anti-aliasing and the
// two rasterisers' rounding: both are blurred over 3 x 3 pixels, and a pixel
// differs when no pixel of the other picture within one pixel of it comes
// within 96 grey levels of it. At 200 dpi a text 0.4 mm off its place makes
// 3 to 8 % of the inked pixels differ; the same pages drawn right, none.
inline PictureDifference comparePictures(const QImage& a, const QImage& b, QImage* where = nullptr)
{
    PictureDifference d;
    if (a.size() != b.size() || a.isNull())
        return d;
    const int w = a.width(), h = a.height();
    auto blur = [&](const QImage& img) {
        QImage out(img.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sum = 0, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int xx = x + dx, yy = y + dy;
                        if (xx >= 0 && yy >= 0 && xx < w && yy < h) {
                            sum += img.constScanLine(yy)[xx];
                            ++n;
                        }
                    }
                out.scanLine(y)[x] = uchar(sum / n);
            }
        return out;
    };
    const QImage ba = blur(a), bb = blur(b);
    auto nearest = [&](const QImage& img, int x, int y, int value) {
        int best = 255;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int xx = x + dx, yy = y + dy;
                if (xx >= 0 && yy >= 0 && xx < w && yy < h)
                    best = std::min(best, std::abs(img.constScanLine(yy)[xx] - value));
            }
        return best;
    };
    if (where) {
        *where = QImage(a.size(), QImage::Format_RGB32);
        where->fill(Qt::white);
    }
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int pa = a.constScanLine(y)[x], pb = b.constScanLine(y)[x];
            if (pa > 200 && pb > 200)
                continue;
            ++d.inked;
            const bool differs = nearest(bb, x, y, ba.constScanLine(y)[x]) > 96 || nearest(ba, x, y, bb.constScanLine(y)[x]) > 96;
            differing += differs;
            if (where)
                where->setPixel(x, y, !differs ? qRgb(190, 190, 190) : pa < pb ? qRgb(220, 0, 0) : qRgb(0, 0, 220));
        }
    d.differing = d.inked ? double(differing) / d.inked : 0.0;
    return d;
}

} // namespace testsupport
