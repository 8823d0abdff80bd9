// The PC files that kvdisk makes (extracted files, new images): each is written
// beside its target under a hidden temporary name and renamed over it only once
// it is complete, so that the target is never partial or emptied: a failure
// leaves it as it was and removes the temporary file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "convert/pcfile.h"
#include "disk/sidefile.h"
#include "kvdisk/args.h"

// Whether path may be written: nothing has that name, or -f or -y allows
// replacing it; a directory, a device, a FIFO or a socket never (the one
// policy of mayReplaceTarget). Tells why not.
bool mayWrite(const std::string& path, const TArgs& args);

// A TSideFile written through a TPcFileWriter.
class TOutputFile {
public:
    // A new file beside target (a symbolic link at target is replaced, what it
    // leads to left as it was), with the permissions an existing file at target
    // has, else those that the umask leaves of 0666.
    explicit TOutputFile(const std::string& target);
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // False when no file could be made (error()).
    bool ok() const { return file.ok() && !out.failed() && err == 0; }
    int error() const { return err != 0 ? err : out.failed() ? out.error() : file.error(); }
    TPcFileWriter& writer() { return out; }

    // Closes the file and renames it over the target; false with error() set,
    // the target then as it was.
    bool commit();
    // The same for a file of a batch: closed now, not synced, renamed by the
    // batch once it has synced them all.
    bool close();
    bool place();
    const std::string& target() const { return target_; }

private:
    std::string target_;
    TSideFile file;
    TPcFileWriter out;  // on a descriptor of its own, closed before file is put in place
    int err = 0;
};

// The files that one command makes (kvdisk get of many files): each complete
// file waits beside its target, and once the last one is written they all
// reach the disk with one sync and are renamed into place. A file that failed
// is never placed; the others are.
class TOutputBatch {
public:
    TOutputBatch() = default;
    TOutputBatch(const TOutputBatch&) = delete;
    TOutputBatch& operator=(const TOutputBatch&) = delete;

    // Pre: file->close() succeeded.
    void add(std::unique_ptr<TOutputFile> file) { files.push_back(std::move(file)); }
    // Syncs the file system of dir ("" for the current directory) once, then
    // renames every file into place and syncs dir; false once told what failed.
    bool placeAll(const std::string& dir);

private:
    std::vector<std::unique_ptr<TOutputFile>> files;
};
