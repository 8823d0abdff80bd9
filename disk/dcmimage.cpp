#include "disk/dcmimage.h"

#include "disk/memdev.h"
#include "disk/parsenotes.h"
#include "tools/dcmtoatr/dcmdecode.h"
#include "tools/dcmtoatr/dcmencode.h"
#include "tools/dcmtoatr/dcmformat.h"

#include <algorithm>

bool isDcmArchive(const uchar* bytes, std::size_t size) {
    using namespace dcm::format;
    if (size < dcmMinimumSize) return false;
    const unsigned density = (bytes[1] >> kDensityShift) & kDensityMask;
    return (bytes[0] == kTypeSingle || bytes[0] == kTypeSplit) && (bytes[1] & kPassNumberMask) == 1 &&
           density != kInvalidDensity;
}

TDcmOpen openDcmImage(const std::vector<TDcmPart>& parts) {
    TDcmOpen r;
    dcm::Decoder decoder;
    // A part after the archive's end fails it, as dcmtoatr refuses one.
    for (const TDcmPart& part : parts) decoder.decodePart(part.bytes, part.size);
    if (decoder.finish() != dcm::Decoder::State::kFinished) {
        r.notDcm = decoder.fault() == dcm::Fault::kNotDcm;
        r.error = decoder.error();
        return r;
    }
    r.warnings = decoder.warnings();
    const std::vector<std::uint8_t>& atr = decoder.atr();
    std::unique_ptr<TMemoryDevice> device = TMemoryDevice::FromImage(atr.data(), atr.size(), true);
    if (device == nullptr || device->SectorCount() != decoder.sectorCount()) {
        r.error = "the decoded image cannot be read as a disk";
        return r;
    }
    device->SetReadOnly(true);
    r.device = std::move(device);
    return r;
}

TDcmOpen openDcmImage(const uchar* bytes, std::size_t size) {
    return openDcmImage(std::vector<TDcmPart>{TDcmPart{bytes, size}});
}

TDcmArchive encodeDcmImage(TSectorDevice& device) {
    TDcmArchive r;
    const unsigned bps = device.BytesPerSector();
    std::vector<uchar> sectors(std::size_t{bps} * device.SectorCount());
    TParseNotes notes;
    for (unsigned n = 1; n <= device.SectorCount(); ++n) {
        uchar* at = sectors.data() + std::size_t{n - 1} * bps;
        if (!device.ReadSector(static_cast<ushort>(n), at)) {
            std::fill(at, at + bps, 0);
            notes.Add("sector " + std::to_string(n) + " cannot be read; the archive holds zeros for it");
        }
    }
    dcm::Encoded e = dcm::encodeSectors(static_cast<int>(bps), device.SectorCount(), sectors.data());
    if (!e.ok) {
        r.error = e.error;
        return r;
    }
    r.ok = true;
    r.bytes = std::move(e.archive);
    r.warnings = notes.Take();
    r.warnings.insert(r.warnings.end(), e.warnings.begin(), e.warnings.end());
    return r;
}
