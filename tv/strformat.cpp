/*
 * Formats in two passes, one to measure and one to write; a failed or empty measurement gives an
 * empty string.
 */
#include "strformat.h"

#include <cstdio>

std::string formattedV(const char* fmt, va_list args) {
    va_list again;
    // The first pass uses up args, so the second needs its own copy.
    va_copy(again, args);
    const int len = std::vsnprintf(nullptr, 0, fmt, args);
    std::string out(len > 0 ? static_cast<std::size_t>(len) : 0, '\0');
    if (len > 0) {
        std::vsnprintf(out.data(), out.size() + 1, fmt, again);
    }
    va_end(again);
    return out;
}

std::string formatted(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string out = formattedV(fmt, args);
    va_end(args);
    return out;
}
