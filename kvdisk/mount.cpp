// kvdisk mount: the files of an image as a directory of the PC's file tree,
// through FUSE (libfuse 3). The operations are TMountFs's
// (mountfs.h), called one at a time (the library's single-threaded loop); the
// image is held for the mount alone while it is mounted for writing
// (mountmedium.h).
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "kvdisk/commands.h"
#include "kvdisk/messages.h"
#include "kvdisk/mountfs.h"
#include "kvdisk/mountmedium.h"

namespace {

// Works only inside a FUSE callback, where the context is set. The pointer is the tree that serve
// gave to fuse_new, passed on by init.
TMountFs& fs() {
    return *static_cast<TMountFs*>(fuse_get_context()->private_data);
}

// What init returns becomes the private_data of every later callback, so it has to hand back the
// same pointer; a null here would leave fs() without its tree.
void* init(fuse_conn_info* conn, fuse_config* cfg) {
    // An open with O_TRUNC empties the file held in memory: one write at its close.
    if (conn->capable & FUSE_CAP_ATOMIC_O_TRUNC) conn->want |= FUSE_CAP_ATOMIC_O_TRUNC;
    // With 0 the kernel drops its cached contents of a file when it is opened again, so a new open
    // reads through TMountFs.
    cfg->kernel_cache = 0;
    return fuse_get_context()->private_data;
}

int getattr(const char* path, struct stat* st, fuse_file_info*) {
    return fs().GetAttr(path, st);
}

// The whole directory is gathered first and handed over with offset 0 for each entry, FUSE's mode
// for a listing given in one go; that is why the offset argument goes unused. An error of ReadDir
// is returned before anything is filled in.
int readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
    std::vector<std::pair<std::string, struct stat>> entries;
    const int r = fs().ReadDir(path, &entries);
    if (r != 0) return r;
    fill(buf, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buf, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    for (const auto& e : entries) {
        if (fill(buf, e.first.c_str(), &e.second, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
    }
    return 0;
}

// The number that Open stores in fh is kept in fi->fh, and read, write, flush, fsync and release
// find the open file by it alone, ignoring the path.
int open(const char* path, fuse_file_info* fi) {
    std::uint64_t fh = 0;
    const int r = fs().Open(path, fi->flags, &fh);
    fi->fh = fh;
    return r;
}

int create(const char* path, mode_t, fuse_file_info* fi) {
    std::uint64_t fh = 0;
    const int r = fs().Create(path, fi->flags, &fh);
    fi->fh = fh;
    return r;
}

int read(const char*, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    return fs().Read(fi->fh, buf, size, static_cast<std::uint64_t>(offset));
}

int write(const char*, const char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    return fs().Write(fi->fh, buf, size, static_cast<std::uint64_t>(offset));
}

// FUSE calls this at every close of a descriptor, so a file whose descriptor was duplicated can be
// flushed several times before its one release.
int flush(const char*, fuse_file_info* fi) {
    return fs().Flush(fi->fh);
}

// The datasync flag is ignored: fsync and fdatasync both do the full Flush.
int fsync(const char*, int, fuse_file_info* fi) {
    return fs().Flush(fi->fh);
}

// FUSE discards the result of a release, so a program closing a file can learn of a failed write
// only from flush.
int release(const char*, fuse_file_info* fi) {
    return fs().Release(fi->fh);
}

// fi is null when the file is truncated by path and set when it is truncated through an open
// descriptor. The handle goes on as a pointer, so that "no handle" stays distinct from a handle
// numbered 0.
int truncate(const char* path, off_t size, fuse_file_info* fi) {
    const std::uint64_t fh = fi != nullptr ? fi->fh : 0;
    return fs().Truncate(path, static_cast<std::uint64_t>(size), fi != nullptr ? &fh : nullptr);
}

int unlink(const char* path) {
    return fs().Unlink(path);
}

int mkdir(const char* path, mode_t) {
    return fs().MakeDir(path);
}

int rmdir(const char* path) {
    return fs().RemoveDir(path);
}

int rename(const char* from, const char* to, unsigned flags) {
    return fs().Rename(from, to, flags);
}

int chmod(const char* path, mode_t mode, fuse_file_info*) {
    return fs().Chmod(path, mode);
}

int chown(const char* path, uid_t uid, gid_t gid, fuse_file_info*) {
    return fs().Chown(path, uid, gid);
}

// The times asked for are not passed on; SetTimes learns only which path was touched.
int utimens(const char* path, const timespec*, fuse_file_info*) {
    return fs().SetTimes(path);
}

int statfs(const char*, struct statvfs* st) {
    return fs().StatFs(st);
}

// Operations not set here stay null, and libfuse answers for them itself. Within this namespace
// open, read, mkdir and the like mean these handlers and hide the C library's functions, while
// stat and access in runMount are still the library's; a handler given one of those names would
// hide it there too.
fuse_operations operations() {
    fuse_operations ops{};
    ops.init = init;
    ops.getattr = getattr;
    ops.readdir = readdir;
    ops.open = open;
    ops.create = create;
    ops.read = read;
    ops.write = write;
    ops.flush = flush;
    ops.fsync = fsync;
    ops.release = release;
    ops.truncate = truncate;
    ops.unlink = unlink;
    ops.mkdir = mkdir;
    ops.rmdir = rmdir;
    ops.rename = rename;
    ops.chmod = chmod;
    ops.chown = chown;
    ops.utimens = utimens;
    ops.statfs = statfs;
    return ops;
}

// The image's name as the mount table shows it: no comma or backslash, which
// would end or escape the option.
std::string sourceName(const std::string& image) {
    // Without a slash the whole string is the name. /disks/a,b.atr becomes a,b.atr and in the end
    // kvdisk:a_b.atr.
    std::string name = image.substr(image.rfind('/') == std::string::npos ? 0 : image.rfind('/') + 1);
    for (char& c : name) {
        // The cast keeps bytes from 0x80 up, as in UTF-8 names: as a signed char they would be
        // negative and count as control characters.
        if (c == ',' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
    }
    return "kvdisk:" + name;
}

// Mounts and serves until unmounted or interrupted; the exit status.
int serve(TMountFs& tree, const std::string& image, const std::string& dir, bool readOnly, bool foreground) {
    fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    // default_permissions has the kernel check access against the modes that getattr reports,
    // before a request gets here.
    const std::string options = "fsname=" + sourceName(image) + ",subtype=kvdisk,default_permissions" +
                                (readOnly ? ",ro" : "");
    fuse_opt_add_arg(&args, programName);
    fuse_opt_add_arg(&args, "-o");
    fuse_opt_add_arg(&args, options.c_str());
    const fuse_operations ops = operations();
    // &tree becomes the private_data that fs() reads, so the tree must live until fuse_destroy; it
    // belongs to runMount, which waits for serve to return.
    fuse* f = fuse_new(&args, &ops, sizeof ops, &tree);
    fuse_opt_free_args(&args);
    if (f == nullptr) {
        tell("%s: the file system cannot be set up", image.c_str());
        return exitFailed;
    }
    // Mounting comes before going to the background, so a failure is still told on the terminal
    // and gives the command's exit status.
    if (fuse_mount(f, dir.c_str()) != 0) {
        tell("%s cannot be mounted on %s", image.c_str(), dir.c_str());
        fuse_destroy(f);
        return exitFailed;
    }
    fuse_session* se = fuse_get_session(f);
    // Interrupted (Ctrl-C) or terminated, the loop ends and the mount is undone.
    const bool handled = fuse_set_signal_handlers(se) == 0;
    int status = exitOk;
    // With 0 the process forks and the parent exits inside this call; the loop and the clean-up
    // below then run in the child.
    if (fuse_daemonize(foreground ? 1 : 0) != 0) {
        status = exitFailed;
    } else if (fuse_loop(f) < 0) {
        status = exitFailed;  // a signal (Ctrl-C) ends it well
    }
    // Undone in the reverse order of the set-up, also when the loop failed; handlers that were
    // never installed are not removed.
    if (handled) fuse_remove_signal_handlers(se);
    fuse_unmount(f);
    fuse_destroy(f);
    return status;
}

// readOnly only ever goes from false to true: -o ro sets it at the start, and each later check can
// take writing away but not give it back. So -o rw is the same as no option and may still end in a
// read-only mount.
int runMount(const TArgs& args) {
    const std::string& image = args.operands[0];
    const std::string& dir = args.operands[1];
    bool readOnly = false;
    if (args.has("options")) {
        if (args.value("options") != "ro" && args.value("options") != "rw") {
            tell("mount: -o takes ro or rw, not %s", args.value("options").c_str());
            return exitUsage;
        }
        readOnly = args.value("options") == "ro";
    }
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        tell("%s: no such directory", dir.c_str());
        return exitFailed;
    }
    // An image that may not be written is mounted read-only, and not held.
    if (!readOnly && access(image.c_str(), W_OK) != 0 && errno != ENOENT) {
        // A missing image (ENOENT) does not come here: it goes on to TMountMedium, whose error is
        // told instead of a misleading note.
        note("%s is mounted read-only: the image may not be written", image.c_str());
        readOnly = true;
    }
    TMountMedium medium(image, readOnly);
    TAtariDisk* disk = medium.Disk();
    if (disk == nullptr) {
        tell("%s", medium.Error().c_str());
        return exitFailed;
    }
    // The directory is read only when Found() is empty, which lets the message tell the two
    // failures apart.
    if (!disk->Volume().Found().empty() || !disk->ReadDir(0, 0)) {
        tell("%s holds no file system whose files can be mounted (%s)", image.c_str(),
             disk->Volume().Found().empty() ? "its directory cannot be read" : disk->Volume().Found().c_str());
        return exitFailed;
    }
    if (!readOnly && (disk->IsReadOnly() || !disk->Volume().Has(vfWrite))) {
        note("%s is mounted read-only: %s", image.c_str(),
             disk->IsReadOnly() ? "the image may not be written" : "its file system is not written");
        readOnly = true;
    }
    // A disk whose sectors two owners hold would lose files to any write.
    if (!readOnly && !disk->MayWriteFiles()) {
        note("%s is mounted read-only: writing could destroy files", image.c_str());
        readOnly = true;
    }
    // The mount goes on in the background from the root directory.
    char* real = realpath(image.c_str(), nullptr);
    // Made absolute before serve, since a relative path would no longer lead to the image from the
    // root directory. If realpath fails, the path is kept as given.
    const std::string absolute = real != nullptr ? real : image;
    std::free(real);
    // The tree refers to the disk and its callback to medium; both are declared earlier and so are
    // destroyed after it.
    TMountFs tree(*disk, readOnly, absolute, [&medium] { medium.Committed(); });
    step("%s: mounting on %s%s", image.c_str(), dir.c_str(), readOnly ? ", read-only" : "");
    return serve(tree, image, dir, readOnly, args.has("foreground"));
}

}  // namespace

// Exactly two operands are taken, which runMount relies on when it reads operands[0] and
// operands[1].
const TCommand& mountCommand() {
    static const TCommand c{"mount",
                            "IMAGE DIR [-o ro] [--foreground]",
                            "show the image's files as a directory of the PC",
                            "  DIR            an existing directory, where the disk's directories and files\n"
                            "                 appear, with the names that get gives them; sizes in bytes,\n"
                            "                 SpartaDOS dates as the files' times, locked files read-only\n"
                            "  -o ro          mount it read-only (an image that may not be written is)\n"
                            "  --foreground   stay in the foreground until Ctrl-C; else the mount goes on\n"
                            "                 in the background until kvdisk umount DIR\n"
                            "Files written there reach the image when they are closed, each in one step\n"
                            "that lands whole or not at all; names the disk cannot hold are refused\n"
                            "(a name longer than 8 + 3: \"File name too long\"), a file that does not\n"
                            "fit before anything is written (\"No space left on device\"). While it is\n"
                            "mounted for writing, no other program opens the image, and an image that\n"
                            "another program has open for writing is not mounted.\n",
                            {{'o', "options", true}, {0, "foreground", false}},
                            2,
                            2,
                            {TWordKind::pcFile, TWordKind::pcDir},
                            {},
                            runMount};
    return c;
}
