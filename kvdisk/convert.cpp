// kvdisk convert: any image that kvdisk reads as an ATR, XFD or DCM image, the
// kind given by the output's name (disk/imageconvert.h), with every sector that
// the new image cannot hold as the disk has it named.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "disk/imageconvert.h"
#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/messages.h"
#include "kvdisk/outfile.h"

namespace {

// Both names lead to the same file.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa;
    struct stat sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int runConvert(const TArgs& args) {
    const std::string& image = args.operands[0];
    const std::string& out = args.operands[1];
    if (sameFile(image, out)) {
        tell("%s is the image converted; it is not overwritten", out.c_str());
        return exitFailed;
    }
    if (!mayWrite(out, args)) return exitFailed;
    auto disk = openImage(image);
    if (disk == nullptr) return exitFailed;
    const TImageConvert r = convertDisk(*disk, out);
    if (!r.refused.empty()) {
        tell("%s: not written: %s", out.c_str(), r.refused.c_str());
        return exitFailed;
    }
    switch (r.written.end) {
        case AtrWriteEnd::done: break;
        case AtrWriteEnd::readFailed:
            tell("%s: sector %u cannot be read; %s is not written", image.c_str(),
                 static_cast<unsigned>(r.written.sector), out.c_str());
            return exitFailed;
        case AtrWriteEnd::cannotCreate:
        case AtrWriteEnd::writeFailed: tell("%s: %s", out.c_str(), std::strerror(r.written.error)); return exitFailed;
    }
    for (const TSectorLoss& loss : r.written.losses) tell("%s: %s", image.c_str(), sectorLossText(loss).c_str());
    for (const std::string& w : r.warnings) tell("%s: %s", out.c_str(), w.c_str());
    if (r.written.losses.empty()) return exitOk;
    const bool lossy = args.has("lossy");
    const std::size_t n = r.written.losses.size();
    tell("%s: %zu sector%s of %s could not be carried over exactly%s", out.c_str(), n, n == 1 ? "" : "s",
         image.c_str(), lossy ? "" : " (--lossy accepts that)");
    return lossy ? exitOk : exitFailed;
}

}  // namespace

const TCommand& convertCommand() {
    static const TCommand c{
        "convert",
        "IN OUT [--lossy] [-f]",
        "any image as an ATR, XFD or DCM image",
        "  IN           any image kvdisk reads: ATR, XFD, ATX, PRO, DCM, compressed\n"
        "  OUT          its name gives the kind: .xfd an XFD image (128-byte sectors\n"
        "               only), .dcm a DCM archive (128- or 256-byte sectors, at most\n"
        "               9999 of them), any other an ATR image\n"
        "  A sector that OUT cannot hold as IN has it (missing, with a CRC error, weak\n"
        "  bits or more than one copy, as in ATX and PRO images) is written as a drive\n"
        "  reads it, or as zeros when it is missing, and named; the status is then 1.\n"
        "  --lossy      such sectors are accepted: the status is 0\n"
        "  -f, --force  replace OUT when it exists\n",
        {{0, "lossy", false}, {'f', "force", false}},
        2,
        2,
        runConvert};
    return c;
}
