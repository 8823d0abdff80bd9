// kvdisk mkimage: a new image that holds the tree of a PC directory, its files
// and subdirectories copied in by the disk layer's tree copy-in
// (TAtariDisk::CopyInTreeEntries) with copy-in's Atari names in their order, or
// with the names, order, locks and dates of a manifest (kvdisk get --manifest).
// With --format auto each blank format (blankdisk.h) is tried in memory, the
// smallest image first, and the first that holds all of it is made. The image
// is written beside OUT (TSideFile) and renamed over it only once it is whole:
// when no format holds the tree, nothing is left at OUT.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "disk/blankdisk.h"
#include "disk/disk.h"
#include "disk/imageconvert.h"
#include "disk/memdev.h"
#include "disk/pcfiles.h"
#include "disk/pctree.h"
#include "disk/report.h"
#include "disk/sidefile.h"
#include "kvdisk/commands.h"
#include "kvdisk/fdio.h"
#include "kvdisk/json.h"
#include "kvdisk/manifest.h"
#include "kvdisk/messages.h"
#include "kvdisk/outfile.h"

namespace {

const char* const autoFormat = "auto";
// The boot sectors of the DOS 2 family: 1 to 3, of 128 bytes on every density.
constexpr std::size_t bootSectorLen = 128;
constexpr unsigned bootSectorsMost = 3;
constexpr std::size_t bootCountOfs = 1;
constexpr std::size_t labelLenMost = 8;

struct TMake {
    std::string out;
    std::string from;
    std::string format;
    std::string manifestPath;
    std::string bootPath;
    std::string boot;  // its bytes
    std::string label;
    bool labelSet = false;   // a label is given or kept (it may be empty: no name)
    bool labelKept = false;  // the label is the manifest's, not one given
    bool dryRun = false;
    bool json = false;
};

// What the disk became.
struct TMade {
    const TBlankFormat* format = nullptr;
    std::string dos;
    unsigned free = 0;
    bool dates = false;  // its entries keep dates
    bool named = false;  // it has the volume name asked for
};

// Whether an entry of the tree keeps a date (from a manifest).
bool dated(const TPcTree& tree) {
    for (const TPcTree::File& f : tree.files) {
        if (f.stamp.dated) return true;
    }
    for (const TPcTree& d : tree.dirs) {
        if (d.stamp.dated || dated(d)) return true;
    }
    return false;
}

// The disk layer's messages while one lives are kept, not told: a format tried
// for size says why it does not hold the tree only when it is the last one.
class TKeptMessages {
public:
    TKeptMessages()
        : previous(setMessageHandler([this](const TRect*, const std::string& text, ushort) {
              last = text;
              while (!last.empty() && (last.back() == '\n' || last.back() == ' ')) last.pop_back();
              return static_cast<ushort>(cmCancel);
          })) {}
    ~TKeptMessages() { setMessageHandler(previous); }
    TKeptMessages(const TKeptMessages&) = delete;
    TKeptMessages& operator=(const TKeptMessages&) = delete;

    std::string last;

private:
    TMessageHandler previous;
};

std::string blankBytes(const TBlankFormat& f) {
    std::string bytes;
    bytes.reserve(blankImageSize(f));
    writeBlankImage(f, [&](const uchar* data, std::size_t n) {
        bytes.append(reinterpret_cast<const char*>(data), n);
        return true;
    });
    return bytes;
}

std::unique_ptr<TSectorDevice> memoryDisk(const TBlankFormat& f) {
    const std::string bytes = blankBytes(f);
    return TMemoryDevice::FromImage(reinterpret_cast<const uchar*>(bytes.data()), bytes.size(), true);
}

// The boot file's bytes over the first sectors, each filled up with zeros.
bool putBoot(TSectorDevice& device, const std::string& boot) {
    std::vector<uchar> sector(device.BytesPerSector(), 0);
    for (std::size_t at = 0, n = 1; at < boot.size(); at += bootSectorLen, ++n) {
        std::fill(sector.begin(), sector.end(), 0);
        std::memcpy(sector.data(), boot.data() + at, std::min(bootSectorLen, boot.size() - at));
        if (!device.WriteSector(static_cast<ushort>(n), sector.data())) return false;
    }
    return true;
}

// Why the format cannot take what the command line asks of it besides the
// tree; "" when it can. disk is the format's blank.
std::string refusal(const TMake& m, const TBlankFormat& f, TAtariDisk& disk, const TPcTree& tree) {
    const TVolume& v = disk.Volume();
    // Chosen for it, a format keeps what the manifest keeps; given, it may drop the dates.
    if (m.format == autoFormat && !v.Has(vfDates) && dated(tree)) {
        return std::string(f.name) + " (" + v.Name() + ") keeps no dates, which the manifest has: SpartaDOS does";
    }
    // A name that the manifest keeps takes SpartaDOS when the format is chosen
    // for it; a format given that keeps none leaves it out.
    if (m.labelSet && !v.Has(vfVolumeName) && (!m.labelKept || m.format == autoFormat)) {
        return std::string(f.name) + " (" + v.Name() + ") keeps no name of its volume (--label): SpartaDOS does";
    }
    if (!m.boot.empty() && v.Has(vfVolumeName)) {
        return std::string(f.name) + " (" + v.Name() +
               ") keeps its volume's own values in its boot sectors (--boot): Atari DOS 2.x and MyDOS take a boot "
               "file";
    }
    return "";
}

// The format's disk on device made: the boot sectors, the volume's name and
// the tree. 1 when all of it is there; else the disk layer or why has said why
// not. made receives what the disk became.
int fill(std::unique_ptr<TSectorDevice> device, const TBlankFormat& f, const TMake& m, const TPcTree& tree,
         TMade& made, std::string& why) {
    if (device == nullptr) {
        why = std::string(f.name) + ": the blank disk cannot be opened";
        return 0;
    }
    std::string plainDos;
    if (!m.boot.empty()) {
        TAtariDisk plain(memoryDisk(f), m.out.c_str());
        if (!plain) return 0;
        why = refusal(m, f, plain, tree);
        if (!why.empty()) return 0;
        plainDos = plain.Volume().Name();
        if (!putBoot(*device, m.boot)) {
            why = m.out + ": the boot sectors cannot be written: " + std::strerror(device->LastError());
            return 0;
        }
    }
    TAtariDisk disk(std::move(device), m.out.c_str());
    if (!disk) return 0;
    why = refusal(m, f, disk, tree);
    if (!why.empty()) return 0;
    if (!plainDos.empty() && plainDos != disk.Volume().Name()) {
        why = "with " + m.bootPath + " in its boot sectors the disk reads as " + disk.Volume().Name() + ", not " +
              plainDos;
        return 0;
    }
    if (!disk.ReadDir(0, 0)) return 0;
    // The tree and the name are one command of the disk, as every writing command is.
    TWriteCommand command(disk);
    const bool named = m.labelSet && disk.Volume().Has(vfVolumeName);
    const int done = disk.CopyInTreeEntries(tree) && (!named || disk.SetVolumeLabel(m.label));
    if (!command.Finish(done)) {
        if (done) disk.ReportWriteError();  // the commit itself failed
        return 0;
    }
    made.format = &f;
    made.dos = disk.Volume().Name();
    made.free = disk.GetFree();
    made.dates = disk.Volume().Has(vfDates);
    made.named = named;
    return 1;
}

// The formats to try, the smallest image first (of one size, in the table's
// order: Atari DOS 2.x, MyDOS, SpartaDOS).
std::vector<const TBlankFormat*> candidates(const std::string& format) {
    std::vector<const TBlankFormat*> all;
    for (const TBlankFormat& f : blankFormats()) {
        if (format == autoFormat || format == f.name) all.push_back(&f);
    }
    std::stable_sort(all.begin(), all.end(), [](const TBlankFormat* a, const TBlankFormat* b) {
        return blankImageSize(*a) < blankImageSize(*b);
    });
    return all;
}

// The first candidate that holds the tree, tried in memory; null once told
// why none does.
const TBlankFormat* chooseFormat(const TMake& m, const TPcTree& tree) {
    std::string why;
    std::string last;
    std::string largest;
    for (const TBlankFormat* f : candidates(m.format)) {
        TMade made;
        TKeptMessages kept;
        why.clear();
        if (fill(memoryDisk(*f), *f, m, tree, made, why)) return f;
        last = why.empty() ? kept.last : why;
        largest = f->name;
    }
    if (m.format == autoFormat) {
        tell("%s: no format holds %s; on the largest, %s: %s", m.out.c_str(), m.from.c_str(), largest.c_str(),
             last.c_str());
    } else {
        tell("%s: %s", m.out.c_str(), last.c_str());
    }
    return nullptr;
}

// The image of the format made beside OUT and put in its place.
bool makeImage(const TMake& m, const TBlankFormat& f, const TPcTree& tree, TMade& made) {
    TSideFile side(m.out, TSideFile::Permissions::keep);
    if (!side.ok()) {
        tell("%s: %s", m.out.c_str(), std::strerror(side.error()));
        return false;
    }
    // The blank image in one write: a disk of 65535 sectors is 32 MB at most.
    if (!writeAll(side.descriptor(), blankBytes(f))) {
        tell("%s: %s", m.out.c_str(), std::strerror(errno));
        return false;
    }
    std::string why;
    if (!fill(TAtariDisk::openImage(side.path().c_str()), f, m, tree, made, why)) {
        if (!why.empty()) tell("%s", why.c_str());
        return false;
    }
    if (!side.commit()) {
        tell("%s: %s", m.out.c_str(), std::strerror(side.error()));
        return false;
    }
    return true;
}

// ---- The manifest -------------------------------------------------------------------

std::string below(const std::string& rel, const std::string& name) {
    return rel.empty() ? name : rel + "/" + name;
}

struct TListed {
    std::size_t line;  // its place in the manifest
    const TManifestEntry* entry;
    bool used = false;
};

// The order of the tree's entries: those listed in the manifest in its order,
// with its names (given while the tree was read), locks and dates, ahead of
// those it does not list, which follow as without a manifest: the files, then
// the directories, each in the order of their Atari names.
// False once told of an entry that the PC directory does not have as the
// manifest has it.
bool applyManifest(TPcTree& tree, const std::string& rel, std::map<std::string, TListed>& listed,
                   const TMake& m) {
    // Its place in the manifest, else after them all: the files, then the
    // directories, each in the order of their Atari names.
    const std::size_t unlisted = listed.size();
    using Key = std::tuple<std::size_t, bool, std::string, std::size_t>;  // place, a directory, name, entry index
    std::vector<Key> keyed;
    for (std::size_t i = 0; i < tree.files.size(); ++i) {
        TPcTree::File& f = tree.files[i];
        auto it = listed.find(below(rel, f.pcName));
        if (it == listed.end()) {
            keyed.emplace_back(unlisted, false, f.name.compact(), i);
            continue;
        }
        if (it->second.entry->dir) {
            tell("%s: %s is a directory in the manifest, a file in %s", m.manifestPath.c_str(), it->first.c_str(),
                 m.from.c_str());
            return false;
        }
        if (it->second.entry->length != f.size) {
            note("%s: %s has %llu bytes, the manifest says %llu", m.manifestPath.c_str(), f.path.c_str(),
                 static_cast<unsigned long long>(f.size), static_cast<unsigned long long>(it->second.entry->length));
        }
        it->second.used = true;
        f.stamp = it->second.entry->stamp;
        keyed.emplace_back(it->second.line, false, "", i);
    }
    for (std::size_t j = 0; j < tree.dirs.size(); ++j) {
        TPcTree& d = tree.dirs[j];
        const std::string path = below(rel, d.pcName);
        auto it = listed.find(path);
        const std::size_t index = tree.files.size() + j;
        if (it == listed.end()) {
            keyed.emplace_back(unlisted, true, d.name.compact(), index);
        } else if (!it->second.entry->dir) {
            tell("%s: %s is a file in the manifest, a directory in %s", m.manifestPath.c_str(), it->first.c_str(),
                 m.from.c_str());
            return false;
        } else {
            it->second.used = true;
            d.stamp = it->second.entry->stamp;
            keyed.emplace_back(it->second.line, true, "", index);
        }
        if (!applyManifest(d, path, listed, m)) return false;
    }
    std::sort(keyed.begin(), keyed.end());
    tree.order.clear();
    for (const Key& k : keyed) tree.order.push_back(std::get<3>(k));
    return true;
}

// The tree of DIR, named, ordered and stamped by the manifest when there is
// one; the manifest itself left out where it lies in DIR. False once told.
bool readTree(TMake& m, TPcTree& tree) {
    std::vector<TManifestEntry> entries;
    std::map<std::string, TListed> listed;
    struct stat manifestStat {};
    if (!m.manifestPath.empty()) {
        std::string text;
        const int fd = open(m.manifestPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || fstat(fd, &manifestStat) != 0 || !readRest(fd, text)) {
            tell("%s: %s", m.manifestPath.c_str(), std::strerror(errno));
            if (fd >= 0) close(fd);
            return false;
        }
        close(fd);
        std::string why;
        std::string volume;
        bool named = false;
        if (!parseManifest(text, entries, volume, &named, why)) {
            tell("%s: %s", m.manifestPath.c_str(), why.c_str());
            return false;
        }
        if (!m.labelSet && named) {
            m.label = volume;
            m.labelSet = true;
            m.labelKept = true;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!listed.emplace(entries[i].pcPath, TListed{i, &entries[i]}).second) {
                tell("%s: %s is listed twice", m.manifestPath.c_str(), entries[i].pcPath.c_str());
                return false;
            }
        }
    }
    std::string top = m.from;
    while (top.size() > 1 && top.back() == '/') top.pop_back();
    const std::string prefix = top == "/" ? top : top + "/";
    const TPcNamer namer = [&](const std::string& path, const std::string& pcName) {
        auto it = listed.find(path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path);
        TAtariName name{};
        if (it == listed.end() || !atariNameFromText(it->second.entry->atariName, name)) {
            return atariNameOf(pcName.c_str());
        }
        return name;
    };
    // The tree's own name is never used: its entries go into the main directory.
    const std::string unread = readPcTree(m.from, "MAIN", tree, namer);
    if (!unread.empty()) {
        tell("%s: %s", m.out.c_str(), unread.c_str());
        return false;
    }
    if (!m.manifestPath.empty()) {
        tree.files.erase(std::remove_if(tree.files.begin(), tree.files.end(),
                                        [&](const TPcTree::File& f) {
                                            struct stat st;
                                            return stat(f.path.c_str(), &st) == 0 &&
                                                   st.st_dev == manifestStat.st_dev &&
                                                   st.st_ino == manifestStat.st_ino;
                                        }),
                         tree.files.end());
    }
    if (!applyManifest(tree, "", listed, m)) return false;
    if (!m.manifestPath.empty()) {
        for (const auto& [path, l] : listed) {
            if (!l.used) {
                tell("%s: %s is in the manifest, not in %s", m.manifestPath.c_str(), path.c_str(), m.from.c_str());
                return false;
            }
        }
    }
    return true;
}

// ---- The report -----------------------------------------------------------------------

// The tree's entries in their order: path on the disk, PC path, kind, bytes, lock.
void listEntries(const TPcTree& tree, const std::string& at, std::vector<std::string>& text, std::string& json) {
    const std::size_t count = tree.files.size() + tree.dirs.size();
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = tree.order.size() == count ? tree.order[k] : k;
        const bool file = i < tree.files.size();
        const TPcTree* dir = file ? nullptr : &tree.dirs[i - tree.files.size()];
        const std::string path = below(at, file ? tree.files[i].name.compact() : dir->name.compact());
        const std::string source = file ? tree.files[i].path : dir->path;
        const std::uint64_t size = file ? tree.files[i].size : 0;
        const TEntryStamp& stamp = file ? tree.files[i].stamp : dir->stamp;
        std::string line = path + (file ? "" : "/") + " from " + source;
        if (file) line += " (" + std::to_string(size) + " bytes)";
        if (stamp.locked) line += ", locked";
        text.push_back(line);
        TJsonRecord r({"path", "source", "kind", "size", "locked"});
        r.str("path", path).str("source", source).str("kind", file ? "file" : "dir").num("size", size);
        r.boolean("locked", stamp.locked);
        json += (json.empty() ? "" : ",") + r.text();
        if (!file) listEntries(*dir, path, text, json);
    }
}

void report(const TMake& m, const TMade& made, const TPcTree& tree) {
    std::vector<std::string> lines;
    std::string entries;
    listEntries(tree, "", lines, entries);
    const TBlankFormat& f = *made.format;
    const std::uint64_t dirs = tree.dirCount() - 1;
    if (m.json) {
        TJsonRecord r(jsonKeys());
        r.str("image", m.out).str("format", f.name).str("dos", made.dos).num("sectors", f.sectors);
        r.num("sector_size", f.bps).num("free_sectors", made.free).num("files", tree.fileCount());
        r.num("directories", dirs).num("size", tree.bytes());
        if (!m.bootPath.empty()) r.str("boot", m.bootPath);
        if (made.named) r.str("label", m.label);
        r.raw("entries", "[" + entries + "]").boolean("dry_run", m.dryRun).print();
        return;
    }
    std::printf("%s%s: %s (%s, %u sectors of %u bytes), %llu files in %llu directories, %llu bytes; %u sectors "
                "free\n",
                m.dryRun ? "would write " : "", m.out.c_str(), f.name, made.dos.c_str(), f.sectors, f.bps,
                static_cast<unsigned long long>(tree.fileCount()), static_cast<unsigned long long>(dirs),
                static_cast<unsigned long long>(tree.bytes()), made.free);
    if (!m.bootPath.empty()) {
        std::printf("boot sectors from %s (%zu bytes)\n", m.bootPath.c_str(), m.boot.size());
    }
    if (made.named && !m.label.empty()) std::printf("volume name %s\n", m.label.c_str());
    for (const std::string& l : lines) std::printf("%s\n", l.c_str());
}

// The boot file's bytes; false once told why it cannot be a boot record of
// the DOS 2 family's 3 boot sectors.
bool readBoot(TMake& m) {
    const std::size_t most = bootSectorLen * bootSectorsMost;
    const int fd = open(m.bootPath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        tell("%s: %s", m.bootPath.c_str(), std::strerror(errno));
        if (fd >= 0) close(fd);
        return false;
    }
    const bool regular = S_ISREG(st.st_mode);
    const bool fits = regular && static_cast<std::uint64_t>(st.st_size) <= most;
    const bool read = fits && readRest(fd, m.boot);
    const int err = errno;
    close(fd);
    if (!regular) {
        tell("%s: not a regular file", m.bootPath.c_str());
        return false;
    }
    if (!fits) {
        tell("%s: %llu bytes; the boot sectors hold %zu", m.bootPath.c_str(),
             static_cast<unsigned long long>(st.st_size), most);
        return false;
    }
    if (!read) {
        tell("%s: %s", m.bootPath.c_str(), std::strerror(err));
        return false;
    }
    const unsigned count = m.boot.size() > bootCountOfs ? static_cast<uchar>(m.boot[bootCountOfs]) : 0;
    if (count < 1 || count > bootSectorsMost || m.boot.size() > count * bootSectorLen) {
        tell("%s: its boot record loads %u sectors (byte 1) and holds %zu bytes; a boot file holds 1 to %u sectors "
             "of %zu bytes and no more than it loads",
             m.bootPath.c_str(), count, m.boot.size(), bootSectorsMost, bootSectorLen);
        return false;
    }
    return true;
}

int runMkimage(const TArgs& args) {
    TMake m;
    m.out = args.operands[0];
    m.from = args.value("from");
    m.format = args.value("format", autoFormat);
    m.manifestPath = args.value("manifest");
    m.bootPath = args.value("boot");
    m.label = args.value("label");
    m.labelSet = args.has("label");
    m.dryRun = args.has("dry-run");
    m.json = args.has("json");
    setSubject(m.out);
    if (m.from.empty()) {
        tell("mkimage: --from DIR names the PC directory to make the image of");
        return exitUsage;
    }
    if (m.format != autoFormat && findBlankFormat(m.format) == nullptr) {
        std::string names;
        for (const TBlankFormat& f : blankFormats()) names += ", " + std::string(f.name);
        tell("mkimage: no format %s (auto%s)", m.format.c_str(), names.c_str());
        return exitUsage;
    }
    if (args.has("label") && (m.label.empty() || m.label.size() > labelLenMost ||
                              std::any_of(m.label.begin(), m.label.end(), [](char c) { return c < ' ' || c > '~'; }))) {
        tell("mkimage: a volume name has 1 to %zu printable ASCII characters, not \"%s\"", labelLenMost,
             m.label.c_str());
        return exitUsage;
    }
    if (outputKindOf(m.out) != TOutputKind::atr) {
        tell("mkimage: %s names an %s image; mkimage makes ATR images (kvdisk convert turns one into the others)",
             m.out.c_str(), outputKindName(outputKindOf(m.out)));
        return exitUsage;
    }
    struct stat st;
    const bool there = stat(m.from.c_str(), &st) == 0;
    if (!there || !S_ISDIR(st.st_mode)) {
        tell("%s: %s", m.from.c_str(), there ? "not a directory" : std::strerror(errno));
        return exitFailed;
    }
    if (!m.bootPath.empty() && !readBoot(m)) return exitFailed;
    if (!mayWrite(m.out, args)) return exitFailed;
    TPcTree tree;
    if (!readTree(m, tree)) return exitFailed;
    step("%s: %s holds %llu files in %llu directories, %llu bytes", m.out.c_str(), m.from.c_str(),
         static_cast<unsigned long long>(tree.fileCount()), static_cast<unsigned long long>(tree.dirCount() - 1),
         static_cast<unsigned long long>(tree.bytes()));
    const TBlankFormat* f = nullptr;
    TMade made;
    if (m.format == autoFormat || m.dryRun) {
        f = chooseFormat(m, tree);
        if (f == nullptr) return exitFailed;
        step("%s: %s holds it", m.out.c_str(), f->name);
    } else {
        f = findBlankFormat(m.format);
    }
    if (m.dryRun) {
        TKeptMessages kept;
        std::string why;
        fill(memoryDisk(*f), *f, m, tree, made, why);
    } else if (!makeImage(m, *f, tree, made)) {
        return exitFailed;
    }
    if (!made.dates && dated(tree)) {
        note("%s: %s keeps no dates: those of the manifest are left out", m.out.c_str(), made.dos.c_str());
    }
    if (m.labelKept && !made.named && !m.label.empty()) {
        note("%s: %s keeps no name of its volume: the manifest's, %s, is left out", m.out.c_str(), made.dos.c_str(),
             m.label.c_str());
    }
    report(m, made, tree);
    return exitOk;
}

}  // namespace

const TCommand& mkimageCommand() {
    static const TCommand c{
        "mkimage",
        "OUT.atr --from DIR [--format auto|FORMAT] [--manifest FILE] [--boot FILE] [--label NAME] [-f] [-n] [--json]",
        "a new image that holds a PC directory's tree",
        "  --from DIR   the PC directory: its files and subdirectories (not those whose\n"
        "               names begin with a dot) go onto the disk, each with the Atari\n"
        "               name that put gives its PC name, the files in the order of\n"
        "               their Atari names, then the subdirectories; two PC names\n"
        "               that give one Atari name are refused; when no format holds\n"
        "               the tree or a file cannot be copied, nothing is left at OUT.atr\n"
        "  --format auto|FORMAT\n"
        "               a format of new; auto (the default) takes the smallest image\n"
        "               that holds the whole tree: dos2-sd, mydos-sd, sparta-sd,\n"
        "               dos25-ed, dos2-dd, mydos-dd, sparta-dd, sdx-720, mydos-hd,\n"
        "               sparta-hd, sdx-512 (subdirectories need MyDOS or SpartaDOS)\n"
        "  --manifest FILE\n"
        "               the manifest that get --manifest wrote: the files and\n"
        "               directories it lists (PC paths below DIR) take its Atari\n"
        "               names, order, locks and dates, before those it does not list\n"
        "  --boot FILE  a boot record of 1 to 3 sectors of 128 bytes for the boot\n"
        "               sectors (Atari DOS 2.x and MyDOS)\n"
        "  --label NAME the volume's name, 1 to 8 characters (SpartaDOS)\n"
        "  -f, --force  replace OUT.atr when it exists\n"
        "  -n, --dry-run\n"
        "               say which format would be made and what would go where\n"
        "  --json       one JSON record of the image and its entries\n",
        {{0, "from", true, TWordKind::pcDir},
         {0, "format", true, TWordKind::formatOrAuto},
         {0, "manifest", true, TWordKind::pcFile},
         {0, "boot", true, TWordKind::pcFile},
         {0, "label", true, TWordKind::none},
         optForce,
         optDryRun,
         optJson},
        1,
        1,
        {TWordKind::pcFile},
        {"image", "format", "dos", "sectors", "sector_size", "free_sectors", "files", "directories", "size", "boot",
         "label", "entries", "dry_run", "error"},
        runMkimage};
    return c;
}
