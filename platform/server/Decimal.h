#pragma once

// The server's NUMBER is decimal; the stand-in computes with doubles and takes
// every result back to the decimal it stands for, at 15 significant digits
// (the most a double holds for any decimal). So 0.1 + 0.2 is 0.3 here too.
// Beyond NUMBER's range the server raises ORA-01426; below it a value is 0.

namespace server {

inline constexpr int kSignificantDigits = 15;

// A product, quotient or function result, to 15 significant digits.
double decimalResult(double value);

// a + b or a - b (given as result): to the 15th significant digit of the larger
// operand, so the noise of a cancellation ("1000000.1 - 1000000") goes too.
double decimalSum(double a, double b, double result);

// ORA-01426 when a value lies beyond NUMBER's range (or is not finite).
void checkNumberRange(double value);

} // namespace server
