// The facade's undelete and repair: the volume's, each as a command that the
// checker proves.
#include "disk/disk.h"

#include "disk/atarinames.h"
#include "disk/repair.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The same fault: of one kind, file and sectors (its text may tell counts that
// the command changed, as a free count that was wrong before and after).
bool sameFinding(const TFinding& a, const TFinding& b) {
    return a.code == b.code && a.file == b.file && a.sectors == b.sectors;
}

// The first finding of after that before has not; null when none.
const TFinding* newFinding(const std::vector<TFinding>& before, const std::vector<TFinding>& after) {
    for (const TFinding& f : after) {
        if (std::none_of(before.begin(), before.end(), [&](const TFinding& b) { return sameFinding(b, f); })) {
            return &f;
        }
    }
    return nullptr;
}

// What an entry was before a return that is forgotten.
struct TEntryKept {
    explicit TEntryKept(const TFile& f)
        : state(f.State), length(f.Length), recovery(f.Recovery), name(f.Name != nullptr ? f.Name : ""),
          ext(f.Extn != nullptr ? f.Extn : "") {}
    void putBack(TFile& f) const {
        std::string full = name;
        full.resize(nameFieldLen, ' ');
        full += ext;
        full.resize(static_cast<std::size_t>(nameFieldLen) + extFieldLen, ' ');
        f.SetNameFields(full.c_str());
        f.State = state;
        f.Length = length;
        f.Recovery = recovery;
    }
    signed char state;
    std::uint32_t length;
    TRecovery recovery;
    std::string name;
    std::string ext;
};

}  // namespace

int TAtariDisk::UndeleteFile(TFile& file, bool partial, TUndeleted& out) {
    out = TUndeleted{};
    if (!(static_cast<uchar>(file.State) & fsDeleted)) {
        out.why = "it is not deleted";
        return 0;
    }
    TWriteCommand command(*this);
    if (!MayWriteFiles()) {
        out.why = "the disk may not be written";
        out.told = true;
        return command.Finish(0);
    }
    const TEntryKept kept(file);
    const std::vector<TFinding> before = CheckVolume();
    int done = volume->Undelete(file, partial, out);
    if (done) {
        const std::vector<TFinding> after = CheckVolume();
        if (const TFinding* f = newFinding(before, after)) {
            out.why = "the checker would find this afterwards: " + f->text;
            done = 0;
        }
    }
    if (!command.Finish(done)) {
        kept.putBack(file);
        if (done && GetWriteError() != 0) {
            out.why = "the disk could not be written";
            ReportFailedWrite();
            out.told = true;
        }
        return 0;
    }
    return 1;
}

// A disk whose sectors two files hold may be repaired: the repair frees only
// what nobody holds and leaves the shared sectors as they are.
int TAtariDisk::RepairDisk(bool salvage, TRepair& out) {
    out = TRepair{};
    TWriteCommand command(*this);
    ClearWriteError();
    if (!volume->Has(vfWrite)) {
        out.why = volume->Found().empty() ? "this file system is not repaired" : volume->Found();
        return command.Finish(0);
    }
    if (IsReadOnly()) {
        refuseReadOnly();
        out.why = "the disk may not be written";
        out.told = true;
        return command.Finish(0);
    }
    const std::vector<TFinding> before = CheckVolume();
    int done = volume->Repair(salvage, out);
    out.left = CheckVolume();
    if (done) {
        const TFinding* fresh = newFinding(before, out.left);
        const auto unmended = std::find_if(out.left.begin(), out.left.end(),
                                           [](const TFinding& f) { return mendedByRepair(f.code); });
        if (fresh != nullptr || unmended != out.left.end()) {
            out.why = "the checker would still find this afterwards: " + (fresh != nullptr ? fresh : &*unmended)->text;
            done = 0;
        }
    }
    if (!done) {
        out.steps.clear();
        out.left = before;
    }
    if (!command.Finish(done)) {
        if (done && GetWriteError() != 0) {
            out.why = "the disk could not be written";
            ReportFailedWrite();
            out.told = true;
        }
        return 0;
    }
    return 1;
}
