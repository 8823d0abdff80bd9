/*
 * Opens a disk image for a mount in stages: the hold, the container, a check of its length, the
 * commit step and then the disk. Each stage that fails leaves its reason in error and returns with
 * disk null, so no later stage sees a half-opened image. After commits, Committed() renews the
 * hold when it has gone stale.
 */
#include "kvdisk/mountmedium.h"

#include <cerrno>
#include <cstring>

#include "disk/commit.h"
#include "disk/container.h"
#include "disk/gzimage.h"
#include "disk/imagelock.h"
#include "disk/journal.h"

namespace {

std::string openText(const std::string& path, const TContainerOpen& opened) {
    switch (opened.status) {
        case TContainerOpen::Status::opened: return "";
        case TContainerOpen::Status::cannotOpen: return path + ": " + std::strerror(opened.error);
        case TContainerOpen::Status::badHeader: return path + ": not a valid ATR image";
        case TContainerOpen::Status::notDiskImage: return path + " is not a disk image";
        case TContainerOpen::Status::held: return heldElsewhereText(path);
    }
    return path + ": cannot be opened";
}

}  // namespace

TMountMedium::TMountMedium(const std::string& image, bool readOnly) : path(image) {
    if (!readOnly) {
        // Taken before the container is opened, so the image is read with the hold already in
        // place; a read-only mount takes none.
        hold = std::make_unique<TImageHold>(path);
        if (!hold->ok()) {
            error = hold->error() == EWOULDBLOCK
                        ? "The image " + path + " is open for writing in another program: close it there first."
                        : path + ": " + std::strerror(hold->error());
            return;
        }
    }
    TContainerOpen opened = openContainer(path.c_str(), true);
    if (opened.status != TContainerOpen::Status::opened) {
        error = openText(path, opened);
        return;
    }
    std::unique_ptr<TSectorDevice> container = std::move(opened.device);
    // An image with 700 of its 720 sectors present is refused here, before a disk exists over it.
    if (container->HeldSectors() < container->SectorCount()) {
        error = "The image " + path + " is cut short: it holds " + std::to_string(container->HeldSectors()) +
                " of its " + std::to_string(container->SectorCount()) + " sectors";
        return;
    }
    // A compressed image is written whole, beside the old file and renamed over
    // it; any other through its rollback journal.
    std::unique_ptr<TCommitStep> step;
    // The type is tested before std::move hands the container to the disk and leaves this pointer
    // null.
    if (dynamic_cast<const TGzipImage*>(container.get()) != nullptr) {
        step = std::make_unique<TPackedCommit>(path);
    } else {
        step = std::make_unique<TRollbackJournal>(imageJournalPlace(path));
    }
    disk = std::make_unique<TAtariDisk>(std::move(container), std::move(step), path.c_str());
    if (!*disk) {
        disk.reset();
        error = path + ": its sectors are of a size that no Atari disk has";
    }
}

// Defined here because the header only declares TImageHold, and unique_ptr needs the whole type to
// delete it. Members go in reverse order, so the disk is destroyed while the hold still stands.
TMountMedium::~TMountMedium() = default;

void TMountMedium::Committed() {
    if (hold != nullptr && hold->Stale()) {
        // The old hold is dropped only once the new one is good; otherwise it stays.
        auto again = std::make_unique<TImageHold>(path);
        if (again->ok()) hold = std::move(again);
    }
}
