/*
 * Reads a PC directory and all below it into a TPcTree, or stops at the first entry that cannot be
 * copied and says why. readPcTree names the top directory, then readTree lists one directory,
 * sorts it, and calls itself for each subdirectory. The list of directories above the current one
 * is shared by all levels and catches loops made by links. After a refusal the tree may be partly
 * filled, so the returned text must be checked before it is used.
 */
#include "disk/pctree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace {

// No disk holds a tree deeper than this: a directory of a directory of a
// directory... Each level's directory takes sectors of its own.
constexpr unsigned deepest = 64;

using FileId = std::pair<dev_t, ino_t>;

// "a/b//" gives "b". A bare "/" keeps its slash in the loop and gives an empty part, which
// readTree then refuses as a name.
std::string lastPart(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& dir, const std::string& name) {
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string readTree(const std::string& path, const std::string& pcName, const TAtariName& name, const TPcNamer& namer,
                     std::vector<FileId>& above, TPcTree& out) {
    out = TPcTree{};
    out.path = path;
    out.pcName = pcName;
    out.name = name;
    if (out.name.empty()) {
        return "The directory " + path + " has no name that an Atari disk can keep";
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        return path + ": " + std::strerror(errno);
    }
    // Device and inode identify a directory by whichever path it is reached, symbolic links
    // included.
    const FileId id(st.st_dev, st.st_ino);
    // Only the directories above are compared, so one linked from two sibling places is read twice
    // and not refused. The depth limit also ends the descent here, with the same sentence.
    if (std::find(above.begin(), above.end(), id) != above.end() || above.size() >= deepest) {
        return "The directory " + path + " lies inside itself";
    }
    DIR* d = opendir(path.c_str());
    if (d == nullptr) {
        return path + ": " + std::strerror(errno);
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error; only errno, zeroed beforehand, tells
    // which.
    errno = 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    // Taken before closedir can change it.
    const int err = errno;
    closedir(d);
    if (err != 0) {
        return path + ": " + std::strerror(err);
    }
    std::sort(names.begin(), names.end());
    // Pushed for the time its entries are read. The loop below leaves by break and not by return,
    // so the pop after it always runs.
    above.push_back(id);
    // The Atari names taken in this directory, with the PC name of each.
    std::map<std::string, std::string> taken;
    std::string why;
    for (const std::string& n : names) {
        const std::string p = joined(path, n);
        if (stat(p.c_str(), &st) != 0) {
            why = p + ": " + std::strerror(errno);
            break;
        }
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            why = p + " is neither a regular file nor a directory";
            break;
        }
        const TAtariName a = namer ? namer(p, n) : atariNameOf(n.c_str());
        if (a.empty()) {
            why = p + " has no name that an Atari disk can keep";
            break;
        }
        // Files and directories share one map, as they share one directory on the disk. emplace
        // leaves an earlier entry in place, so at->second is the first claimant: "a-b.txt" and
        // "ab.txt" both give AB.TXT.
        auto [at, fresh] = taken.emplace(a.compact(), n);
        if (!fresh) {
            why = joined(path, at->second) + " and " + p + " both become " + a.compact() + " on the disk";
            break;
        }
        if (S_ISREG(st.st_mode)) {
            out.files.push_back({p, n, a, static_cast<std::uint64_t>(st.st_size)});
            continue;
        }
        out.dirs.emplace_back();
        // The child is filled in place. The reference stays valid because the call adds to the
        // child's own dirs, not to this vector.
        why = readTree(p, n, a, namer, above, out.dirs.back());
        if (!why.empty()) break;
    }
    above.pop_back();
    return why;
}

}  // namespace

std::uint64_t TPcTree::fileCount() const {
    std::uint64_t n = files.size();
    for (const TPcTree& d : dirs) n += d.fileCount();
    return n;
}

std::uint64_t TPcTree::dirCount() const {
    // Starts at 1 for the directory itself, so a tree without subdirectories counts 1.
    std::uint64_t n = 1;
    for (const TPcTree& d : dirs) n += d.dirCount();
    return n;
}

std::uint64_t TPcTree::bytes() const {
    std::uint64_t n = 0;
    for (const File& f : files) n += f.size;
    for (const TPcTree& d : dirs) n += d.bytes();
    return n;
}

std::string readPcTree(const std::string& path, const std::string& pcName, TPcTree& out, const TPcNamer& namer) {
    std::vector<FileId> above;
    const std::string own = pcName.empty() ? lastPart(path) : pcName;
    // The top name comes from atariNameOf even when a namer is given; namer is asked only for
    // entries below it.
    return readTree(path, own, atariNameOf(own.c_str()), namer, above, out);
}
