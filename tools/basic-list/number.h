// Numbers of a tokenized BASIC program as LIST prints them.
//
// A constant is six bytes of BCD:
//   byte 0    bit 7 the sign (1 = negative), bits 6-0 the exponent E, a power of 100,
//             excess 64; a byte 00 is the number 0 whatever follows
//   bytes 1-5 the mantissa, ten decimal digits, two a byte, most significant first
// Value = m1 . m2 m3 m4 m5 (base-100 digits, the point after the first) x 100^(E-64).
#pragma once

#include <string>

namespace basiclist {

constexpr int kNumberBytes = 6;

// The constant as the Atari's floating-point package writes it: plain decimal for
// 0.01 <= |x| < 1E10, else scientific with a two-digit exponent (1E+10, 1.5E-05).
std::string numberText(const unsigned char *bcd);

// A Turbo-BASIC XL hex constant: '$' and the value rounded to an integer, in two
// upper-case digits below 256, else four (more when the value needs them).
std::string hexConstantText(const unsigned char *bcd);

}  // namespace basiclist
