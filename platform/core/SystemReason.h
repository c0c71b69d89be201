#pragma once

#include "platform/core/Export.h"

#include <QString>

namespace core {

// The operating system's reason for a failed file operation (an errno value),
// in the user's words rather than the C library's English.
KORVA_EXPORT QString systemReason(int error);

} // namespace core
