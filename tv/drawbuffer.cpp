/*
 * Builds one row of screen cells in memory from single characters, byte strings or UTF-8 text. The
 * byte writers step over columns outside the buffer, so a negative indent clips text on the left.
 * Both UTF-8 entry points share putUtf8, which does the clipping and hotkey switching and leaves
 * the storing of cells to putUnit.
 */
#include "drawbuffer.h"

#include <algorithm>

void TDrawBuffer::moveChar(int indent, char c, std::uint8_t attr, int count) {
    for (int i = indent; i < indent + count && i < maxViewWidth; ++i) {
        if (!inside(i)) {
            continue;
        }
        // Character and attribute are separate choices: c 0 recolours existing text, attr 0
        // replaces text and keeps its colours.
        if (c != 0) {
            setCode(i, static_cast<std::uint8_t>(c));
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
        setCode(i, static_cast<std::uint8_t>(str[n]));
        if (attr != 0) {
            data[static_cast<std::size_t>(i)].attr = attr;
        }
    }
    // Counts columns passed over left of cell 0 too, so indent plus the result is the next free
    // column.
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
            // Unlike moveStr, this stores the attribute even when it is 0.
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
        setCode(i, s[n]);
        if (attr != 0) {
            data[static_cast<std::size_t>(i)].attr = attr;
        }
    }
}

void TDrawBuffer::putChar(int indent, char c) {
    if (inside(indent)) {
        setCode(indent, static_cast<std::uint8_t>(c));
    }
}

void TDrawBuffer::setCode(int i, std::uint8_t code) {
    TScreenCell& cell = data[static_cast<std::size_t>(i)];
    cell.ch = code;
    // Clears any Unicode character left from earlier text, so that the cell stands for its screen
    // code again.
    cell.uc = 0;
}

void TDrawBuffer::putUnit(int i, const utf8::Unit& u, std::uint8_t attr) {
    TScreenCell& cell = data[static_cast<std::size_t>(i)];
    // A zero ch marks a byte that forms no character.
    if (u.ch == 0) {
        cell.ch = u.byte;
        cell.uc = 0;
    } else {
        // The screen code stays a readable stand-in for code that looks at codes only.
        cell.ch = u.ch < 0x80 ? static_cast<std::uint8_t>(u.ch) : '?';
        cell.uc = u.ch;
    }
    if (attr != 0) {
        cell.attr = attr;
    }
    if (u.width == 2) {
        // Needs i + 1 inside the buffer; putUtf8 ensures this by checking the full width against
        // its limit first.
        TScreenCell& right = data[static_cast<std::size_t>(i + 1)];
        right.ch = ' ';
        right.uc = kWideRightHalf;
        if (attr != 0) {
            right.attr = attr;
        }
    }
}

int TDrawBuffer::moveUtf8(int indent, std::string_view text, std::uint8_t attr, int maxWidth) {
    // A negative maxWidth counts as 0, and the limit is a column, not a width: indent 250 with
    // maxWidth 20 gives min(270, 256) = 256.
    return putUtf8(indent, text, std::min(indent + std::max(maxWidth, 0), maxViewWidth), attr, false);
}

int TDrawBuffer::moveCUtf8(int indent, std::string_view text, std::uint16_t attrs) {
    return putUtf8(indent, text, maxViewWidth, attrs, true);
}

int TDrawBuffer::putUtf8(int indent, std::string_view text, int limit, std::uint16_t attrs, bool hotkeys) {
    const auto normal = static_cast<std::uint8_t>(attrs & 0xFF);
    const auto hot = static_cast<std::uint8_t>(attrs >> 8);
    bool highlight = false;
    int i = indent;
    for (std::size_t at = 0; at < text.size();) {
        if (hotkeys && text[at] == '~') {
            highlight = !highlight;
            ++at;
            continue;
        }
        const utf8::Unit u = utf8::unitAt(text, at);
        // Stops before a character that would not fit whole: with limit 10, a double-width one at
        // column 9 would end at 11, so column 9 stays as it was.
        if (i + u.width > limit) {
            break;
        }
        // Units that start left of the buffer still advance i, which keeps the rest of the text in
        // its proper columns.
        if (i >= 0) {
            putUnit(i, u, highlight ? hot : normal);
        }
        i += u.width;
        at += u.size;
    }
    return i - indent;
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
