/*
 * Keeps one string per row and paints them in one colour; Update only stores and compares, so new
 * text appears at the next draw.
 */
#include "infoline.h"

#include <utility>

#include "tv/group.h"

namespace {

// The strip's colour: entry 9 of the application's palette, never blinking.
constexpr std::uint8_t kInfoColor = 9;

}  // namespace

TInfoLine::TInfoLine(const TRect& bounds) : TView(bounds), infoPtrs(static_cast<std::size_t>(std::max(0, size.y))) {
    // Both horizontal edges follow the owner's bottom, so the height, and with it the row count
    // fixed above, stays the same.
    growMode = gfGrowLoY | gfGrowHiY | gfGrowHiX;
}

void TInfoLine::draw() {
    std::uint8_t color = owner != nullptr ? owner->mapColor(kInfoColor) : mapColor(kInfoColor);
    color &= 0x7F;
    for (int y = 0; y < size.y; ++y) {
        TDrawBuffer b;
        b.moveChar(0, ' ', color, size.x);
        // The conditional yields a temporary copy, which the reference keeps alive until the row
        // is written.
        const std::string& s = y < static_cast<int>(infoPtrs.size()) ? infoPtrs[static_cast<std::size_t>(y)] : std::string();
        b.moveUtf8(0, s, color, size.x);  // the texts name PC paths as well as Atari files
        writeLine(0, y, size.x, 1, b);
    }
}

bool TInfoLine::Update(const char* row0, const char* row1) {
    // A std::string must not be built from null, so null becomes an empty row.
    return Update(std::vector<std::string>{row0 != nullptr ? row0 : "", row1 != nullptr ? row1 : ""});
}

bool TInfoLine::Update(const std::vector<std::string>& rows) {
    bool changed = false;
    // Bounded by the stored rows: with two, a third string is ignored and a single one blanks the
    // second.
    for (std::size_t k = 0; k < infoPtrs.size(); ++k) {
        std::string row = k < rows.size() ? rows[k] : std::string();
        if (row != infoPtrs[k]) {
            infoPtrs[k] = std::move(row);
            changed = true;
        }
    }
    return changed;
}
