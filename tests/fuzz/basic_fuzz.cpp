// Fuzz target: the BASIC lister on any bytes. Whatever the input, the listing is
// one note for a file that is no program, else program lines and notes whose count
// and sizes the file's bytes bound: no line is listed from fewer than 5 bytes, and
// no byte of a line grows into more than a few characters.
#include "tools/basic-list/listing.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using basiclist::Line;

// The line number, at most 127 blanks of indentation, and each of a line's 255
// bytes at its widest (a statement name of 2 bytes, " GOSUB " of 1, a constant of
// 7 bytes as 16 characters).
constexpr std::size_t kWidestLine = 6 + 127 + 255 * 8;

void fail(const char* what) {
    std::fprintf(stderr, "basic fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const basiclist::Listing listing = basiclist::listProgram(data, size);
    if (!listing.program) {
        if (listing.lines.size() != 1 || listing.lines[0].kind != Line::Kind::damage) {
            fail("a file that is no program does not get one note");
        }
        return 0;
    }
    int programLines = 0, damage = 0;
    for (const Line& line : listing.lines) {
        if (line.kind == Line::Kind::program) ++programLines;
        if (line.kind == Line::Kind::damage) ++damage;
        if (line.text.size() > kWidestLine) fail("a line grew wider than its bytes allow");
    }
    if (programLines != listing.programLines || damage != listing.damageNotes) fail("the counts disagree");
    if (static_cast<std::size_t>(programLines) > size / 5 + 1) fail("more lines than the file holds");
    return 0;
}
