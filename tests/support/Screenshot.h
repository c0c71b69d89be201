#pragma once

#include <QString>

class QWidget;

namespace testsupport {

// Saves a picture of a window as <folder>/<name>.png when the environment
// variable NOTAS_SCREENSHOTS names a folder, so a person can look at what a
// test saw; does nothing otherwise. Returns the file written, or empty.
QString saveScreenshot(QWidget* window, const QString& name);

} // namespace testsupport
