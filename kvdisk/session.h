// The image that a writing command changes. Its writes are one transaction of
// the disk (TWriteCommand); with --dry-run that transaction is never committed:
// the writes stay in memory, later reads see them, and the image file is never
// written, so that the command runs as it would and tells what it would have
// written.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "kvdisk/runs.h"

class TDiskSession {
public:
    TDiskSession(const std::string& image, bool dryRun);
    TDiskSession(const TDiskSession&) = delete;
    TDiskSession& operator=(const TDiskSession&) = delete;

    // Null once the disk layer has said why the image cannot be opened.
    TAtariDisk* disk() const { return disk_.get(); }
    bool dryRun() const { return dryRun_; }
    // The sectors written (in a dry run: that would have been) since the last
    // call, in runs of consecutive numbers, each sector once.
    std::vector<TSectorRun> takeWritten();

private:
    bool dryRun_;
    std::unique_ptr<TAtariDisk> disk_;
};
