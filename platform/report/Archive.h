#pragma once

#include "platform/report/Output.h"
#include "platform/report/Run.h"

#include <QString>
#include <memory>

namespace report {

// The engine's archive file (".raf"): the generated pages exactly as they
// were, to be shown, printed or turned into PDF again later without the data.
//
// Format, version 2, written since an archive may pass 4 GB. Every number is
// little-endian.
//
//   header, 16 bytes
//     0   8  magic "KRVRAF\r\n"
//     8   2  u16 format version (2)
//    10   6  reserved, 0
//   pages, in order, each as it was made (so the writer keeps none):
//     f64 width mm, f64 height mm,
//     u32 text length in UTF-16 units, the text (UTF-16LE),
//     u32 item count, items of 24 bytes each:
//       f32 a, f32 b, f32 c, f32 d   text and picture: x, y, w, h;
//                                    line: x1, y1, x2, y2 (mm)
//       u32 ref    text: offset in the page's text; line: weight in
//                  points as f32 bits; picture: picture index
//       u16 length text: length in UTF-16 units; otherwise 0
//       u16 meta   bits 0-1 kind (0 text, 1 line, 2 picture),
//                  bits 2-3 alignment (0 left, 1 right, 2 centre),
//                  bits 4-15 font index (text)
//   directory
//     str    title (print job name)
//     f64    created, days since 1899-12-30 (core::DateTime)
//     u32    font count, then per font:
//              str family, f64 size in points, u8 flags (1 bold, 2 italic)
//     u32    picture count, then per picture:
//              u32 format (QImage::Format), u32 length, PNG bytes
//     u32    page count, then per page u64 its offset in the file
//   trailer, 16 bytes
//     u64    offset of the directory in the file
//     u32    CRC-32 (IEEE) of everything between header and trailer
//     4      "END!"
//
//   str = u32 length in bytes + UTF-8 bytes.
//
// Version 1, still read (and written on request, for older readers, when it
// fits its 32-bit length): the header's bytes 12-15 hold the u32 length of
// the body; the body is the directory's title, date, fonts and pictures, then
// u32 page count and the pages; the trailer is the u32 CRC-32 of the body
// and "END!".
//
// A reader refuses, with a clear message and without crashing, a file that is
// not an archive, one of a later version, and one whose length, checksum or
// any count, offset or index does not hold. It checks every page when it
// opens the file, then keeps only where each page starts: pages are read
// again from the file as they are asked for.
constexpr quint16 kArchiveVersion = 2;

// Writes the selected pages, each as it comes; core::Error when the file
// cannot be written or no page is selected. Version 1 (older readers) keeps
// the pages until the end and refuses, before writing, what its 32-bit
// length cannot hold.
void writeArchive(PageSource& source, const QString& fileName, const PageRange& pages = PageRange(),
                  quint16 version = kArchiveVersion);

// Reads an archive back as a page source of every page it holds. A page it
// gives stays valid while the next few pages are asked for (a version-2
// archive is read from its file page by page).
std::unique_ptr<PageSource> readArchive(const QString& fileName);

} // namespace report
