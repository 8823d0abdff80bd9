// Growable arrays of pointers with iterator callbacks.
//
// TNSCollection holds items without owning them. TCollection owns its items and
// frees them through the virtual freeItem when they are removed with free, atFree
// or freeAll. A derived collection that overrides freeItem calls freeAll in its own
// destructor: by the time the base destructor runs, the override is gone.
#pragma once

#include <vector>

using ccIndex = int;
constexpr ccIndex maxCollectionSize = 16380;

class TNSCollection {
public:
    TNSCollection(ccIndex aLimit, ccIndex aDelta);
    virtual ~TNSCollection();
    TNSCollection(const TNSCollection&) = delete;
    TNSCollection& operator=(const TNSCollection&) = delete;

    void* at(ccIndex index) const;
    // Index of item, or -1 when it is not held.
    virtual ccIndex indexOf(void* item) const;
    // Adds item at the end (a sorted collection adds it in order); returns its index,
    // or -1 when the collection already holds maxCollectionSize items.
    virtual ccIndex insert(void* item);
    ccIndex atInsert(ccIndex index, void* item);
    void atPut(ccIndex index, void* item);
    // Takes the item out without freeing it.
    void atRemove(ccIndex index);
    void remove(void* item);
    void removeAll();
    // Takes the item out and frees it.
    void atFree(ccIndex index);
    void free(void* item);
    void freeAll();
    // Drops null items.
    void pack();
    void setLimit(ccIndex aLimit);

    void forEach(void (*action)(void* item, void* arg), void* arg);
    void* firstThat(bool (*test)(void* item, void* arg), void* arg) const;
    void* lastThat(bool (*test)(void* item, void* arg), void* arg) const;

    ccIndex getCount() const { return static_cast<ccIndex>(items.size()); }
    ccIndex getLimit() const { return limit; }
    ccIndex getDelta() const { return delta; }

protected:
    virtual void freeItem(void* item);

private:
    void grow();

    std::vector<void*> items;
    ccIndex limit;
    ccIndex delta;
};

class TCollection : public TNSCollection {
public:
    TCollection(ccIndex aLimit, ccIndex aDelta);
    ~TCollection() override;
};
