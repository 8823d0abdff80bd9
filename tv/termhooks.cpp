/*
 * Keeps a fixed table of hook sets and runs the matching member of each when the terminal changes
 * state. The table and the running flag are atomic, and runAll takes no lock, so signalled can
 * walk the slots from a signal handler.
 */
#include "termhooks.h"

#include <atomic>

namespace {

// A signal may arrive while the table changes: the slots are atomic, so the
// handler sees each set whole or not at all.
std::atomic<const TTerminalHooks*> slots[kMaxTerminalHooks];
std::atomic<bool> running{false};

using Member = void (*TTerminalHooks::*)();

void runAll(Member m) {
    for (auto& slot : slots) {
        const TTerminalHooks* h = slot.load();
        if (h != nullptr && h->*m != nullptr) {
            (h->*m)();
        }
    }
}

}  // namespace

int addTerminalHooks(const TTerminalHooks* hooks) {
    if (hooks == nullptr) {
        return 0;
    }
    // The whole table is searched first, since the same set may sit behind a free slot.
    for (auto& slot : slots) {
        if (slot.load() == hooks) {
            return 1;
        }
    }
    for (auto& slot : slots) {
        // Reset on each turn, because a failed exchange overwrites it with the slot's content.
        const TTerminalHooks* empty = nullptr;
        if (slot.compare_exchange_strong(empty, hooks)) {
            if (running.load() && hooks->start != nullptr) {
                hooks->start();
            }
            return 1;
        }
    }
    return 0;
}

void removeTerminalHooks(const TTerminalHooks* hooks) {
    for (auto& slot : slots) {
        const TTerminalHooks* expected = hooks;
        slot.compare_exchange_strong(expected, nullptr);
    }
}

bool terminalRunning() {
    return running.load();
}

namespace terminalHooks {

void started() {
    running.store(true);
    runAll(&TTerminalHooks::start);
}

void suspended() {
    runAll(&TTerminalHooks::suspend);
}

void resumed() {
    runAll(&TTerminalHooks::resume);
}

void stopped() {
    // The flag falls last, so stop hooks still see terminalRunning() as true.
    runAll(&TTerminalHooks::stop);
    running.store(false);
}

void signalled() {
    runAll(&TTerminalHooks::signal);
}

}  // namespace terminalHooks
