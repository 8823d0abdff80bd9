// printf-style formatting into a std::string of whatever length the text needs.
#pragma once

#include <cstdarg>
#include <string>

std::string formatted(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string formattedV(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));
