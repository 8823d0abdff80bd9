// keyecho LOGFILE: shows and logs every event the terminal backend delivers, one line
// each ("key 4E2B ctrl 0000", "key 0000 ctrl 0000 text ż" for a character beyond
// ASCII, "mouse down 10,5 b1 f0", "resize 100x40"). Ctrl-Q quits;
// Ctrl-Z hands the terminal back for a moment, as a child program would get it, and
// logs "resumed" once the screen is back.
// A test helper for the end-to-end tests; not shipped.
#include <cstdio>
#include <deque>
#include <string>

#include "tv/backend.h"

namespace {

std::string describe(const TEvent& ev) {
    char buf[64];
    if (ev.what == evKeyDown) {
        std::snprintf(buf, sizeof buf, "key %04X ctrl %04X", ev.keyDown.keyCode, ev.keyDown.controlKeyState);
        std::string line = buf;
        if (ev.keyDown.textLength > 0) {
            line += " text " + std::string(ev.keyDown.text, ev.keyDown.textLength);
        }
        return line;
    }
    const char* kind = ev.what == evMouseDown ? "down" : ev.what == evMouseUp ? "up"
                     : ev.what == evMouseMove ? "move" : ev.what == evMouseAuto ? "auto" : "other";
    std::snprintf(buf, sizeof buf, "mouse %s %d,%d b%d f%d", kind, ev.mouse.where.x, ev.mouse.where.y,
                  ev.mouse.buttons, ev.mouse.eventFlags);
    return buf;
}

void putText(TScreenBuffer& screen, int x, int y, const std::string& text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size() && y < screen.height && x + static_cast<int>(i) < screen.width; ++i) {
        screen.at(x + static_cast<int>(i), y) = TScreenCell{static_cast<std::uint8_t>(text[i]), attr};
    }
}

// Double-width characters from column x, each in two cells; with an odd count the
// right half of the first one is overwritten by a letter, as a view drawn over half of
// it would do.
void putWide(TScreenBuffer& screen, int x, int y, int count) {
    const char32_t wide[] = {U'\u65E5', U'\u672C', U'\u8A9E'};  // 日本語
    for (char32_t c : wide) {
        screen.at(x, y) = TScreenCell{'?', 0x07, c};
        screen.at(x + 1, y) = TScreenCell{' ', 0x07, kWideRightHalf};
        x += 2;
    }
    screen.at(x, y) = TScreenCell{'|', 0x07};
    if (count % 2 == 1) {
        screen.at(x - 5, y) = TScreenCell{'a', 0x07};
    }
}

// Title, a line of code page 437 box characters and double-width characters, then the
// latest events.
void draw(TScreenBuffer& screen, TPoint size, const std::deque<std::string>& recent, int count) {
    screen.resize(size.x, size.y);
    putText(screen, 0, 0, "keyecho ready: press keys, Ctrl-Q quits", 0x1E);
    putText(screen, 0, 1, std::string(20, static_cast<char>(0xCD)), 0x07);  // double line
    if (size.x >= 30 && size.y >= 2) {
        putWide(screen, 22, 1, count);
    }
    putText(screen, 0, 2, "events: " + std::to_string(count), 0x0F);
    int y = 3;
    for (const std::string& line : recent) {
        putText(screen, 0, y++, line, 0x07);
    }
    screen.cursor = TPoint{0, 2};
    screen.cursorVisible = true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: keyecho LOGFILE\n");
        return 2;
    }
    FILE* log = std::fopen(argv[1], "w");
    if (log == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    std::setvbuf(log, nullptr, _IOLBF, 0);
    std::unique_ptr<TBackend> term = makeTerminalBackend();
    if (!term) {
        std::fprintf(stderr, "keyecho: standard output is not a terminal ncurses knows\n");
        std::fclose(log);
        return 2;
    }
    term->requestSize(80, 50);
    TScreenBuffer screen;
    std::deque<std::string> recent;
    int count = 0;
    draw(screen, term->size(), recent, count);
    term->flush(screen);
    for (;;) {
        TEvent ev;
        std::string line;
        if (term->takeResize()) {
            line = "resize " + std::to_string(term->size().x) + "x" + std::to_string(term->size().y);
        } else if (!term->getEvent(ev, 100)) {
            continue;
        } else if (ev.what == evKeyDown && ev.keyDown.keyCode == kbCtrlQ) {
            break;
        } else if (ev.what == evKeyDown && ev.keyDown.keyCode == kbCtrlZ) {
            term->suspend();
            std::printf("\nin the shell for a moment\n");
            std::fflush(stdout);
            term->resume();
            line = "resumed";
        } else {
            line = describe(ev);
        }
        std::fprintf(log, "%s\n", line.c_str());
        recent.push_back(line);
        if (recent.size() > 40) {
            recent.pop_front();
        }
        draw(screen, term->size(), recent, ++count);
        term->flush(screen);
    }
    term.reset();
    std::fclose(log);
    return 0;
}
