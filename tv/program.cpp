/*
 * Sets up the screen, builds the desktop, status line and menu bar as subviews, and feeds events
 * to the modal loop that run starts through execute. getEvent serves queued events first, then the
 * device, and uses quiet moments to run idle and show the screen. Drawing goes into the buffer of
 * TScreen and reaches the device through flushScreen, which also places the cursor. The static
 * pointers let other code reach the running program and its main views; the constructor sets them
 * and the destructor clears them.
 */
#include "program.h"

#include <cstdio>
#include <cstdlib>

#include "desktop.h"
#include "dialog.h"
#include "menus.h"
#include "screen.h"
#include "statusline.h"
#include "window.h"

TProgram* TProgram::application = nullptr;
TDeskTop* TProgram::deskTop = nullptr;
TMenuBar* TProgram::menuBar = nullptr;
TStatusLine* TProgram::statusLine = nullptr;
int TProgram::appPalette = apColor;
int TProgram::eventTimeoutMs = 50;

namespace {

TRect screenExtent() {
    // A backend installed beforehand, such as the headless one, is used as it is; otherwise a
    // terminal backend is made. If that fails there is nothing to draw on, so the process ends
    // with status 1.
    if (TScreen::backend() == nullptr) {
        const char* whyNot = nullptr;
        std::unique_ptr<TBackend> terminal = makeTerminalBackend(&whyNot);
        if (terminal == nullptr) {
            const char* term = std::getenv("TERM");
            std::fprintf(stderr, "Cannot use the terminal \"%s\": %s.\n", term != nullptr ? term : "", whyNot);
            std::exit(1);
        }
        TScreen::init(std::move(terminal));
    }
    return TRect(0, 0, TScreen::width(), TScreen::height());
}

}  // namespace

TProgram::TProgram(StatusLineFactory cStatusLine, MenuBarFactory cMenuBar, DeskTopFactory cDeskTop)
    : TGroup(TRect(0, 0, 0, 0)) {
    // This must be read before screenExtent, which may install a backend itself and would make the
    // answer false.
    ownsScreen = TScreen::backend() == nullptr;
    setBounds(screenExtent());
    application = this;
    // The palette mode comes from the device, so this has to follow screenExtent and precede the
    // first drawing.
    appPalette = TScreen::backend()->paletteMode();
    state = sfVisible | sfSelected | sfFocused | sfModal | sfExposed | sfActive;
    options = 0;
    // A null factory, or one that returns null, leaves that part out. The other methods therefore
    // test deskTop and statusLine before using them.
    if (cDeskTop != nullptr && (deskTop = cDeskTop(getExtent())) != nullptr) {
        insert(deskTop);
    }
    if (cStatusLine != nullptr && (statusLine = cStatusLine(getExtent())) != nullptr) {
        insert(statusLine);
    }
    if (cMenuBar != nullptr && (menuBar = cMenuBar(getExtent())) != nullptr) {
        insert(menuBar);
    }
    drawView();
}

TProgram::~TProgram() {
    // Subviews go first, while the static pointers to them are still meaningful.
    deskTop = nullptr;
    menuBar = nullptr;
    statusLine = nullptr;
    application = nullptr;
    // A backend that was installed before this program was built stays in place for whoever
    // installed it.
    if (ownsScreen) {
        TScreen::done();
    }
}

TStatusLine* TProgram::initStatusLine(TRect r) {
    // The factories receive the full extent and cut out their own part: here the bottom row, in
    // initMenuBar the top row, and in initDeskTop the rows between. On an 80 by 25 screen the
    // desktop gets (0, 1, 80, 24).
    r.a.y = r.b.y - 1;
    return new TStatusLine(r, *new TStatusDef(0, 0xFFFF) + *new TStatusItem("~Alt-X~ Exit", kbAltX, cmQuit) +
                                  *new TStatusItem(nullptr, kbF10, cmMenu) +
                                  *new TStatusItem(nullptr, kbAltF3, cmClose) +
                                  *new TStatusItem(nullptr, kbF5, cmZoom) +
                                  *new TStatusItem(nullptr, kbCtrlF5, cmResize));
}

TMenuBar* TProgram::initMenuBar(TRect r) {
    r.b.y = r.a.y + 1;
    return new TMenuBar(r, static_cast<TMenu*>(nullptr));
}

TDeskTop* TProgram::initDeskTop(TRect r) {
    r.a.y++;
    r.b.y--;
    return new TDeskTop(r);
}

TPalette& TProgram::getPalette() const {
    // Application colours: desktop, menus, blue, cyan and gray windows, dialogs.
    static TPalette color = TV_PALETTE(
        "\x71\x70\x78\x74\x20\x28\x24\x17\x1F\x1A\x31\x31\x1E\x71\x1F"
        "\x37\x3F\x3A\x13\x13\x3E\x21\x3F\x70\x7F\x7A\x13\x13\x70\x7F\x7E"
        "\x70\x7F\x7A\x13\x13\x70\x70\x7F\x7E\x20\x2B\x2F\x78\x2E\x70\x30"
        "\x3F\x3E\x1F\x2F\x1A\x20\x72\x31\x31\x30\x2F\x3E\x31\x13\x38\x00");
    static TPalette blackWhite = TV_PALETTE(
        "\x70\x70\x78\x7F\x07\x07\x0F\x07\x0F\x07\x70\x70\x07\x70\x0F"
        "\x07\x0F\x07\x70\x70\x07\x70\x0F\x70\x7F\x7F\x70\x07\x70\x07\x0F"
        "\x70\x7F\x7F\x70\x07\x70\x70\x7F\x7F\x07\x0F\x0F\x78\x0F\x78\x07"
        "\x0F\x0F\x0F\x70\x0F\x07\x70\x70\x70\x07\x70\x0F\x07\x07\x08\x00");
    static TPalette monochrome = TV_PALETTE(
        "\x70\x07\x07\x0F\x70\x70\x70\x07\x0F\x07\x70\x70\x07\x70\x00"
        "\x07\x0F\x07\x70\x70\x07\x70\x00\x70\x70\x70\x07\x07\x70\x07\x00"
        "\x70\x70\x70\x07\x07\x70\x70\x70\x0F\x07\x07\x0F\x70\x0F\x70\x07"
        "\x0F\x0F\x07\x70\x07\x07\x70\x07\x07\x07\x70\x0F\x07\x07\x07\x00");
    // The choice is made on each call, so a change of appPalette shows at the next redraw. The
    // reference leads to a shared static table, so an entry altered through it stays altered.
    switch (appPalette) {
        case apBlackWhite: return blackWhite;
        case apMonochrome: return monochrome;
        default: return color;
    }
}

void TProgram::putEvent(const TEvent& event) {
    pending.push_back(event);
}

void TProgram::getEvent(TEvent& event) {
    TBackend* device = TScreen::backend();
    if (!pending.empty()) {
        event = pending.front();
        pending.pop_front();
    } else {
        // The resize is handled before input is read, so mouse positions that follow meet views
        // already laid out for the new size.
        if (device->takeResize()) {
            screenResized();
        }
        // The first poll does not wait. While input keeps arriving, idle and the flush are
        // skipped, so a burst of keys costs no repaint per key.
        if (!device->getEvent(event, 0)) {
            idle();
            flushScreen();
            // The wait is bounded, so idle runs again after about eventTimeoutMs even when nobody
            // types.
            if (!device->getEvent(event, eventTimeoutMs)) {
                event.what = evNothing;
            }
        }
    }
    if (statusLine != nullptr) {
        // A click counts when firstThat finds the status line as the first subview under the
        // mouse, so a view that covers it keeps its clicks.
        bool onStatusLine = (event.what & evMouseDown) && statusLine->containsMouse(event) &&
                            firstThat([](TView* v, void* e) { return v->containsMouse(*static_cast<TEvent*>(e)); },
                                      &event) == statusLine;
        // A modal dialog keeps its keys: its input lines use keys that an
        // application binds on the status line (Ctrl-Left, Ctrl-Right), and no
        // command from the status line could act while the dialog runs anyway.
        bool dialogKey = (event.what & evKeyDown) && dynamic_cast<TDialog*>(TopView()) != nullptr;
        if (((event.what & evKeyDown) && !dialogKey) || onStatusLine) {
            // The status line sees the event before the caller of getEvent does and may change it
            // in place.
            statusLine->handleEvent(event);
        }
    }
}

void TProgram::handleEvent(TEvent& event) {
    if (event.what == evKeyDown) {
        char c = getAltChar(event.keyDown.keyCode);
        if (c >= '1' && c <= '9') {
            // The digit travels as the pointer value itself, so Alt-3 sends 3 and the receiver
            // must not dereference it. A non-null answer means some view took the number, and then
            // the key is used up.
            if (message(deskTop, evBroadcast, cmSelectWindowNum, reinterpret_cast<void*>(static_cast<long>(c - '0'))) !=
                nullptr) {
                clearEvent(event);
            }
        }
    }
    // The subviews come first; cmQuit ends the program here if none of them has cleared it.
    TGroup::handleEvent(event);
    if (event.what == evCommand && event.message.command == cmQuit) {
        endModal(cmQuit);
        clearEvent(event);
    }
}

void TProgram::idle() {
    if (statusLine != nullptr) {
        statusLine->update();
    }
    // Several changes between two idle passes lead to a single broadcast.
    if (commandSetChanged) {
        message(this, evBroadcast, cmCommandSetChanged, nullptr);
        commandSetChanged = false;
    }
}

void TProgram::run() {
    execute();
}

void TProgram::eventError(TEvent&) {}

TWindow* TProgram::insertWindow(TWindow* w) {
    // On a null result w has already been destroyed, so the caller must drop its own pointer as
    // well. The same holds when there is no desktop.
    if (validView(w) == nullptr) {
        return nullptr;
    }
    if (deskTop == nullptr) {
        destroy(w);
        return nullptr;
    }
    deskTop->insert(w);
    return w;
}

TView* TProgram::validView(TView* p) {
    if (p == nullptr) {
        return nullptr;
    }
    if (!p->valid(cmValid)) {
        destroy(p);
        return nullptr;
    }
    return p;
}

void TProgram::placeCursor() {
    TScreenBuffer& screen = TScreen::buffer();
    screen.cursorVisible = false;
    TView* v = this;
    // Follows the current view down through nested groups and stops at a view that is no group, or
    // at a group with no current view.
    while (auto* g = dynamic_cast<TGroup*>(v)) {
        if (g->current == nullptr) {
            break;
        }
        v = g->current;
    }
    // The cursor was switched off above, so each early return leaves it hidden. The view must be
    // focused, ask for a cursor and be exposed.
    if (v == this || (v->state & (sfCursorVis | sfFocused)) != (sfCursorVis | sfFocused) || !v->exposed()) {
        return;
    }
    if (!v->getExtent().contains(v->cursor)) {
        return;
    }
    TPoint g = v->makeGlobal(v->cursor);
    // A position inside the view can still lie off the screen, for instance in a window moved
    // partly over the edge.
    if (g.x < 0 || g.y < 0 || g.x >= screen.width || g.y >= screen.height) {
        return;
    }
    screen.cursor = g;
    screen.cursorVisible = true;
    screen.cursorInsert = (v->state & sfCursorIns) != 0;
}

void TProgram::flushScreen() {
    placeCursor();
    TScreen::flush();
}

void TProgram::screenResized() {
    TScreen::resize();
    TRect r(0, 0, TScreen::width(), TScreen::height());
    // The resized buffer starts out cleared, so the views are fitted to the new bounds and then
    // redrawn in full.
    changeBounds(r);
    drawView();
}

void TProgram::setScreenSize(int cols, int rows) {
    // Nothing is laid out here; the views follow once getEvent sees the device report the new
    // size.
    TScreen::backend()->requestSize(cols, rows);
}

TApplication::TApplication(StatusLineFactory cStatusLine, MenuBarFactory cMenuBar, DeskTopFactory cDeskTop)
    : TProgram(cStatusLine, cMenuBar, cDeskTop) {}

TApplication::~TApplication() = default;

void TApplication::suspend() {
    TScreen::suspend();
}

void TApplication::resume() {
    TScreen::resume();
    // The child program may have overwritten the terminal, so everything is drawn and shown at
    // once instead of at the next idle pass.
    drawView();
    flushScreen();
}
