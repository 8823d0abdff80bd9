// Provisional key helpers (replaced by the terminal layer's version).
#include <cctype>

#include "event.h"

namespace {
const char* const kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
const int kRowScan[] = {0x10, 0x1E, 0x2C};
}  // namespace

ushort scanCodeOf(char c) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; kRows[r][i] != '\0'; ++i) {
            if (kRows[r][i] == c) return static_cast<ushort>(kRowScan[r] + i);
        }
    }
    if (c >= '1' && c <= '9') return static_cast<ushort>(0x02 + (c - '1'));
    if (c == '0') return 0x0B;
    if (c == ' ') return 0x39;
    return 0;
}

ushort keyCodeOfChar(uchar c) {
    return static_cast<ushort>((scanCodeOf(static_cast<char>(c)) << 8) | c);
}

ushort getAltCode(char c) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c >= '1' && c <= '9') return static_cast<ushort>(0x7800 + ((c - '1') << 8));
    if (c == '0') return 0x8100;
    ushort s = scanCodeOf(c);
    return (std::isalpha(static_cast<unsigned char>(c)) && s != 0) ? static_cast<ushort>(s << 8) : 0;
}

char getAltChar(ushort keyCode) {
    if ((keyCode & 0xFF) != 0) return 0;
    ushort scan = keyCode >> 8;
    if (scan >= 0x78 && scan <= 0x80) return static_cast<char>('1' + (scan - 0x78));
    if (scan == 0x81) return '0';
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; kRows[r][i] != '\0'; ++i) {
            if (kRowScan[r] + i == scan) return kRows[r][i];
        }
    }
    return 0;
}

char getCtrlChar(ushort keyCode) {
    uchar ch = keyCode & 0xFF;
    return (ch >= 1 && ch <= 26) ? static_cast<char>('A' + ch - 1) : 0;
}
