// Decoding of terminal input into the framework's key and mouse events.
//
// The terminal layer hands over what it reads: raw bytes (characters, and escape
// sequences it did not recognise itself) and keys it already recognised from terminfo.
// The decoder knows nothing of the terminal library; time comes in as arguments.
//
// Bytes understood: printable ASCII and UTF-8 (a character beyond ASCII arrives with its
// text, and with its screen code when code page 437 has it), control characters (Ctrl
// letters, Tab, Enter, Backspace), ESC + character as Alt, ESC alone (after kEscTimeout)
// as Esc, CSI and SS3 key sequences of xterm-like terminals with their modifier
// parameter, the keypad's + - * in application mode, and mouse reports in X10 form
// (ESC [ M b x y) and SGR form (ESC [ < b ; x ; y M/m), the
// wheel's notches among them.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "event.h"
#include "mousetrack.h"

// Keys the terminal layer may have recognised by itself, before modifiers.
enum class TermKey : std::uint8_t {
    Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
    Backspace, Tab, BackTab, Enter,
    KeypadPlus, KeypadMinus, KeypadStar,
    Function,  // F1-F12, number given separately
};

// Modifier bits, in the order of xterm's modifier parameter minus one.
enum : unsigned { tmShift = 1, tmAlt = 2, tmCtrl = 4 };

// The key event for a named key with modifiers (fnumber 1-12 for TermKey::Function);
// an event of class evNothing when there is none.
TEvent termKeyEvent(TermKey key, unsigned mods, int fnumber = 0);

// The key event of a typed character: an ASCII character as its key code; any other
// carries its UTF-8 text, with its code page 437 screen code (or 0) as the character
// code.
TEvent charKeyEvent(char32_t c);

// Splits a terminfo function key number (F13-F24 are Shift-F1..F12, F25-F36 Ctrl,
// F37-F48 Ctrl-Shift, F49-F60 Alt, F61-F63 Alt-Shift) into F1-F12 and modifiers.
// False for numbers outside 1-63.
bool splitFunctionKey(int n, int& base, unsigned& mods);

class KeyDecoder {
public:
    // How long an ESC waits for the rest of its sequence before it counts as the Esc key.
    static constexpr Millis kEscTimeout = 50;
    // Longest escape sequence kept; longer garbage is dropped.
    static constexpr std::size_t kMaxSequence = 32;

    void putByte(std::uint8_t b, Millis now);
    // The characters of the bytes 0x80-0xFF on a terminal whose character set has
    // one byte per character (not UTF-8): table[b - 0x80], 0 for a byte that stands
    // for none. Without a table those bytes begin UTF-8 characters.
    void setByteCharset(const std::array<char32_t, 128>& table);
    void putBytes(const std::string& bytes, Millis now);
    // A key recognised by the terminal layer. Right after a lone ESC it counts as Alt+key.
    void putKey(TermKey key, unsigned mods, Millis now, int fnumber = 0);
    // A terminfo function key number (see splitFunctionKey).
    void putFunctionKey(int n, Millis now);
    // Lets time pass: resolves an ESC whose sequence did not come, and makes mouse
    // auto-repeat events.
    void tick(Millis now);
    // When tick next has something to do; -1 when nothing waits.
    Millis nextDeadline() const;
    // Takes the oldest decoded event.
    bool next(TEvent& ev);
    bool hasEvent() const { return !events_.empty(); }

private:
    enum class Parse { Incomplete, Done, Invalid };

    void putPlain(std::uint8_t b);
    void putUtf8(std::uint8_t b, Millis now);
    void resolvePending();
    Parse parseEscape(Millis now);
    Parse parseCsi(Millis now);
    Parse parseSs3();
    void emitTilde(int n, unsigned mods);
    void emitSs3(std::uint8_t final, unsigned mods);
    Parse parseX10(Millis now);
    Parse parseSgrMouse(Millis now);
    void altChar(std::uint8_t c);
    void emit(const TEvent& ev);
    void emitKey(ushort code, ushort state);
    void emitTermKey(TermKey key, unsigned mods, int fnumber = 0);
    void emitMouse(const MouseReport& r, Millis now);

    std::deque<TEvent> events_;
    std::string esc_;        // an escape sequence begun, starting with ESC
    Millis escSince_ = 0;
    std::string utf8_;       // a UTF-8 character begun
    std::size_t utf8Need_ = 0;
    std::array<char32_t, 128> byteChars_{};
    bool byteCharset_ = false;
    MouseTracker mouse_;
};
