// The registry of file systems and the choice among their probes.
#include "disk/volumes.h"

#include "disk/adosvolume.h"
#include "disk/mydosvolume.h"
#include "disk/rawvolume.h"
#include "disk/spartavolume.h"

#include <cstring>

namespace {

// Gives every volume class a factory of one signature, so that the table can hold plain function
// pointers; V needs a constructor taking these two references.
template <class V>
std::unique_ptr<TVolume> make(TSectorIO& io, TListing& listing) {
    return std::make_unique<V>(io, listing);
}

const TVolumeKind kinds[] = {
    {"SpartaDOS", &SpartaVolume::Probe, &make<SpartaVolume>},
    {"MyDOS", &MydosVolume::Probe, &make<MydosVolume>},
    {"Atari DOS 2.x", &AdosVolume::Probe, &make<AdosVolume>},
    {"raw", &RawVolume::Probe, &make<RawVolume>},
};

}  // namespace

void TListing::setName(const char* n) {
    std::strncpy(name, n, sizeof name - 1);
    // strncpy writes no terminator when n has 12 characters or more, so the last byte is set here.
    name[sizeof name - 1] = '\0';
}

// count must not be null; the table is static, so pointers into it stay valid.
const TVolumeKind* volumeKinds(std::size_t* count) {
    *count = sizeof kinds / sizeof kinds[0];
    return kinds;
}

std::unique_ptr<TVolume> openVolume(TSectorIO& io, TListing& listing) {
    std::size_t count = 0;
    const TVolumeKind* all = volumeKinds(&count);
    const TVolumeKind* surest = nullptr;
    TConfidence best = 0;
    for (std::size_t i = 0; i < count; ++i) {
        TConfidence c = all[i].probe(io);
        // Strictly greater: answers of 40, 70, 70 keep the second kind, and an answer of 0 is
        // never chosen.
        if (c > best) {
            best = c;
            surest = &all[i];
        }
    }
    return surest != nullptr ? surest->make(io, listing) : make<RawVolume>(io, listing);
}

// Runs no probe.
std::unique_ptr<TVolume> makeAdosVolume(TSectorIO& io, TListing& listing) {
    return make<AdosVolume>(io, listing);
}
