/*
 * Implements a value that carries a kind tag over a few storage types: whole kinds and Boolean are
 * held as qint64, floating kinds and DateTime as double, text kinds as QString and Bytes as
 * QByteArray. The static makers store the value and then set the tag. The conversions choose by
 * tag and read with std::get, which throws if the stored type differs, so tag and storage must
 * change together.
 */
#include "platform/core/Any.h"

#include "platform/core/Convert.h"
#include "platform/core/Errors.h"
#include "platform/core/Format.h"

#include <cmath>

namespace core {

Any Any::null()
{
    Any a;
    a.m_kind = Kind::Null;
    return a;
}

// The cast to the kind's width wraps values that do not fit: 200 as Int8 is stored as -56 and 300
// as UInt8 as 44. Kinds that are not whole numbers or Boolean throw.
Any Any::ofKind(Kind kind, qint64 integer)
{
    Any a;
    a.m_kind = kind;
    switch (kind) {
    case Kind::Boolean:
        a.m_value = qint64(integer != 0);
        break;
    case Kind::Int8:
        a.m_value = qint64(qint8(integer));
        break;
    case Kind::Int16:
        a.m_value = qint64(qint16(integer));
        break;
    case Kind::Int32:
        a.m_value = qint64(qint32(integer));
        break;
    case Kind::UInt8:
        a.m_value = qint64(quint8(integer));
        break;
    case Kind::UInt16:
        a.m_value = qint64(quint16(integer));
        break;
    case Kind::UInt32:
        a.m_value = qint64(quint32(integer));
        break;
    case Kind::Int64:
        a.m_value = integer;
        break;
    default:
        throw Error(QStringLiteral("Tipo de valor inteiro inválido: %1").arg(QString::fromLatin1(kindName(kind))));
    }
    return a;
}

Any Any::ofFloat(float v)
{
    // Widening keeps the float's exact value, so 0.1f does not turn into the double 0.1.
    Any a{double(v)};
    a.m_kind = Kind::Float;
    return a;
}

// Scales, rounds half away from zero and scales back: 1.23456 becomes 12345.6, then 12346, and is
// stored as 1.2346.
Any Any::ofCurrency(double v)
{
    // Currency keeps four decimals.
    Any a(std::round(v * 10000.0) / 10000.0);
    a.m_kind = Kind::Currency;
    return a;
}

Any Any::ofString(const QString& v)
{
    Any a(v);
    a.m_kind = Kind::String;
    return a;
}

Any Any::ofOleStr(const QString& v)
{
    Any a(v);
    a.m_kind = Kind::OleStr;
    return a;
}

bool Any::isInteger() const
{
    // Boolean is left out although it shares the qint64 storage, so isNumber() is false for it as
    // well.
    switch (m_kind) {
    case Kind::Int8:
    case Kind::Int16:
    case Kind::Int32:
    case Kind::Int64:
    case Kind::UInt8:
    case Kind::UInt16:
    case Kind::UInt32:
        return true;
    default:
        return false;
    }
}

bool Any::isNumber() const
{
    return isInteger() || m_kind == Kind::Float || m_kind == Kind::Double || m_kind == Kind::Currency;
}

bool Any::isText() const
{
    return m_kind == Kind::String || m_kind == Kind::UString || m_kind == Kind::OleStr;
}

// The settings matter for floating kinds and dates only; True and False are fixed words, and the
// default branch serves the whole kinds.
QString Any::toText(const FormatSettings& fs) const
{
    switch (m_kind) {
    case Kind::Empty:
    case Kind::Null:
        return QString();
    case Kind::Boolean:
        return std::get<qint64>(m_value) ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Float:
    case Kind::Double:
    case Kind::Currency:
        return floatToText(std::get<double>(m_value), fs);
    case Kind::DateTime:
        return dateTimeToText(DateTime(std::get<double>(m_value)), fs);
    case Kind::String:
    case Kind::UString:
    case Kind::OleStr:
        return std::get<QString>(m_value);
    case Kind::Bytes:
        // Latin-1 maps each byte to one character, so no byte value is rejected.
        return QString::fromLatin1(std::get<QByteArray>(m_value));
    default:
        return QString::number(std::get<qint64>(m_value));
    }
}

double Any::toDouble() const
{
    switch (m_kind) {
    case Kind::Empty:
    case Kind::Null:
        return 0.0;
    case Kind::Float:
    case Kind::Double:
    case Kind::Currency:
    case Kind::DateTime:
        return std::get<double>(m_value);
    case Kind::String:
    case Kind::UString:
    case Kind::OleStr:
        // Text is read with the regional settings, whichever settings a caller used to write it.
        return strToFloat(std::get<QString>(m_value), regionalSettings());
    case Kind::Bytes:
        throw ConvertError(QStringLiteral("Valor binário não pode ser convertido em número"));
    default:
        return double(std::get<qint64>(m_value));
    }
}

qint64 Any::toInt64() const
{
    switch (m_kind) {
    case Kind::Float:
    case Kind::Double:
    case Kind::Currency:
    case Kind::DateTime:
        return qint64(std::llround(std::get<double>(m_value)));
    case Kind::String:
    case Kind::UString:
    case Kind::OleStr: {
        const QString& s = std::get<QString>(m_value);
        // Trying a whole number first keeps long digit strings exact; other text goes through a
        // double and is rounded, so 2.5 gives 3 and -2.5 gives -3.
        if (auto v = tryStrToInt64(s))
            return *v;
        return qint64(std::llround(strToFloat(s, regionalSettings())));
    }
    default:
        // Whole kinds as they are: a double would lose digits beyond 2^53.
        if (isInteger() || m_kind == Kind::Boolean)
            return std::get<qint64>(m_value);
        return qint64(toDouble());
    }
}

DateTime Any::toDateTime() const
{
    if (isText()) {
        const QString& s = std::get<QString>(m_value);
        DateTime iso;
        // ISO text is tried first because its meaning does not depend on the regional date order.
        if (DateTime::fromIso(s, iso))
            return iso;
        return strToDate(s, regionalSettings());
    }
    // Other kinds use their number as the DateTime's double, so Empty and Null give DateTime(0.0).
    return DateTime(toDouble());
}

bool Any::toBool() const
{
    if (isText()) {
        const QString s = std::get<QString>(m_value).trimmed().toLower();
        if (s == QLatin1String("true"))
            return true;
        if (s == QLatin1String("false"))
            return false;
    }
    // Text other than the two words is judged as a number, so "0" is false and "1" is true.
    return toDouble() != 0.0;
}

QByteArray Any::toBytes() const
{
    if (m_kind == Kind::Bytes)
        return std::get<QByteArray>(m_value);
    // Other kinds yield the UTF-8 bytes of their text form, not their binary storage: the integer
    // 12 gives the two characters "12".
    return toText().toUtf8();
}

bool operator==(const Any& a, const Any& b)
{
    // The kinds must match too: an Int32 5 differs from an Int64 5, and a String from a UString
    // with the same characters.
    return a.m_kind == b.m_kind && a.m_value == b.m_value;
}

const char* kindName(Any::Kind kind)
{
    switch (kind) {
    case Any::Kind::Empty: return "Empty";
    case Any::Kind::Null: return "Null";
    case Any::Kind::Boolean: return "Boolean";
    case Any::Kind::Int8: return "Int8";
    case Any::Kind::Int16: return "Int16";
    case Any::Kind::Int32: return "Int32";
    case Any::Kind::Int64: return "Int64";
    case Any::Kind::UInt8: return "UInt8";
    case Any::Kind::UInt16: return "UInt16";
    case Any::Kind::UInt32: return "UInt32";
    case Any::Kind::Float: return "Float";
    case Any::Kind::Double: return "Double";
    case Any::Kind::Currency: return "Currency";
    case Any::Kind::DateTime: return "DateTime";
    case Any::Kind::String: return "String";
    case Any::Kind::UString: return "UString";
    case Any::Kind::OleStr: return "OleStr";
    case Any::Kind::Bytes: return "Bytes";
    }
    // Reached when the value is none of the named kinds, as after a cast from an arbitrary
    // integer.
    return "?";
}

} // namespace core
