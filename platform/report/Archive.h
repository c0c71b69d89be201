#pragma once

#include "platform/report/Output.h"
#include "platform/report/Run.h"

#include <QString>
#include <memory>

namespace report {

// The engine's archive file (".raf"): the generated pages exactly as they
// were, to be shown, printed or turned into PDF again later without the data.
//
// Format, version 1. Every number is little-endian.
//
//   header, 16 bytes
//     0   8  magic "KRVRAF\r\n"
//     8   2  u16 format version (1)
//    10   2  u16 reserved, 0
//    12   4  u32 length of the body in bytes
//   body
//     str    title (print job name)
//     f64    created, days since 1899-12-30 (core::DateTime)
//     u32    font count, then per font:
//              str family, f64 size in points, u8 flags (1 bold, 2 italic)
//     u32    picture count, then per picture:
//              u32 format (QImage::Format), u32 length, PNG bytes
//     u32    page count, then per page:
//              f64 width mm, f64 height mm,
//              u32 text length in UTF-16 units, the text (UTF-16LE),
//              u32 item count, items of 24 bytes each:
//                f32 a, f32 b, f32 c, f32 d   text and picture: x, y, w, h;
//                                             line: x1, y1, x2, y2 (mm)
//                u32 ref    text: offset in the page's text; line: weight in
//                           points as f32 bits; picture: picture index
//                u16 length text: length in UTF-16 units; otherwise 0
//                u16 meta   bits 0-1 kind (0 text, 1 line, 2 picture),
//                           bits 2-3 alignment (0 left, 1 right, 2 centre),
//                           bits 4-15 font index (text)
//   trailer, 8 bytes
//     u32    CRC-32 (IEEE) of the body
//     4      "END!"
//
//   str = u32 length in bytes + UTF-8 bytes.
//
// A reader refuses, with a clear message and without crashing, a file that is
// not an archive, one of a later version, and one whose length, checksum or
// any count, offset or index does not hold.
constexpr quint16 kArchiveVersion = 1;

// Writes the selected pages; core::Error when the file cannot be written or
// no page is selected.
void writeArchive(PageSource& source, const QString& fileName, const PageRange& pages = PageRange());

// Reads an archive back as a page source whose pages are all there.
std::unique_ptr<PageSource> readArchive(const QString& fileName);

} // namespace report
