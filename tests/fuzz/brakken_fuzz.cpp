// Fuzz target: Brakken's analysis and repair of a binary load file, its bytes read
// from memory and the repaired copy written to memory. Whatever the input, the copy
// is itself a well-formed binary load file: FF FF, then whole blocks whose start
// does not lie after their end; and every finding lies in the file, in file order,
// every segment a range of memory.
#include "tools/loadfile/analyser.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "brakken fuzz: %s\n", what);
    std::abort();
}

unsigned le16(const unsigned char* p) {
    return p[0] | p[1] << 8;
}

void checkCopy(const unsigned char* copy, std::size_t size) {
    if (size < 2 || copy[0] != 0xFF || copy[1] != 0xFF) fail("the repaired copy does not begin with FF FF");
    std::size_t at = 2;
    while (at < size) {
        if (size - at < 4) fail("the repaired copy ends inside a block header");
        unsigned start = le16(copy + at);
        unsigned end = le16(copy + at + 2);
        if (end < start) fail("the repaired copy holds a block that ends before its start");
        at += 4;
        if (size - at < end - start + 1) fail("the repaired copy ends inside a block");
        at += end - start + 1;
    }
}

// Each finding against the one before it.
struct FindingCheck {
    long size;
    long last = 0;
    void operator()(const loadfile::Finding& f) {
        if (f.offset < last || f.offset > size) fail("a finding lies outside the file or out of file order");
        last = f.offset;
        if (f.what == loadfile::Found::segment) {
            if (f.end < f.start || f.end > 0xFFFF) fail("a segment is no range of memory");
            if (f.offset + 4 + static_cast<long>(f.length) > size) fail("a segment runs past the end of the file");
        }
        if (loadfile::brakkenText(f).empty() != (f.what == loadfile::Found::segment)) fail("a finding has no text");
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The analysis reports on standard output; libFuzzer speaks on standard error.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) fail("cannot send standard output to /dev/null");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;  // a memory stream needs a byte; an empty file is refused by its header
    std::vector<unsigned char> bytes(data, data + size);
    FILE* src = fmemopen(bytes.data(), bytes.size(), "rb");
    if (src == nullptr) fail("fmemopen");
    static std::vector<unsigned char> image(loadfile::kImageSize);
    std::memset(image.data(), 0, image.size());
    if (loadfile::readHeader(src)) {
        char* copy = nullptr;
        std::size_t copySize = 0;
        FILE* dest = open_memstream(&copy, &copySize);
        if (dest == nullptr) fail("open_memstream");
        FindingCheck check{static_cast<long>(size)};
        if (!loadfile::analyse(src, static_cast<long>(size), dest, image.data(), std::ref(check))) {
            fail("a write to memory failed");
        }
        std::fclose(dest);
        checkCopy(reinterpret_cast<const unsigned char*>(copy), copySize);
        std::free(copy);
    }
    std::fclose(src);
    return 0;
}
