// TSortedCollection: a collection kept in the order of a compare function;
// TStringCollection: a sorted collection of heap strings (new char[]) that it owns.
#pragma once

#include "collection.h"

class TSortedCollection : public TCollection {
public:
    TSortedCollection(ccIndex aLimit, ccIndex aDelta);

    // True when an item with key is held; index is its place, or the place where
    // such an item would go.
    virtual bool search(void* key, ccIndex& index) const;
    ccIndex indexOf(void* item) const override;
    // Adds item in order. Returns -1 when it was not taken (an equal item is held
    // and duplicates is false, or the collection is full): the caller keeps it.
    ccIndex insert(void* item) override;
    virtual void* keyOf(void* item) const { return item; }

    bool duplicates = false;

protected:
    // Negative, 0 or positive as key1 sorts before, with or after key2.
    virtual int compare(void* key1, void* key2) const = 0;
};

class TStringCollection : public TSortedCollection {
public:
    TStringCollection(ccIndex aLimit, ccIndex aDelta) : TSortedCollection(aLimit, aDelta) {}
    ~TStringCollection() override { freeAll(); }

protected:
    int compare(void* key1, void* key2) const override;
    void freeItem(void* item) override;
};

// A heap copy of s (new char[]), or null for a null s.
char* newStr(const char* s);
