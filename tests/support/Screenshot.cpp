/*
 * Renders a widget to a PNG only when the environment names a folder; a failed save gives the same
 * empty string as a skipped one.
 */
#include "Screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace testsupport {

QString saveScreenshot(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("NOTAS_SCREENSHOTS");
    if (folder.isEmpty() || !window)
        return QString();
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    return window->grab().save(file, "PNG") ? file : QString();
}

} // namespace testsupport
