// Command numbers, broadcasts, view options, states, grow modes and help contexts of
// the framework.
#pragma once

#include <cstdint>

#include "msgopts.h"

enum : std::uint16_t {
    // Broadcasts.
    cmReceivedFocus = 50,
    cmReleasedFocus = 51,
    cmCommandSetChanged = 52,
    cmScrollBarChanged = 53,
    cmScrollBarClicked = 54,
    cmSelectWindowNum = 55,
    cmListItemSelected = 56,
    cmRecordHistory = 60,
    cmGrabDefault = 61,
    cmReleaseDefault = 62,
};

// View states.
enum : std::uint16_t {
    sfVisible = 0x0001,
    sfCursorVis = 0x0002,
    sfCursorIns = 0x0004,
    sfShadow = 0x0008,
    sfActive = 0x0010,
    sfSelected = 0x0020,
    sfFocused = 0x0040,
    sfDragging = 0x0080,
    sfDisabled = 0x0100,
    sfModal = 0x0200,
    sfDefault = 0x0400,
    sfExposed = 0x0800,
};

// View options.
enum : std::uint16_t {
    ofSelectable = 0x0001,
    ofTopSelect = 0x0002,
    ofFirstClick = 0x0004,
    ofFramed = 0x0008,
    ofPreProcess = 0x0010,
    ofPostProcess = 0x0020,
    ofBuffered = 0x0040,
    ofTileable = 0x0080,
    ofCenterX = 0x0100,
    ofCenterY = 0x0200,
    ofCentered = 0x0300,
    ofValidate = 0x0400,
};

// Grow modes: how a view follows a change of its owner's size.
enum : std::uint8_t {
    gfGrowLoX = 0x01,
    gfGrowLoY = 0x02,
    gfGrowHiX = 0x04,
    gfGrowHiY = 0x08,
    gfGrowAll = 0x0F,
    gfGrowRel = 0x10,
    gfFixed = 0x20,
};

// Drag modes.
enum : std::uint8_t {
    dmDragMove = 0x01,
    dmDragGrow = 0x02,
    dmLimitLoX = 0x10,
    dmLimitLoY = 0x20,
    dmLimitHiX = 0x40,
    dmLimitHiY = 0x80,
    dmLimitAll = 0xF0,
};

// Help contexts.
enum : std::uint16_t {
    hcNoContext = 0,
    hcDragging = 1,
};

// Selection modes of TGroup::setCurrent.
enum selectMode { normalSelect, enterSelect, leaveSelect };

// Phases of focused-event routing.
enum phaseType { phFocused, phPreProcess, phPostProcess };
