// ncurses key codes to framework keys.
#include <ncurses.h>

#include <cstdlib>
#include <string>

#include "terminal.h"

namespace {

// A terminfo string capability, or null when the terminal lacks it.
const char* capability(const char* name) {
    // tigetstr has two failure values, null for an absent capability and (char*)-1 for a name that
    // is no string capability; an empty string is folded in too, so callers test only for null.
    char* s = tigetstr(name);
    return s == nullptr || s == reinterpret_cast<char*>(-1) || *s == 0 ? nullptr : s;
}

// A key code not bound to any sequence yet, for keys the terminfo entry lacks.
int freeKeyCode() {
    // In ncurses KEY_MAX is 511, so the search starts at 1023, leaving room above KEY_MAX for the
    // codes ncurses itself gives to extended names.
    for (int code = KEY_MAX + 0x200; code < 0x7FFF; ++code) {
        char* bound = keybound(code, 0);  // allocated by ncurses
        if (bound == nullptr) {
            return code;
        }
        std::free(bound);
    }
    return -1;
}

}  // namespace

// A later call for the same code replaces the earlier entry, so the order of the steps in load()
// decides which meaning wins.
void TermKeyMap::add(int code, TermKey key, unsigned mods) { entries_[code] = Entry{key, mods}; }

void TermKeyMap::load() {
    entries_.clear();
    struct Plain {
        int code;
        TermKey key;
        unsigned mods;
    };
    static const Plain kPlain[] = {
        {KEY_UP, TermKey::Up, 0},           {KEY_DOWN, TermKey::Down, 0},
        {KEY_LEFT, TermKey::Left, 0},       {KEY_RIGHT, TermKey::Right, 0},
        {KEY_HOME, TermKey::Home, 0},       {KEY_END, TermKey::End, 0},
        {KEY_PPAGE, TermKey::PageUp, 0},    {KEY_NPAGE, TermKey::PageDown, 0},
        {KEY_IC, TermKey::Insert, 0},       {KEY_DC, TermKey::Delete, 0},
        {KEY_BACKSPACE, TermKey::Backspace, 0}, {KEY_BTAB, TermKey::BackTab, 0},
        {KEY_ENTER, TermKey::Enter, 0},
        {KEY_A1, TermKey::Home, 0},         {KEY_A3, TermKey::PageUp, 0},
        {KEY_C1, TermKey::End, 0},          {KEY_C3, TermKey::PageDown, 0},
        {KEY_SR, TermKey::Up, tmShift},     {KEY_SF, TermKey::Down, tmShift},
        {KEY_SLEFT, TermKey::Left, tmShift}, {KEY_SRIGHT, TermKey::Right, tmShift},
        {KEY_SHOME, TermKey::Home, tmShift}, {KEY_SEND, TermKey::End, tmShift},
        {KEY_SPREVIOUS, TermKey::PageUp, tmShift}, {KEY_SNEXT, TermKey::PageDown, tmShift},
        {KEY_SIC, TermKey::Insert, tmShift}, {KEY_SDC, TermKey::Delete, tmShift},
    };
    for (const Plain& p : kPlain) {
        add(p.code, p.key, p.mods);
    }
    static const struct {
        const char* name;
        TermKey key;
    } kExtended[] = {
        {"kUP", TermKey::Up},     {"kDN", TermKey::Down},     {"kLFT", TermKey::Left},
        {"kRIT", TermKey::Right}, {"kHOM", TermKey::Home},    {"kEND", TermKey::End},
        {"kPRV", TermKey::PageUp}, {"kNXT", TermKey::PageDown}, {"kIC", TermKey::Insert},
        {"kDC", TermKey::Delete},
    };
    for (const auto& e : kExtended) {
        addExtended(e.name, e.key);
    }
    defineSequence("\033Ok", TermKey::KeypadPlus);
    defineSequence("\033Om", TermKey::KeypadMinus);
    defineSequence("\033Oj", TermKey::KeypadStar);
    // Mouse reports are decoded from the raw bytes, in both forms.
    if (const char* mouse = capability("kmous")) {
        // Code 0 unbinds the prefix. Left bound, it would come out of wgetch as KEY_MOUSE, which
        // has no entry here, and the decoder would get only the rest of the report.
        define_key(mouse, 0);
    }
}

// The extended names carry the xterm modifier as a suffix: kRIT5 is Ctrl-Right.
void TermKeyMap::addExtended(const char* name, TermKey key) {
    for (int suffix = 2; suffix <= 7; ++suffix) {
        const std::string full = name + std::to_string(suffix);
        const char* seq = capability(full.c_str());
        // key_defined gives 0 for an unbound sequence and -1 for one that is only the start of
        // longer ones; neither is a key code, so both are skipped.
        const int code = seq != nullptr ? key_defined(seq) : 0;
        if (code > 0) {
            // Suffix minus one is xterm's modifier bit set (1 Shift, 2 Alt, 4 Ctrl): kRIT5 gives
            // 4, kRIT7 gives 6. The tm flags have to use the same bits.
            add(code, key, static_cast<unsigned>(suffix - 1));
        }
    }
}

void TermKeyMap::defineSequence(const char* seq, TermKey key) {
    // A sequence that terminfo already bound keeps its code, and only the meaning of that code
    // changes below.
    int code = key_defined(seq);
    if (code <= 0) {
        code = freeKeyCode();
        if (code < 0 || define_key(seq, code) != OK) {
            return;  // the decoder still reads the bytes
        }
    }
    add(code, key, 0);
}

const TermKeyMap::Entry* TermKeyMap::find(int code) const {
    const auto it = entries_.find(code);
    // The pointer leads into the map and holds until load() clears it. On null, dispatch() drops
    // the key.
    return it == entries_.end() ? nullptr : &it->second;
}
