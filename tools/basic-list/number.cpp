// LIST's number printing, after the rules of the OS floating-point package (FASC).
#include "number.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace basiclist {
namespace {

constexpr int kDigits = 10;
constexpr unsigned char kSignBit = 0x80;
constexpr unsigned char kExponentBits = 0x7F;
constexpr int kExcess = 64;
// The exponents written as plain decimals: 0.01 <= x < 1E10.
constexpr int kFirstPlain = 0x3F;
constexpr int kLastPlain = 0x44;

// The ten mantissa digits as characters; a nibble above 9 (a damaged constant)
// comes out as the character after '9' that the package would write.
std::string digitsOf(const unsigned char *bcd) {
  std::string d;
  for (int i = 1; i <= kDigits / 2; ++i) {
    d += static_cast<char>('0' + (bcd[i] >> 4));
    d += static_cast<char>('0' + (bcd[i] & 0x0F));
  }
  return d;
}

std::string withoutTrailingZeros(std::string s) {
  while (!s.empty() && s.back() == '0') s.pop_back();
  return s;
}

// Plain decimal: the point after 2(E-63) digits.
std::string plainText(const std::string &digits, int exponent) {
  const std::size_t point = static_cast<std::size_t>(2 * (exponent - (kExcess - 1)));
  std::string whole = digits.substr(0, point);
  const std::size_t significant = whole.find_first_not_of('0');
  whole = significant == std::string::npos ? "" : whole.substr(significant);
  const std::string fraction = withoutTrailingZeros(digits.substr(point));
  if (fraction.empty()) return whole.empty() ? "0" : whole;
  return (whole.empty() ? "0" : whole) + "." + fraction;
}

// Scientific: the first digit (the first mantissa digit dropped when it is 0), the
// point and the rest, 'E' and the decimal exponent in two digits at least.
std::string scientificText(const std::string &digits, int exponent) {
  int decimalExponent = 2 * (exponent - kExcess);
  std::string d = digits;
  if (d[0] == '0') {
    d.erase(0, 1);
  } else {
    ++decimalExponent;
  }
  std::string text(1, d[0]);
  const std::string rest = withoutTrailingZeros(d.substr(1));
  if (!rest.empty()) text += "." + rest;
  char exponentText[16];
  std::snprintf(exponentText, sizeof exponentText, "E%c%02d", decimalExponent < 0 ? '-' : '+',
                std::abs(decimalExponent));
  return text + exponentText;
}

}  // namespace

std::string numberText(const unsigned char *bcd) {
  if (bcd[0] == 0) return "0";
  const int exponent = bcd[0] & kExponentBits;
  const std::string digits = digitsOf(bcd);
  if (digits.find_first_not_of('0') == std::string::npos) return "0";
  const std::string text = exponent >= kFirstPlain && exponent <= kLastPlain ? plainText(digits, exponent)
                                                                              : scientificText(digits, exponent);
  return (bcd[0] & kSignBit ? "-" : "") + text;
}

std::string hexConstantText(const unsigned char *bcd) {
  double value = 0;
  if (bcd[0] != 0) {
    const int exponent = bcd[0] & kExponentBits;
    for (int i = 1; i <= kDigits / 2; ++i) {
      const int pair = (bcd[i] >> 4) * 10 + (bcd[i] & 0x0F);
      value += pair * std::pow(100.0, exponent - kExcess - (i - 1));
    }
  }
  // Beyond 32 bits nothing is an address any more; the digits stop growing there.
  const double rounded = std::fmin(std::floor(value + 0.5), 4294967295.0);
  const unsigned long n = static_cast<unsigned long>(rounded);
  char text[24];
  std::snprintf(text, sizeof text, "%s$%0*lX", bcd[0] & kSignBit && n != 0 ? "-" : "", n < 256 ? 2 : 4, n);
  return text;
}

}  // namespace basiclist
