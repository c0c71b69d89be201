/*
 * Collects a forked child's pipe output and wait status: the parent drops its write end, reads
 * until end of file, then reaps the child.
 */
#include "support/ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

std::pair<QByteArray, int> inChild(const std::function<void(int)>& body, const std::function<void(pid_t, int)>& parent)
{
    int pipefd[2];
    if (::pipe(pipefd) != 0)
        return {QByteArray("<no pipe>"), -1};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipefd[0]);
        body(pipefd[1]);
        ::_exit(0);
    }
    ::close(pipefd[1]);
    if (parent)
        parent(pid, pipefd[0]);
    // Draining before waitpid lets a child write more than the pipe holds without blocking
    // forever.
    QByteArray out;
    char buf[512];
    ssize_t n;
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0)
        out.append(buf, n);
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {out, status};
}

} // namespace testsupport
