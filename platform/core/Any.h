#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/Export.h"
#include "platform/core/FormatSettings.h"

#include <QByteArray>
#include <QString>
#include <variant>

namespace core {

// The module's dynamically typed value. The kinds are told apart exactly as the
// platform's variant does, because some routines accept one integer width and
// refuse another.
class KORVA_EXPORT Any {
public:
    enum class Kind {
        Empty,
        Null,
        Boolean,
        Int8,
        Int16,
        Int32,
        Int64,
        UInt8,
        UInt16,
        UInt32,
        Float,    // 32-bit floating point
        Double,   // 64-bit floating point
        Currency, // fixed point, four decimals
        DateTime,
        String,   // native 8-bit text
        UString,  // native UTF-16 text
        OleStr,   // OLE-automation text: text, but not a native kind
        Bytes,    // binary column contents
    };

    Any() = default; // empty
    Any(bool v) : m_kind(Kind::Boolean), m_value(qint64(v)) {}
    Any(int v) : m_kind(Kind::Int32), m_value(qint64(v)) {}
    Any(qint64 v) : m_kind(Kind::Int64), m_value(v) {}
    Any(double v) : m_kind(Kind::Double), m_value(v) {}
    Any(core::DateTime v) : m_kind(Kind::DateTime), m_value(v.days()) {}
    Any(const QString& v) : m_kind(Kind::UString), m_value(v) {}
    Any(const char* v) : Any(QString::fromUtf8(v)) {}
    Any(const QByteArray& v) : m_kind(Kind::Bytes), m_value(v) {}

    static Any null();
    static Any ofKind(Kind kind, qint64 integer); // integer kinds and Boolean
    static Any ofFloat(float v);
    static Any ofCurrency(double v);
    static Any ofString(const QString& v);  // native 8-bit kind
    static Any ofOleStr(const QString& v);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isNullOrEmpty() const { return isEmpty() || isNull(); }
    bool isInteger() const;
    bool isNumber() const; // integer, floating point or currency
    bool isText() const;   // any of the three text kinds

    // Text form: numbers with the regional decimal separator, dates as the
    // regional short date followed by the time unless it is midnight, empty and
    // null as empty text, Boolean as "True"/"False".
    QString toText(const FormatSettings& settings = regionalSettings()) const;
    // Numeric forms; text converts with the regional settings and raises
    // ConvertError when it is not a number. Null and empty give 0.
    double toDouble() const;
    qint64 toInt64() const;
    core::DateTime toDateTime() const;
    bool toBool() const;
    QByteArray toBytes() const;

    // Same kind and value; used by tests and by the grid's change tracking.
    friend KORVA_EXPORT bool operator==(const Any& a, const Any& b);

private:
    Kind m_kind = Kind::Empty;
    std::variant<std::monostate, qint64, double, QString, QByteArray> m_value;
};

KORVA_EXPORT const char* kindName(Any::Kind kind);

} // namespace core
