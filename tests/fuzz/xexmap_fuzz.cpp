// Fuzz target: the map of a binary load file on any bytes. Whatever the input, the
// segments lie in the file one after another, each a range of memory, and the map's
// text ends its last line.
#include "tools/xex-map/map.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "xexmap fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const xexmap::Map map = xexmap::mapOf(data, size);
    if (map.loadFile != (size >= 2 && data[0] == 0xFF && data[1] == 0xFF)) fail("the FF FF header is misread");
    long next = 2;
    for (const xexmap::Segment& s : map.segments) {
        if (s.offset < next) fail("segments overlap in the file");
        if (s.end < s.start || s.end > 0xFFFF) fail("a segment is no range of memory");
        next = s.offset + 4 + static_cast<long>(s.length);
        if (next > static_cast<long>(size)) fail("a segment runs past the end of the file");
    }
    for (const xexmap::Fault& f : map.faults) {
        if (f.text.empty()) fail("a finding has no words");
        if (f.segment < 0 || static_cast<std::size_t>(f.segment) > map.segments.size()) fail("a finding names no segment");
    }
    const std::string text = xexmap::mapText(map);
    if (text.empty() || text.back() != '\n') fail("the map does not end its last line");
    return 0;
}
