// The screen: the framework's cell buffer and the backend that shows it.
#pragma once

#include <memory>

#include "backend.h"

class THeadlessBackend;

class TScreen {
public:
    // Installs the backend that shows the screen; the buffer takes its size.
    static void init(std::unique_ptr<TBackend> backend);
    // Installs a headless backend of the given size and returns it (tests).
    static THeadlessBackend& initHeadless(int cols = 80, int rows = 50);
    static void done();

    static TBackend* backend();
    static TScreenBuffer& buffer();
    static int width() { return buffer().width; }
    static int height() { return buffer().height; }
    // Takes the backend's current size (after a resize); the buffer is cleared.
    static void resize();
    // Shows the buffer now (only changed cells reach the device).
    static void flush();
    static void suspend();
    static void resume();
};
