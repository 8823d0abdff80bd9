#include "drawbuffer.h"

void TDrawBuffer::moveChar(int indent, char c, std::uint8_t attr, int count) {
    for (int i = indent; i < indent + count && i < maxViewWidth; ++i) {
        if (!inside(i)) {
            continue;
        }
        if (c != 0) {
            data[static_cast<std::size_t>(i)].ch = static_cast<std::uint8_t>(c);
        }
        if (attr != 0) {
            data[static_cast<std::size_t>(i)].attr = attr;
        }
    }
}

int TDrawBuffer::moveStr(int indent, const char* str, std::uint8_t attr, int maxWidth) {
    int n = 0;
    for (; str[n] != '\0' && n < maxWidth && indent + n < maxViewWidth; ++n) {
        int i = indent + n;
        if (!inside(i)) {
            continue;
        }
        data[static_cast<std::size_t>(i)].ch = static_cast<std::uint8_t>(str[n]);
        if (attr != 0) {
            data[static_cast<std::size_t>(i)].attr = attr;
        }
    }
    return n;
}

int TDrawBuffer::moveCStr(int indent, const char* str, std::uint16_t attrs) {
    std::uint8_t normal = static_cast<std::uint8_t>(attrs & 0xFF);
    std::uint8_t hot = static_cast<std::uint8_t>(attrs >> 8);
    bool highlight = false;
    int i = indent;
    for (const char* p = str; *p != '\0' && i < maxViewWidth; ++p) {
        if (*p == '~') {
            highlight = !highlight;
            continue;
        }
        if (inside(i)) {
            data[static_cast<std::size_t>(i)] = TScreenCell{static_cast<std::uint8_t>(*p), highlight ? hot : normal};
        }
        ++i;
    }
    return i - indent;
}

void TDrawBuffer::moveBuf(int indent, const void* source, std::uint8_t attr, int count) {
    const auto* s = static_cast<const std::uint8_t*>(source);
    for (int n = 0; n < count && indent + n < maxViewWidth; ++n) {
        int i = indent + n;
        if (!inside(i)) {
            continue;
        }
        data[static_cast<std::size_t>(i)].ch = s[n];
        if (attr != 0) {
            data[static_cast<std::size_t>(i)].attr = attr;
        }
    }
}

void TDrawBuffer::putChar(int indent, char c) {
    if (inside(indent)) {
        data[static_cast<std::size_t>(indent)].ch = static_cast<std::uint8_t>(c);
    }
}

void TDrawBuffer::putAttribute(int indent, std::uint8_t attr) {
    if (inside(indent)) {
        data[static_cast<std::size_t>(indent)].attr = attr;
    }
}

int cstrLen(const char* s) {
    int n = 0;
    for (; *s != '\0'; ++s) {
        if (*s != '~') {
            ++n;
        }
    }
    return n;
}
