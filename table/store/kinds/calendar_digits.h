#pragma once
// The fixed-width digits of the calendar kinds' file forms.

#include <cstddef>
#include <string_view>

namespace table::calendar_digits {

// The value of the `count` decimal digits at the start of `text`, or -1 when one is not a digit.
inline int read(std::string_view text, std::size_t count) {
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Writes `value` as `count` digits, with leading zeros.
inline char* write(int value, std::size_t count, char* out) {
    for (std::size_t i = count; i-- > 0;) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + count;
}

}  // namespace table::calendar_digits
