// Terminal input to key and mouse events.
#include "keydecode.h"

#include <algorithm>
#include <vector>

#include "codepage.h"
#include "utf8.h"

namespace {

// Turns terminal input into key and mouse events, which wait in events_ until next() takes them.
// putByte gives each byte to one of three readers: the rest of a UTF-8 character, a pending escape
// sequence in esc_, or a plain byte. The sequence parsers read all of esc_ again after each byte
// and answer Incomplete, Done or Invalid. Since a lone ESC may be the Esc key or the start of a
// sequence, time decides, so the caller has to call tick by nextDeadline even when no input comes.
// Mouse reports pass through mouse_, which decides what becomes an event.
constexpr std::uint8_t kEscByte = 0x1B;

ushort controlStateOf(unsigned mods) {
    ushort s = 0;
    if (mods & tmShift) {
        s |= kbShift;
    }
    if (mods & tmAlt) {
        s |= kbAltShift;
    }
    if (mods & tmCtrl) {
        s |= kbCtrlShift;
    }
    return s;
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
unsigned modsOfParam(int p) {
    // A missing parameter arrives as 0 and means the same as 1: no modifiers.
    if (p < 2) {
        return 0;
    }
    const unsigned m = static_cast<unsigned>(p - 1);
    // The low three bits pass unchanged, so tmShift, tmAlt and tmCtrl must keep the values 1, 2
    // and 4. Parameter 6 gives 5, Shift+Ctrl; parameter 9 gives 8, Meta, which is reported as Alt.
    return (m & 7u) | ((m & 8u) ? tmAlt : 0u);
}

struct KeyCodes {
    ushort plain, shift, ctrl, alt;
};

// Indexed by TermKey up to KeypadStar.
const KeyCodes kNamedKeys[] = {
    {kbUp, kbUp, 0x8D00, 0x9800},
    {kbDown, kbDown, 0x9100, 0xA000},
    {kbLeft, kbLeft, kbCtrlLeft, 0x9B00},
    {kbRight, kbRight, kbCtrlRight, 0x9D00},
    {kbHome, kbHome, kbCtrlHome, 0x9700},
    {kbEnd, kbEnd, kbCtrlEnd, 0x9F00},
    {kbPgUp, kbPgUp, kbCtrlPgUp, 0x9900},
    {kbPgDn, kbPgDn, kbCtrlPgDn, 0xA100},
    {kbIns, kbShiftIns, kbCtrlIns, 0xA200},
    {kbDel, kbShiftDel, kbCtrlDel, 0xA300},
    {kbBack, kbBack, kbCtrlBack, 0x0E00},
    {kbTab, kbShiftTab, 0x9400, 0xA500},
    {kbShiftTab, kbShiftTab, 0x9400, 0xA500},
    {kbEnter, kbEnter, kbCtrlEnter, 0x1C00},
    {kbGrayPlus, kbGrayPlus, 0x9000, 0x4E00},
    {kbGrayMinus, kbGrayMinus, 0x8E00, 0x4A00},
    {kbGrayStar, kbGrayStar, 0x9600, 0x3700},
};

// Ctrl wins over Alt, Alt over Shift, as on a PC keyboard.
ushort pick(const KeyCodes& k, unsigned mods) {
    if (mods & tmCtrl) {
        return k.ctrl;
    }
    if (mods & tmAlt) {
        return k.alt;
    }
    return (mods & tmShift) ? k.shift : k.plain;
}

// The code's high byte counts up from the first key of a run and its low byte is 0; F11 and F12
// have runs of their own. Ctrl+F3 is 0x5E + 2, so 0x6000; plain F12 is 0x85 + 1, so 0x8600. base
// must be 1 to 12, which termKeyEvent checks.
ushort functionKeyCode(int base, unsigned mods) {
    uchar first;
    if (base <= 10) {
        first = (mods & tmCtrl) ? 0x5E : (mods & tmAlt) ? 0x68 : (mods & tmShift) ? 0x54 : 0x3B;
        return static_cast<ushort>((first + base - 1) << 8);
    }
    first = (mods & tmCtrl) ? 0x89 : (mods & tmAlt) ? 0x8B : (mods & tmShift) ? 0x87 : 0x85;
    return static_cast<ushort>((first + base - 11) << 8);
}

// The code page 437 screen code of a character beyond ASCII; 0 when it has none.
uchar screenCodeOf(char32_t c) {
    for (int code = 0x80; code <= 0xFF; ++code) {
        if (codepage::cp437(static_cast<std::uint8_t>(code)) == c) {
            return static_cast<uchar>(code);
        }
    }
    return 0;
}

// Numeric parameters "a;b;c"; false when anything but digits and ';' occurs.
// Empty fields are 0; values are capped so that no input can overflow them.
bool parseParams(const std::string& s, std::vector<int>& out) {
    // Starting with one field means that even an empty string yields {0}, so callers may read
    // out[0] without a check.
    out.assign(1, 0);
    for (char c : s) {
        if (c == ';') {
            out.push_back(0);
        } else if (c >= '0' && c <= '9') {
            int& v = out.back();
            // Once v has six digits further ones are ignored, so 999999 is the largest value.
            v = v > 99999 ? v : v * 10 + (c - '0');
        } else {
            return false;
        }
    }
    return true;
}

bool isFinalByte(std::uint8_t c) { return c >= 0x40 && c <= 0x7E; }
// Takes in the intermediate bytes 0x20 to 0x2F as well as the parameter bytes proper, so a
// sequence holding them is read to its end before it is ignored.
bool isParamByte(std::uint8_t c) { return c >= 0x20 && c <= 0x3F; }

// xterm button codes: bits 0-1 the button (with bit 6 set: the wheel's direction),
// 2 Shift, 3 Meta, 4 Ctrl, 5 motion, 6 wheel, 7 the extra buttons 8 to 11.
constexpr int kMotionBit = 32;
constexpr int kWheelBit = 64;
constexpr int kExtraButtonBit = 128;

// What an xterm mouse button code means.
MouseReport mouseReportOf(int code, int x, int y, bool released) {
    MouseReport r;
    // A report with coordinate 0 becomes -1 when the caller makes it zero-based; it is held at the
    // edge.
    r.where = TPoint{x < 0 ? 0 : x, y < 0 ? 0 : y};
    r.controlKeyState = static_cast<ushort>(((code & 4) ? kbShift : 0) | ((code & 8) ? kbAltShift : 0) |
                                            ((code & 16) ? kbCtrlShift : 0));
    static const MouseReport::Button kButtons[4] = {MouseReport::Left, MouseReport::Middle,
                                                    MouseReport::Right, MouseReport::Unknown};
    // The value 3 names no button: a release in the X10 encoding, or motion with nothing pressed.
    r.button = kButtons[code & 3];
    // Tested before motion and release because the low bits of these codes are no ordinary button.
    // Code 65 is the wheel down, not a press of the middle button.
    if (code & (kWheelBit | kExtraButtonBit)) {
        // Codes 64 to 67 are the wheel up, down, left and right, one report a notch
        // (a release report of one is no second notch); the extra buttons (128 and
        // above) mean nothing here.
        static const uchar kWheel[4] = {mwUp, mwDown, mwLeft, mwRight};
        r.action = MouseReport::Wheel;
        r.wheel = (code & kExtraButtonBit) != 0 || released ? 0 : kWheel[code & 3];
    } else if (code & kMotionBit) {
        r.action = MouseReport::Motion;
    } else if (released || r.button == MouseReport::Unknown) {
        // SGR reports flag a release and still name the button; X10 reports can only say code 3.
        r.action = MouseReport::Release;
    } else {
        r.action = MouseReport::Press;
    }
    return r;
}

}  // namespace

// Numbers run on in groups of twelve, one group for each modifier set: 27 is group 2, key 3, so
// Ctrl+F3. The limit of 63 also keeps the group index inside the table. On false, base and mods
// are left as they were.
bool splitFunctionKey(int n, int& base, unsigned& mods) {
    static const unsigned kGroupMods[6] = {0, tmShift, tmCtrl, tmCtrl | tmShift, tmAlt, tmAlt | tmShift};
    if (n < 1 || n > 63) {
        return false;
    }
    base = (n - 1) % 12 + 1;
    mods = kGroupMods[(n - 1) / 12];
    return true;
}

TEvent termKeyEvent(TermKey key, unsigned mods, int fnumber) {
    // Done before the state is computed, so the event reports Shift although the terminal named no
    // modifier.
    if (key == TermKey::BackTab) {
        mods |= tmShift;
    }
    const ushort state = controlStateOf(mods);
    if (key == TermKey::Function) {
        return fnumber >= 1 && fnumber <= 12 ? TEvent::key(functionKeyCode(fnumber, mods), state) : TEvent();
    }
    const auto index = static_cast<std::size_t>(key);
    // The table is indexed by the enum's value, so its rows must stay in TermKey order; a key
    // beyond the table gives an empty event.
    if (index >= sizeof kNamedKeys / sizeof kNamedKeys[0]) {
        return TEvent();
    }
    return TEvent::key(pick(kNamedKeys[index], mods), state);
}

TEvent charKeyEvent(char32_t c) {
    if (c < 0x80) {
        return TEvent::key(keyCodeOfChar(static_cast<uchar>(c)));
    }
    // A character outside code page 437 gets key code 0 and is known only by its text, which is
    // why TInputLine looks at the text before the character code.
    TEvent ev = TEvent::key(screenCodeOf(c));
    const std::string bytes = utf8::encode(c);
    std::copy(bytes.begin(), bytes.end(), ev.keyDown.text);
    ev.keyDown.textLength = static_cast<uchar>(bytes.size());
    return ev;
}

// All bytes share one time, so a sequence that arrives in one read cannot time out halfway.
void KeyDecoder::putBytes(const std::string& bytes, Millis now) {
    for (char c : bytes) {
        putByte(static_cast<std::uint8_t>(c), now);
    }
}

void KeyDecoder::putByte(std::uint8_t b, Millis now) {
    // Settles an overdue ESC before the new byte is looked at. Otherwise Esc, a pause and then "a"
    // would be read as Alt+A.
    tick(now);
    if (utf8Need_ > 0) {
        putUtf8(b, now);
        return;
    }
    if (esc_.empty()) {
        if (b == kEscByte) {
            esc_.assign(1, static_cast<char>(b));
            escSince_ = now;
        } else {
            putPlain(b);
        }
        return;
    }
    if (esc_.size() == 1 && b == kEscByte) {
        emitKey(kbEsc, 0);  // Esc pressed twice: the first one is complete
        escSince_ = now;
        return;
    }
    esc_.push_back(static_cast<char>(b));
    // Each byte restarts the wait, so the timeout measures the gap between bytes and not the
    // length of the whole sequence.
    escSince_ = now;
    const Parse p = parseEscape(now);
    if (p == Parse::Done) {
        esc_.clear();
    } else if (p == Parse::Invalid) {
        // Not a sequence after all: drop what came so far and read the byte that
        // broke it afresh (it may begin the next sequence).
        esc_.clear();
        // esc_ is empty by now, so this call goes to a fresh ESC or to putPlain and cannot come
        // back here.
        putByte(b, now);
    }
}

// table[0] stands for byte 0x80, and a 0 entry means the byte types nothing. From here on bytes
// above 0x7F are looked up singly and no longer collected as UTF-8.
void KeyDecoder::setByteCharset(const std::array<char32_t, 128>& table) {
    byteChars_ = table;
    byteCharset_ = true;
}

void KeyDecoder::putPlain(std::uint8_t b) {
    if (b >= 0x80 && byteCharset_) {
        const char32_t c = byteChars_[b - 0x80];
        if (c != 0) {
            emit(charKeyEvent(c));
        }
        return;
    }
    if (b >= 0x80) {
        const std::size_t length = utf8::sequenceLength(b);
        // Counts the bytes still to come: a lead byte of a three-byte character leaves 2. A byte
        // that can start no character leaves 0 and is dropped.
        utf8Need_ = length > 0 ? length - 1 : 0;
        utf8_.assign(utf8Need_ > 0 ? 1 : 0, static_cast<char>(b));
        return;
    }
    switch (b) {
    case 0x0D:
    case 0x0A: emitKey(kbEnter, 0); return;  // Ctrl-J too: some terminals send it for Enter
    // Terminals differ in which of the two Backspace sends, so Ctrl+H cannot be told from it.
    case 0x08:
    case 0x7F: emitKey(kbBack, 0); return;
    case 0x09: emitKey(kbTab, 0); return;
    default: break;
    }
    // The control bytes left over are Ctrl with a letter or sign. Enter, Tab and Backspace had to
    // be taken out first, or they would be reported with Ctrl held.
    emitKey(keyCodeOfChar(b), b < 0x20 ? kbCtrlShift : 0);
}

void KeyDecoder::putUtf8(std::uint8_t b, Millis now) {
    // A continuation byte has the form 10xxxxxx. Anything else starts something new and is read
    // again, so an ESC or a letter after a broken character is not lost; utf8Need_ must be 0 by
    // then, or putByte would return here without end.
    if ((b & 0xC0) != 0x80) {
        utf8Need_ = 0;  // a broken character is dropped
        putByte(b, now);
        return;
    }
    utf8_.push_back(static_cast<char>(b));
    if (--utf8Need_ > 0) {
        return;
    }
    char32_t c = 0;
    if (utf8::decode(utf8_, 0, c) == utf8_.size()) {
        emit(charKeyEvent(c));
    }  // an overlong form, a surrogate or a C1 control is dropped
}

KeyDecoder::Parse KeyDecoder::parseEscape(Millis now) {
    // There are at least two bytes here, as putByte keeps a lone ESC to itself.
    const auto c = static_cast<std::uint8_t>(esc_[1]);
    if (c == '[') {
        return parseCsi(now);
    }
    if (c == 'O') {
        return parseSs3();
    }
    if (c >= 0x80) {
        // ESC before a character beyond ASCII: the ESC is dropped and the byte starts the
        // character.
        return Parse::Invalid;
    }
    altChar(c);
    return Parse::Done;
}

void KeyDecoder::altChar(std::uint8_t c) {
    const ushort alt = kbAltShift;
    // Both cases of a letter give the same Alt code, and Shift is not reported.
    if (c >= 'a' && c <= 'z') {
        c = static_cast<std::uint8_t>(c - 'a' + 'A');
    }
    if (const ushort code = getAltCode(static_cast<char>(c))) {
        emitKey(code, alt);
        return;
    }
    switch (c) {
    case '-': emitKey(kbAltMinus, alt); return;
    case '=': emitKey(kbAltEqual, alt); return;
    case ' ': emitKey(kbAltSpace, alt); return;
    case 0x7F:
    // These take their code from the Alt column of kNamedKeys, as the same keys do when they
    // arrive through putKey.
    case 0x08: emitTermKey(TermKey::Backspace, tmAlt); return;
    case 0x0D:
    case 0x0A: emitTermKey(TermKey::Enter, tmAlt); return;
    case 0x09: emitTermKey(TermKey::Tab, tmAlt); return;
    default: break;
    }
    // With no Alt code of its own, the key keeps its plain code and only the state tells that Alt
    // was held.
    emitKey(keyCodeOfChar(c), c < 0x20 ? alt | kbCtrlShift : alt);
}

KeyDecoder::Parse KeyDecoder::parseCsi(Millis now) {
    if (esc_.size() < 3) {
        return Parse::Incomplete;
    }
    // Mouse reports are split off before the general grammar: the "M" here would pass for a final
    // byte although three raw bytes follow it.
    if (esc_[2] == 'M') {
        return parseX10(now);
    }
    if (esc_[2] == '<') {
        return parseSgrMouse(now);
    }
    const auto last = static_cast<std::uint8_t>(esc_.back());
    if (isParamByte(last)) {
        // A sequence that reaches kMaxSequence ends without an event, so endless parameters cannot
        // make esc_ grow.
        return esc_.size() < kMaxSequence ? Parse::Incomplete : Parse::Done;
    }
    if (!isFinalByte(last)) {
        return Parse::Invalid;
    }
    std::vector<int> p;
    // Cuts off ESC, "[" and the final byte. ESC [ 1 ; 5 A leaves "1;5", so the modifier parameter
    // is 5 and the event is Ctrl+Up.
    if (!parseParams(esc_.substr(2, esc_.size() - 3), p)) {
        return Parse::Done;  // private or unknown sequence: ignored
    }
    const unsigned mods = modsOfParam(p.size() > 1 ? p[1] : 0);
    static const char kFinals[] = "ABCDHFZPQRS";
    static const TermKey kFinalKeys[] = {TermKey::Up, TermKey::Down, TermKey::Right, TermKey::Left,
                                         TermKey::Home, TermKey::End, TermKey::BackTab};
    for (int i = 0; kFinals[i] != 0; ++i) {
        if (kFinals[i] == static_cast<char>(last)) {
            if (i < 7) {
                emitTermKey(kFinalKeys[i], mods);
            } else {
                // P, Q, R and S stand at 7 to 10 in kFinals, which makes them F1 to F4.
                emitTermKey(TermKey::Function, mods, i - 6);
            }
            return Parse::Done;
        }
    }
    if (last == '~') {
        emitTilde(p[0], mods);
    }
    return Parse::Done;
}

// CSI n ~ keys of the VT220 and xterm.
void KeyDecoder::emitTilde(int n, unsigned mods) {
    static const TermKey kEditKeys[] = {TermKey::Home, TermKey::Insert, TermKey::Delete, TermKey::End,
                                        TermKey::PageUp, TermKey::PageDown, TermKey::Home, TermKey::End};
    // The numbering skips 16 and 22, so it has to be looked up: 15 is F5 but 17 is F6. A number in
    // neither table is ignored.
    static const int kFunctionNumbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
    if (n >= 1 && n <= 8) {
        emitTermKey(kEditKeys[n - 1], mods);
        return;
    }
    for (int i = 0; i < 12; ++i) {
        if (kFunctionNumbers[i] == n) {
            emitTermKey(TermKey::Function, mods, i + 1);
            return;
        }
    }
}

KeyDecoder::Parse KeyDecoder::parseSs3() {
    if (esc_.size() < 3) {
        return Parse::Incomplete;
    }
    const auto last = static_cast<std::uint8_t>(esc_.back());
    if (last >= '0' && last <= ';') {
        return esc_.size() < kMaxSequence ? Parse::Incomplete : Parse::Done;
    }
    if (!isFinalByte(last)) {
        return Parse::Invalid;
    }
    std::vector<int> p;
    if (!parseParams(esc_.substr(2, esc_.size() - 3), p)) {
        return Parse::Done;
    }
    // Old xterms put the modifier alone ("ESC O 2 P"), newer ones after "1;".
    const unsigned mods = modsOfParam(p.size() > 1 ? p[1] : p[0]);
    emitSs3(last, mods);
    return Parse::Done;
}

// SS3 keys: cursor and F1-F4 keys, and the keypad in application mode.
void KeyDecoder::emitSs3(std::uint8_t final, unsigned mods) {
    // Paired by position with kKeyNames; an addition must go into both at the same place.
    static const char kKeys[] = "ABCDHFkmjM";
    static const TermKey kKeyNames[] = {TermKey::Up, TermKey::Down, TermKey::Right, TermKey::Left,
                                        TermKey::Home, TermKey::End, TermKey::KeypadPlus,
                                        TermKey::KeypadMinus, TermKey::KeypadStar, TermKey::Enter};
    for (int i = 0; kKeys[i] != 0; ++i) {
        if (kKeys[i] == static_cast<char>(final)) {
            emitTermKey(kKeyNames[i], mods);
            return;
        }
    }
    if (final >= 'P' && final <= 'S') {
        emitTermKey(TermKey::Function, mods, final - 'P' + 1);
    } else if (final >= 'p' && final <= 'y') {
        // The keypad digits run from "p" to "y", so "u" types 5. Modifiers are not passed on for
        // keypad characters.
        emitKey(keyCodeOfChar(static_cast<uchar>('0' + final - 'p')), 0);
    } else if (final == 'n' || final == 'o' || final == 'l' || final == 'X') {
        static const char kChars[] = {'.', '/', ',', '='};
        const int i = final == 'n' ? 0 : final == 'o' ? 1 : final == 'l' ? 2 : 3;
        emitKey(keyCodeOfChar(static_cast<uchar>(kChars[i])), 0);
    }
}

KeyDecoder::Parse KeyDecoder::parseX10(Millis now) {
    // Each value is sent with 32 added, so a control byte here means the report was broken off;
    // putByte then reads that byte afresh.
    if (static_cast<std::uint8_t>(esc_.back()) < 0x20 && esc_.size() > 3) {
        return Parse::Invalid;
    }
    if (esc_.size() < 6) {
        return Parse::Incomplete;
    }
    // The cast to unsigned comes first, as a char above 0x7F could be negative. Byte 33 gives 1,
    // which becomes column or row 0 below.
    const auto byte = [this](std::size_t i) { return static_cast<int>(static_cast<std::uint8_t>(esc_[i])) - 32; };
    emitMouse(mouseReportOf(byte(3), byte(4) - 1, byte(5) - 1, false), now);
    return Parse::Done;
}

KeyDecoder::Parse KeyDecoder::parseSgrMouse(Millis now) {
    const auto last = static_cast<std::uint8_t>(esc_.back());
    // With size 3 the last byte is the "<" itself and no field has begun.
    if (esc_.size() == 3 || (last >= '0' && last <= '9') || last == ';') {
        return esc_.size() < kMaxSequence ? Parse::Incomplete : Parse::Done;
    }
    if (last != 'M' && last != 'm') {
        return Parse::Invalid;
    }
    std::vector<int> p;
    // ESC [ < 0 ; 10 ; 5 M is a left press at column 9, row 4; a final "m" makes it the release. A
    // report without exactly three numbers is dropped.
    if (parseParams(esc_.substr(3, esc_.size() - 4), p) && p.size() == 3) {
        emitMouse(mouseReportOf(p[0], p[1] - 1, p[2] - 1, last == 'm'), now);
    }
    return Parse::Done;
}

// Ends the wait when time runs out or a ready-made key follows. Only ESC with "[" or "O" can stand
// at two bytes, since any other second byte is settled at once.
void KeyDecoder::resolvePending() {
    if (esc_.size() == 1) {
        emitKey(kbEsc, 0);
    } else if (esc_.size() == 2) {
        altChar(static_cast<std::uint8_t>(esc_[1]));  // ESC [ and ESC O typed as Alt keys
    }
    esc_.clear();  // a longer sequence cut short is dropped
}

// Entry for keys that the caller has already recognized. The tick comes first so that an ESC that
// has waited too long becomes the Esc key and not an Alt prefix.
void KeyDecoder::putKey(TermKey key, unsigned mods, Millis now, int fnumber) {
    tick(now);
    if (esc_.size() == 1) {
        mods |= tmAlt;  // meta sent as an ESC prefix
        esc_.clear();
    } else if (!esc_.empty()) {
        // Sent before the new key, which keeps the events in the order of typing.
        resolvePending();
    }
    emitTermKey(key, mods, fnumber);
}

void KeyDecoder::putFunctionKey(int n, Millis now) {
    int base = 0;
    unsigned mods = 0;
    if (splitFunctionKey(n, base, mods)) {
        putKey(TermKey::Function, mods, now, base);
    }
}

void KeyDecoder::tick(Millis now) {
    if (!esc_.empty() && now - escSince_ >= kEscTimeout) {
        resolvePending();
    }
    TEvent ev;
    if (mouse_.tick(now, ev)) {
        emit(ev);
    }
}

Millis KeyDecoder::nextDeadline() const {
    const Millis esc = esc_.empty() ? -1 : escSince_ + kEscTimeout;
    const Millis mouse = mouse_.nextDeadline();
    // A negative time means nothing is pending, so the other one counts; when both are negative
    // the result is negative too. Otherwise the earlier one wins.
    if (esc < 0 || mouse < 0) {
        return esc < 0 ? mouse : esc;
    }
    return esc < mouse ? esc : mouse;
}

// One byte can queue more than one event, such as an overdue Esc and then a letter, so callers
// repeat this until it returns false. ev is untouched in that case.
bool KeyDecoder::next(TEvent& ev) {
    if (events_.empty()) {
        return false;
    }
    ev = events_.front();
    events_.pop_front();
    return true;
}

void KeyDecoder::emit(const TEvent& ev) { events_.push_back(ev); }

void KeyDecoder::emitKey(ushort code, ushort state) { emit(TEvent::key(code, state)); }

void KeyDecoder::emitTermKey(TermKey key, unsigned mods, int fnumber) {
    const TEvent ev = termKeyEvent(key, mods, fnumber);
    // Keys without a code end here, so they never reach the queue as empty events.
    if (ev.what != evNothing) {
        emit(ev);
    }
}

void KeyDecoder::emitMouse(const MouseReport& r, Millis now) {
    TEvent ev;
    // mouse_ may take a report without making an event of it; ev is queued only when it says so.
    if (mouse_.report(r, now, ev)) {
        emit(ev);
    }
}
