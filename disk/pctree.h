// A PC directory as a tree to copy onto an Atari disk whole: its files and its
// subdirectories, each with the Atari name that copy-in gives a PC name
// (atariNameOf), read whole before anything is written so that the volume can
// say whether all of it fits, and refused whole where it cannot be copied as
// it is: a name that keeps nothing an Atari name can hold, two PC names that
// give one Atari name in one directory, a file that is neither a regular file
// nor a directory, a directory that cannot be read or that lies inside itself.
// Names that begin with a dot are left out, as copy-in's patterns leave them.
#pragma once

#include "disk/bytes.h"
#include "disk/pcfiles.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What an entry of a tree keeps of the Atari disk it was copied out of (a
// manifest of kvdisk get): its lock and its date and time, stored as the
// entry had them (day, month, year in two digits; hour, minute, second).
// A tree read from the PC alone has none.
struct TEntryStamp {
    bool locked = false;
    bool dated = false;
    uchar date[3] = {};
    uchar time[3] = {};
};

struct TPcTree {
    struct File {
        std::string path;    // on the PC
        std::string pcName;  // its last part
        TAtariName name;
        std::uint64_t size;
        TEntryStamp stamp = {};
    };
    std::string path;    // the PC directory
    std::string pcName;  // its last part
    TAtariName name;     // the Atari name of the directory made of it
    std::vector<File> files;     // in byte order of their PC names
    std::vector<TPcTree> dirs;   // the same
    TEntryStamp stamp;           // of its own entry
    // The order of its entries on the disk: file i as i, directory j as
    // files.size() + j, each once; empty: the files, then the directories.
    std::vector<std::size_t> order;

    // Files and directories of the whole tree, itself among them.
    std::uint64_t fileCount() const;
    std::uint64_t dirCount() const;
    std::uint64_t bytes() const;
};

// The Atari name of the PC file or directory at path (below the tree's own
// directory) whose last part is pcName; an empty name when it has none.
using TPcNamer = std::function<TAtariName(const std::string& path, const std::string& pcName)>;

// The tree of the PC directory path, whose Atari name is made of pcName (its
// last part when empty). "" when it was read whole, else why not, one sentence.
// The names of its files and directories are those that namer gives, copy-in's
// (atariNameOf) without one.
std::string readPcTree(const std::string& path, const std::string& pcName, TPcTree& out,
                       const TPcNamer& namer = nullptr);
