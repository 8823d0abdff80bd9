// The in-memory character generator.
#include "chargen.h"

#include <algorithm>
#include <array>

// Keeps 256 glyph slots in memory for one block. setStandard empties them, setDefined fills a run
// of them and userGlyph8x8 hands one back. They share the single Generator behind generator(),
// where a slot's height, not its rows, tells a loaded glyph from the standard shape.
const TFieldRow fieldTable[kFieldCount] = {
    {"8x14", 14, 8}, {"9x14", 14, 9}, {"8x8 ", 8, 8}, {"8x16", 16, 8}, {"9x16", 16, 9},
};

std::int16_t MaxGen = 0;

namespace {

constexpr int kCodes = 256;
constexpr int kMaxHeight = 32;  // a generator slot holds up to 32 rows

struct Slot {
    int height = 0;  // 0: the standard shape
    std::array<std::uint8_t, kMaxHeight> rows{};
};

struct Generator {
    std::array<Slot, kCodes> block0;
    std::uint8_t shownA = 0, shownB = 0;
};

Generator& generator() {
    static Generator g;
    return g;
}

bool validSize(TFields size) {
    return static_cast<int>(size) < kFieldCount;
}

}  // namespace

int examineCard() {
    MaxGen = 0;
    return 0;
}

int setStandard(TFields size) {
    if (!validSize(size)) {
        return 0;
    }
    generator().block0.fill(Slot());
    return 1;
}

int setDefined(TFields size, std::uint8_t block, std::uint8_t first, int count, const std::uint8_t* data) {
    examineCard();
    // The sum is taken in int and does not wrap at 256: first 200 with count 56 passes, count 57
    // is refused before a slot changes.
    if (!validSize(size) || block > MaxGen || count < 0 || first + count > kCodes ||
        (count > 0 && data == nullptr)) {
        return 0;
    }
    int height = fieldTable[size].height;
    for (int i = 0; i < count; ++i) {
        Slot& s = generator().block0[first + i];
        s.height = height;
        // Clears the lower rows that a taller glyph loaded earlier would leave behind.
        s.rows.fill(0);
        std::copy(data + i * height, data + (i + 1) * height, s.rows.begin());
    }
    return 1;
}

int setGenerator(std::uint8_t a, std::uint8_t b) {
    if (a > MaxGen || b > MaxGen) {
        return 0;
    }
    generator().shownA = a;
    generator().shownB = b;
    return 1;
}

const std::uint8_t* userGlyph8x8(std::uint8_t code) {
    const Slot& s = generator().block0[code];
    return s.height == 8 ? s.rows.data() : nullptr;
}
