// History lists: the texts entered in input lines, kept by list number for the
// whole run of the program.
//
// Entry 0 is the newest. Adding a text that is already held moves it to the
// front instead of adding it twice; empty texts are not recorded; each list keeps
// at most maxHistoryEntries texts and drops the oldest beyond that.
#pragma once

#include <cstdint>

constexpr int maxHistoryEntries = 32;

void historyAdd(std::uint8_t id, const char* str);
std::uint16_t historyCount(std::uint8_t id);
// Entry index of list id, or null when there is none.
const char* historyStr(std::uint8_t id, int index);
void clearHistory();
