// Fuzz target: the bytes of a DCM archive opened as a disk, whole and cut into
// two parts at the place the last byte names. A disk reads every sector as the
// decoded image holds it and takes no write; a refusal is one line, and says
// "not a DCM archive" exactly when the decoder does; the content probe knows
// every archive that opens.
#include "disk/dcmimage.h"
#include "disk/imagelayout.h"
#include "tools/dcmtoatr/dcmdecode.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "dcm image fuzz: %s\n", what);
    std::abort();
}

void checkOpen(TDcmOpen& open, dcm::Decoder& decoder) {
    if (open.device == nullptr) {
        if (open.error.empty() || open.error.find('\n') != std::string::npos) fail("a refusal that is not one line");
        if (open.notDcm != (decoder.fault() == dcm::Fault::kNotDcm)) fail("a refusal of the wrong kind");
        return;
    }
    if (decoder.state() != dcm::Decoder::State::kFinished) fail("a disk from an archive that did not decode");
    TSectorDevice& dev = *open.device;
    if (!dev.IsReadOnly()) fail("a writable archive");
    if (dev.SectorCount() != decoder.sectorCount()) fail("a disk of another sector count than the image");
    const std::vector<std::uint8_t>& atr = decoder.atr();
    std::vector<uchar> buf(dev.BytesPerSector());
    for (unsigned n = 1; n <= dev.SectorCount(); ++n) {
        if (dev.ReadSector(static_cast<ushort>(n), buf.data()) != 1) fail("a sector that does not read");
        SectorPlace place = sectorPlace(n, atrHeaderLen, dev.BytesPerSector());
        if (std::memcmp(buf.data(), atr.data() + place.offset, place.length) != 0) fail("a sector unlike the image's");
    }
    if (dev.WriteSector(1, buf.data()) != 0) fail("a write taken");
}

void openParts(const std::vector<TDcmPart>& parts) {
    dcm::Decoder decoder;
    for (const TDcmPart& p : parts) decoder.decodePart(p.bytes, p.size);
    decoder.finish();
    TDcmOpen open = openDcmImage(parts);
    checkOpen(open, decoder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TDcmOpen whole = openDcmImage(data, size);
    if (whole.device != nullptr && !isDcmArchive(data, size)) fail("an archive that the probe does not know");
    openParts({TDcmPart{data, size}});
    if (size >= 2) {
        std::size_t cut = data[size - 1] % size;
        openParts({TDcmPart{data, cut}, TDcmPart{data + cut, size - 1 - cut}});
    }
    return 0;
}
