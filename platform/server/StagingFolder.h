#pragma once

// A folder built beside the place it is meant for and renamed into it only
// when complete, so an interrupted build never leaves a half-made folder
// there. The temporary folder is ".NAME.criando-PID-XXXXXX" in the target's
// parent: unique, so a leftover never blocks the next build, and removed by
// the next build once the process that made it is gone.

#include <QString>

namespace server {

class StagingFolder {
public:
    // Raises core::Error when target exists and is not an empty folder, or
    // when the temporary folder cannot be made.
    explicit StagingFolder(const QString& target);
    // Removes the temporary folder unless it was committed.
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    QString path() const { return m_path; }
    QString target() const { return m_target; }

    // Flushes every file to the disk, then renames the folder into place.
    // Raises core::Error (with the system's reason) when that fails.
    void commit();

    // Removes the folders of this process not yet committed, and keeps any from
    // being committed after: for a process about to end on a signal. Safe from
    // any thread (not from a signal handler).
    static void abandonAll();

private:
    QString m_target;
    QString m_path;
    bool m_committed = false;
};

} // namespace server
