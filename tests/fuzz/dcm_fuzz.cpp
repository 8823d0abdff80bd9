// Fuzz target: dcmtoatr's decoder on the bytes of an archive, whole and as the
// first of several parts (the same bytes offered again as each next part). A
// decoded image is a whole ATR image of the sector size and count decoded, which
// the encoder writes as an archive that decodes to the same bytes; a failure is
// one line of text and leaves no image.
#include "tools/dcmtoatr/dcmdecode.h"
#include "tools/dcmtoatr/dcmencode.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Parts offered to the decoder before it is told that no more exist.
constexpr int maxParts = 4;
constexpr std::size_t atrHeaderLen = 16;
constexpr std::size_t bootSectors = 3;
constexpr std::size_t bootSectorLen = 128;

void fail(const char* what) {
    std::fprintf(stderr, "dcm fuzz: %s\n", what);
    std::abort();
}

void checkErrorLine(const std::string& error) {
    if (error.empty()) fail("a failure without a reason");
    if (error.find('\n') != std::string::npos) fail("a failure's reason is more than one line");
}

void checkImage(const std::vector<std::uint8_t>& atr, int sectorSize, int sectorCount) {
    if (sectorSize != 128 && sectorSize != 256) fail("an image of a sector size other than 128 and 256");
    if (sectorCount < 1) fail("an image without sectors");
    std::size_t sectors = static_cast<std::size_t>(sectorCount);
    std::size_t expected = sectorSize == 128 ? atrHeaderLen + sectors * bootSectorLen
                                             : atrHeaderLen + bootSectors * bootSectorLen +
                                                   (sectors - std::min(sectors, bootSectors)) * 256;
    if (atr.size() != expected) fail("the image's size does not match its sectors");
    if (atr[0] != 0x96 || atr[1] != 0x02) fail("the image's header lacks the ATR magic");
    std::size_t paragraphs = atr[2] | atr[3] << 8 | static_cast<std::size_t>(atr[6]) << 16;
    if (paragraphs != (atr.size() - atrHeaderLen) / 16) fail("the image's header states a wrong size");
    if ((atr[4] | atr[5] << 8) != sectorSize) fail("the image's header states a wrong sector size");
}

// Every image the decoder writes is one an archive holds as it is.
void checkEncodedAgain(const std::vector<std::uint8_t>& atr) {
    dcm::Encoded e = dcm::encodeAtr(atr.data(), atr.size());
    if (!e.ok) fail("a decoded image that the encoder refuses");
    if (!e.warnings.empty()) fail("a decoded image that the encoder cannot keep as it is");
    dcm::Result back = dcm::decodeDcm(e.archive.data(), e.archive.size());
    if (!back.ok || back.atr != atr) fail("a decoded image that does not come back through the encoder");
    if (!back.warnings.empty()) fail("an encoded archive that the decoder warns about");
}

void decodeWhole(const std::uint8_t* data, std::size_t size) {
    dcm::Result r = dcm::decodeDcm(data, size);
    if (r.ok) {
        if (r.fault != dcm::Fault::kNone || !r.error.empty()) fail("a success that reports a fault");
        if (r.atr.size() < atrHeaderLen) fail("a success without an image");
    checkEncodedAgain(r.atr);
    } else {
        checkErrorLine(r.error);
        if (r.fault == dcm::Fault::kNone) fail("a failure without a fault");
        if (!r.atr.empty()) fail("a failure that leaves an image");
    }
}

void decodeInParts(const std::uint8_t* data, std::size_t size) {
    dcm::Decoder d;
    dcm::Decoder::State s = d.decodePart(data, size);
    for (int part = 1; part < maxParts && s == dcm::Decoder::State::kNeedPart; ++part) s = d.decodePart(data, size);
    s = d.finish();
    if (s == dcm::Decoder::State::kFinished) {
        checkImage(d.atr(), d.sectorSize(), d.sectorCount());
    } else if (s == dcm::Decoder::State::kFailed) {
        checkErrorLine(d.error());
    } else {
        fail("an archive still waits for a part after the last");
    }
    if (d.warnings().size() > 16) fail("warnings without bound");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    decodeWhole(data, size);
    decodeInParts(data, size);
    return 0;
}
