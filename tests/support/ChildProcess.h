#pragma once

// Runs part of a test in a forked child, so that its resource limits, signals
// and end touch nothing of the test process.

#include <QByteArray>
#include <functional>
#include <sys/types.h>
#include <utility>

namespace testsupport {

// Runs body(out) in a child, out being the write end of a pipe; the child
// ends with exit status 0 when body returns. parent(pid, in), when given, runs
// in the test process meanwhile with the pipe's read end. Returns what the
// child wrote on the pipe and its wait status.
std::pair<QByteArray, int> inChild(const std::function<void(int out)>& body,
                                   const std::function<void(pid_t pid, int in)>& parent = {});

} // namespace testsupport
