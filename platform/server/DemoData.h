#pragma once

// Internal: the deterministic demo rows of a new database.

#include <QByteArray>
#include <QColor>
#include <QList>

namespace server {

class AdminSession;

struct DemoSummary {
    QList<qint64> companies;
    int suppliers = 0;
    int invoices = 0;
    int items = 0;
    int taxLines = 0;
    int titles = 0;
    int assets = 0;
};

// Fills the schemas inside the caller's transaction. Same seed, same rows.
DemoSummary generateDemoData(AdminSession& admin, quint64 seed, int invoices);

// A company logo: a bitmap file (BMP) of width x height pixels.
QByteArray makeLogo(int width, int height, const QColor& base, const QColor& accent, int variant);

} // namespace server
