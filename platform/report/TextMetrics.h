#pragma once

#include "platform/report/Types.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

namespace report {

// Measures text on a fixed 1200-dpi basis, whatever the screen, so a layout
// breaks lines and sizes boxes the same way on every machine and for every
// output. "Arial" is served by the metric-compatible Liberation Sans;
// characters a font lacks are measured in the faces FontFallback draws them with.
class TextMetrics {
public:
    static TextMetrics& instance();

    // The Qt font the engine draws a report font with, sized for a device of
    // the given vertical resolution.
    static QFont qfont(const Font& font, double pointSize);

    // Resolution texts are measured at.
    static constexpr double kBasisDpi = 1200.0;
    // Qt sizes a font in whole pixels of its device: on the measuring basis a
    // font of pointSize points is this many pixels, and every output draws it
    // at that size (drawnSize in points), so texts keep the measured widths.
    static int basisPixelSize(double pointSize);
    static double drawnSize(double pointSize);

    double lineHeight(const Font& font);  // ascent + descent, mm
    double lineSpacing(const Font& font); // distance between lines of a block, mm
    double ascent(const Font& font);      // top of the line to its baseline, mm
    double width(const Font& font, QStringView text);
    // True when text fits in width mm (a quick estimate settles most cases).
    bool fits(const Font& font, QStringView text, double width);
    // The longest start of text that fits (whole characters).
    qsizetype fittingPrefix(const Font& font, QStringView text, double width);
    qsizetype fittingSuffix(const Font& font, QStringView text, double width);

    // Splits text into the lines of a block width mm wide: carriage returns
    // (CR LF, LF or CR) start new lines and empty lines stay; a line longer
    // than the width breaks at the last blank that lets it fit, never inside a
    // word (a word wider than the block stands alone on its line).
    QStringList wrap(const Font& font, QStringView text, double width);

private:
    TextMetrics();
    struct Entry;
    Entry& entry(const Font& font);
    qreal mixedWidthPx(Entry& e, QStringView text);

    std::vector<std::unique_ptr<Entry>> m_entries;
    Entry* m_last = nullptr;
};

} // namespace report
