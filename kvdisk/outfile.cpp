/*
 * Decides whether a path may be replaced and moves finished files over their targets. A single
 * file goes through commit(): sync, close, rename. Files of a batch are closed one by one, then
 * share one file system sync before the first rename, so that in both ways the bytes are on the
 * medium before the name points to them.
 */
#include "kvdisk/outfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "disk/fileops.h"
#include "disk/sidefile.h"
#include "kvdisk/messages.h"

bool mayWrite(const std::string& path, const TArgs& args) {
    struct stat st;
    // lstat sees the link itself, so a dangling link counts as existing; the stat below follows it
    // to catch a link to a directory.
    if (lstat(path.c_str(), &st) != 0) return true;
    if (S_ISDIR(st.st_mode) || (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        tell("%s is a directory", path.c_str());
        return false;
    }
    if (!mayReplaceTarget(path)) {
        tell("%s %s", path.c_str(), notRegularFileText);
        return false;
    }
    if (args.has("force") || args.has("yes")) return true;
    tell("%s already exists (-f replaces it)", path.c_str());
    return false;
}

// The writer takes the side file's descriptor: it writes, syncs and closes it;
// the side file renames the file into place.
TOutputFile::TOutputFile(const std::string& target) : target_(target), file(target, TSideFile::Permissions::keep) {
    if (!file.ok()) return;
    out.adopt(file.release(), target);
}

bool TOutputFile::commit() {
    if (!ok()) return false;
    if (!out.sync()) {
        // Once err is set ok() stays false, so later steps are refused.
        err = out.error();
        return false;
    }
    return close() && place();
}

bool TOutputFile::close() {
    if (!ok()) return false;
    if (!out.close()) {
        err = out.error();
        return false;
    }
    return true;
}

bool TOutputFile::place() {
    if (!file.place()) {
        err = file.error();
        return false;
    }
    return true;
}

bool TOutputBatch::placeAll(const std::string& dir) {
    if (files.empty()) return true;
    const std::string where = dir.empty() ? "." : dir;
    if (!syncFileSystemOf(where)) {
        tell("%s: %s", where.c_str(), std::strerror(errno));
        // Drops the files without renaming them.
        files.clear();
        return false;
    }
    bool all = true;
    for (const auto& f : files) {
        if (!f->place()) {
            tell("%s: %s", f->target().c_str(), std::strerror(f->error()));
            all = false;
        }
    }
    files.clear();
    // Syncing the directory makes the renames themselves durable. It is done even when one file
    // failed, for the sake of the others.
    int fd = open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || !syncDirectory(fd)) {
        tell("%s: %s", where.c_str(), std::strerror(errno));
        all = false;
    }
    closeQuietly(fd);
    return all;
}
