// The image under kvdisk mount: held by the mount alone while it is mounted for
// writing (imagelock.h), rolled back first when a command on it did not finish,
// and written as the disk's commands write (the write-back layer and the
// rollback journal beneath it): a file closed on the mount reaches the image in
// one commit, so that a kill or a failure at any point leaves the
// image as before that commit or as after it.
#pragma once

#include <memory>
#include <string>

#include "disk/disk.h"

class TImageHold;

class TMountMedium {
public:
    // Opens the image; readOnly mounts it so (a read-only image file always is).
    // On failure the reason is in Error() and Disk() is null. What the open
    // restored of a command that had not finished is said as the disk says it.
    TMountMedium(const std::string& path, bool readOnly);
    ~TMountMedium();
    TMountMedium(const TMountMedium&) = delete;
    TMountMedium& operator=(const TMountMedium&) = delete;

    TAtariDisk* Disk() const { return disk.get(); }
    const std::string& Error() const { return error; }

    // After each commit: a compressed image, written anew whole, is held
    // again as the new file.
    void Committed();

private:
    std::unique_ptr<TImageHold> hold;
    std::unique_ptr<TAtariDisk> disk;
    std::string path;
    std::string error;
};
