#pragma once

#include <QString>
#include <QtGlobal>

namespace report {

// Every position and size of the engine is in millimetres; font sizes and line
// weights are in points.
constexpr double kAuto = -1.0;
constexpr double kPointMm = 25.4 / 72.0;

enum class Align : quint8 { Left = 0, Right = 1, Center = 2 };

enum FontStyle : int { Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3 };

// Text is always black on a transparent background.
struct Font {
    QString family = QStringLiteral("Arial");
    double size = 10.0; // points
    bool bold = false;
    bool italic = false;

    friend bool operator==(const Font& a, const Font& b)
    {
        return a.size == b.size && a.bold == b.bold && a.italic == b.italic && a.family == b.family;
    }
};

inline Font arial(double size, int style = Regular)
{
    return Font{QStringLiteral("Arial"), size, (style & Bold) != 0, (style & Italic) != 0};
}

// Where an item stands in its band: left, top, width, height in mm. An omitted
// width makes the width follow the text (automatic width); an omitted height
// takes one line of the item's font.
struct Box {
    double left = 0.0;
    double top = 0.0;
    double width = kAuto;
    double height = kAuto;

    // A right-aligned item given by its right edge, as layouts list them.
    static Box rightEdge(double right, double top, double width = kAuto, double height = kAuto)
    {
        if (width == kAuto)
            return Box{right, top, kAuto, height}; // auto width keeps the right edge at `right`
        return Box{right - width, top, width, height};
    }
};

struct Margins {
    double top = 0.0;
    double bottom = 0.0;
    double left = 0.0;
    double right = 0.0;
};

enum class Orientation { Portrait, Landscape };

// Where print() sends a run.
enum class Device { Screen, Printer };

// File outputs of the print dialog. A spreadsheet holds the report's rows,
// not its pages; only a report given a spreadsheet writer offers it.
enum class FileType { Pdf, Archive, Spreadsheet };

} // namespace report
