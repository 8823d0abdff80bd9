#include "disk/dcmimage.h"

#include "disk/memdev.h"
#include "tools/dcmtoatr/dcmdecode.h"

namespace {

constexpr uchar typeSingle = 0xFA;
constexpr uchar typeSplit = 0xF9;
constexpr uchar passNumberMask = 0x1F;
constexpr uchar densityMask = 0x60;
constexpr uchar densityInvalid = 0x60;

}  // namespace

bool isDcmArchive(const uchar* bytes, std::size_t size) {
    return size >= dcmMinimumSize && (bytes[0] == typeSingle || bytes[0] == typeSplit) &&
           (bytes[1] & passNumberMask) == 1 && (bytes[1] & densityMask) != densityInvalid;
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
