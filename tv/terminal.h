// Parts of the ncursesw backend (private to tv/terminal*.cpp; free of <ncurses.h>).
#pragma once

#include <array>
#include <unordered_map>

#include "keydecode.h"

// Which framework key an ncurses key code stands for. Filled from the terminal's
// terminfo entry after the screen is set up.
class TermKeyMap {
public:
    struct Entry {
        TermKey key;
        unsigned mods;
    };

    // Reads the standard and the extended (xterm modifier) key names, defines the
    // keypad's + - * in application mode, and removes the terminal's mouse-report
    // prefix so that reports reach the decoder as bytes.
    void load();
    const Entry* find(int code) const;

private:
    void add(int code, TermKey key, unsigned mods);
    void addExtended(const char* name, TermKey key);
    void defineSequence(const char* seq, TermKey key);

    std::unordered_map<int, Entry> entries_;
};

// Colour pairs and video attributes for the framework's attribute bytes.
class TermColours {
public:
    // Call once after the screen is set up.
    void init();
    // The pair and the attribute bits (ncurses attr_t) for an attribute byte.
    void style(unsigned char attr, short& pair, unsigned long& attrs);
    bool monochrome() const { return mode_ == Mode::Mono; }

private:
    enum class Mode { Mono, Eight, Sixteen };

    short pairFor(int key, int fg, int bg);

    Mode mode_ = Mode::Mono;
    std::array<short, 256> pairs_{};  // pair number by colour key, 0 = not made yet
    short nextPair_ = 1;
};
