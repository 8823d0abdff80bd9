/*
 * Keeps the lists in one map from list number to a deque of strings, newest at the front, created
 * on first use.
 */
#include "histlist.h"

#include <algorithm>
#include <deque>
#include <map>
#include <string>

namespace {

std::map<std::uint8_t, std::deque<std::string>>& lists() {
    static std::map<std::uint8_t, std::deque<std::string>> all;
    return all;
}

}  // namespace

void historyAdd(std::uint8_t id, const char* str) {
    if (str == nullptr || *str == '\0') {
        return;
    }
    // The index operator creates the list on its first entry; the lookups below use find, so
    // asking about an unknown number adds nothing.
    std::deque<std::string>& list = lists()[id];
    auto old = std::find(list.begin(), list.end(), str);
    if (old != list.end()) {
        list.erase(old);
    }
    list.emplace_front(str);
    while (static_cast<int>(list.size()) > maxHistoryEntries) {
        list.pop_back();
    }
}

std::uint16_t historyCount(std::uint8_t id) {
    auto it = lists().find(id);
    return it == lists().end() ? 0 : static_cast<std::uint16_t>(it->second.size());
}

const char* historyStr(std::uint8_t id, int index) {
    auto it = lists().find(id);
    if (it == lists().end() || index < 0 || index >= static_cast<int>(it->second.size())) {
        return nullptr;
    }
    // Points into the stored string, so copy it before the list changes.
    return it->second[static_cast<std::size_t>(index)].c_str();
}

void clearHistory() {
    lists().clear();
}
