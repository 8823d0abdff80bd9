// Attribute bytes (PC text mode: low nibble foreground, high nibble background) to
// ncurses colour pairs and video attributes.
#include <ncurses.h>

#include "terminal.h"

namespace {

// PC colour order (blue is 1, red is 4) to ncurses colour numbers.
const short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                              COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short cursesColour(int pc) { return static_cast<short>(kPcToCurses[pc & 7] + (pc & 8)); }

}  // namespace

void TermColours::init() {
    pairs_.fill(0);
    nextPair_ = 1;
    if (!has_colors() || start_color() != OK || COLORS < 8) {
        mode_ = Mode::Mono;
    } else if (COLORS >= 16 && COLOR_PAIRS > 256) {
        mode_ = Mode::Sixteen;
    } else {
        mode_ = Mode::Eight;
    }
}

short TermColours::pairFor(int key, int fg, int bg) {
    short& pair = pairs_[static_cast<std::size_t>(key)];
    if (pair != 0) {
        return pair;
    }
    // Pair 0 is the terminal's own light grey on black; when the pairs run out,
    // the rest falls back to it.
    if ((fg == COLOR_WHITE && bg == COLOR_BLACK) || nextPair_ >= COLOR_PAIRS) {
        return 0;
    }
    if (init_pair(nextPair_, static_cast<short>(fg), static_cast<short>(bg)) != OK) {
        return 0;
    }
    pair = nextPair_++;
    return pair;
}

void TermColours::style(unsigned char attr, short& pair, unsigned long& attrs) {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x0F;
    attrs = A_NORMAL;
    switch (mode_) {
    case Mode::Sixteen:
        pair = pairFor(attr, cursesColour(fg), cursesColour(bg));
        return;
    case Mode::Eight:
        pair = pairFor((fg & 7) | ((bg & 7) << 3), cursesColour(fg & 7), cursesColour(bg & 7));
        attrs = (fg & 8) ? A_BOLD : A_NORMAL;
        return;
    case Mode::Mono:
        // The monochrome palette: a background means reverse video, a bright
        // foreground bold, foreground 1 underline.
        pair = 0;
        if (bg & 7) {
            attrs |= A_REVERSE;
        }
        if (fg & 8) {
            attrs |= A_BOLD;
        }
        if ((fg & 7) == 1) {
            attrs |= A_UNDERLINE;
        }
        return;
    }
}
