// kvdisk convert: any image that kvdisk reads as an ATR, XFD or DCM image, the
// kind given by the output's name (disk/imageconvert.h). Every sector that the
// new image cannot hold as the disk has it is named first, and the image is
// written only when --lossy accepts that.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "disk/imageconvert.h"
#include "disk/sectorstatus.h"
#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/json.h"
#include "kvdisk/messages.h"
#include "kvdisk/outfile.h"
#include "kvdisk/text.h"

namespace {

// Both names lead to the same file.
bool sameFile(const std::string& a, const std::string& b) {
    // stat follows symbolic links, and device and inode are what is compared, so a hard link or
    // another spelling of the path is recognised too. When either stat fails, as for an OUT that
    // does not exist yet, the answer is false.
    struct stat sa;
    struct stat sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string jsonLosses(const std::vector<TSectorLoss>& losses) {
    std::string out = "[";
    for (const TSectorLoss& l : losses) {
        // out starts as the single "[", so a size above 1 means a record is already there and a
        // comma is due. Losses of sectors 3 and 7 give two records with one comma between them; no
        // loss at all gives "[]".
        out += (out.size() > 1 ? ",{\"sector\":" : "{\"sector\":") + std::to_string(l.sector) +
               ",\"status\":" + jsonString(sectorStatusText(l.status)) + "}";
    }
    return out + "]";
}

// The end of a conversion that did not write OUT whole, told; false when there is none.
bool failed(const TImageConvert& r, const std::string& image, const std::string& out) {
    // A refusal is looked at before written.end, so its reason is the one told, whatever end the
    // result carries.
    if (!r.refused.empty()) {
        tell("%s: not written: %s", out.c_str(), r.refused.c_str());
        return true;
    }
    switch (r.written.end) {
        case AtrWriteEnd::done: return false;
        case AtrWriteEnd::readFailed:
            tell("%s: sector %u cannot be read; %s is not written", image.c_str(),
                 static_cast<unsigned>(r.written.sector), out.c_str());
            return true;
        case AtrWriteEnd::cannotCreate:
        case AtrWriteEnd::writeFailed: tell("%s: %s", out.c_str(), std::strerror(r.written.error)); return true;
    }
    // Reached with an end that the switch does not name; it counts as a failure, so the caller
    // does not go on to report success.
    return true;
}

int runConvert(const TArgs& args) {
    const std::string& image = args.operands[0];
    const std::string& out = args.operands[1];
    // This test looks at no option, so --force does not lift it. It has to come before the
    // writing, since OUT would otherwise replace the very data being read.
    if (sameFile(image, out)) {
        tell("%s is the image converted; it is not overwritten", out.c_str());
        return exitFailed;
    }
    if (!mayWrite(out, args)) return exitFailed;
    auto disk = openImage(image);
    if (disk == nullptr) return exitFailed;
    const bool dryRun = args.has("dry-run");
    // kind serves only the messages and the record here; checkConversion and convertDisk are
    // handed the output name itself.
    const TOutputKind kind = outputKindOf(out);
    step("%s: %u sectors of %u bytes into %s as a%s %s image", image.c_str(), static_cast<unsigned>(disk->GetMaxSector()),
         static_cast<unsigned>(disk->GetBPS()), out.c_str(), kind == TOutputKind::atr ? "n" : "", outputKindName(kind));
    // What the new image cannot hold is found before anything is written.
    TImageConvert r = checkConversion(*disk, out);
    if (failed(r, image, out)) return exitFailed;
    for (const TSectorLoss& loss : r.written.losses) note("%s: %s", image.c_str(), sectorLossText(loss).c_str());
    const std::size_t lost = r.written.losses.size();
    // This stands ahead of the dry-run test, so a dry run without --lossy also ends with
    // exitFailed when a sector would be lost.
    if (lost != 0 && !args.has("lossy")) {
        tell("%s: not written: %zu sector%s of %s cannot be carried over exactly (--lossy writes it all the same)",
             out.c_str(), lost, lost == 1 ? "" : "s", image.c_str());
        return exitFailed;
    }
    if (!dryRun) {
        // r is replaced here, so after a real run the losses in the JSON record are those of the
        // conversion itself, and after a dry run those that checkConversion found. failed is asked
        // a second time because this call does the writing, which can go wrong where the check
        // passed.
        r = convertDisk(*disk, out);
        if (failed(r, image, out)) return exitFailed;
        for (const std::string& w : r.warnings) note("%s: %s", out.c_str(), w.c_str());
    }
    // A real run without --json prints no result line; the plain sentence belongs to dry runs, and
    // in a record the dry_run field tells the two apart.
    if (args.has("json")) {
        TJsonRecord rec(jsonKeys());
        rec.str("image", image).str("output", out).str("kind", outputKindName(kind));
        rec.num("sectors", disk->GetMaxSector()).num("sector_size", disk->GetBPS());
        rec.raw("losses", jsonLosses(r.written.losses)).boolean("dry_run", dryRun).print();
    } else if (dryRun) {
        std::printf("would write %s (%s, %u sectors of %u bytes)\n", out.c_str(), outputKindName(kind),
                    static_cast<unsigned>(disk->GetMaxSector()), static_cast<unsigned>(disk->GetBPS()));
    }
    return exitOk;
}

}  // namespace

const TCommand& convertCommand() {
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid. runConvert indexes operands 0 and 1 without a check and relies on the 2, 2 below, the
    // least and the greatest number of operands.
    static const TCommand c{
        "convert",
        "IN OUT [--lossy] [-f] [-n] [--json]",
        "any image as an ATR, XFD or DCM image",
        "  IN           any image kvdisk reads: ATR, XFD, ATX, PRO, DCM, compressed\n"
        "  OUT          its name gives the kind: .xfd an XFD image (128-byte sectors\n"
        "               only), .dcm a DCM archive (128- or 256-byte sectors, at most\n"
        "               9999 of them), any other an ATR image\n"
        "  A sector that OUT cannot hold as IN has it (missing, with a CRC error, weak\n"
        "  bits or more than one copy, as in ATX and PRO images) is named, and OUT is\n"
        "  not written (status 1) unless --lossy accepts them.\n"
        "  --lossy      write such sectors as a drive reads them, a missing one as zeros\n"
        "  -f, --force  replace OUT when it exists\n"
        "  -n, --dry-run\n"
        "               read every sector and say what would be written; write nothing\n"
        "  --json       one JSON record of the conversion\n",
        {{0, "lossy", false}, optForce, optDryRun, optJson},
        2,
        2,
        {TWordKind::pcFile, TWordKind::pcFile},
        {"image", "output", "kind", "sectors", "sector_size", "losses", "dry_run", "error"},
        runConvert};
    return c;
}
