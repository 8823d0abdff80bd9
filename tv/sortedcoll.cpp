/*
 * Keeps items in key order through binary search. Both insert and indexOf start from the place
 * that search reports, and the string collection frees with delete[] what newStr allocates.
 */
#include "sortedcoll.h"

#include <cstring>

TSortedCollection::TSortedCollection(ccIndex aLimit, ccIndex aDelta) : TCollection(aLimit, aDelta) {}

bool TSortedCollection::search(void* key, ccIndex& index) const {
    // Binary search for the first item not before key.
    ccIndex lo = 0;
    ccIndex hi = getCount();
    // Items before lo sort before key and items from hi on do not, so the loop ends at the first
    // of any equal items.
    while (lo < hi) {
        ccIndex mid = lo + (hi - lo) / 2;
        if (compare(keyOf(at(mid)), key) < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    index = lo;
    return lo < getCount() && compare(keyOf(at(lo)), key) == 0;
}

ccIndex TSortedCollection::indexOf(void* item) const {
    ccIndex i;
    if (!search(keyOf(item), i)) {
        return -1;
    }
    // Equal keys may belong to several items, so the run is scanned for this very pointer.
    for (; i < getCount() && compare(keyOf(at(i)), keyOf(item)) == 0; ++i) {
        if (at(i) == item) {
            return i;
        }
    }
    return -1;
}

ccIndex TSortedCollection::insert(void* item) {
    ccIndex i;
    if (search(keyOf(item), i) && !duplicates) {
        return -1;
    }
    // i is valid even when nothing was found; a permitted duplicate goes in front of its equals.
    return atInsert(i, item);
}

int TStringCollection::compare(void* key1, void* key2) const {
    return std::strcmp(static_cast<const char*>(key1), static_cast<const char*>(key2));
}

void TStringCollection::freeItem(void* item) {
    delete[] static_cast<char*>(item);
}

char* newStr(const char* s) {
    if (s == nullptr) {
        return nullptr;
    }
    std::size_t n = std::strlen(s) + 1;
    char* p = new char[n];
    std::memcpy(p, s, n);
    return p;
}
