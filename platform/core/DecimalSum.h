#pragma once

#include "platform/core/Export.h"

namespace core {

// A running sum of decimal values that adds exactly. Each value is taken as
// the decimal it stands for (its 15 significant digits, the most a double
// holds for any decimal, as the database's NUMBER gives it) and added in
// whole units of the finest decimal place seen, so a year of box quantities
// or amounts adds to the figure the database's own sum gives, whatever the
// order. A sum beyond 38 digits goes on in binary floating point.
class KORVA_EXPORT DecimalSum {
public:
    void add(double value);
    void reset() { *this = DecimalSum(); }
    // The sum, as the double nearest to its decimal value.
    double value() const;
    bool exact() const { return !m_inexact; }

private:
    bool rescale(int scale);

    __int128 m_units = 0; // the sum in units of 10^-m_scale
    int m_scale = 0;
    bool m_inexact = false;
    long double m_binary = 0; // the same sum in binary, for when the units overflow
};

} // namespace core
