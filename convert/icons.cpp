// The framework's arrows and icons as ATASCII codes: once codes 0-127 show the
// Atari's characters, the PC pictures in that range would show the wrong shapes.
#include <cstring>

#include "convert/atascii.h"
#include "tv/frame.h"
#include "tv/history.h"
#include "tv/scrollbar.h"

void applyAtasciiIcons() {
    std::memcpy(TScrollBar::vChars, atasciiIcons::vChars, sizeof TScrollBar::vChars);
    std::memcpy(TScrollBar::hChars, atasciiIcons::hChars, sizeof TScrollBar::hChars);
    TFrame::closeIcon = atasciiIcons::closeIcon;
    TFrame::zoomIcon = atasciiIcons::zoomIcon;
    TFrame::unZoomIcon = atasciiIcons::unZoomIcon;
    std::memcpy(TFrame::frameChars, atasciiIcons::frameChars, sizeof TFrame::frameChars);
    THistory::icon = atasciiIcons::historyIcon;
}
