/*
 * Tests a name against a wildcard pattern; the list form cuts its text at semicolons and passes
 * each piece to the single matcher until one fits.
 */
#include "wildmatch.h"

#include <cctype>
#include <cstring>
#include <string>

#include "utf8.h"

namespace {

int lower(char c) {
    // The cast matters because tolower is undefined for negative char values other than EOF.
    return std::tolower(static_cast<unsigned char>(c));
}

}  // namespace

bool wildMatch(const char* name, const char* pattern) {
    // Without this case a name with no dot, such as "README", would fail.
    if (std::strcmp(pattern, "*.*") == 0) {
        return true;
    }
    // Greedy matching that backtracks only to the last '*': linear in practice
    // and never recursive.
    const char* star = nullptr;
    const char* retry = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = ++pattern;
            retry = name;
        } else if (*pattern == '?') {
            ++pattern;
            name += utf8::nextUnit(name, 0);  // one character, however many bytes
        } else if (*pattern != '\0' && lower(*pattern) == lower(*name)) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            // The last star takes one more character: "aab" against "*ab" fails at the second a,
            // then matches from there.
            pattern = star;
            retry += utf8::nextUnit(retry, 0);
            name = retry;
        } else {
            return false;
        }
    }
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == '\0';
}

bool wildMatchList(const char* name, const char* list) {
    std::string pattern;
    for (const char* p = list;; ++p) {
        if (*p == ';' || *p == '\0') {
            // Empty pieces, as in "*.atr;;*.xfd", are skipped, so an empty list matches nothing.
            if (!pattern.empty() && wildMatch(name, pattern.c_str())) {
                return true;
            }
            pattern.clear();
            if (*p == '\0') {
                return false;
            }
        } else {
            pattern += *p;
        }
    }
}
