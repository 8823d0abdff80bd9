// The input of the windows' fuzz target: an image file whose last bytes are also
// read as a script, a byte of settings and then steps of two bytes, each a key
// or a click on the 80 by 50 screen. The seeds that mkseeds writes for the
// target end in scripts made with the helpers below.
//
//   byte         meaning
//   0            settings: bit 0 the ATASCII font, bit 1 deleted entries listed,
//                bit 2 the sector window's characters in ATASCII
//   1 + 2k       step k: bits 0-1 its kind, bits 2-7 the screen row of a click
//                (taken modulo the rows)
//   2 + 2k       a key's index in the table of keys, or a click's screen column
//                (taken modulo the columns)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace windowscript {

constexpr int screenCols = 80;
constexpr int screenRows = 50;
constexpr std::size_t maxSteps = 16;
constexpr std::size_t scriptLen = 1 + 2 * maxSteps;

constexpr std::uint8_t atasciiFont = 0x01;
constexpr std::uint8_t showDeleted = 0x02;
constexpr std::uint8_t atasciiSector = 0x04;

enum StepKind : std::uint8_t {
    stepKey = 0,
    stepClick = 1,
    stepDoubleClick = 2,
    stepRightClick = 3,
};

// The keys a step presses, by index (taken modulo keyCount): the cursor keys, the
// directory window's keys, the application's sector keys, window keys, and
// characters for the sector window's byte entry.
enum Key : std::uint8_t {
    keyUp,
    keyDown,
    keyLeft,
    keyRight,
    keyPgUp,
    keyPgDn,
    keyHome,
    keyEnd,
    keyEnter,
    keyBack,
    keySpace,
    keyGrayPlus,
    keyGrayMinus,
    keyGrayStar,
    keyNextSector,
    keyPrevSector,
    keyTrace,
    keyNextWindow,
    keyClose,
    keyEsc,
    keyDigit0,
    keyDigit7,
    keyLetterA,
    keyLetterf,
    keyLetterx,
    keyCount
};

struct Step {
    std::uint8_t kind;
    std::uint8_t arg;
};

inline Step key(Key k) {
    return Step{stepKey, k};
}

inline Step click(StepKind kind, int x, int y) {
    return Step{static_cast<std::uint8_t>(kind | (y % screenRows) << 2), static_cast<std::uint8_t>(x % screenCols)};
}

// The script's bytes: settings, then the steps (at most maxSteps), padded with
// presses of Esc.
inline std::vector<std::uint8_t> bytes(std::uint8_t settings, const std::vector<Step>& steps) {
    std::vector<std::uint8_t> out{settings};
    for (std::size_t i = 0; i < maxSteps; ++i) {
        Step s = i < steps.size() ? steps[i] : key(keyEsc);
        out.push_back(s.kind);
        out.push_back(s.arg);
    }
    return out;
}

}  // namespace windowscript
