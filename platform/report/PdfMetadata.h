#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace report {

// The XMP packet of an archival PDF (PDF/A-1, level B): title, producer and
// dates as the document information gives them.
QByteArray xmpPacket(const QString& title, const QString& producer, const QDateTime& created);

// The sRGB colour profile (IEC 61966-2.1, ICC version 2) of the output intent.
QByteArray srgbProfile();

} // namespace report
