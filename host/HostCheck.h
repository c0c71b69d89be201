#pragma once

#include "host/HostOptions.h"

#include <QString>
#include <exception>
#include <functional>

// Runs an export (or any step that may raise the module's errors) and turns
// what it raised into one readable line, caught by the exported error types.
// Returns true when nothing was raised.
bool runCaught(const std::function<void()>& step, QString& failure);

// veldoria-host --check: load, hand over, one modeless report dialog shown and
// closed, LibExit, unload; one line per step on standard output. Returns the
// process's exit code: 0 only when every step worked.
int runCheck(const HostOptions& options, const QString& executableFolder);
