// Key codes of a PC keyboard (US layout): which scan code each character's key has.
#include "event.h"

namespace {

// Scan codes of the printable ASCII characters 0x20-0x7E, shifted or not.
const uchar kScanOfPrintable[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

// Control characters 0x1B-0x1F come from Esc and Ctrl with [ \ ] 6 -.
const uchar kScanOfControl[5] = {0x01, 0x2B, 0x1B, 0x07, 0x0C};

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

ushort make(uchar scan, uchar ch) { return static_cast<ushort>((scan << 8) | ch); }

// Alt with a digit has its own scan codes: Alt-1 0x78 ... Alt-9 0x80, Alt-0 0x81.
uchar altDigitScan(char c) { return static_cast<uchar>(c == '0' ? 0x81 : 0x78 + (c - '1')); }

}  // namespace

ushort scanCodeOf(char c) {
    if (!isAsciiLetter(c) && !isAsciiDigit(c)) {
        return 0;
    }
    return kScanOfPrintable[static_cast<uchar>(c) - 0x20];
}

ushort keyCodeOfChar(uchar c) {
    if (c >= 0x20 && c <= 0x7E) {
        return make(kScanOfPrintable[c - 0x20], c);
    }
    if (c == 0x00) {
        return make(0x03, 0);  // Ctrl-@
    }
    if (c == 0x08) {
        return kbBack;
    }
    if (c == 0x09) {
        return kbTab;
    }
    if (c == 0x0D) {
        return kbEnter;
    }
    if (c <= 0x1A) {
        return make(static_cast<uchar>(scanCodeOf(static_cast<char>('A' + c - 1))), c);
    }
    if (c <= 0x1F) {
        return make(kScanOfControl[c - 0x1B], c);
    }
    if (c == 0x7F) {
        return kbCtrlBack;
    }
    return c;  // characters beyond ASCII have no key of their own
}

ushort getAltCode(char c) {
    if (isAsciiDigit(c)) {
        return make(altDigitScan(c), 0);
    }
    if (isAsciiLetter(c)) {
        return make(static_cast<uchar>(scanCodeOf(c)), 0);
    }
    return 0;
}

char getAltChar(ushort keyCode) {
    if ((keyCode & 0xFF) != 0) {
        return 0;
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        if (getAltCode(c) == keyCode) {
            return c;
        }
    }
    for (char c = '0'; c <= '9'; ++c) {
        if (getAltCode(c) == keyCode) {
            return c;
        }
    }
    return 0;
}

char getCtrlChar(ushort keyCode) {
    const uchar ch = keyCode & 0xFF;
    if (ch < 1 || ch > 26) {
        return 0;
    }
    const char letter = static_cast<char>('A' + ch - 1);
    return (keyCode >> 8) == scanCodeOf(letter) ? letter : 0;
}
