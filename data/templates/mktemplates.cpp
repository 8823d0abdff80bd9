// Build-time writer of the templates that Create new image copies: the blank
// formats of the disk layer that ship as files (disk/blankdisk.h). The formats
// made when chosen are not written here.
//
//   mktemplates FORMAT IMAGE.ATR
#include <cstdio>
#include <iostream>
#include <string>

#include "disk/blankdisk.h"

namespace {

// Writes beside the target and renames, so that a failed run leaves no half image.
bool writeImage(const std::string& path, const TBlankFormat& f) {
    std::string tmp = path + ".tmp";
    std::FILE* out = std::fopen(tmp.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    bool ok = writeBlankImage(f, [out](const uchar* data, std::size_t n) { return std::fwrite(data, 1, n, out) == n; });
    ok = std::fclose(out) == 0 && ok;
    ok = ok && std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(tmp.c_str());
    }
    return ok;
}

int usage() {
    std::cerr << "usage: mktemplates FORMAT IMAGE.ATR\nFORMAT is one of:";
    for (const TBlankFormat& f : blankFormats()) {
        if (f.shipped) std::cerr << " " << f.name;
    }
    std::cerr << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return usage();
    }
    const TBlankFormat* f = findBlankFormat(argv[1]);
    if (f == nullptr || !f->shipped) {
        return usage();
    }
    if (!writeImage(argv[2], *f)) {
        std::cerr << "mktemplates: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
