/*
 * Opens a command's image and returns its written sectors as runs; a failed open leaves disk_
 * null.
 */
#include "kvdisk/session.h"

TDiskSession::TDiskSession(const std::string& image, bool dryRun)
    : dryRun_(dryRun), disk_(std::make_unique<TAtariDisk>(image.c_str())) {
    if (!*disk_) {
        disk_.reset();
        return;
    }
    if (dryRun) {
        // Set in the constructor, before a caller can write.
        disk_->KeepWritesInMemory();
    }
}

std::vector<TSectorRun> TDiskSession::takeWritten() {
    if (disk_ == nullptr) return {};
    const std::vector<ushort> written = disk_->TakeWrittenSectors();
    return runsOf(std::vector<unsigned>(written.begin(), written.end()));
}
