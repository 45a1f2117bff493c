// SolutionCurrent.cpp - the solution current and its forms.
//
// Invariant: a form that is an integer comes from Truncated, which refuses
// what the integer type cannot hold, so no form wraps, saturates or turns a
// NaN into a number.
#include "calibration/SolutionCurrent.h"

#include "genutil/GenUtil.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace calibration {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// trunc(value) when Int holds it; none for NaN, infinity and anything
// beyond Int's range.
template <typename Int> std::optional<Int> Truncated(double value) {
    const double whole = std::trunc(value);
    if (!(whole >= static_cast<double>(std::numeric_limits<Int>::min()) &&
          whole <= static_cast<double>(std::numeric_limits<Int>::max())))
        return std::nullopt;
    return static_cast<Int>(whole);
}

} // namespace

std::optional<SolutionCurrent> SolutionCurrent::FromEntry(char *text) {
    if (text[0] == '\0')
        return std::nullopt;
    if (GEN_UTIL_StripOutSpaceCharacter(text) != 1 ||
        GEN_UTIL_IsStrNumericalAndTheseChars(text, '.', 0, 0, 0, 0, 1) != 1)
        return std::nullopt;
    if (!IsDigit(text[0]) && !(text[0] == '.' && IsDigit(text[1])))
        return std::nullopt;
    // from_chars reads as "%f" does, but never with a locale's decimal comma.
    float value = 0.0f;
    const char *end = text + std::strlen(text);
    const std::errc ec = std::from_chars(text, end, value, std::chars_format::fixed).ec;
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a float: "%f" gives infinity or 0.
        const char *firstNonZero = std::strpbrk(text, "123456789");
        const char *point = std::strchr(text, '.');
        value = firstNonZero != nullptr && (point == nullptr || firstNonZero < point)
                    ? std::numeric_limits<float>::infinity()
                    : 0.0f;
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    return SolutionCurrent(value);
}

SolutionCurrent SolutionCurrent::FromThousandths(int thousandths) {
    return SolutionCurrent(static_cast<float>(thousandths) / 1000.0f);
}

bool SolutionCurrent::Accepted() const {
    return mA >= SOLUTION_CURRENT_MIN && mA <= SOLUTION_CURRENT_MAX;
}

std::optional<int> SolutionCurrent::Thousandths() const {
    return Truncated<int>(static_cast<double>(mA) * 1000.0);
}

std::optional<uint32_t> SolutionCurrent::Counts() const {
    // Assigned to floats so that each operation rounds to single precision.
    const float aboveFloor = mA - 4.0f;
    const float scaled = aboveFloor * 64.0f;
    return Truncated<uint32_t>(scaled);
}

void SolutionCurrent::Text(char (&out)[SOLUTION_CURRENT_TEXT_SIZE]) const {
    const auto [end, ec] = std::to_chars(out, out + sizeof out - 1, mA, std::chars_format::fixed, 2);
    *(ec == std::errc() ? end : out) = '\0';
}

} // namespace calibration
