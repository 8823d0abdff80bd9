// SpartaDOS: mending what the checker finds (repair.h; layouts in
// spartalayout.h). The bitmap and the boot sector's free count are written
// once, at the operation's end.
#include "disk/spartavolume.h"

#include "disk/fscheck.h"
#include "disk/repair.h"
#include "disk/spartalayout.h"
#include "disk/spartatables.h"

#include <algorithm>

int SpartaVolume::Repair(bool /*salvage*/, TRepair& out) {
    const std::vector<TFinding> findings = CheckSpartaVolume(io);
    Operation op(*this);
    if (!op.Ready()) {
        out.why = op.Why().empty() ? "the bitmap cannot be read" : op.Why();
        return op.Done(0);
    }
    const unsigned covered = static_cast<unsigned>(tables->bitmap.size()) * 8 - 1;
    const unsigned last = std::min(covered, maxSect);
    TRepairTools tools;
    tools.mark = [this, last](unsigned s, bool free) {
        if (s >= 1 && s <= last) setBit(s, free);
    };
    tools.recount = [this, last] {
        unsigned free = 0;
        for (unsigned s = 1; s <= last; ++s) free += bitFree(s) ? 1 : 0;
        freeSect = free;
        tables->bootDirty = true;
    };
    tools.write = [] { return 1; };
    const int done = repairFromFindings(findings, tools, false, out);
    return op.Done(done);
}
