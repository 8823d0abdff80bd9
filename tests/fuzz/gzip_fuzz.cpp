// Fuzz target: bytes decompressed as a gzip stream within a limit. A success
// stays within the limit, compresses and decompresses back to the same bytes, and
// its inner image (ATR when it has the header, else raw) reads every sector; a
// refusal is one line and leaves no bytes.
#include "disk/gzimage.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Small enough that every input stays quick; the limit's own test is a unit test.
constexpr std::size_t limit = std::size_t{4} << 20;

void fail(const char* what) {
    std::fprintf(stderr, "gzip fuzz: %s\n", what);
    std::abort();
}

void checkRoundTrip(const std::vector<uchar>& bytes) {
    std::vector<uchar> packed;
    bool ok = gzipBytes(bytes.data(), bytes.size(), [&packed](const uchar* p, std::size_t n) {
        packed.insert(packed.end(), p, p + n);
        return true;
    });
    if (!ok) fail("the bytes do not compress");
    TGunzip back = gunzipImage(packed.data(), packed.size(), limit);
    if (!back.ok || back.bytes != bytes) fail("the bytes do not come back from their compression");
}

void readInner(std::vector<uchar> bytes) {
    TGzipFile file;
    file.ok = true;
    file.readOnly = true;
    bool atr = bytes.size() >= 2 && bytes[0] == 0x96 && bytes[1] == 0x02;
    file.bytes = std::move(bytes);
    std::unique_ptr<TGzipImage> img = TGzipImage::Open(std::move(file), atr);
    if (img == nullptr) return;
    std::vector<uchar> buf(img->BytesPerSector());
    for (unsigned n = 1; n <= img->SectorCount(); ++n) {
        if (img->ReadSector(static_cast<ushort>(n), buf.data()) != 1) fail("a sector of the inner image does not read");
    }
    if (img->WriteSector(1, buf.data()) != 0 || img->IsDirty()) fail("a read-only image took a write");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TGunzip r = gunzipImage(data, size, limit);
    if (!r.ok) {
        if (r.error.empty() || r.error.find('\n') != std::string::npos) fail("a refusal that is not one line");
        if (!r.bytes.empty()) fail("a refusal that leaves bytes");
        return 0;
    }
    if (!r.error.empty()) fail("a success with a reason");
    if (r.bytes.size() > limit) fail("more bytes than the limit");
    if (r.warnings.size() > 1) fail("more than one warning");
    checkRoundTrip(r.bytes);
    readInner(std::move(r.bytes));
    return 0;
}
