/*
 * Passes messages and busy-window calls on to handlers that other layers install. The putMessage
 * variants all end in deliver, which calls the message handler or falls back to stderr.
 * TBusyWindow looks its handler up at each call. The set functions swap handlers and hand back the
 * old one, so a caller can restore it.
 */
#include "disk/report.h"

#include "tv/utf8.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace {

TMessageHandler& installedHandler() {
    // A local static is built on first use, so a handler can be installed even during static
    // initialisation.
    static TMessageHandler handler;
    return handler;
}

TBusyHandler& installedBusy() {
    static TBusyHandler handler;
    return handler;
}

ushort deliver(const TRect* bounds, const char* msg, ushort options) {
    std::string text = msg != nullptr ? msg : "";
    TMessageHandler& h = installedHandler();
    if (h) {
        return h(bounds, text, options);
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    return cmCancel;
}

} // namespace

TMessageHandler setMessageHandler(TMessageHandler h) {
    TMessageHandler previous = std::move(installedHandler());
    installedHandler() = std::move(h);
    return previous;
}

ushort putMessageRect(const TRect& bounds, const char* msg, ushort options) {
    return deliver(&bounds, msg, options);
}

ushort putMessage(const char* msg, ushort options) {
    return deliver(nullptr, msg, options);
}

ushort putMessage(ushort options, const char* fmt, ...) {
    char buffer[256];
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    std::string text(buffer);
    // vsnprintf returns the full length: 300 means that 255 characters were kept and the end may
    // split a UTF-8 character, while 255 means that nothing was cut.
    if (n >= static_cast<int>(sizeof buffer)) {
        text.resize(utf8::withoutCutEnd(text));  // a cut path keeps whole characters
    }
    return deliver(nullptr, text.c_str(), options);
}

TBusyHandler setBusyHandler(TBusyHandler h) {
    TBusyHandler previous = std::move(installedBusy());
    installedBusy() = std::move(h);
    return previous;
}

// A window opened while no handler was installed stays silent to its end.
TBusyWindow::TBusyWindow(const TRect& bounds, const char* title) : opened(false) {
    TBusyHandler& h = installedBusy();
    if (h.open) {
        h.open(bounds, title != nullptr ? title : "");
        opened = true;
    }
}

TBusyWindow::~TBusyWindow() {
    TBusyHandler& h = installedBusy();
    // Closes only what the constructor opened, and skips the call when no close function is
    // installed by then.
    if (opened && h.close) {
        h.close();
    }
}

void TBusyWindow::Update(const char* text) {
    TBusyHandler& h = installedBusy();
    if (opened && h.update) {
        h.update(text != nullptr ? text : "");
    }
}
