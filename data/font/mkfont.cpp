// Build-time generator of the screen font files from the glyph pictures.
//
//   mkfont font    <source> <atascii.set>
//   mkfont patches <source> <atapcdd.set>
//
// Writes nothing and exits with status 1 when the source is malformed.
#include "fontsource.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int readText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return 0;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.bad() ? 0 : 1;
}

// Writes beside the target and renames, so a failed run leaves no half file.
int writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::remove(tmp.c_str());
            return 0;
        }
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0 ? 1 : 0;
}

int build(const std::string& kind, const std::string& text, std::vector<std::uint8_t>& bytes,
          std::string& error) {
    std::vector<fontsource::Glyph> glyphs;
    bool font = kind == "font";
    if (!fontsource::parse(text, font ? fontsource::kFontGlyphs - 1 : 255, glyphs, error)) {
        return 0;
    }
    if (font) {
        return fontsource::buildFont(glyphs, bytes, error);
    }
    bytes = fontsource::buildPatches(glyphs);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::string(argv[1]) != "font" && std::string(argv[1]) != "patches")) {
        std::cerr << "usage: mkfont font|patches <source> <output>\n";
        return 2;
    }
    std::string text, error;
    std::vector<std::uint8_t> bytes;
    if (!readText(argv[2], text)) {
        std::cerr << "mkfont: cannot read " << argv[2] << "\n";
        return 1;
    }
    if (!build(argv[1], text, bytes, error)) {
        std::cerr << "mkfont: " << argv[2] << ": " << error << "\n";
        return 1;
    }
    if (!writeBytes(argv[3], bytes)) {
        std::cerr << "mkfont: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
