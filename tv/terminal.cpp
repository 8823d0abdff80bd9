// Provisional: replaced by the ncursesw backend.
#include "headless.h"

std::unique_ptr<TBackend> makeTerminalBackend() {
    return std::make_unique<THeadlessBackend>(80, 25);
}
