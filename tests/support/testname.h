// Table rows are named by sentences; GoogleTest wants identifiers.
#pragma once

#include <cctype>
#include <string>

// "a lone ESC is Esc" -> "ALoneESCIsEsc".
inline std::string testName(const char* sentence) {
    std::string out;
    bool upper = true;
    for (const char* p = sentence; *p != 0; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalnum(c) == 0) {
            upper = true;
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
        upper = false;
    }
    return out;
}
