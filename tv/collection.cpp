/*
 * Keeps an ordered array of untyped pointers whose room grows in steps of delta up to a fixed
 * maximum. Adding goes through atInsert, which checks the index and the room before grow raises
 * the limit. The freeing calls first take the item out and then hand it to the virtual freeItem.
 */
#include "collection.h"

#include <algorithm>

TNSCollection::TNSCollection(ccIndex aLimit, ccIndex aDelta) : limit(0), delta(aDelta) {
    setLimit(aLimit);
}

TNSCollection::~TNSCollection() = default;

void* TNSCollection::at(ccIndex index) const {
    if (index < 0 || index >= getCount()) {
        return nullptr;
    }
    return items[static_cast<std::size_t>(index)];
}

ccIndex TNSCollection::indexOf(void* item) const {
    auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : static_cast<ccIndex>(it - items.begin());
}

ccIndex TNSCollection::insert(void* item) {
    return atInsert(getCount(), item);
}

void TNSCollection::grow() {
    if (getCount() < limit) {
        return;
    }
    ccIndex step = delta > 0 ? delta : 1;
    setLimit(std::min(maxCollectionSize, limit + step));
}

// With limit 10 and delta 5, the eleventh item raises the limit to 15. With delta 0 a full
// collection refuses it and returns -1.
ccIndex TNSCollection::atInsert(ccIndex index, void* item) {
    if (getCount() >= maxCollectionSize || index < 0 || index > getCount()) {
        return -1;
    }
    if (getCount() >= limit && delta == 0) {
        return -1;
    }
    grow();
    items.insert(items.begin() + index, item);
    return index;
}

void TNSCollection::atPut(ccIndex index, void* item) {
    if (index >= 0 && index < getCount()) {
        items[static_cast<std::size_t>(index)] = item;
    }
}

void TNSCollection::atRemove(ccIndex index) {
    if (index >= 0 && index < getCount()) {
        items.erase(items.begin() + index);
    }
}

void TNSCollection::remove(void* item) {
    atRemove(indexOf(item));
}

void TNSCollection::removeAll() {
    items.clear();
}

// A bad index removes nothing but still calls freeItem with null, so an override must accept null.
void TNSCollection::atFree(ccIndex index) {
    void* item = at(index);
    atRemove(index);
    freeItem(item);
}

void TNSCollection::free(void* item) {
    remove(item);
    freeItem(item);
}

// The swap empties the collection first, so a freeItem that looks at it finds no item already
// freed.
void TNSCollection::freeAll() {
    std::vector<void*> old;
    old.swap(items);
    for (void* p : old) {
        freeItem(p);
    }
}

void TNSCollection::pack() {
    items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
}

// The limit cannot fall below the count, so lowering it drops no items; a negative aLimit on an
// empty collection becomes 0.
void TNSCollection::setLimit(ccIndex aLimit) {
    aLimit = std::clamp(aLimit, getCount(), maxCollectionSize);
    limit = aLimit;
    items.reserve(static_cast<std::size_t>(limit));
}

void TNSCollection::forEach(void (*action)(void*, void*), void* arg) {
    // Iterates over a copy of the count so that an action may not grow the walk.
    ccIndex n = getCount();
    // The second test ends the walk when action removes items. Removing the current item moves the
    // next one into its place, and the walk skips it.
    for (ccIndex i = 0; i < n && i < getCount(); ++i) {
        action(items[static_cast<std::size_t>(i)], arg);
    }
}

void* TNSCollection::firstThat(bool (*test)(void*, void*), void* arg) const {
    for (void* p : items) {
        if (test(p, arg)) {
            return p;
        }
    }
    return nullptr;
}

void* TNSCollection::lastThat(bool (*test)(void*, void*), void* arg) const {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (test(*it, arg)) {
            return *it;
        }
    }
    return nullptr;
}

void TNSCollection::freeItem(void*) {
    // A non-owning collection frees nothing.
}

TCollection::TCollection(ccIndex aLimit, ccIndex aDelta) : TNSCollection(aLimit, aDelta) {}

TCollection::~TCollection() {
    freeAll();
}
