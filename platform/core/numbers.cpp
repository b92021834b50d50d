/*
 * Supports converting between decimal text and floating point. One function tells from the source
 * characters whether an infinite or zero result came from a number out of range; the other writes
 * a float in few characters that still read back as the same value.
 */
#include "platform/core/numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace siren {

bool OverflowedOrUnderflowed(const char* first, const char* last, double value) {
    if (std::isinf(value)) {
        for (const char* p = first; p != last; ++p) {
            if (*p == 'i' || *p == 'I') return false;  // "inf" itself
        }
        return true;
    }
    if (value != 0) return false;
    // Stops at the exponent, whose digits say nothing about zero: "1e-999" read as 0 underflowed,
    // but "0e5" is a true zero.
    for (const char* p = first; p != last && *p != 'e' && *p != 'E'; ++p) {
        if (*p >= '1' && *p <= '9') return true;
    }
    return false;
}

std::string ShortFloat(float v) {
    if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    // The fewest significant digits that read back as v.
    char sci[32];
    int digits = 1;
    // Nine significant digits identify any float, so that count needs no test.
    for (; digits < 9; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, double(v));
        if (std::strtof(sci, nullptr) == v) break;
    }
    // When the loop runs out at nine, `sci` still holds the eight-digit try, so it is printed
    // again.
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, double(v));
    // sci is "[-]d[.ddd]e[+-]XX": split it into sign, digits and exponent.
    std::string text(sci);
    const bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    const size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    const int exponent = std::atoi(text.c_str() + e + 1);
    if (mantissa.size() > 1) mantissa.erase(1, 1);  // the point
    // Scientific as to_chars writes it: at least two exponent digits.
    std::string scientific = mantissa.substr(0, 1);
    if (mantissa.size() > 1) scientific += "." + mantissa.substr(1);
    char exp[8];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += exp;
    std::string fixed;
    const int n = int(mantissa.size());
    if (exponent < 0) {
        // 1.5e-03 has the digits "15" and exponent -3, giving "0." + "00" + "15".
        fixed = "0." + std::string(size_t(-exponent - 1), '0') + mantissa;
    } else if (exponent + 1 >= n) {
        // 1.5e+04 needs 4 + 1 - 2 = 3 zeros, giving "15000".
        fixed = mantissa + std::string(size_t(exponent + 1 - n), '0');
    } else {
        fixed =
            mantissa.substr(0, size_t(exponent + 1)) + "." + mantissa.substr(size_t(exponent + 1));
    }
    // A tie goes to the fixed form: 10000 stays "10000", as long as "1e+04", but 100000 becomes
    // "1e+05".
    const std::string& shorter = fixed.size() <= scientific.size() ? fixed : scientific;
    return negative ? "-" + shorter : shorter;
}

}  // namespace siren
