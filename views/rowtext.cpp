#include "views/rowtext.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "disk/filecoll.h"
#include "disk/recovery.h"

namespace {

constexpr char markedGlyph = '\x7F';
constexpr char deletedGlyph = '\x12';
constexpr unsigned char inverseBit = 0x80;
// The code whose glyph the font gives ATASCII 0 (the heart).
constexpr unsigned char shownForZero = 0x80;

char stateGlyph(signed char state) {
    auto s = static_cast<unsigned char>(state);
    char c = ' ';
    if (s & fsLocked) c = '*';
    if (s & fsSubDir) c = '>';
    if (s & fsDeleted) c = deletedGlyph;
    return c;
}

// The design's widths of the number and the length, which every listing keeps.
constexpr int minNumberDigits = 2;
constexpr int minLengthDigits = 6;
// "65535 left", the most a recovery's text holds.
constexpr int recoveryWidth = 10;
const char* const recoveryHeader = "Recovery";
constexpr std::uint32_t decimalBase = 10;

int digitsOf(std::uint32_t n) {
    int digits = 1;
    for (; n >= decimalBase; n /= decimalBase) {
        ++digits;
    }
    return digits;
}

// A stored field as it is, or blank where the entry holds none.
const char* field(const char* s) {
    return s != nullptr ? s : "";
}

// The recovery's piece: text in its column and the divider; none without the column.
std::string recoveryPiece(const TDirColumns& c, const std::string& text) {
    if (c.recovery == 0) {
        return "";
    }
    std::string piece = text.substr(0, static_cast<std::size_t>(c.recovery));
    piece.resize(static_cast<std::size_t>(c.recovery), ' ');
    return piece + "\xB3";
}

}  // namespace

TDirColumns dirColumnsFor(const TEntryLimits& limits, bool withRecovery) {
    return TDirColumns{std::max(minNumberDigits, digitsOf(limits.slot)),
                       std::max(minLengthDigits, digitsOf(limits.length)), withRecovery ? recoveryWidth : 0};
}

std::string dirHeaderText(const TDirColumns& c) {
    char header[120];
    // The number's piece also covers the mark's column and the one before it.
    std::snprintf(header, sizeof header, "%*s\xB3S   Name     \xB3Start\xB3%*s\xB3%s  Date  \xB3  Time  \xB3", c.number + 2,
                  "No", c.length, "Length", recoveryPiece(c, recoveryHeader).c_str());
    return header;
}

std::size_t dirRowShortLen(const TDirColumns& c) {
    // mark, number, divider, state, name, dot, extension, divider, start, divider,
    // length, divider
    return static_cast<std::size_t>(1 + c.number + 1 + 13 + 1 + 5 + 1 + c.length + 1) +
           (c.recovery > 0 ? static_cast<std::size_t>(c.recovery) + 1 : 0);
}

std::size_t dirHeaderShortLen(const TDirColumns& c) {
    return dirRowShortLen(c) + 1;
}

std::size_t dirRowLen(const TDirColumns& c) {
    // date, divider, time, divider
    return dirRowShortLen(c) + 8 + 1 + 8 + 1;
}

std::string dirRowText(const TFile& f, const TDirColumns& c) {
    char row[160];
    // Fields shorter than their width (a name with a zero byte in it) are padded, so
    // that the columns after them stay in place.
    std::snprintf(row, sizeof row, "%c%*u\xB3%c%-8.8s.%-3.3s\xB3%5X\xB3%*lu\xB3%s%02d-%02d-%02d\xB3%02d:%02d:%02d\xB3",
                  f.mark != 0 ? markedGlyph : ' ', c.number, static_cast<unsigned>(f.Num), stateGlyph(f.State),
                  field(f.Name), field(f.Extn), static_cast<unsigned>(f.Start), c.length,
                  static_cast<unsigned long>(f.Length), recoveryPiece(c, recoveryText(f.Recovery)).c_str(), f.Date[0],
                  f.Date[1], f.Date[2], f.Time[0], f.Time[1], f.Time[2]);
    return row;
}

unsigned char sectorScreenCode(unsigned char b) {
    unsigned char code = b >= inverseBit ? static_cast<unsigned char>(b - inverseBit) : b;
    return code == 0 ? shownForZero : code;
}
