#pragma once

#include <QString>
#include <memory>

class QTemporaryDir;

namespace testsupport {

// A fresh folder for one test under $KORVA_TEST_TMP (the system's temporary
// folder when unset), named after the running test and removed with this
// object unless $KORVA_KEEP_TMP is set.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    QString path() const;
    QString filePath(const QString& name) const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace testsupport
