/*
 * Turns DCM archives into readable disks and disks into archives. Opening feeds the parts to one
 * decoder in order, whole, then finishArchive asks it for the outcome and wraps the decoded ATR
 * image in a device that refuses writes. The parts come either from memory or, for a file, from
 * names derived one from the other while the decoder still needs a part. Encoding goes the other
 * way: the sectors are gathered in one buffer and handed to the codec at once. Failures come back
 * as text in the result.
 */
#include "disk/dcmimage.h"

#include "disk/mediumfile.h"
#include "disk/memdev.h"
#include "disk/parsenotes.h"
#include "tools/dcmtoatr/dcmdecode.h"
#include "tools/dcmtoatr/dcmencode.h"
#include "tools/dcmtoatr/dcmformat.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace {

// The sectors of a decoded archive: an archive is never written sector by sector.
class TDcmDevice final : public TSectorDevice {
public:
    explicit TDcmDevice(std::unique_ptr<TMemoryDevice> decoded) : sectors(std::move(decoded)) {
        sectors->SetReadOnly(true);
    }

    ushort SectorCount() const override { return sectors->SectorCount(); }
    ushort BytesPerSector() const override { return sectors->BytesPerSector(); }
    bool IsReadOnly() const override { return true; }
    const char* KindName() const override { return "DCM"; }
    bool NeverWritten() const override { return true; }
    int ReadSector(ushort n, uchar* buf) override {
        if (sectors->ReadSector(n, buf)) return 1;
        error = sectors->LastError();
        return 0;
    }
    // Fails whatever the sector: a number outside 1..SectorCount() gives EINVAL, one in range
    // EROFS.
    int WriteSector(ushort n, const uchar*) override {
        error = n == 0 || n > SectorCount() ? EINVAL : EROFS;
        return 0;
    }
    int LastError() const override { return error; }

private:
    std::unique_ptr<TMemoryDevice> sectors;
    // Set by a failed read or write and not cleared by a later success, so it means something only
    // right after a 0.
    int error = 0;
};

// The image of the archive once every part has been handed to the decoder;
// lookedFor follows the decoder's reason when it fails.
TDcmOpen finishArchive(dcm::Decoder& decoder, const std::string& lookedFor) {
    TDcmOpen r;
    if (decoder.finish() != dcm::Decoder::State::kFinished) {
        r.notDcm = decoder.fault() == dcm::Fault::kNotDcm;
        r.error = decoder.error() + lookedFor;
        return r;
    }
    r.warnings = decoder.warnings();
    const std::vector<std::uint8_t>& atr = decoder.atr();
    std::unique_ptr<TMemoryDevice> device = TMemoryDevice::FromImage(atr.data(), atr.size(), true);
    // The count is compared as well, so that an image read with another geometry than the
    // archive's is not opened.
    if (device == nullptr || device->SectorCount() != decoder.sectorCount()) {
        r.error = "the decoded image cannot be read as a disk";
        return r;
    }
    r.device = std::make_unique<TDcmDevice>(std::move(device));
    return r;
}

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

bool isDcmArchive(const uchar* bytes, std::size_t size) {
    using namespace dcm::format;
    // Comes first: the tests below read bytes[0] and bytes[1].
    if (size < dcmMinimumSize) return false;
    // With 21 hex in byte 1 the density is 1 and the pass 1, which is accepted; 61 hex gives
    // density 3 and is refused.
    const unsigned density = (bytes[1] >> kDensityShift) & kDensityMask;
    return (bytes[0] == kTypeSingle || bytes[0] == kTypeSplit) && (bytes[1] & kPassNumberMask) == 1 &&
           density != kInvalidDensity;
}

TDcmOpen openDcmImage(const std::vector<TDcmPart>& parts) {
    dcm::Decoder decoder;
    // A part after the archive's end fails it, as dcmtoatr refuses one.
    for (const TDcmPart& part : parts) decoder.decodePart(part.bytes, part.size);
    return finishArchive(decoder, "");
}

TDcmOpen openDcmImage(const uchar* bytes, std::size_t size) {
    return openDcmImage(std::vector<TDcmPart>{TDcmPart{bytes, size}});
}

std::string nextDcmPartName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t end = path.rfind('.');
    // A dot in a directory's name or at the very start of the file name begins no extension: the
    // whole name counts then.
    if (end == std::string::npos || end <= nameStart) end = path.size();
    // An empty path or one ending in a slash has no name; past here path[end - 1] is a character
    // of the name.
    if (end == nameStart) return "";
    std::string next = path;
    if (isDigit(path[end - 1])) {
        // Counted up as a number: a carry past the first digit makes it one longer.
        std::size_t i = end;
        // DISK09 turns its 9 to 0, then its 0 to 1, and returns DISK10. DISK99 becomes DISK00 and
        // leaves the loop with i at the first digit, where the 1 goes in: DISK100.
        while (i > nameStart && isDigit(next[i - 1])) {
            --i;
            if (next[i] != '9') {
                ++next[i];
                return next;
            }
            next[i] = '0';
        }
        next.insert(i, "1");
        return next;
    }
    char& last = next[end - 1];
    if (!std::isalpha(static_cast<unsigned char>(last)) || last == 'z' || last == 'Z') return "";
    ++last;
    return next;
}

TDcmOpen openDcmFile(const std::string& path, std::vector<uchar> first, std::size_t limit) {
    dcm::Decoder decoder;
    decoder.decodePart(first.data(), first.size());
    first.clear();
    std::vector<std::string> parts{path};
    std::string lookedFor;
    // Leaving by a break keeps the decoder short of a part, and finishArchive then gives its
    // reason, with the name tried if there was one.
    while (decoder.state() == dcm::Decoder::State::kNeedPart) {
        const std::string name = nextDcmPartName(parts.back());
        if (name.empty()) break;
        std::vector<uchar> part;
        const std::string why = loadWholeFile(name.c_str(), limit, part);
        if (!why.empty()) {
            lookedFor = " (looked for " + name + ": " + why + ")";
            break;
        }
        // Noted before it is decoded, so a file that the decoder refuses is still among the parts,
        // which are returned on failure too.
        parts.push_back(name);
        decoder.decodePart(part.data(), part.size());
    }
    TDcmOpen r = finishArchive(decoder, lookedFor);
    r.parts = std::move(parts);
    return r;
}

TDcmArchive encodeDcmImage(TSectorDevice& device) {
    TDcmArchive r;
    const unsigned bps = device.BytesPerSector();
    std::vector<uchar> sectors(std::size_t{bps} * device.SectorCount());
    TParseNotes notes;
    // The counter is wider than ushort: on a disk of 65535 sectors a ushort would wrap to 0 and
    // the loop never end.
    for (unsigned n = 1; n <= device.SectorCount(); ++n) {
        uchar* at = sectors.data() + std::size_t{n - 1} * bps;
        if (!device.ReadSector(static_cast<ushort>(n), at)) {
            // Clears whatever the failed read may have left in the buffer.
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
    // Unreadable sectors are told first, then the encoder's own warnings.
    r.warnings.insert(r.warnings.end(), e.warnings.begin(), e.warnings.end());
    return r;
}

std::string dcmGeometryRefusal(unsigned bps, unsigned sectors) {
    return dcm::geometryRefusal(static_cast<int>(bps), static_cast<int>(sectors));
}
