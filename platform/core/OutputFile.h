#pragma once

#include "platform/core/Export.h"

#include <QIODevice>
#include <QString>

namespace core {

// A file written whole or not at all, the one way every output of the
// programs is written (PDF, archive, JSON, spreadsheet, settings).
//
// The bytes go to an unnamed temporary file in the target's folder (O_TMPFILE)
// or, where the file system has none, to one beside the target under a fresh
// random name, created exclusively (O_EXCL, no link followed), so nothing
// planted in the folder is ever written through; commit() makes them durable,
// links an unnamed one to a fresh hidden name and renames the temporary over
// the target, which replaces the target itself (a link there is replaced, not
// followed). Destroyed without commit(), after a failed write, or when the
// process is ended by SIGTERM or SIGINT, it leaves neither a partial target
// nor the temporary behind; an unnamed one is left by no ending at all (not
// even SIGKILL). SIGXFSZ is ignored from the first output file on, so that a
// file-size limit fails the write (EFBIG) instead of ending the process.
//
// Failures raise core::Error naming the file and the system's reason in the
// user's words ("não há espaço livre no disco").
class KORVA_EXPORT OutputFile : public QIODevice {
public:
    // The permissions of the file made: those of a regular file it replaces,
    // otherwise 0666 less the process's umask.
    static constexpr int kDefaultPermissions = -1;

    // Checks the target as checkTarget() does and creates the temporary file,
    // open for reading and writing.
    explicit OutputFile(const QString& target, int permissions = kDefaultPermissions);
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Flushes the bytes to the disk and puts the file in place. A failure
    // removes the temporary and leaves the target as it was.
    void commit();
    // Removes the temporary; the target is left as it was.
    void discard();

    // The target as given, for messages.
    const QString& target() const { return m_target; }
    // The temporary file's path while it has one (tests, diagnostics): empty
    // while an unnamed one is written.
    const QString& temporaryPath() const { return m_temporary; }
    // Whether new output files may be unnamed (by default where the file
    // system allows); off, every one is named from the start, as on a file
    // system without unnamed files (tests).
    static void setUnnamedTemporaries(bool allowed);
    // A name that opens this very temporary file, for a library that writes
    // only by file name: its open goes through the descriptor, so a link
    // planted at the temporary's name meanwhile is never followed.
    QString descriptorPath() const;

    // What can be known before any work is done: a name is given; its folder
    // exists and can take a new file; the name is not that of a folder or of
    // a special file. Raises core::Error saying which does not hold.
    static void checkTarget(const QString& target);

    // The error raised when writing target failed with errno error.
    [[noreturn]] static void raise(const QString& target, int error);

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;
    // Cuts or extends the file to size bytes (rewriting a tail in place).
    bool resize(qint64 size);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void closeDescriptor();
    void createNamed();
    bool linkTemporary(const QByteArray& native);

    QString m_target;
    QString m_absolute;
    QString m_temporary;
    int m_fd = -1;
    int m_slot = -1;
    int m_mode = 0;
    int m_errno = 0; // the first failed write's reason
};

} // namespace core
