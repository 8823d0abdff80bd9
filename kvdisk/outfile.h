// The PC files that kvdisk makes (extracted files, new images): each is written
// beside its target under a hidden temporary name and renamed over it only once
// it is complete, so that the target is never partial or emptied: a failure
// leaves it as it was and removes the temporary file.
#pragma once

#include <string>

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
    bool ok() const { return file.ok() && err == 0; }
    int error() const { return err != 0 ? err : file.error(); }
    TPcFileWriter& writer() { return out; }

    // Closes the file and renames it over the target; false with error() set,
    // the target then as it was.
    bool commit();

private:
    TSideFile file;
    TPcFileWriter out;  // on a descriptor of its own, closed before file is put in place
    int err = 0;
};
