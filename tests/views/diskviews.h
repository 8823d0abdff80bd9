// What the tests of the disk windows share: a disk held in memory, built from
// the test-image builder's bytes, and the colours of a screen region as text.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "disk/disk.h"
#include "disk/memdev.h"
#include "tests/support/imagebuilder.h"
#include "tv/headless.h"

namespace diskviews {

// Attributes of the blue window's entries that the disk windows use.
constexpr std::uint8_t aNormal = 0x17;    // entry 1
constexpr std::uint8_t aActive = 0x1F;    // entry 2
constexpr std::uint8_t aPage = 0x31;      // entry 4
constexpr std::uint8_t aLabel = 0x1E;     // entry 6
constexpr std::uint8_t aSelected = 0x71;  // entry 7

// A disk on a medium in memory holding the ATR bytes; the medium stays
// reachable through *medium for failures and read-only tests.
inline std::unique_ptr<TAtariDisk> diskOf(const imgbuild::Bytes& atr, TMemoryDevice** medium = nullptr) {
    auto dev = TMemoryDevice::FromImage(atr.data(), atr.size(), true);
    if (medium != nullptr) {
        *medium = dev.get();
    }
    return std::make_unique<TAtariDisk>(std::move(dev), "test.atr");
}

// Each cell of the region as the legend's letter for its attribute ('?' for
// any other), rows joined by '\n': colours compared as text.
inline std::string colours(const THeadlessBackend& s, int x0, int y0, int x1, int y1,
                           const std::map<std::uint8_t, char>& legend) {
    std::string out;
    for (int y = y0; y < y1; ++y) {
        if (y > y0) out += '\n';
        for (int x = x0; x < x1; ++x) {
            auto it = legend.find(s.attrAt(x, y));
            out += it != legend.end() ? it->second : '?';
        }
    }
    return out;
}

}  // namespace diskviews
