// printf-style text as a std::string, for the tools' messages and reports.
// Header-only.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace tools {

__attribute__((format(printf, 1, 2))) inline std::string formatted(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char small[256];
  va_list again;
  va_copy(again, args);
  const int n = vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::string text;
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
    text = small;
  } else if (n >= 0) {
    text.resize(static_cast<std::size_t>(n) + 1);
    vsnprintf(&text[0], text.size(), format, again);
    text.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return text;
}

}  // namespace tools
