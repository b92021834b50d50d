// Text to numbers and back with the same results on every build. Integers go
// through std::from_chars; floating point through fast_float, the same
// algorithm newer standard libraries use, since not every library the game
// is built with has floating-point from_chars.
#pragma once

#include <fast_float/fast_float.h>

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace siren {

struct NumberParse {
    const char* ptr;
    std::errc ec;
};

// Whether a finite, nonzero number in [first, last) was read as infinity or zero.
[[nodiscard]] bool OverflowedOrUnderflowed(const char* first, const char* last, double value);

// from_chars's contract: ptr past the number, ec errc() on success,
// result_out_of_range when it does not fit, invalid_argument for no number.
template <class T>
NumberParse ParseNumberPrefix(const char* first, const char* last, T& out) {
    if constexpr (std::is_floating_point_v<T>) {
        T value{};
        const auto r = fast_float::from_chars(first, last, value);
        if (r.ec != std::errc()) return {r.ptr, r.ec};
        // fast_float rounds to infinity or zero; from_chars calls both out of range.
        if (OverflowedOrUnderflowed(first, r.ptr, double(value))) {
            return {r.ptr, std::errc::result_out_of_range};
        }
        out = value;
        return {r.ptr, r.ec};
    } else {
        const auto r = std::from_chars(first, last, out);
        return {r.ptr, r.ec};
    }
}

// The whole text is one number that fits in T.
template <class T>
bool ParseWholeNumber(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    const NumberParse r = ParseNumberPrefix(text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

// The shortest text that reads back as v, as std::to_chars(v) writes it:
// fixed or scientific, whichever is shorter.
[[nodiscard]] std::string ShortFloat(float v);

}  // namespace siren
