#include "platform/server/Decimal.h"

#include "platform/server/OraError.h"
#include "platform/server/OracleText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace server {

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr double kLargest = 1e126;  // NUMBER holds less than this
constexpr double kSmallest = 1e-130; // and rounds anything closer to zero to zero
// Whole doubles below this are exact, and so is their sum or difference.
constexpr double kExactWhole = 4.5e15;

// floor(log10(x)) for a finite x > 0.
int decimalExponent(double x)
{
    // From the binary exponent: 2^b <= x < 2^(b+1) puts the decimal one at
    // floor(b log10 2) or the next, which the table of powers tells apart.
    const int b = std::ilogb(x);
    if (b >= 0 && b < 73) {
        const int e = (b * 1233) >> 12;
        return e + 1 <= 22 && x >= kPow10[e + 1] ? e + 1 : e;
    }
    if (b < 0 && b > -73) {
        const int e = -((-b * 1233 + 4095) >> 12); // floor(b log10 2), b negative
        // x * 10^-(e+1) < 1 tells whether x lies below 10^(e+1); exact enough
        // here, where only the rounding place depends on it.
        return -(e + 1) <= 22 && x * kPow10[-(e + 1)] >= 1.0 ? e + 1 : e;
    }
    return int(std::floor(std::log10(x)));
}

// v rounded half away from zero to a multiple of 10^place.
double roundAtPlace(double v, int place)
{
    if (place <= 0 && place >= -22) {
        // Both steps round correctly: the scaled value is a whole number of at
        // most 16 digits, and its quotient by an exact power of ten is the
        // double nearest to the decimal.
        const double scale = kPow10[-place];
        const double scaled = v * scale;
        if (std::fabs(scaled) < 9e15) {
            // Near a tie the product may have rounded onto it or off it
            // (...134.4999 scaled to ...134.5): the shortest decimal that
            // stands for v decides, half away from zero, as a decimal
            // server rounds the value v stands for.
            if (std::fabs(std::fabs(scaled - std::trunc(scaled)) - 0.5) < 1e-3)
                return roundDecimal(v, -place);
            return std::round(scaled) / scale;
        }
    } else if (place > 0 && place <= 22) {
        const double scale = kPow10[place];
        return std::round(v / scale) * scale;
    }
    // Far from 1: through the decimal text, which the C library rounds correctly.
    const int digits = decimalExponent(std::fabs(v)) - place + 1;
    if (digits <= 0)
        return 0.0;
    if (digits > 17)
        return v;
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", digits - 1, v);
    return std::strtod(text, nullptr);
}

} // namespace

void checkNumberRange(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= kLargest)
        oraRaise("ORA-01426", QStringLiteral("numeric overflow"));
}

double decimalResult(double value)
{
    if (value == 0.0)
        return 0.0;
    checkNumberRange(value);
    const double magnitude = std::fabs(value);
    if (magnitude < kSmallest)
        return 0.0;
    if (magnitude < kExactWhole && value == std::trunc(value))
        return value;
    const double r = roundAtPlace(value, decimalExponent(magnitude) - (kSignificantDigits - 1));
    checkNumberRange(r);
    return r;
}

double decimalSum(double a, double b, double result)
{
    if (result == 0.0)
        return 0.0;
    checkNumberRange(result);
    const double magnitude = std::fabs(result);
    if (magnitude < kSmallest)
        return 0.0;
    if (magnitude < kExactWhole && result == std::trunc(result))
        return result;
    const double larger = std::max(std::fabs(a), std::fabs(b));
    const double r = roundAtPlace(result, decimalExponent(std::max(larger, magnitude)) - (kSignificantDigits - 1));
    checkNumberRange(r);
    return r;
}

} // namespace server
