#include "platform/report/TextMetrics.h"

#include "platform/core/Errors.h"
#include "platform/report/FontFallback.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <array>

namespace report {

namespace {

constexpr double kDpi = TextMetrics::kBasisDpi;
constexpr double kPxToMm = 25.4 / kDpi;

// The measuring device: only its resolution matters.
QImage& device()
{
    static QImage image = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        img.setDotsPerMeterX(qRound(kDpi / 0.0254));
        img.setDotsPerMeterY(qRound(kDpi / 0.0254));
        return img;
    }();
    return image;
}

QString resolvedFamily(const QString& family)
{
    // Fontconfig maps Arial to Liberation Sans by itself; say it outright so a
    // machine without that alias still measures with the same face.
    static const bool hasArial = QFontDatabase::families().contains(QStringLiteral("Arial"), Qt::CaseInsensitive);
    if (!hasArial && family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    return family;
}

} // namespace

struct TextMetrics::Entry {
    Font font;
    QFontMetricsF metrics;
    std::array<float, 256> advance{}; // Latin-1 advances in px, no kerning
    float widest = 0;
    double lineHeightMm = 0;
    double lineSpacingMm = 0;
    double ascentMm = 0;
    double spaceMm = 0;

    Entry(const Font& f, const QFont& qf) : font(f), metrics(qf, &device())
    {
        for (int c = 0; c < 256; ++c) {
            advance[size_t(c)] = float(metrics.horizontalAdvance(QChar(c)));
            widest = std::max(widest, advance[size_t(c)]);
        }
        widest = std::max(widest, float(metrics.maxWidth()));
        lineHeightMm = metrics.height() * kPxToMm;
        lineSpacingMm = metrics.lineSpacing() * kPxToMm;
        ascentMm = metrics.ascent() * kPxToMm;
        spaceMm = metrics.horizontalAdvance(QLatin1Char(' ')) * kPxToMm;
    }

    // Widths of whole texts as Qt measures them (shaped, kerned), kept: a
    // report measures the same captions and values over and over, and
    // shaping is by far the dearest part of laying out a text.
    QHash<QString, qreal> widths;
    static constexpr qsizetype kMaxWidths = 1 << 14; // a few MB at most per font

    qreal widthPx(QStringView text)
    {
        QString key = text.toString();
        const auto found = widths.constFind(key);
        if (found != widths.constEnd())
            return *found;
        if (widths.size() >= kMaxWidths)
            widths.clear();
        const qreal w = metrics.horizontalAdvance(key);
        widths.insert(key, w);
        return w;
    }

    double estimatePx(QStringView text) const
    {
        double sum = 0;
        for (QChar ch : text)
            sum += ch.unicode() < 256 ? advance[ch.unicode()] : widest;
        return sum;
    }
};

TextMetrics& TextMetrics::instance()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw core::Error(QCoreApplication::translate(
            "report", "O gerador de relatórios precisa de uma aplicação gráfica em execução."));
    static TextMetrics metrics;
    return metrics;
}

TextMetrics::TextMetrics() = default;

QFont TextMetrics::qfont(const Font& font, double pointSize)
{
    QFont f(resolvedFamily(font.family));
    f.setPointSizeF(pointSize);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

int TextMetrics::basisPixelSize(double pointSize)
{
    return std::max(1, qRound(pointSize * kDpi / 72.0));
}

double TextMetrics::drawnSize(double pointSize)
{
    return basisPixelSize(pointSize) * 72.0 / kDpi;
}

TextMetrics::Entry& TextMetrics::entry(const Font& font)
{
    if (m_last && m_last->font == font)
        return *m_last;
    for (auto& e : m_entries) {
        if (e->font == font) {
            m_last = e.get();
            return *e;
        }
    }
    m_entries.push_back(std::make_unique<Entry>(font, qfont(font, font.size)));
    m_last = m_entries.back().get();
    return *m_last;
}

double TextMetrics::lineHeight(const Font& font)
{
    return entry(font).lineHeightMm;
}

double TextMetrics::lineSpacing(const Font& font)
{
    return entry(font).lineSpacingMm;
}

double TextMetrics::ascent(const Font& font)
{
    return entry(font).ascentMm;
}

double TextMetrics::width(const Font& font, QStringView text)
{
    if (text.isEmpty())
        return 0;
    Entry& e = entry(font);
    if (FontFallback::instance().covers(font, text))
        return e.widthPx(text) * kPxToMm;
    return mixedWidthPx(e, text) * kPxToMm;
}

qreal TextMetrics::mixedWidthPx(Entry& e, QStringView text)
{
    // Characters the font lacks are measured in the faces that draw them,
    // piece by piece, as every output draws them.
    QString key = text.toString();
    if (auto found = e.widths.constFind(key); found != e.widths.constEnd())
        return *found;
    qreal w = 0;
    for (const FontFallback::Piece& p : FontFallback::instance().split(e.font, text))
        w += entry(p.font).widthPx(p.shown);
    if (e.widths.size() >= Entry::kMaxWidths)
        e.widths.clear();
    e.widths.insert(key, w);
    return w;
}

bool TextMetrics::fits(const Font& font, QStringView text, double width)
{
    Entry& e = entry(font);
    const double limitPx = width / kPxToMm;
    if (!FontFallback::instance().covers(font, text))
        return mixedWidthPx(e, text) <= limitPx + 0.5;
    const double estimate = e.estimatePx(text);
    // Kerning only narrows ordinary text, and not by anything like 3 %.
    if (estimate <= limitPx * 0.97)
        return true;
    return e.widthPx(text) <= limitPx + 0.5;
}

qsizetype TextMetrics::fittingPrefix(const Font& font, QStringView text, double width)
{
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fits(font, text.first(mid), width))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

qsizetype TextMetrics::fittingSuffix(const Font& font, QStringView text, double width)
{
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fits(font, text.last(mid), width))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

QStringList TextMetrics::wrap(const Font& font, QStringView text, double width)
{
    QStringList out;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (true) {
        // One paragraph: up to the next CR or LF.
        qsizetype end = pos;
        while (end < n && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        const QStringView para = text.mid(pos, end - pos);
        if (para.trimmed().isEmpty()) {
            out << QString();
        } else {
            qsizetype lineStart = 0;
            qsizetype lineEnd = -1; // end of the last word on the line
            qsizetype i = 0;
            const qsizetype m = para.size();
            while (i < m) {
                while (i < m && para[i].isSpace())
                    ++i;
                if (i >= m)
                    break;
                const qsizetype wordStart = i;
                while (i < m && !para[i].isSpace())
                    ++i;
                const qsizetype wordEnd = i;
                if (lineEnd < 0) {
                    lineEnd = wordEnd; // the first word always stands on the line
                    continue;
                }
                if (fits(font, para.mid(lineStart, wordEnd - lineStart), width)) {
                    lineEnd = wordEnd;
                } else {
                    out << para.mid(lineStart, lineEnd - lineStart).toString();
                    lineStart = wordStart;
                    lineEnd = wordEnd;
                }
            }
            if (lineEnd >= 0)
                out << para.mid(lineStart, lineEnd - lineStart).toString();
        }
        if (end >= n)
            break;
        // CR LF counts as one break.
        if (text[end] == QLatin1Char('\r') && end + 1 < n && text[end + 1] == QLatin1Char('\n'))
            ++end;
        pos = end + 1;
        if (pos >= n) {
            // A final break leaves no extra empty line behind it.
            break;
        }
    }
    for (QString& line : out)
        line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return out;
}

} // namespace report
