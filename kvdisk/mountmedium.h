// The image under kvdisk mount: held by the mount alone while it is mounted for
// writing (imagelock.h), rolled back first when a command on it did not finish,
// and written in transactions of the rollback journal (journal.h) through a
// write-back layer (writeback.h): a file closed on the mount reaches the image
// in one commit, so that a kill or a failure at any point leaves the image as
// before that commit or as after it.
#pragma once

#include <memory>
#include <string>

#include "disk/disk.h"

class TImageHold;
class TRollbackJournal;
class TWriteBack;

class TMountMedium {
public:
    // Opens the image; readOnly mounts it so (a read-only image file always is).
    // On failure the reason is in Error() and Disk() is null.
    TMountMedium(const std::string& path, bool readOnly);
    ~TMountMedium();
    TMountMedium(const TMountMedium&) = delete;
    TMountMedium& operator=(const TMountMedium&) = delete;

    TAtariDisk* Disk() const { return disk.get(); }
    const std::string& Error() const { return error; }
    // What the open restored of a command that had not finished ("" for nothing).
    const std::string& Recovered() const { return recovered; }

    // One transaction around the writes of one operation: Begin, the volume's
    // writes, then Commit (1 when every write is on the image) or Abort.
    void Begin();
    int Commit();
    void Abort();
    // The reason of the last Commit that failed.
    std::string CommitText() const;

private:
    std::unique_ptr<TImageHold> hold;
    std::unique_ptr<TSectorDevice> container;
    std::unique_ptr<TRollbackJournal> journal;
    TWriteBack* layer = nullptr;  // owned by the disk, as its device
    std::unique_ptr<TAtariDisk> disk;
    std::string path;
    std::string error;
    std::string recovered;
    std::string flushText;  // the last commit's failure after the layer's
};
