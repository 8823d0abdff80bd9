// Loading atascii.set and atapcdd.set, and what the terminal shows for them.
#include "atascii.h"

#include "chargen.h"
#include "convert/consolefont.h"
#include "tv/codepage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kGlyphBytes = 8;
constexpr int kAtasciiGlyphs = 128;
constexpr int kFontBytes = kAtasciiGlyphs * kGlyphBytes;
constexpr int kRecordBytes = 1 + kGlyphBytes;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openRead(const std::string& path) {
    return File(std::fopen(path.c_str(), "rb"));
}

std::string dirFile(const std::string& dir, const char* name) {
    if (dir.empty() || dir.back() == '/') {
        return dir + name;
    }
    return dir + '/' + name;
}

// All 256 codes back to the standard shapes.
int resetGenerator() {
    return setGenerator(0, 0) && setStandard(f8x8) && setGenerator(0, 0);
}

// Up to 1024 bytes of atascii.set, cut to whole glyphs (glyph k at offset 8k);
// 0 on a read error.
int readFont(std::FILE* f, std::vector<std::uint8_t>& shapes) {
    shapes.assign(kFontBytes, 0);
    std::size_t got = std::fread(shapes.data(), 1, kFontBytes, f);
    shapes.resize(got / kGlyphBytes * kGlyphBytes);
    return std::ferror(f) ? 0 : 1;
}

int loadFont(const std::vector<std::uint8_t>& shapes) {
    return setDefined(f8x8, 0, 0, static_cast<int>(shapes.size() / kGlyphBytes), shapes.data());
}

// Applies the records of atapcdd.set in file order; 0 when it cannot be opened or read.
int loadPatches(const std::string& path) {
    File f = openRead(path);
    if (!f) {
        return 0;
    }
    std::uint8_t record[kRecordBytes];
    while (std::fread(record, 1, kRecordBytes, f.get()) == kRecordBytes) {
        if (!setDefined(f8x8, 0, record[0], 1, record + 1)) {
            return 0;
        }
    }
    return std::ferror(f.get()) ? 0 : 1;
}

// The ATASCII character whose glyph equals the given one, or -1.
int findShape(const std::vector<std::uint8_t>& shapes, const std::uint8_t* glyph) {
    for (std::size_t k = 0; k + kGlyphBytes <= shapes.size(); k += kGlyphBytes) {
        if (std::memcmp(&shapes[k], glyph, kGlyphBytes) == 0) {
            return static_cast<int>(k / kGlyphBytes);
        }
    }
    return -1;
}

// What the terminal shows for the generator's contents: ATASCII for codes 0-127 when
// the font brought glyphs, and each code whose glyph is ATASCII shape k shows k.
void showGenerator(const std::vector<std::uint8_t>& shapes) {
    codepage::clearPatches();
    codepage::setAtascii(!shapes.empty());
    for (int code = 0; code < 256; ++code) {
        const std::uint8_t* glyph = userGlyph8x8(static_cast<std::uint8_t>(code));
        int k = glyph != nullptr ? findShape(shapes, glyph) : -1;
        if (k >= 0 && k != code) {
            codepage::patch(static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(k));
        }
    }
}

// On the Linux text console the generator's glyphs themselves are shown.
void showOnConsole() {
    if (!codepage::atasciiOn()) {
        RestoreConsoleFont();
        return;
    }
    TGlyphSet glyphs{};
    for (int code = 0; code < 256; ++code) {
        glyphs[code] = userGlyph8x8(static_cast<std::uint8_t>(code));
    }
    ShowConsoleGlyphs(glyphs);
}

}  // namespace

int SetAtascii(const std::string& exePath) {
    std::vector<std::uint8_t> shapes;
    {
        File font = openRead(dirFile(exePath, "atascii.set"));
        if (!font || !readFont(font.get(), shapes)) {
            return 0;
        }
    }
    if (!resetGenerator() || !loadFont(shapes)) {
        return 0;
    }
    int patched = loadPatches(dirFile(exePath, "atapcdd.set"));
    showGenerator(shapes);
    showOnConsole();
    return patched && shapes.size() == kFontBytes ? 1 : 0;
}
