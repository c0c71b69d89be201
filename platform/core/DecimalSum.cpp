#include "platform/core/DecimalSum.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace core {

namespace {

using Int128 = __int128;

// Below 10^37 a sum in units still takes one more 15-digit value without overflow.
constexpr int kMaxDigits = 37;
constexpr int kMaxScale = 30;

Int128 pow10(int n)
{
    Int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

Int128 absolute(Int128 v)
{
    return v < 0 ? -v : v;
}

// value = digits * 10^exponent, with digits of at most 15 decimal digits and
// no trailing zero: the decimal the double stands for.
void decimalOf(double value, long long& digits, int& exponent)
{
    char buf[40];
    // d.dddddddddddddde±x: fifteen significant digits, correctly rounded.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string text(buf, res.ptr);
    const size_t e = text.find('e');
    long long d = 0;
    bool negative = false;
    for (size_t i = 0; i < e; ++i) {
        const char c = text[i];
        if (c == '-')
            negative = true;
        else if (c >= '0' && c <= '9')
            d = d * 10 + (c - '0');
    }
    int exp = std::atoi(text.c_str() + e + 1) - 14;
    while (d != 0 && d % 10 == 0) {
        d /= 10;
        ++exp;
    }
    digits = negative ? -d : d;
    exponent = d == 0 ? 0 : exp;
}

} // namespace

bool DecimalSum::rescale(int scale)
{
    if (scale <= m_scale)
        return true;
    if (scale > kMaxScale)
        return false;
    const Int128 factor = pow10(scale - m_scale);
    const Int128 limit = pow10(kMaxDigits);
    if (m_units != 0 && absolute(m_units) >= limit / factor)
        return false;
    m_units *= factor;
    m_scale = scale;
    return true;
}

void DecimalSum::add(double value)
{
    m_binary += value;
    if (m_inexact)
        return;
    if (!std::isfinite(value)) {
        m_inexact = true;
        return;
    }
    long long digits = 0;
    int exponent = 0;
    decimalOf(value, digits, exponent);
    if (digits == 0)
        return;
    if (!rescale(std::max(0, -exponent))) {
        m_inexact = true;
        return;
    }
    const int shift = exponent + m_scale; // >= 0 after the rescale
    const Int128 limit = pow10(kMaxDigits);
    if (shift > kMaxDigits - 15) {
        m_inexact = true;
        return;
    }
    m_units += Int128(digits) * pow10(shift);
    if (absolute(m_units) >= limit)
        m_inexact = true;
}

double DecimalSum::value() const
{
    if (m_inexact)
        return double(m_binary);
    // The units as decimal text, read back by the C library, which rounds
    // correctly to the nearest double.
    Int128 u = absolute(m_units);
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(u % 10)));
        u /= 10;
    } while (u != 0);
    std::string text = m_units < 0 ? "-" : "";
    text += digits;
    text += 'e';
    text += std::to_string(-m_scale);
    return std::strtod(text.c_str(), nullptr);
}

} // namespace core
