/*
 * Moves the options between a SparamsData record and four entries of a settings file. Loading and
 * saving spell the section and entry names separately, so a name changed in one function must
 * change in the other. Loading has no failure result, while saving joins the results of its four
 * writes into one.
 */
#include "options.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "iniconf.h"

namespace {

// The standard decimal conversion: leading blanks, a sign and the leading
// digits; anything else gives 0. Out-of-range numbers saturate instead of
// overflowing.
int decimalValue(const std::string& text) {
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

std::uint16_t readNumber(const char* section, const char* entry, const std::string& iniName) {
    std::string text;
    GetProfileString(section, entry, "0", text, iniName);
    // The cast keeps the low 16 bits and enforces no range: 65537 loads as 1 and -1 as 65535.
    return static_cast<std::uint16_t>(decimalValue(text));
}

// Copies text into a buffer of size bytes, cut to fit, always terminated.
void copyToBuffer(char* buffer, std::size_t size, const std::string& text) {
    // size must be at least 1. With size 4096, a text of 4095 characters is kept whole and one of
    // 4096 loses its last.
    std::size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

bool writeNumber(const char* section, const char* entry, std::uint16_t value,
                 const std::string& iniName) {
    return WriteProfileString(section, entry, std::to_string(value), iniName) == 0;
}

}  // namespace

int loadOptions(SparamsData& params, const std::string& iniName, const std::string& defaultDir) {
    params.showOnOpen = readNumber("Wyglad", "Okna", iniName);
    params.showDeleted = readNumber("Wyglad", "Usuniete", iniName);
    std::string dir;
    GetProfileString("Zachowywanie", "Katalog", defaultDir, dir, iniName);
    copyToBuffer(params.outputDir, sizeof params.outputDir, dir);
    params.driveNo = readNumber("Odczyt", "Stacja", iniName);
    return 1;
}

int saveOptions(const SparamsData& params, const std::string& iniName) {
    bool ok = writeNumber("Wyglad", "Okna", params.showOnOpen, iniName);
    // The write stands before "&& ok" so that it still runs after an earlier one has failed.
    ok = writeNumber("Wyglad", "Usuniete", params.showDeleted, iniName) && ok;
    std::string dir(params.outputDir, strnlen(params.outputDir, sizeof params.outputDir));
    ok = WriteProfileString("Zachowywanie", "Katalog", dir, iniName) == 0 && ok;
    ok = writeNumber("Odczyt", "Stacja", params.driveNo, iniName) && ok;
    return ok ? 1 : 0;
}
