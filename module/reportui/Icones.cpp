/*
 * Draws the tool bar icons in code instead of loading picture files. Each public function passes
 * its strokes to drawn, which repeats them at several pixel sizes, and pen and triangle supply the
 * shared line style and arrow shape. Every call builds a new icon, and it needs the application
 * object to exist because QPixmap does.
 */
#include "module/reportui/Icones.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace notas::icones {

namespace {
const QColor kNavy(0, 0, 128);
const QColor kSteel(70, 110, 160);

// Draws on a 24 x 24 canvas and keeps a 16 and a 24 pixel version.
QIcon drawn(const std::function<void(QPainter&)>& paint)
{
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Coordinates stay in 24 units whatever the size: at 16 pixels they shrink to two thirds,
        // at 32 they grow by a third.
        p.scale(size / 24.0, size / 24.0);
        paint(p);
        // Painting has to end before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPen pen(const QColor& color, double width = 2.0)
{
    QPen p(color, width);
    // The round cap also turns the single points of marcadores into round dots.
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// A solid triangle pointing right (dir = 1) or left (dir = -1) centred on x.
void triangle(QPainter& p, double x, int dir)
{
    // With x = 12 and dir = 1 the corners are (8, 6), (16, 12) and (8, 18); dir = -1 mirrors them
    // around x.
    QPainterPath path;
    path.moveTo(x - 4 * dir, 6);
    path.lineTo(x + 4 * dir, 12);
    path.lineTo(x - 4 * dir, 18);
    path.closeSubpath();
    p.fillPath(path, kNavy);
}
} // namespace

QIcon sair()
{
    return drawn([](QPainter& p) {
        p.setPen(pen(kSteel));
        p.drawRect(QRectF(4, 3, 10, 18)); // the door
        p.setPen(pen(kNavy));
        p.drawLine(QPointF(10, 12), QPointF(21, 12));
        p.drawLine(QPointF(17, 8), QPointF(21, 12));
        p.drawLine(QPointF(17, 16), QPointF(21, 12));
    });
}

QIcon visualiza()
{
    return drawn([](QPainter& p) {
        p.setPen(pen(kSteel));
        p.drawRect(QRectF(3, 2, 13, 17)); // a page
        p.setPen(pen(kNavy, 2.5));
        p.drawEllipse(QPointF(13, 13), 4.5, 4.5); // and a lens over it
        // The handle starts just outside the rim, which crosses the diagonal near 16.2.
        p.drawLine(QPointF(16.5, 16.5), QPointF(21, 21));
    });
}

QIcon imprime()
{
    return drawn([](QPainter& p) {
        p.setPen(pen(kSteel, 1.5));
        p.drawRect(QRectF(7, 3, 10, 6)); // paper in
        p.setPen(pen(kNavy));
        p.drawRoundedRect(QRectF(3, 9, 18, 8), 2, 2); // the body
        p.setPen(pen(kSteel, 1.5));
        // Starts at 15 while the body ends at 17, so the sheet seems to come out of it; no brush
        // is set, so both outlines stay visible.
        p.drawRect(QRectF(7, 15, 10, 6)); // paper out
    });
}

QIcon primeira()
{
    return drawn([](QPainter& p) {
        // The bar spans 6 to 8.5 and the triangle 10 to 18. The icon of ultima is this one
        // mirrored around x = 12, so the two should change together.
        p.fillRect(QRectF(6, 6, 2.5, 12), kNavy);
        triangle(p, 14, -1);
    });
}

QIcon anterior()
{
    return drawn([](QPainter& p) { triangle(p, 12, -1); });
}

QIcon proxima()
{
    return drawn([](QPainter& p) { triangle(p, 12, 1); });
}

QIcon ultima()
{
    return drawn([](QPainter& p) {
        triangle(p, 10, 1);
        p.fillRect(QRectF(15.5, 6, 2.5, 12), kNavy);
    });
}

QIcon ok()
{
    return drawn([](QPainter& p) {
        p.setPen(pen(QColor(20, 120, 40), 3));
        p.drawLine(QPointF(4, 13), QPointF(10, 19));
        p.drawLine(QPointF(10, 19), QPointF(20, 5));
    });
}

QIcon cancela()
{
    return drawn([](QPainter& p) {
        p.setPen(pen(QColor(170, 30, 30), 3));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
    });
}

QIcon pesquisa()
{
    return drawn([](QPainter& p) {
        p.setPen(pen(kNavy, 2.5));
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
    });
}

// A list of entries, the second one indented.
QIcon marcadores()
{
    return drawn([](QPainter& p) {
        p.setPen(pen(kNavy, 2.0));
        for (int i = 0; i < 4; ++i) {
            // The rows fall at 5, 9.7, 14.4 and 19.1, which keeps the last one inside the canvas.
            const double y = 5 + i * 4.7;
            // Rows 0 and 3 start at 4, rows 1 and 2 are indented to 8; all the lines end at 21.
            const double x = i % 3 == 0 ? 4 : 8;
            p.drawPoint(QPointF(x, y));
            p.drawLine(QPointF(x + 3.5, y), QPointF(21, y));
        }
    });
}

} // namespace notas::icones
