#pragma once

#include "platform/core/Export.h"

#include <QByteArray>
#include <QString>
#include <exception>

namespace core {

// Any failure with a message the user may read.
class KORVA_EXPORT Error : public std::exception {
public:
    explicit Error(QString message);
    ~Error() override;
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Raised by the database: code is Oracle-style ("ORA-01476"); the message is the
// full text the server gives ("ORA-01476: divisor is equal to zero").
class KORVA_EXPORT DatabaseError : public Error {
public:
    DatabaseError(QString code, const QString& text);
    ~DatabaseError() override;
    const QString& code() const noexcept { return m_code; }

private:
    QString m_code;
};

// A failed text conversion: "'x1' is not a valid integer value".
class KORVA_EXPORT ConvertError : public Error {
public:
    using Error::Error;
    ~ConvertError() override;
};

// Ends an action whose failure the user has already been told about.
// Never shown by any window.
class KORVA_EXPORT SilentAbort : public std::exception {
public:
    ~SilentAbort() override;
    const char* what() const noexcept override { return "silent abort"; }
};

} // namespace core
