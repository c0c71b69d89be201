#pragma once

// Reading back the PDFs the tests write with the tools a user has
// (poppler-utils and qpdf): structure check, fonts, text.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace testsupport {

struct ToolRun {
    int code = -1;
    QString out;
    QString err;
};

inline ToolRun runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    ToolRun r;
    if (!p.waitForFinished(60000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Empty when `qpdf --check` finds the file sound (no warnings either);
// otherwise what it says.
inline QString pdfProblems(const QString& file)
{
    const ToolRun r = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    if (r.code == 0 && r.err.trimmed().isEmpty() && r.out.contains(QLatin1String("No syntax or stream encoding errors")))
        return QString();
    return QStringLiteral("qpdf --check %1 (exit %2):\n%3%4").arg(file).arg(r.code).arg(r.out, r.err);
}

// Empty when PDFBox Preflight (Debian's libpdfbox2-java, with libactivation-java
// and libjaxb-api-java for its metadata reader) finds the file a
// valid PDF/A-1b; otherwise the errors it lists.
inline QString pdfaProblems(const QString& file)
{
    const QString jars = QStringList{QStringLiteral("preflight"), QStringLiteral("pdfbox2"), QStringLiteral("fontbox2"),
                                     QStringLiteral("xmpbox"), QStringLiteral("commons-logging"),
                                     QStringLiteral("javax.activation"), QStringLiteral("jaxb-api")}
                             .replaceInStrings(QRegularExpression(QStringLiteral("^(.*)$")),
                                               QStringLiteral("/usr/share/java/\\1.jar"))
                             .join(QLatin1Char(':'));
    const ToolRun r = runTool(QStringLiteral("java"), {QStringLiteral("-cp"), jars,
                                                        QStringLiteral("org.apache.pdfbox.preflight.Validator_A1b"), file});
    if (r.code == 0 && r.out.contains(QLatin1String("is a valid PDF/A-1b file")))
        return QString();
    return QStringLiteral("Preflight %1 (exit %2):\n%3%4").arg(file).arg(r.code).arg(r.out, r.err.left(2000));
}

// One row of pdffonts: name, type, encoding, embedded, subset.
struct PdfFontRow {
    QString name, type, encoding;
    bool embedded = false;
    bool subset = false;
};

inline QList<PdfFontRow> pdfFonts(const QString& file)
{
    QList<PdfFontRow> rows;
    const QStringList lines = runTool(QStringLiteral("pdffonts"), {file}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    static const QRegularExpression row(
        QStringLiteral("^(\\S+)\\s+(.+?)\\s+(\\S+)\\s+(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"));
    for (const QString& line : lines.mid(2)) {
        const auto m = row.match(line);
        if (m.hasMatch())
            rows.append(PdfFontRow{m.captured(1), m.captured(2).trimmed(), m.captured(3), m.captured(4) == "yes",
                                   m.captured(5) == "yes"});
        else
            rows.append(PdfFontRow{QStringLiteral("<unreadable: %1>").arg(line), {}, {}, false, false});
    }
    return rows;
}

// The text of one page (from 1) as pdftotext reads it, in content order.
inline QString pdfPageText(const QString& file, int page)
{
    return runTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"),
                    QString::number(page), QStringLiteral("-l"), QString::number(page), file, QStringLiteral("-")})
        .out;
}

// A word as `pdftotext -bbox` reads it: its box in points from the page's
// top-left corner, and the page (from 1) it is on.
struct PdfWord {
    int page = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    QString text;
};

inline QList<PdfWord> pdfWords(const QString& file)
{
    const QString html = runTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file,
                                  QStringLiteral("-")})
                             .out;
    static const QRegularExpression word(QStringLiteral(
        "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    int page = 0;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        text.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        words.append(PdfWord{page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                             m.captured(4).toDouble(), text});
    }
    return words;
}

// Every pair of words of one page whose boxes overlap by more than tolerance
// points both ways, described.
inline QStringList pdfWordsOverlapping(const QList<PdfWord>& words, double tolerance = 0.1)
{
    QStringList out;
    for (qsizetype i = 0; i < words.size(); ++i)
        for (qsizetype j = i + 1; j < words.size(); ++j) {
            const PdfWord& a = words[i];
            const PdfWord& b = words[j];
            if (a.page != b.page)
                continue;
            const double dx = std::min(a.x2, b.x2) - std::max(a.x1, b.x1);
            const double dy = std::min(a.y2, b.y2) - std::max(a.y1, b.y1);
            if (dx > tolerance && dy > tolerance)
                out << QStringLiteral("page %1: \"%2\" x \"%3\" at %4, %5").arg(a.page).arg(a.text, b.text).arg(a.x1).arg(a.y1);
        }
    return out;
}

} // namespace testsupport
