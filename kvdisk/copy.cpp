// kvdisk copy: the disk, sector by sector, as a new ATR image (the Copy disk
// command's writer, disk/atrwrite.h).
#include <cstdio>
#include <cstring>
#include <string>

#include "disk/atrwrite.h"
#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/imagetools.h"
#include "kvdisk/json.h"
#include "kvdisk/messages.h"
#include "kvdisk/outfile.h"

namespace {

// A dry run reads every sector as the copy would; the first that cannot be read, or 0.
unsigned unreadableSector(TAtariDisk& disk) {
    // Sectors count from 1, which leaves 0 free to mean that none failed. The counter is wider
    // than the ushort that ReadSect is given: with 65535 sectors it reaches 65536 and the loop
    // ends, where a 16-bit counter would wrap to 0 and go on.
    for (unsigned n = 1; n <= disk.GetMaxSector(); ++n) {
        if (!disk.ReadSect(static_cast<ushort>(n))) return n;
    }
    return 0;
}

int runCopy(const TArgs& args) {
    const std::string& image = args.operands[0];
    const std::string& out = args.operands[1];
    if (!mayWrite(out, args)) return exitFailed;
    auto disk = openImage(image);
    if (disk == nullptr) return exitFailed;
    const bool dryRun = args.has("dry-run");
    const unsigned sectors = disk->GetMaxSector();
    const unsigned bps = disk->GetBPS();
    step("%s: %u sectors of %u bytes into %s", image.c_str(), sectors, bps, out.c_str());
    // Starts as done, so a dry run that finds no bad sector passes the switch below just as a
    // finished copy does.
    TAtrWrite r{AtrWriteEnd::done, 0, 0};
    if (dryRun) {
        // A bad sector found in a dry run is put into the same result that WriteAtrImage gives, so
        // both kinds of run share one message and one exit status.
        if (unsigned bad = unreadableSector(*disk)) r = {AtrWriteEnd::readFailed, static_cast<ushort>(bad), 0};
    } else {
        r = WriteAtrImage(*disk, out);
    }
    switch (r.end) {
        case AtrWriteEnd::done: break;
        case AtrWriteEnd::readFailed:
            tell("%s: sector %u cannot be read; %s is not written", image.c_str(), static_cast<unsigned>(r.sector),
                 out.c_str());
            return exitFailed;
        // Both ends carry an errno value in r.error, which strerror turns into the reason told.
        case AtrWriteEnd::cannotCreate:
        case AtrWriteEnd::writeFailed: tell("%s: %s", out.c_str(), std::strerror(r.error)); return exitFailed;
    }
    // The size is worked out from the sector size and count and not read from the file, so a dry
    // run, which has no file, reports it in the same way.
    const std::uint64_t size = atrImageSize(bps, sectors);
    if (args.has("json")) {
        TJsonRecord rec(jsonKeys());
        rec.str("image", image).str("output", out).num("sectors", sectors).num("sector_size", bps);
        rec.num("size", size).boolean("dry_run", dryRun).print();
    } else if (dryRun) {
        std::printf("would write %s (%u sectors of %u bytes, %llu bytes)\n", out.c_str(), sectors, bps,
                    static_cast<unsigned long long>(size));
    }
    return exitOk;
}

}  // namespace

const TCommand& copyCommand() {
    // runCopy reads operands 0 and 1 unchecked and depends on the two 2s below, the bounds on the
    // number of operands.
    static const TCommand c{"copy",
                            "IMAGE OUT.atr [-f] [-n] [--json]",
                            "the disk, sector by sector, as a new ATR image",
                            "  -f, --force  replace OUT.atr when it exists\n"
                            "  -n, --dry-run\n"
                            "               read every sector and say what would be written; write nothing\n"
                            "  --json       one JSON record of the copy\n",
                            {optForce, optDryRun, optJson},
                            2,
                            2,
                            {TWordKind::pcFile, TWordKind::pcFile},
                            {"image", "output", "sectors", "sector_size", "size", "dry_run", "error"},
                            runCopy};
    return c;
}
