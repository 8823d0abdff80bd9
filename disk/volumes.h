// The registry of file systems: every volume kind with its probe. Opening a
// disk asks every probe how sure it is that the disk holds its file system and
// takes the surest; a disk that no probe accepts is a raw volume, which says in
// one line what was found. A new file system is one more entry here.
#pragma once

#include "disk/volume.h"

#include <memory>

// How sure a probe is: 0 not at all, 100 beyond doubt.
using TConfidence = int;

struct TVolumeKind {
    const char* name;
    // Reads what it needs through PeekSect; the buffer and current sector stay.
    TConfidence (*probe)(TSectorIO& io);
    std::unique_ptr<TVolume> (*make)(TSectorIO& io, TListing& listing);
};

// The kinds in the order asked; the first of equal confidence wins.
const TVolumeKind* volumeKinds(std::size_t* count);

// The volume of the surest probe; the raw volume when none accepts the disk.
std::unique_ptr<TVolume> openVolume(TSectorIO& io, TListing& listing);

// The volume of the Atari DOS 2.x kind, whatever the disk holds (a diskette
// is always read so).
std::unique_ptr<TVolume> makeAdosVolume(TSectorIO& io, TListing& listing);
