#pragma once

#include "QtPrinters.h"

class QApplication;

namespace testsupport {

// The test process's QApplication (Fusion style), created on first use.
// Tests run under QT_QPA_PLATFORM=offscreen, which CTest sets.
QApplication* app();

} // namespace testsupport
