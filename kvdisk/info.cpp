// kvdisk info: the image's type, geometry, DOS, free sectors and volume name.
#include <cstdio>
#include <string>

#include "disk/imagelayout.h"
#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/json.h"
#include "kvdisk/messages.h"
#include "kvdisk/text.h"

namespace {

constexpr std::size_t volNameLen = 8;

int runInfo(const TArgs& args) {
    const std::string& image = args.operands[0];
    auto disk = openImage(image);
    if (disk == nullptr) return exitFailed;
    const unsigned sectors = disk->GetMaxSector();
    // A SpartaDOS volume's parameters come with its first listing.
    disk->ReadDir(0, 0);
    const bool sparta = disk->GetDosType() == 'S';
    std::string volume = sparta ? fieldText(std::string(disk->GetSparta().vol_name, volNameLen).c_str()) : "";
    const char* type = isAtrPath(image.c_str()) ? "ATR" : "XFD";
    if (args.has("json")) {
        TJsonRecord r(jsonKeys());
        r.str("image", image).str("type", type).num("sectors", sectors).num("sector_size", disk->GetBPS());
        r.str("dos", dosName(*disk)).num("free_sectors", disk->GetFree()).boolean("read_only", disk->IsReadOnly() != 0);
        if (sparta) r.str("volume", volume);
        r.print();
        return exitOk;
    }
    std::printf("Image:        %s\n", image.c_str());
    std::printf("Type:         %s\n", type);
    std::printf("Sectors:      %u\n", sectors);
    std::printf("Sector size:  %u\n", static_cast<unsigned>(disk->GetBPS()));
    std::printf("DOS:          %s\n", dosName(*disk));
    std::printf("Free sectors: %u\n", static_cast<unsigned>(disk->GetFree()));
    std::printf("Volume:       %s\n", sparta ? volume.c_str() : "(none)");
    if (disk->IsReadOnly()) std::printf("Read-only:    yes\n");
    return exitOk;
}

}  // namespace

const TCommand& infoCommand() {
    static const TCommand c{"info",
                            "IMAGE [--json]",
                            "image type, geometry, DOS, free sectors, volume name",
                            "  --json       one JSON record instead of the lines\n",
                            {optJson},
                            1,
                            1,
                            {TWordKind::pcFile},
                            {"image", "type", "sectors", "sector_size", "dos", "free_sectors", "volume", "read_only",
                             "error"},
                            runInfo};
    return c;
}
