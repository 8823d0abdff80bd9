#include "utf8.h"

#include <algorithm>

namespace utf8 {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Combining marks and characters of no width, by block; scripts beyond these are
// left to the terminal, which shows what it cannot place as a replacement.
// clang-format off
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x202A, 0x202E}, {0x2060, 0x206F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF}, {0xE0000, 0xE0FFF},
};

// East Asian wide and full-width characters, and the pictographs terminals draw wide.
constexpr Range kDoubleWidth[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};
// clang-format on

template <std::size_t N>
bool inRanges(const Range (&ranges)[N], char32_t c) {
    const Range* end = ranges + N;
    const Range* r = std::lower_bound(ranges, end, c, [](const Range& x, char32_t v) { return x.last < v; });
    return r != end && r->first <= c;
}

std::uint8_t byteAt(std::string_view s, std::size_t i) {
    return static_cast<std::uint8_t>(s[i]);
}

}  // namespace

std::size_t sequenceLength(std::uint8_t lead) {
    return lead < 0x80                    ? 1
           : lead >= 0xC2 && lead <= 0xDF ? 2
           : lead >= 0xE0 && lead <= 0xEF ? 3
           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                          : 0;
}

bool isContinuation(std::uint8_t b) {
    return (b & 0xC0) == 0x80;
}

std::size_t sequenceLength(std::string_view s, std::size_t i) {
    if (i >= s.size()) {
        return 0;
    }
    const std::uint8_t lead = byteAt(s, i);
    const std::size_t n = sequenceLength(lead);
    if (n < 2) {
        return n;  // ASCII is one byte; a byte that begins no character, none
    }
    std::uint8_t low = 0x80;   // bounds of the second byte that keep the form shortest
    std::uint8_t high = 0xBF;  // and the value a character
    switch (lead) {
        case 0xE0: low = 0xA0; break;
        case 0xED: high = 0x9F; break;
        case 0xF0: low = 0x90; break;
        case 0xF4: high = 0x8F; break;
        default: break;
    }
    if (s.size() - i < n || byteAt(s, i + 1) < low || byteAt(s, i + 1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < n; ++k) {
        if (!isContinuation(byteAt(s, i + k))) {
            return 0;
        }
    }
    return n;
}

std::size_t decode(std::string_view s, std::size_t i, char32_t& c) {
    const std::size_t n = sequenceLength(s, i);
    if (n < 2) {
        return 0;  // ASCII and bytes that begin no character are not decoded here
    }
    const std::uint8_t lead = byteAt(s, i);
    char32_t v = lead & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        v = (v << 6) | (byteAt(s, i + k) & 0x3F);
    }
    if (v < 0xA0) {
        return 0;  // C1 controls are never shown as characters
    }
    c = v;
    return n;
}

std::string encode(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

int charWidth(char32_t c) {
    if (inRanges(kZeroWidth, c)) {
        return 0;
    }
    return inRanges(kDoubleWidth, c) ? 2 : 1;
}

Unit unitAt(std::string_view s, std::size_t i) {
    Unit u;
    if (i >= s.size()) {
        return u;
    }
    const std::uint8_t b = byteAt(s, i);
    char32_t c = 0;
    if (b >= 0x20 && b < 0x7F) {
        u.ch = b;
        u.size = 1;
    } else if (b >= 0x80 && (u.size = decode(s, i, c)) > 0) {
        u.ch = c;
    } else {
        u.byte = b;  // a control character or a byte of no character
        u.size = 1;
    }
    // A mark with nothing to sit on still takes a cell of its own.
    u.width = u.ch != 0 ? std::max(charWidth(u.ch), 1) : 1;
    for (;;) {
        const std::size_t n = decode(s, i + u.size, c);
        if (n == 0 || charWidth(c) != 0) {
            return u;
        }
        u.size += n;
    }
}

std::size_t nextUnit(std::string_view s, std::size_t i) {
    return i >= s.size() ? s.size() : i + unitAt(s, i).size;
}

std::size_t prevUnit(std::string_view s, std::size_t i) {
    i = std::min(i, s.size());
    // Units are found forwards: a mark or a continuation byte alone says nothing of
    // where its unit began. An ASCII byte always begins one, so the walk starts at
    // the last one before i.
    std::size_t at = i;
    while (at > 0 && byteAt(s, at - 1) >= 0x80) {
        --at;
    }
    at = at > 0 ? at - 1 : 0;
    std::size_t before = 0;
    while (at < i) {
        before = at;
        at = nextUnit(s, at);
    }
    return before;
}

int cells(std::string_view s) {
    int n = 0;
    for (std::size_t i = 0; i < s.size();) {
        const Unit u = unitAt(s, i);
        n += u.width;
        i += u.size;
    }
    return n;
}

std::size_t skipCells(std::string_view s, int n) {
    std::size_t i = 0;
    int at = 0;
    while (i < s.size() && at < n) {
        const Unit u = unitAt(s, i);
        at += u.width;
        i += u.size;
    }
    return i;
}

std::size_t fitBytes(std::string_view s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) {
        return s.size();
    }
    std::size_t i = 0;
    for (;;) {
        const std::size_t next = nextUnit(s, i);
        if (next > maxBytes || next == i) {
            return i;
        }
        i = next;
    }
}

std::size_t withoutCutEnd(std::string_view s) {
    for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
        const std::size_t at = s.size() - back;
        const std::uint8_t b = byteAt(s, at);
        if (isContinuation(b)) {
            continue;
        }
        return sequenceLength(b) > back ? at : s.size();
    }
    return s.size();
}

std::size_t tailBytes(std::string_view s, int width) {
    int total = cells(s);
    std::size_t i = 0;
    while (i < s.size() && total > width) {
        const Unit u = unitAt(s, i);
        total -= u.width;
        i += u.size;
    }
    return s.size() - i;
}

}  // namespace utf8
