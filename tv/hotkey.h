// Hotkeys of ~hotkey~ texts, shared by buttons, labels and clusters.
#pragma once

#include "event.h"

class TView;

// The upper-case character after the first '~' of s; 0 when s has none.
char hotKey(const char* s);

// True when a key event asks for hotkey c: Alt+c always, the plain character too
// when plainToo is set. c 0 matches nothing.
bool matchesHotKey(const TEvent& event, char c, bool plainToo);

// True while the owner of v routes the event after its focused view has declined it.
bool inPostProcess(const TView* v);
