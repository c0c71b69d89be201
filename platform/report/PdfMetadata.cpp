/*
 * Supplies two pieces that a PDF/A document carries besides its pages: the XMP metadata packet,
 * built as text from the title, producer and creation time, and the sRGB colour profile, read from
 * the program's resources. The two functions are independent and keep no state.
 */
#include "platform/report/PdfMetadata.h"

#include "platform/core/Errors.h"
#include "platform/report/PdfSyntax.h"

#include <QCoreApplication>
#include <QFile>

namespace report {

namespace {

// Escapes text for XML in a single pass over the source, so the ampersands of the entities it adds
// are not escaped again. The result is UTF-8, as the packet needs.
QByteArray xmlText(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default:
            // XML 1.0 has no place for other control characters.
            if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
                out += QChar(0xFFFD);
            else
                out += c;
        }
    }
    return out.toUtf8();
}

} // namespace

// Title and producer are free text and must go through xmlText(), or a single & or < would break
// the XML; the date is inserted as formatted. Creation and modification get the same time, as the
// file is written once. The pdfaid entries declare the document as PDF/A-1, level B, so the rest
// of the file has to keep to that standard.
QByteArray xmpPacket(const QString& title, const QString& producer, const QDateTime& created)
{
    const QByteArray when = pdf::xmpDate(created);
    QByteArray x = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                   "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                   "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                   "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                   "<dc:format>application/pdf</dc:format>\n"
                   "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">";
    x += xmlText(title);
    x += "</rdf:li></rdf:Alt></dc:title>\n"
         "</rdf:Description>\n"
         "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
         "<xmp:CreateDate>" + when + "</xmp:CreateDate>\n"
         "<xmp:ModifyDate>" + when + "</xmp:ModifyDate>\n"
         "</rdf:Description>\n"
         "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
         "<pdf:Producer>";
    x += xmlText(producer);
    x += "</pdf:Producer>\n"
         "</rdf:Description>\n"
         "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
         "<pdfaid:part>1</pdfaid:part>\n"
         "<pdfaid:conformance>B</pdfaid:conformance>\n"
         "</rdf:Description>\n"
         "</rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>";
    return x;
}

QByteArray srgbProfile()
{
    // Built in from Debian's icc-profiles-free (see CMakeLists.txt).
    QFile file(QStringLiteral(":/report/sRGB.icc"));
    // A missing profile ends in an exception rather than an empty array, so a caller cannot go on
    // to embed nothing by mistake.
    if (!file.open(QIODevice::ReadOnly))
        throw core::Error(QCoreApplication::translate("report", "O perfil de cores sRGB não está disponível."));
    return file.readAll();
}

} // namespace report
