// The ncursesw backend: shows the framework's cell buffer on the terminal and turns the
// terminal's input into events.
#include <ncurses.h>

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string>
#include <vector>

#include "backend.h"
#include "codepage.h"
#include "narrowchars.h"
#include "terminal.h"
#include "termhooks.h"

namespace {

Millis monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Millis>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Bytes this thread has passed to write() so far, from the kernel's accounting; ncurses
// writes to the terminal descriptor itself, so this is how its output is counted.
// 0 where the kernel does not tell.
std::size_t threadBytesWritten() {
    const int fd = open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    char buf[512];
    const ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) {
        return 0;
    }
    buf[n] = 0;
    const char* p = std::strstr(buf, "wchar:");
    return p != nullptr ? static_cast<std::size_t>(std::strtoull(p + 6, nullptr, 10)) : 0;
}

// Adds the bytes written while it lives to a counter.
class WriteMeter {
public:
    explicit WriteMeter(std::size_t& total) : total_(total), start_(threadBytesWritten()) {}
    ~WriteMeter() {
        const std::size_t now = threadBytesWritten();
        total_ += now >= start_ ? now - start_ : 0;
    }
    WriteMeter(const WriteMeter&) = delete;
    WriteMeter& operator=(const WriteMeter&) = delete;

private:
    std::size_t& total_;
    std::size_t start_;
};

// Sends bytes that ncurses has no capability for straight to the terminal.
void writeRaw(const char* s) {
    std::size_t left = std::strlen(s);
    while (left > 0) {
        const ssize_t n = write(STDOUT_FILENO, s, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;  // the terminal is gone; nothing more to show
        }
        s += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Press, release and drag reports (1000, 1002) in SGR form (1006).
const char kMouseOn[] = "\033[?1000h\033[?1002h\033[?1006h";
const char kMouseOff[] = "\033[?1006l\033[?1002l\033[?1000l";

// A signal that ends the program (kill, a closed terminal) still turns the mouse
// reports off, which ncurses' own clean-up knows nothing of, and lets the other
// layers undo their changes (termhooks.h); then the signal takes the course it
// had before (ncurses' handler, or the default).
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
struct sigaction previousActions[sizeof kEndingSignals / sizeof kEndingSignals[0]];
bool handlersInstalled[sizeof kEndingSignals / sizeof kEndingSignals[0]];

void mouseOffOnSignal(int sig) {
    const ssize_t ignored = write(STDOUT_FILENO, kMouseOff, sizeof kMouseOff - 1);
    (void)ignored;
    terminalHooks::signalled();
    for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
        if (kEndingSignals[i] == sig) {
            sigaction(sig, &previousActions[i], nullptr);
            handlersInstalled[i] = false;
        }
    }
    raise(sig);  // delivered with the previous action once this handler returns
}

void installSignalHandlers() {
    for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
        struct sigaction current {};
        if (handlersInstalled[i] || sigaction(kEndingSignals[i], nullptr, &current) != 0 ||
            current.sa_handler == SIG_IGN) {
            continue;  // an ignored signal stays ignored
        }
        struct sigaction action {};
        action.sa_handler = mouseOffOnSignal;
        sigemptyset(&action.sa_mask);
        if (sigaction(kEndingSignals[i], &action, &previousActions[i]) == 0) {
            handlersInstalled[i] = true;
        }
    }
}

void removeSignalHandlers() {
    for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
        if (handlersInstalled[i]) {
            sigaction(kEndingSignals[i], &previousActions[i], nullptr);
            handlersInstalled[i] = false;
        }
    }
}

// Whether the terminal's terminfo entry has the string capability.
bool hasCapability(const char* name) {
    const char* s = tigetstr(name);
    return s != nullptr && s != reinterpret_cast<char*>(-1) && *s != '\0';
}

// A terminfo string without its padding ("$<50>"), which only ncurses' own output
// routine would turn into a delay; empty for a missing capability.
std::string withoutPadding(const char* cap) {
    std::string out;
    if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) {
        return out;
    }
    for (const char* p = cap; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end != nullptr) {
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

// The most input bytes taken in one go, so that a flood cannot starve the caller.
constexpr int kMaxReadBurst = 512;
// The longest rest after a read that failed early.
constexpr Millis kRestMs = 100;

// How the terminal's character set shows characters: UTF-8 shows every one; a
// set of one byte per character (the locale's, such as Latin-1 or ASCII) shows
// its own, line drawing through the alternate character set and ASCII stand-ins
// for the rest, and gives its bytes 0x80-0xFF as typed characters.
struct TCharset {
    bool utf8 = true;
    std::array<char32_t, 128> upperHalf{};  // the locale's characters of the bytes 0x80-0xFF
};

class TerminalBackend final : public TBackend {
public:
    TerminalBackend(SCREEN* screen, const TCharset& charset);
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    TPoint size() const override { return size_; }
    void requestSize(int cols, int rows) override;
    void flush(const TScreenBuffer& screen) override;
    bool getEvent(TEvent& event, int timeoutMs) override;
    bool takeResize() override;
    void suspend() override;
    void resume() override;
    int paletteMode() const override { return colours_.monochrome() ? apMonochrome : apColor; }
    std::size_t bytesWritten() const override { return bytes_; }

private:
    void enterModes();
    void leaveModes();
    void readSize();
    // Writes the size request for cols x rows.
    void sendSize(TPoint cells);
    // The size the terminal had when the program began, if the program has changed it.
    void giveSizeBack();
    // A character that the character set cannot show becomes one it can, with the
    // attribute that draws it (A_ALTCHARSET for line drawing).
    wchar_t shownAs(wchar_t c, attr_t& extra) const;
    void flushRow(const TScreenBuffer& screen, int y, int w);
    // Draws one cell, or a double-width character over this cell and the next.
    void drawCell(int x, int y, const TScreenCell& cell, bool wide);
    void placeCursor(const TScreenBuffer& screen, int w, int h);
    bool readInput(int waitMs);
    static void restAfterEarlyError(int waitMs, Millis waited);
    void dispatch(int code, Millis now);
    bool takeDecoded(TEvent& ev);
    int waitTime(Millis now, Millis deadline) const;

    SCREEN* screen_;
    TCharset charset_;
    TPoint size_;
    TPoint startSize_;       // the terminal's size when the program began
    TPoint askedSize_{0, 0};  // the size the program asked for ({0, 0}: none)
    bool resized_ = false;
    bool suspended_ = false;
    std::vector<TScreenCell> shadow_;  // what the terminal shows, size_.x * size_.y
    std::vector<char> dirty_;          // cells of the row being flushed that need drawing
    bool shadowValid_ = false;
    int cursorShape_ = -1;             // last curs_set value, -1 unknown
    TermColours colours_;
    TermKeyMap keys_;
    KeyDecoder decoder_;
    std::size_t bytes_ = 0;
    std::string clearAtExit_;  // sent after endwin when the terminal has no alternate screen
};

TerminalBackend::TerminalBackend(SCREEN* screen, const TCharset& charset) : screen_(screen), charset_(charset) {
    WriteMeter meter(bytes_);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    meta(stdscr, TRUE);
    set_escdelay(25);
    colours_.init();
    enterModes();
    keys_.load();  // after keypad mode is on: ncurses builds its key table then
    if (!charset_.utf8) {
        decoder_.setByteCharset(charset_.upperHalf);
    }
    readSize();
    startSize_ = size_;
    if (!hasCapability("smcup")) {
        clearAtExit_ = withoutPadding(tigetstr("clear"));
    }
    installSignalHandlers();
    terminalHooks::started();
}

TerminalBackend::~TerminalBackend() {
    terminalHooks::stopped();
    removeSignalHandlers();
    if (!suspended_) {
        leaveModes();
        endwin();
        // Without an alternate screen the last picture would stay under the shell's prompt.
        if (!clearAtExit_.empty()) {
            writeRaw(clearAtExit_.c_str());
        }
        giveSizeBack();
    }
    delscreen(screen_);
}

void TerminalBackend::enterModes() {
    keypad(stdscr, TRUE);  // also application cursor and keypad mode (smkx)
    writeRaw(kMouseOn);
}

void TerminalBackend::leaveModes() {
    writeRaw(kMouseOff);
    keypad(stdscr, FALSE);
}

void TerminalBackend::readSize() {
    int rows = 0;
    int cols = 0;
    getmaxyx(stdscr, rows, cols);
    size_ = TPoint{cols > 0 ? cols : 0, rows > 0 ? rows : 0};
    shadow_.assign(static_cast<std::size_t>(size_.x) * static_cast<std::size_t>(size_.y), TScreenCell{});
    shadowValid_ = false;
}

void TerminalBackend::requestSize(int cols, int rows) {
    if (cols < 1 || rows < 1 || cols > 9999 || rows > 9999) {
        return;
    }
    askedSize_ = TPoint{cols, rows};
    WriteMeter meter(bytes_);
    sendSize(askedSize_);
}

void TerminalBackend::sendSize(TPoint cells) {
    char seq[32];
    std::snprintf(seq, sizeof seq, "\033[8;%d;%dt", cells.y, cells.x);
    writeRaw(seq);
}

// A terminal that took the size the program asked for keeps it after the
// program has gone unless it is told the size it had.
void TerminalBackend::giveSizeBack() {
    if (askedSize_ != TPoint{0, 0} && size_ != startSize_ && startSize_.x > 0 && startSize_.y > 0) {
        sendSize(startSize_);
    }
}

void TerminalBackend::flush(const TScreenBuffer& screen) {
    if (suspended_) {
        return;
    }
    WriteMeter meter(bytes_);
    // Only the part of the buffer that lies on the terminal is drawn.
    const int w = std::min(screen.width, size_.x);
    int h = std::min(screen.height, size_.y);
    if (screen.width > 0 && static_cast<std::size_t>(screen.width) * h > screen.cells.size()) {
        h = static_cast<int>(screen.cells.size() / static_cast<std::size_t>(screen.width));
    }
    if (!shadowValid_) {
        werase(stdscr);
    }
    for (int y = 0; y < h; ++y) {
        flushRow(screen, y, w);
    }
    shadowValid_ = true;
    placeCursor(screen, w, h);
    wrefresh(stdscr);
}

// The two cells of a double-width character are drawn together: a change in either
// redraws both, so that neither half is left behind on the terminal.
void TerminalBackend::flushRow(const TScreenBuffer& screen, int y, int w) {
    const TScreenCell* row = &screen.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(screen.width)];
    TScreenCell* shown = &shadow_[static_cast<std::size_t>(y) * static_cast<std::size_t>(size_.x)];
    dirty_.assign(static_cast<std::size_t>(w), 0);
    for (int x = 0; x < w; ++x) {
        dirty_[static_cast<std::size_t>(x)] = !shadowValid_ || row[x] != shown[x];
    }
    for (int x = 0; x + 1 < w; ++x) {
        const auto left = static_cast<std::size_t>(x);
        const bool pair = row[x + 1].uc == kWideRightHalf || shown[x + 1].uc == kWideRightHalf;
        if (pair && (dirty_[left] || dirty_[left + 1])) {
            dirty_[left] = dirty_[left + 1] = 1;
        }
    }
    for (int x = 0; x < w; ++x) {
        if (!dirty_[static_cast<std::size_t>(x)]) {
            continue;
        }
        const TScreenCell& cell = row[x];
        const bool wide = x + 1 < w && showsWide(cell, row[x + 1]);
        drawCell(x, y, cell, wide);
        shown[x] = cell;
        if (wide) {
            shown[x + 1] = row[x + 1];
            ++x;  // the right half reached the terminal with its left
        }
    }
}

void TerminalBackend::drawCell(int x, int y, const TScreenCell& cell, bool wide) {
    wchar_t text[2] = {L' ', 0};
    if (cell.uc == kWideRightHalf) {
        text[0] = L' ';  // the left half was overwritten
    } else if (cell.uc != 0) {
        text[0] = static_cast<wchar_t>(cell.uc);
    } else {
        text[0] = static_cast<wchar_t>(codepage::toUnicode(cell.ch));
    }
    // A character the terminal would draw wider or narrower than the cells it has
    // here would shift the rest of the row; a stand-in takes its place.
    if (wide && wcwidth(text[0]) != 2) {
        drawCell(x + 1, y, TScreenCell{' ', cell.attr}, false);
        wide = false;
    }
    attr_t extra = 0;
    if (!charset_.utf8) {
        text[0] = shownAs(text[0], extra);
    }
    if (!wide && extra == 0 && wcwidth(text[0]) != 1) {
        text[0] = L'?';
    }
    short pair = 0;
    unsigned long attrs = 0;
    colours_.style(cell.attr, pair, attrs);
    cchar_t cc;
    setcchar(&cc, text, static_cast<attr_t>(attrs) | extra, pair, nullptr);
    mvwadd_wch(stdscr, y, x, &cc);  // fails harmlessly in the lower right corner
}

wchar_t TerminalBackend::shownAs(wchar_t c, attr_t& extra) const {
    if (c < 0x80) {
        return c;
    }
    char bytes[MB_LEN_MAX];
    if (std::wctomb(bytes, c) > 0 && wcwidth(c) == 1) {
        return c;  // the character set has it
    }
    if (const char acs = narrowchars::acsLetter(static_cast<char32_t>(c))) {
        extra = A_ALTCHARSET;  // ncurses draws its ASCII shape where the terminal has none
        return static_cast<wchar_t>(acs);
    }
    return static_cast<wchar_t>(narrowchars::asciiStandIn(static_cast<char32_t>(c)));
}

void TerminalBackend::placeCursor(const TScreenBuffer& screen, int w, int h) {
    const TPoint c = screen.cursor;
    const bool show = screen.cursorVisible && c.x >= 0 && c.y >= 0 && c.x < w && c.y < h;
    const int shape = !show ? 0 : screen.cursorInsert ? 2 : 1;
    if (shape != cursorShape_) {
        curs_set(shape);
        cursorShape_ = shape;
    }
    leaveok(stdscr, show ? FALSE : TRUE);
    if (show) {
        wmove(stdscr, c.y, c.x);
    }
}

bool TerminalBackend::getEvent(TEvent& event, int timeoutMs) {
    const Millis deadline = timeoutMs < 0 ? -1 : monotonicMs() + timeoutMs;
    for (;;) {
        Millis now = monotonicMs();
        decoder_.tick(now);
        if (takeDecoded(event)) {
            return true;
        }
        const bool got = readInput(waitTime(now, deadline));
        if (resized_) {
            return false;  // let the caller lay out anew first
        }
        now = monotonicMs();
        if (!got && deadline >= 0 && now >= deadline) {
            decoder_.tick(now);
            return takeDecoded(event);
        }
    }
}

// How long to wait for input: until the caller's deadline or until the decoder needs
// time to pass, whichever comes first (-1: no limit).
int TerminalBackend::waitTime(Millis now, Millis deadline) const {
    Millis until = decoder_.nextDeadline();
    if (deadline >= 0 && (until < 0 || deadline < until)) {
        until = deadline;
    }
    if (until < 0) {
        return -1;
    }
    const Millis wait = until - now;
    return wait <= 0 ? 0 : wait > 1000000 ? 1000000 : static_cast<int>(wait);
}

bool TerminalBackend::readInput(int waitMs) {
    const Millis start = monotonicMs();
    wtimeout(stdscr, waitMs);
    int code = wgetch(stdscr);
    if (code == ERR) {
        restAfterEarlyError(waitMs, monotonicMs() - start);
        return false;
    }
    // Whatever else is already there belongs to the same burst (an escape sequence,
    // a pasted text): take it before the decoder's timers run.
    dispatch(code, monotonicMs());
    wtimeout(stdscr, 0);
    for (int n = 1; n < kMaxReadBurst && !resized_; ++n) {
        code = wgetch(stdscr);
        if (code == ERR) {
            break;
        }
        dispatch(code, monotonicMs());
    }
    return true;
}

// A wait that ends early without input means the input is gone (end of file, hang-up)
// or a signal came; resting out the wait keeps the caller's loop from spinning.
void TerminalBackend::restAfterEarlyError(int waitMs, Millis waited) {
    const Millis rest = waitMs < 0 ? kRestMs : std::min<Millis>(waitMs - waited, kRestMs);
    if (rest > 1) {
        const timespec ts{static_cast<time_t>(rest / 1000), static_cast<long>(rest % 1000) * 1000000L};
        nanosleep(&ts, nullptr);
    }
}

void TerminalBackend::dispatch(int code, Millis now) {
    if (code >= 0 && code <= 0xFF) {
        decoder_.putByte(static_cast<std::uint8_t>(code), now);
    } else if (code == KEY_RESIZE) {
        readSize();
        resized_ = true;
    } else if (code >= KEY_F(1) && code <= KEY_F(63)) {
        decoder_.putFunctionKey(code - KEY_F0, now);
    } else if (const TermKeyMap::Entry* e = keys_.find(code)) {
        decoder_.putKey(e->key, e->mods, now);
    }
}

bool TerminalBackend::takeDecoded(TEvent& ev) {
    if (!decoder_.next(ev)) {
        return false;
    }
    if (ev.what & evMouse) {
        // A report may lie beyond the last cell (a terminal wider than it says).
        ev.mouse.where.x = std::max(0, std::min(ev.mouse.where.x, size_.x - 1));
        ev.mouse.where.y = std::max(0, std::min(ev.mouse.where.y, size_.y - 1));
    }
    return true;
}

bool TerminalBackend::takeResize() {
    const bool r = resized_;
    resized_ = false;
    return r;
}

void TerminalBackend::suspend() {
    if (suspended_) {
        return;
    }
    WriteMeter meter(bytes_);
    leaveModes();
    endwin();
    giveSizeBack();
    suspended_ = true;
    terminalHooks::suspended();
}

void TerminalBackend::resume() {
    if (!suspended_) {
        return;
    }
    WriteMeter meter(bytes_);
    suspended_ = false;
    terminalHooks::resumed();
    clearok(curscr, TRUE);
    wrefresh(stdscr);
    enterModes();
    decoder_ = KeyDecoder();
    if (!charset_.utf8) {
        decoder_.setByteCharset(charset_.upperHalf);
    }
    cursorShape_ = -1;
    readSize();
    // The size given back for the child is asked for again; the terminal
    // reports it when it has taken it.
    if (askedSize_ != TPoint{0, 0} && askedSize_ != size_) {
        sendSize(askedSize_);
    }
}

// The terminal's character set is the locale's: the environment's locale is
// taken as it is, UTF-8 or not.
TCharset followLocale() {
    std::setlocale(LC_ALL, "");
    TCharset set;
    const char* codeset = nl_langinfo(CODESET);
    set.utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    if (!set.utf8) {
        for (int b = 0x80; b <= 0xFF; ++b) {
            const wint_t c = btowc(b);
            set.upperHalf[static_cast<std::size_t>(b - 0x80)] = c == WEOF ? 0 : static_cast<char32_t>(c);
        }
    }
    return set;
}

constexpr const char* kUnknownTerminal = "it is not known to this system";
constexpr const char* kNoCursorAddressing = "it cannot address the cursor";
constexpr const char* kNotATerminal = "standard input and output are not a terminal";

// Why the terminal named by TERM cannot show the screen (null: it can). Asked of a
// screen that writes nowhere, so that a terminal refused is left as it was.
const char* terminalProblem() {
    FILE* nowhere = std::fopen("/dev/null", "w");
    if (nowhere == nullptr) {
        return nullptr;  // nothing to ask with; the real start-up tells
    }
    const char* problem = nullptr;
    SCREEN* probe = newterm(nullptr, nowhere, stdin);
    if (probe == nullptr) {
        problem = kUnknownTerminal;
    } else {
        SCREEN* before = set_term(probe);
        if (!hasCapability("cup")) {
            problem = kNoCursorAddressing;
        }
        set_term(before);
        delscreen(probe);
    }
    std::fclose(nowhere);
    return problem;
}

}  // namespace

std::unique_ptr<TBackend> makeTerminalBackend(const char** whyNot) {
    // A pipe or a file would get escape codes, and input that never comes
    // would be waited for.
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        if (whyNot != nullptr) {
            *whyNot = kNotATerminal;
        }
        return nullptr;
    }
    const TCharset charset = followLocale();
    const char* problem = terminalProblem();
    SCREEN* screen = problem == nullptr ? newterm(nullptr, stdout, stdin) : nullptr;
    if (screen == nullptr) {
        if (whyNot != nullptr) {
            *whyNot = problem != nullptr ? problem : kUnknownTerminal;
        }
        return nullptr;
    }
    set_term(screen);
    return std::make_unique<TerminalBackend>(screen, charset);
}
