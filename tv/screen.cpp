/*
 * Keeps the one backend and the one cell buffer that the static TScreen methods share. init has to
 * run before anything is shown; without a backend, flush, suspend and resume do nothing.
 */
#include "screen.h"

#include "headless.h"
#include "utf8.h"

namespace {

struct ScreenState {
    std::unique_ptr<TBackend> backend;
    TScreenBuffer buffer;
};

ScreenState& state() {
    static ScreenState s;
    return s;
}

}  // namespace

bool showsWide(const TScreenCell& c, const TScreenCell& next) {
    // Both halves must still match: if either cell of a wide character has been overwritten, the
    // pair no longer counts as wide.
    return next.uc == kWideRightHalf && c.uc != kWideRightHalf && utf8::charWidth(c.uc) == 2;
}

void TScreen::init(std::unique_ptr<TBackend> backend) {
    state().backend = std::move(backend);
    resize();
}

THeadlessBackend& TScreen::initHeadless(int cols, int rows) {
    auto backend = std::make_unique<THeadlessBackend>(cols, rows);
    // Taken before the move, which leaves the local pointer empty.
    THeadlessBackend& ref = *backend;
    init(std::move(backend));
    return ref;
}

void TScreen::done() {
    // The buffer survives, so width and height still answer.
    state().backend.reset();
}

TBackend* TScreen::backend() {
    return state().backend.get();
}

TScreenBuffer& TScreen::buffer() {
    return state().buffer;
}

void TScreen::resize() {
    // With no backend the buffer falls back to 80 by 25.
    TPoint s = backend() ? backend()->size() : TPoint{80, 25};
    buffer().resize(s.x, s.y);
}

void TScreen::flush() {
    if (backend()) {
        backend()->flush(buffer());
    }
}

void TScreen::suspend() {
    if (backend()) {
        backend()->suspend();
    }
}

void TScreen::resume() {
    if (backend()) {
        backend()->resume();
    }
}
