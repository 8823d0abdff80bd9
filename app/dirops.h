// Marking entries of the listing: the parameter record and the callbacks that the
// collection's iteration calls for every entry, in listing order.
#pragma once

#include <cstdint>

class TFile;

// The mark to set and the mask in full form (name pattern in 0-7, extension
// pattern in 8-10, space-padded).
struct SMarkPrms {
    std::uint8_t mark;
    char mask[13];
};

// Inverts the entry's mark: 1 where it was 0, else 0. prms is unused.
void changemarkFile(void* entry, void* prms);
// Gives the entry the record's mark when its name and extension match the mask.
void markWild(void* entry, void* prms);
// Sets *(int*)found when the entry is marked.
void anyMarked(void* entry, void* found);
