// SolutionCurrent.h - the solution current: what the operator measured and
// typed in, in mA, and every form the run needs of it (the settings file's
// thousandths, the device counts the target is made of, the entry's text).
//
// The current is kept as the single-precision float read from the entry;
// each form is derived from it here and nowhere else. A form that an
// integer cannot hold (not a number, infinity, beyond the integer's range)
// is none: every conversion to an integer goes through the one rule of
// SolutionCurrent.cpp, so the forms treat the edges alike.
#pragma once

#include <cstdint>
#include <optional>

namespace calibration {

// The procedure reads the entry's first 99 characters. Its text is UTF-8,
// up to four bytes a character: the buffer holds 99 of any kind, so that a
// character outside ASCII is never cut off and the check always sees it.
inline constexpr int SOLUTION_ENTRY_CHARACTERS = 99;
inline constexpr int SOLUTION_ENTRY_SIZE = 4 * SOLUTION_ENTRY_CHARACTERS + 1; // terminator included
inline constexpr float SOLUTION_CURRENT_MIN = 6.0f;                           // mA, accepted
inline constexpr float SOLUTION_CURRENT_MAX = 19.5f;                          // mA, accepted

// Text of the entry as start-up shows it: "%1.2f" of any float, sign and
// terminator included.
inline constexpr int SOLUTION_CURRENT_TEXT_SIZE = 64;

class SolutionCurrent {
  public:
    constexpr explicit SolutionCurrent(float milliAmps) : mA(milliAmps) {}

    // Checks the operator's entry and reads the current from it. `text` is
    // changed in place: every space is removed. Valid is a non-empty text
    // of digits and points only that begins with a digit or with a point
    // and a digit; the current is the number at its start ("12.5.3" gives
    // 12.5), read as "%f" does in the C locale (digits beyond float range
    // give infinity, or 0 when they are all after the point). None when
    // the text is not valid.
    [[nodiscard]] static std::optional<SolutionCurrent> FromEntry(char *text);
    // The settings file's value: thousandths divided by 1000 in single
    // precision (14899 gives 14.899f).
    [[nodiscard]] static SolutionCurrent FromThousandths(int thousandths);

    [[nodiscard]] float MilliAmps() const { return mA; }
    // SOLUTION_CURRENT_MIN to SOLUTION_CURRENT_MAX, both included.
    [[nodiscard]] bool Accepted() const;
    // trunc(mA * 1000) with the product in double precision (14.9 gives
    // 14899), for the settings file; none when that is not an int.
    [[nodiscard]] std::optional<int> Thousandths() const;
    // trunc((mA - 4) * 64) with both operations in single precision: the
    // device counts the current stands for (14.9 gives 697); none when that
    // is not an unsigned 32-bit count (below 4 mA among others). Every
    // accepted current has counts.
    [[nodiscard]] std::optional<uint32_t> Counts() const;
    // "%1.2f" in the C locale whatever the process's locale, so that the
    // entry always reads back (14.899f gives "14.90", -0.001f "-0.00").
    // `out` holds SOLUTION_CURRENT_TEXT_SIZE bytes.
    void Text(char (&out)[SOLUTION_CURRENT_TEXT_SIZE]) const;

  private:
    float mA;
};

} // namespace calibration
