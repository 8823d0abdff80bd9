// The console font: building the extended font, and keeping it on the console
// only while Korvan has the terminal.
#include "convert/consolefont.h"

#include "tv/codepage.h"
#include "tv/termhooks.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Adds 8x8 glyphs to the console's own font and swaps that font on and off the console.
// ShowConsoleGlyphs saves font and map, builds the extended font, puts it on and registers the
// terminal hooks. Two flags in the shared state keep the steps apart: active means the glyphs are
// wanted, onConsole that they are loaded now. putBack clears only onConsole, so onResume can load
// the same font again, while RestoreConsoleFont ends the use altogether.
constexpr unsigned kGlyphRows = 8;
constexpr unsigned kCodes = 256;

// Bit 7 is the leftmost pixel: x = 10 reads bit 5 of byte 1.
bool bitAt(const std::uint8_t* row, unsigned x) {
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

// The free font positions in the order they are taken (see buildExtendedFont).
std::vector<unsigned> freePositions(unsigned charcount, const std::vector<TUnicodePair>& map) {
    std::vector<bool> used(consoleMaxGlyphs, false);
    for (const TUnicodePair& p : map) {
        if (p.fontpos < consoleMaxGlyphs) {
            used[p.fontpos] = true;
        }
    }
    std::vector<unsigned> out;
    // Positions past the console's own glyphs come first, so an own glyph is overwritten only when
    // those run out. With charcount 512 this loop adds nothing and only unmapped positions below
    // are offered.
    for (unsigned pos = charcount; pos < consoleMaxGlyphs; ++pos) {
        if (!used[pos]) out.push_back(pos);
    }
    for (unsigned pos = 0; pos < charcount; ++pos) {
        if (!used[pos]) out.push_back(pos);
    }
    return out;
}

// The size check keeps the copy in buildExtendedFont inside data: 256 glyphs 8 pixels wide need
// 256 x 32 x 1 = 8192 bytes.
bool fontFits(const TConsoleFont& f) {
    return f.width >= 1 && f.width <= consoleMaxWidth && f.height >= 1 && f.height <= consoleGlyphPitch &&
           f.charcount <= consoleMaxGlyphs &&
           f.data.size() >= std::size_t{f.charcount} * consoleGlyphPitch * consoleRowBytes(f.width);
}

// What the console shows while Korvan runs, and what it showed before.
struct ConsoleState {
    std::unique_ptr<TConsoleFontService> service;  // null: the kernel's, made when first needed
    TConsoleFont saved;
    std::vector<TUnicodePair> savedMap;
    TExtendedFont loaded;
    bool active = false;                 // ShowConsoleGlyphs succeeded and nothing took it back
    // Atomic because putBack may run in a signal handler.
    std::atomic<bool> onConsole{false};  // the extended font is on the console now
    bool atExitSet = false;
};

ConsoleState& state() {
    static ConsoleState s;
    return s;
}

TConsoleFontService& service() {
    ConsoleState& s = state();
    if (s.service == nullptr) {
        s.service = makeKernelConsoleFont(STDOUT_FILENO);
    }
    return *s.service;
}

bool onLinuxConsole() {
    const char* term = std::getenv("TERM");
    return term != nullptr && (std::strcmp(term, "linux") == 0 || std::strncmp(term, "linux-", 6) == 0);
}

void showCodes(const TExtendedFont& f) {
    codepage::clearConsoleGlyphs();
    for (unsigned code = 0; code < kCodes; ++code) {
        if (f.shownAs[code] != 0) {
            codepage::setConsoleGlyph(static_cast<std::uint8_t>(code), f.shownAs[code]);
        }
    }
}

// The console's own font and map back. Async-signal-safe: system calls on data
// prepared before.
void putBack() {
    ConsoleState& s = state();
    // The exchange lets one caller do the restoring; a second call finds false and sends nothing.
    // A true flag also means that service and the saved data are set, since putOn comes after
    // both.
    if (s.onConsole.exchange(false)) {
        s.service->SetFont(s.saved);
        s.service->ReplaceMap(s.savedMap);
    }
}

bool putOn() {
    ConsoleState& s = state();
    if (!s.service->SetFont(s.loaded.font)) {
        return false;
    }
    // Set before the map is touched, so that a refused AddToMap, or a signal between the two
    // steps, still gets the saved font put back.
    s.onConsole = true;
    if (!s.service->AddToMap(s.loaded.map)) {
        putBack();
        return false;
    }
    return true;
}

void onResume() {
    ConsoleState& s = state();
    if (s.active && !putOn()) {
        s.active = false;  // the console would not take it back: Unicode characters, then
        codepage::clearConsoleGlyphs();
    }
}

void restoreAtExit() {
    RestoreConsoleFont();
}

const TTerminalHooks consoleHooks = {
    nullptr, putBack, onResume, RestoreConsoleFont, putBack,
};

}  // namespace

std::vector<std::uint8_t> scaleGlyph(const std::uint8_t rows[8], unsigned width, unsigned height) {
    const unsigned rowBytes = consoleRowBytes(width);
    std::vector<std::uint8_t> out(std::size_t{rowBytes} * height, 0);
    for (unsigned y = 0; y < height; ++y) {
        // Integer scaling repeats rows unevenly when height is no multiple of 8: at height 14,
        // glyph rows 3 and 7 are drawn once and the others twice. Columns scale the same way, so
        // at width 9 only the leftmost one is doubled.
        const std::uint8_t* src = &rows[y * kGlyphRows / height];
        for (unsigned x = 0; x < width; ++x) {
            if (bitAt(src, x * 8 / width)) {
                out[y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return out;
}

int buildExtendedFont(const TConsoleFont& console, const std::vector<TUnicodePair>& consoleMap, const TGlyphSet& glyphs,
                      TExtendedFont& out) {
    if (!fontFits(console)) {
        return 0;
    }
    std::vector<unsigned> codes;
    for (unsigned code = 0; code < kCodes; ++code) {
        if (glyphs[code] != nullptr) codes.push_back(code);
    }
    std::vector<unsigned> free = freePositions(console.charcount, consoleMap);
    if (codes.empty() || codes.size() > free.size()) {
        return 0;
    }
    const unsigned rowBytes = consoleRowBytes(console.width);
    const std::size_t glyphBytes = std::size_t{consoleGlyphPitch} * rowBytes;
    unsigned highest = 0;
    // The free list can turn back to low positions after the high ones, so the last position taken
    // need not be the highest.
    for (std::size_t i = 0; i < codes.size(); ++i) highest = std::max(highest, free[i]);
    out.font.width = console.width;
    out.font.height = console.height;
    // One glyph past the console's count makes the font 512 glyphs, not just as many as needed:
    // charcount 256 with highest 300 gives 512. If all positions lie below charcount, the count
    // stays.
    out.font.charcount = std::max(console.charcount, highest >= console.charcount ? consoleMaxGlyphs : 0u);
    out.font.data.assign(out.font.charcount * glyphBytes, 0);
    std::copy(console.data.begin(), console.data.begin() + console.charcount * glyphBytes, out.font.data.begin());
    out.map.clear();
    out.shownAs.fill(0);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        std::vector<std::uint8_t> cell = scaleGlyph(glyphs[codes[i]], console.width, console.height);
        std::uint8_t* slot = &out.font.data[free[i] * glyphBytes];
        // A position below charcount still holds the unmapped console glyph copied above, so its
        // whole pitch is cleared first.
        std::fill(slot, slot + glyphBytes, 0);
        std::copy(cell.begin(), cell.end(), slot);
        const char32_t cp = consoleGlyphBase + codes[i];
        out.map.push_back(TUnicodePair{static_cast<std::uint16_t>(cp), static_cast<std::uint16_t>(free[i])});
        out.shownAs[codes[i]] = cp;
    }
    return 1;
}

std::unique_ptr<TConsoleFontService> setConsoleFontService(std::unique_ptr<TConsoleFontService> replacement) {
    // Must come before the exchange of services: putBack works through state().service, which has
    // to be the one that loaded the font.
    RestoreConsoleFont();
    std::unique_ptr<TConsoleFontService> previous = std::move(state().service);
    state().service = std::move(replacement);
    return previous;
}

int ShowConsoleGlyphs(const TGlyphSet& glyphs) {
    // Without this, GetFont below would save the earlier extended font as the console's own.
    RestoreConsoleFont();
    if (!terminalRunning() || !onLinuxConsole()) {
        return 0;
    }
    ConsoleState& s = state();
    TConsoleFontService& svc = service();
    // The order matters: both saves and the build come before putOn, so a refusal there leaves the
    // console untouched.
    if (!svc.GetFont(s.saved) || !svc.GetMap(s.savedMap) || !buildExtendedFont(s.saved, s.savedMap, glyphs, s.loaded) ||
        !putOn()) {
        return 0;
    }
    s.active = true;
    showCodes(s.loaded);
    addTerminalHooks(&consoleHooks);
    if (!s.atExitSet) {
        // atexit returns 0 on success, so a failed registration is tried again at the next call.
        // The state was constructed before this point, hence the handler runs before its
        // destruction.
        s.atExitSet = std::atexit(restoreAtExit) == 0;
    }
    return 1;
}

void RestoreConsoleFont() {
    ConsoleState& s = state();
    if (!s.active) {
        return;
    }
    // Cleared first so that onResume no longer reloads the font. If a child program has the
    // console, putBack finds nothing to do, but the codes and hooks are still reset.
    s.active = false;
    putBack();
    codepage::clearConsoleGlyphs();
    removeTerminalHooks(&consoleHooks);
}

bool ConsoleFontLoaded() {
    return state().active;
}
