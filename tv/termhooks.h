// Work that other layers join to the terminal's life. Whatever a layer changes
// about the terminal beyond the screen (the text console's font, for one) has to
// be undone whenever the terminal is given up: for a child program, at the end,
// and when a signal ends the program. The terminal backend announces these
// moments here; the headless screen of the tests does not.
#pragma once

// Each member may be null. Pre: a registered set stays alive until removed.
struct TTerminalHooks {
    void (*start)();    // the terminal has been set up
    void (*suspend)();  // the screen is handed to a child program
    void (*resume)();   // ...and taken back, before it is drawn again
    void (*stop)();     // the terminal is given up: the program ends
    // A signal ends the program: only async-signal-safe work (system calls on
    // memory prepared before, no allocation, no locks).
    void (*signal)();
};

// Adds a set of hooks; a set added while the terminal runs has its start run at
// once. 0 when the table (kMaxTerminalHooks sets) is full; adding a set twice
// keeps one.
constexpr int kMaxTerminalHooks = 8;
int addTerminalHooks(const TTerminalHooks* hooks);
void removeTerminalHooks(const TTerminalHooks* hooks);

// True between the terminal's start and its stop.
bool terminalRunning();

// The terminal's moments, announced by the terminal backend (and by tests that
// stand in for one). signalled() is async-signal-safe.
namespace terminalHooks {
void started();
void suspended();
void resumed();
void stopped();
void signalled();
}  // namespace terminalHooks
