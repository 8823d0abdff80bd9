#include "kvdisk/mountfs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "convert/pcfile.h"
#include "disk/disk.h"
#include "disk/pcfiles.h"

namespace {

// The longest PC name the disk holds: NAME.EXT of 8 + 3.
constexpr unsigned nameMax = nameFieldLen + 1 + extFieldLen;
// SpartaDOS years of two digits: below this one they are of the 2000s.
constexpr int centuryTurn = 78;

// Where the bytes of a file read from the disk go.
class TVectorSink final : public TByteSink {
public:
    explicit TVectorSink(std::vector<uchar>* b) : bytes(b) {}
    bool write(const uchar* p, std::size_t n) override {
        bytes->insert(bytes->end(), p, p + n);
        return true;
    }

private:
    std::vector<uchar>* bytes;
};

class TCountSink final : public TByteSink {
public:
    bool write(const uchar*, std::size_t n) override {
        count += n;
        return true;
    }
    std::uint64_t count = 0;
};

std::string upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

std::vector<std::string> partsOf(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        if (slash > at) parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return parts;
}

std::string fieldOf(const char* f, unsigned width) {
    std::string s = f != nullptr ? f : "";
    s.resize(width, ' ');
    return s;
}

bool validDate(const uchar* date, const uchar* time) {
    return date[0] >= 1 && date[0] <= 31 && date[1] >= 1 && date[1] <= 12 && date[2] <= 99 && time[0] < 24 &&
           time[1] < 60 && time[2] < 60;
}

}  // namespace

struct TMountFs::Entry {
    std::string pcName;   // as shown
    std::string compact;  // the Atari name, NAME.EXT as stored
    std::string nameField;
    std::string extField;
    char state = 0;
    ushort num = 0;
    ushort start = 0;
    std::uint32_t length = 0;
    uchar date[3] = {};
    uchar time[3] = {};

    bool isDir() const { return (state & fsSubDir) != 0; }
    bool locked() const { return (state & fsLocked) != 0; }
    // The entry as it was listed: a file rewritten gets another start or length.
    std::string key(unsigned dirFirst) const {
        return std::to_string(dirFirst) + ":" + compact + ":" + std::to_string(num) + ":" + std::to_string(start) +
               ":" + std::to_string(length);
    }
};

struct TMountFs::Dir {
    std::vector<Entry> entries;
};

// A path found: the directory that holds it, and its entry (none for the root).
struct TMountFs::Place {
    bool root = false;
    unsigned dirFirst = 0;
    std::string dirName;
    Entry entry;
};

// A file open through one handle or more: its bytes while they are not yet on the disk.
struct TMountFs::OpenFile {
    std::string key;  // the directory and the Atari name
    unsigned dirFirst = 0;
    std::string dirName;
    TAtariName name{};
    std::vector<uchar> bytes;
    bool dirty = false;
    bool locked = false;
    bool gone = false;  // deleted while open: its handles keep the bytes, the disk does not
    int refused = 0;    // a write refused (minus its errno): nothing more is written
    unsigned refs = 0;
    std::uint64_t fitsUpTo = 0;  // a size known to fit
};

struct TMountFs::Handle {
    std::string key;
    bool write = false;
};

TMountFs::TMountFs(TAtariDisk& d, bool ro, const std::string& image, std::function<void()> c)
    : disk(d), readOnly(ro), imagePath(image), committed(std::move(c)), imageTime{}, imageStamp{} {
    noticeOtherWriters();
}

TMountFs::~TMountFs() = default;

// Another program may change an image mounted read-only: what is kept of it goes.
void TMountFs::noticeOtherWriters() {
    if (takeStamp()) forgetTables();
}

// 1 when the image's time or size is not the one taken last.
int TMountFs::takeStamp() {
    struct stat st;
    if (stat(imagePath.c_str(), &st) != 0) return 0;
    const std::uint64_t stamp[3] = {static_cast<std::uint64_t>(st.st_mtim.tv_sec),
                                    static_cast<std::uint64_t>(st.st_mtim.tv_nsec),
                                    static_cast<std::uint64_t>(st.st_size)};
    if (std::equal(stamp, stamp + 3, imageStamp)) return 0;
    std::copy(stamp, stamp + 3, imageStamp);
    imageTime = st.st_mtim;
    return 1;
}

void TMountFs::forgetTables() {
    dirs.clear();
    sizes.clear();
    listedDir = noListing;
}

// The disk's listing made the directory's, unless it is already and nothing was
// written since: the volume writes into the directory listed last.
bool TMountFs::listFor(unsigned first, const std::string& name) {
    if (listedDir == static_cast<long>(first)) return true;
    if (first != 0) disk.SetDirName(name.c_str());
    listedDir = disk.ReadDir(0, static_cast<int>(first)) ? static_cast<long>(first) : noListing;
    return listedDir != noListing;
}

TMountFs::Dir* TMountFs::listDir(unsigned first, const std::string& name) {
    auto found = dirs.find(first);
    if (found != dirs.end()) return found->second.get();
    if (!listFor(first, name)) return nullptr;
    auto dir = std::make_unique<Dir>();
    std::map<std::string, unsigned> seen;
    TDirColl* listing = disk.GetDir();
    for (ccIndex i = 0; listing != nullptr && i < listing->getCount(); ++i) {
        const TFile* f = listing->at(i);
        if ((f->State & fsDeleted) || !disk.Volume().IsInUse(*f) || disk.Volume().IsTitle(*f)) continue;
        Entry e;
        e.nameField = fieldOf(f->Name, nameFieldLen);
        e.extField = fieldOf(f->Extn, extFieldLen);
        char compact[nameFieldLen + extFieldLen + 2];
        compactFName(compact, e.nameField.c_str(), e.extField.c_str());
        e.compact = compact;
        e.pcName = pcFileName(e.nameField.c_str(), e.extField.c_str());
        const unsigned n = ++seen[e.pcName];
        if (n > 1) e.pcName += "~" + std::to_string(n);
        e.state = f->State;
        e.num = f->Num;
        e.start = f->Start;
        e.length = f->Length;
        std::copy(f->Date, f->Date + 3, e.date);
        std::copy(f->Time, f->Time + 3, e.time);
        dir->entries.push_back(std::move(e));
    }
    Dir* d = dir.get();
    dirs[first] = std::move(dir);
    return d;
}

int TMountFs::resolve(const std::string& path, Place* at) {
    *at = Place{};
    const std::vector<std::string> parts = partsOf(path);
    if (parts.empty()) {
        at->root = true;
        return 0;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Dir* d = listDir(at->dirFirst, at->dirName);
        if (d == nullptr) return -EIO;
        const Entry* hit = nullptr;
        for (const Entry& e : d->entries) {
            if (e.pcName == parts[i]) {
                hit = &e;
                break;
            }
        }
        if (hit == nullptr && CheckNewName(parts[i]) == 0) {
            const std::string compact = atariNameOf(parts[i].c_str()).compact();
            for (const Entry& e : d->entries) {
                if (e.compact == compact) {
                    hit = &e;
                    break;
                }
            }
        }
        if (hit == nullptr) return -ENOENT;
        if (i + 1 < parts.size()) {
            if (!hit->isDir()) return -ENOTDIR;
            at->dirFirst = hit->start;
            at->dirName = hit->compact;
        } else {
            at->entry = *hit;
        }
    }
    return 0;
}

int TMountFs::resolveParent(const std::string& path, Place* parent, std::string* leaf) {
    std::vector<std::string> parts = partsOf(path);
    if (parts.empty()) return -EBUSY;
    *leaf = parts.back();
    parts.pop_back();
    std::string up;
    for (const std::string& p : parts) up += "/" + p;
    const int r = resolve(up, parent);
    if (r != 0) return r;
    if (!parent->root && !parent->entry.isDir()) return -ENOTDIR;
    if (!parent->root) {
        parent->dirFirst = parent->entry.start;
        parent->dirName = parent->entry.compact;
    }
    return 0;
}

int TMountFs::CheckNewName(const std::string& name) {
    const TAtariName a = atariNameOf(name.c_str());
    if (!a.empty() && upper(name) == a.compact()) return 0;
    const std::size_t dot = name.rfind('.');
    const std::size_t base = dot == std::string::npos ? name.size() : dot;
    const std::size_t ext = dot == std::string::npos ? 0 : name.size() - dot - 1;
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
    });
    if (plain && base > 0 && (base > nameFieldLen || ext > extFieldLen)) return -ENAMETOOLONG;
    return name.size() > 255 ? -ENAMETOOLONG : -EINVAL;
}

void TMountFs::dirStat(struct stat* st) const {
    std::memset(st, 0, sizeof *st);
    st->st_mode = S_IFDIR | (readOnly ? 0555 : 0755);
    st->st_nlink = 2;
    st->st_uid = getuid();
    st->st_gid = getgid();
    st->st_blksize = disk.GetBPS();
    st->st_mtim = st->st_ctim = st->st_atim = imageTime;
}

void TMountFs::fillStat(const Entry& e, unsigned dirFirst, const std::string& dirName, struct stat* st) {
    dirStat(st);
    if (e.isDir()) {
        if (e.locked()) st->st_mode &= ~0222u;
    } else {
        st->st_mode = S_IFREG | (readOnly || e.locked() ? 0444 : 0644);
        st->st_nlink = 1;
        st->st_size = static_cast<off_t>(sizeOf(e, dirFirst, dirName));
        st->st_blocks = (st->st_size + 511) / 512;
    }
    if (disk.Volume().Has(vfDates) && validDate(e.date, e.time)) {
        std::tm t{};
        t.tm_mday = e.date[0];
        t.tm_mon = e.date[1] - 1;
        t.tm_year = e.date[2] < centuryTurn ? 100 + e.date[2] : e.date[2];
        t.tm_hour = e.time[0];
        t.tm_min = e.time[1];
        t.tm_sec = e.time[2];
        t.tm_isdst = -1;
        const std::time_t when = std::mktime(&t);
        if (when != static_cast<std::time_t>(-1)) {
            st->st_mtim.tv_sec = st->st_ctim.tv_sec = st->st_atim.tv_sec = when;
            st->st_mtim.tv_nsec = st->st_ctim.tv_nsec = st->st_atim.tv_nsec = 0;
        }
    }
}

// A DOS 2.x entry counts sectors: its bytes are those its chain holds, read once.
std::uint64_t TMountFs::sizeOf(const Entry& e, unsigned dirFirst, const std::string& dirName) {
    if (disk.Volume().Has(vfByteLengths)) return e.length;
    const std::string key = e.key(dirFirst);
    auto found = sizes.find(key);
    if (found != sizes.end()) return found->second;
    // The volume reads a file of the directory listed (MyDOS: its file numbers).
    if (!listFor(dirFirst, dirName)) return 0;
    TFile f(e.state, e.nameField.c_str(), e.extField.c_str(), e.num, e.length, e.start);
    TCountSink count;
    disk.Volume().ReadFile(f, count, nullptr);
    sizes[key] = count.count;
    return count.count;
}

int TMountFs::readBytes(const Entry& e, unsigned dirFirst, const std::string& dirName, std::vector<uchar>* bytes) {
    bytes->clear();
    if (!listFor(dirFirst, dirName)) return -EIO;
    TFile f(e.state, e.nameField.c_str(), e.extField.c_str(), e.num, e.length, e.start);
    TVectorSink sink(bytes);
    const TFileRead r = disk.Volume().ReadFile(f, sink, nullptr);
    if (r.end != TReadEnd::done) return -EIO;
    if (!disk.Volume().Has(vfByteLengths)) sizes[e.key(dirFirst)] = bytes->size();
    return 0;
}

int TMountFs::GetAttr(const std::string& path, struct stat* st) {
    noticeOtherWriters();
    Place at;
    const int r = resolve(path, &at);
    if (r != 0) return r;
    if (at.root) {
        dirStat(st);
        return 0;
    }
    fillStat(at.entry, at.dirFirst, at.dirName, st);
    // A file open for writing has the size of what is written so far.
    if (OpenFile* f = openFileAt(std::to_string(at.dirFirst) + ":" + at.entry.compact)) {
        st->st_size = static_cast<off_t>(f->bytes.size());
        st->st_blocks = (st->st_size + 511) / 512;
    }
    return 0;
}

int TMountFs::ReadDir(const std::string& path, std::vector<std::pair<std::string, struct stat>>* out) {
    noticeOtherWriters();
    Place at;
    int r = resolve(path, &at);
    if (r != 0) return r;
    if (!at.root && !at.entry.isDir()) return -ENOTDIR;
    const unsigned first = at.root ? 0 : at.entry.start;
    const std::string name = at.root ? "" : at.entry.compact;
    Dir* d = listDir(first, name);
    if (d == nullptr) return -EIO;
    const std::vector<Entry> entries = d->entries;  // a size's reading may list again
    out->clear();
    for (const Entry& e : entries) {
        struct stat st;
        fillStat(e, first, name, &st);
        out->emplace_back(e.pcName, st);
    }
    return 0;
}

int TMountFs::StatFs(struct statvfs* st) {
    noticeOtherWriters();
    std::memset(st, 0, sizeof *st);
    st->f_bsize = st->f_frsize = disk.GetBPS();
    st->f_blocks = disk.MediumSectors();
    st->f_bfree = st->f_bavail = disk.Volume().FreeCount();
    st->f_namemax = nameMax;
    st->f_flag = readOnly ? ST_RDONLY : 0;
    return 0;
}

int TMountFs::refuseWrites() const {
    return readOnly ? -EROFS : 0;
}

TMountFs::OpenFile* TMountFs::openFileAt(const std::string& key) {
    auto found = files.find(key);
    return found != files.end() ? found->second.get() : nullptr;
}

int TMountFs::Open(const std::string& path, int flags, std::uint64_t* fh) {
    noticeOtherWriters();
    const bool write = (flags & O_ACCMODE) != O_RDONLY;
    if (write && readOnly) return -EROFS;
    Place at;
    int r = resolve(path, &at);
    if (r != 0) return r;
    if (at.root || at.entry.isDir()) return -EISDIR;
    if (write && at.entry.locked()) return -EPERM;
    const std::string key = std::to_string(at.dirFirst) + ":" + at.entry.compact;
    OpenFile* f = openFileAt(key);
    if (f == nullptr) {
        auto made = std::make_unique<OpenFile>();
        made->key = key;
        made->dirFirst = at.dirFirst;
        made->dirName = at.dirName;
        made->name = atariNameOf(at.entry.compact.c_str());
        made->locked = at.entry.locked();
        if ((flags & O_TRUNC) && write) {
            made->dirty = true;
        } else if ((r = readBytes(at.entry, at.dirFirst, at.dirName, &made->bytes)) != 0) {
            return r;
        }
        made->fitsUpTo = made->bytes.size();
        f = made.get();
        files[key] = std::move(made);
    } else if ((flags & O_TRUNC) && write) {
        f->bytes.clear();
        f->dirty = true;
        f->refused = 0;  // what was refused is gone with the bytes
    }
    ++f->refs;
    *fh = nextHandle++;
    handles[*fh] = Handle{key, write};
    return 0;
}

int TMountFs::Create(const std::string& path, int flags, std::uint64_t* fh) {
    noticeOtherWriters();
    if (int r = refuseWrites()) return r;
    Place parent;
    std::string leaf;
    int r = resolveParent(path, &parent, &leaf);
    if (r != 0) return r;
    Place existing;
    if (resolve(path, &existing) == 0) {
        if (flags & O_EXCL) return -EEXIST;
        return Open(path, flags, fh);
    }
    if ((r = CheckNewName(leaf)) != 0) return r;
    if (!disk.Volume().Has(vfWrite)) return -EROFS;
    const TAtariName name = atariNameOf(leaf.c_str());
    // The entry is made at once, empty, so that it is listed while it is written.
    r = fits(0, parent.dirFirst, parent.dirName, nullptr);
    if (r != 0) return r;
    r = runWrite([&] {
        std::unique_ptr<TFile> written;
        return disk.Volume().CopyInBytes(nullptr, 0, name, &written) ? 0 : -EIO;
    });
    changed(parent.dirFirst);
    if (r != 0) return r;
    if ((r = Open(path, (flags & ~O_CREAT) | O_TRUNC, fh)) != 0) return r;
    // Empty on the disk already.
    openFileAt(handles[*fh].key)->dirty = false;
    return 0;
}

int TMountFs::Read(std::uint64_t fh, char* buf, std::size_t size, std::uint64_t offset) {
    auto h = handles.find(fh);
    if (h == handles.end()) return -EBADF;
    OpenFile* f = openFileAt(h->second.key);
    if (f == nullptr) return -EBADF;
    if (offset >= f->bytes.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(size, f->bytes.size() - offset);
    std::memcpy(buf, f->bytes.data() + offset, n);
    return static_cast<int>(n);
}

int TMountFs::Write(std::uint64_t fh, const char* buf, std::size_t size, std::uint64_t offset) {
    auto h = handles.find(fh);
    if (h == handles.end()) return -EBADF;
    if (!h->second.write) return -EBADF;
    OpenFile* f = openFileAt(h->second.key);
    if (f == nullptr) return -EBADF;
    const std::uint64_t end = offset + size;
    if (int r = makeRoom(*f, end)) return r;
    if (end > f->bytes.size()) f->bytes.resize(end);
    std::memcpy(f->bytes.data() + offset, buf, size);
    f->dirty = true;
    return static_cast<int>(size);
}

// Whether the file may grow to end bytes: the disk has room for them, so that
// nothing takes more memory than the disk could hold. A file refused once is
// not written at all: it stays as it was before it was opened.
int TMountFs::makeRoom(OpenFile& f, std::uint64_t end) {
    if (f.refused != 0) return f.refused;
    if (end <= f.fitsUpTo) return 0;
    int r = 0;
    if (f.gone) {
        r = end > std::uint64_t{disk.MediumSectors()} * disk.GetBPS() ? -ENOSPC : 0;
    } else {
        Entry old;
        const int found = listedFileEntry(f, &old);
        if (found < 0) return found;
        r = fits(end, f.dirFirst, f.dirName, found == 1 ? &old : nullptr);
    }
    if (r != 0) {
        f.refused = r;
        f.dirty = false;
        return r;
    }
    f.fitsUpTo = end;
    return 0;
}

int TMountFs::Flush(std::uint64_t fh) {
    auto h = handles.find(fh);
    if (h == handles.end()) return -EBADF;
    OpenFile* f = openFileAt(h->second.key);
    if (f == nullptr) return 0;
    if (f->refused != 0 && h->second.write) return f->refused;
    return f->dirty ? storeFile(*f) : 0;
}

int TMountFs::Release(std::uint64_t fh) {
    auto h = handles.find(fh);
    if (h == handles.end()) return -EBADF;
    const std::string key = h->second.key;
    const bool write = h->second.write;
    handles.erase(h);
    OpenFile* f = openFileAt(key);
    if (f == nullptr) return 0;
    const int r = write && f->refused != 0 ? f->refused : f->dirty ? storeFile(*f) : 0;
    if (--f->refs == 0) files.erase(key);
    return r;
}

int TMountFs::Truncate(const std::string& path, std::uint64_t size, const std::uint64_t* fh) {
    noticeOtherWriters();
    if (int r = refuseWrites()) return r;
    OpenFile* f = nullptr;
    if (fh != nullptr) {
        auto h = handles.find(*fh);
        if (h == handles.end()) return -EBADF;
        f = openFileAt(h->second.key);
    }
    if (f == nullptr) {
        Place at;
        int r = resolve(path, &at);
        if (r != 0) return r;
        if (at.root || at.entry.isDir()) return -EISDIR;
        if (at.entry.locked()) return -EPERM;
        f = openFileAt(std::to_string(at.dirFirst) + ":" + at.entry.compact);
        if (f == nullptr) {
            // Not open: changed at once, through a handle of its own.
            std::uint64_t own = 0;
            if ((r = Open(path, O_RDWR, &own)) != 0) return r;
            OpenFile* g = openFileAt(handles[own].key);
            if ((r = makeRoom(*g, size)) != 0) {
                Release(own);
                return r;
            }
            g->bytes.resize(size);
            g->dirty = true;
            return Release(own);
        }
    }
    if (f->locked) return -EPERM;
    if (int r = makeRoom(*f, size)) return r;
    f->bytes.resize(size);
    f->dirty = true;
    return 0;
}

// The entry of the listing that e was listed as, with the directory listed for writing.
TFile* TMountFs::listedFile(unsigned dirFirst, const std::string& dirName, const Entry& e) {
    if (!listFor(dirFirst, dirName)) return nullptr;
    TDirColl* listing = disk.GetDir();
    for (ccIndex i = 0; listing != nullptr && i < listing->getCount(); ++i) {
        TFile* f = listing->at(i);
        if (!(f->State & fsDeleted) && f->Num == e.num && f->Start == e.start) return f;
    }
    return nullptr;
}

int TMountFs::fits(std::uint64_t size, unsigned dirFirst, const std::string& dirName, const Entry* replaced) {
    TFile* old = nullptr;
    if (replaced != nullptr) {
        old = listedFile(dirFirst, dirName, *replaced);
        if (old == nullptr) return -EIO;
    } else {
        if (!listFor(dirFirst, dirName)) return -EIO;
    }
    // A disk whose directory or tables cannot be read has a room nobody knows.
    const TVolume::TRoom room = disk.Volume().Room(size, old);
    if (room.fits) return 0;
    return room.unknown.empty() ? -ENOSPC : -EIO;
}

// The writes of work as one command of the disk: on the medium whole when work
// gives 0 and the commit succeeds, else none of them.
int TMountFs::runWrite(const std::function<int()>& work) {
    disk.ClearWriteError();
    TWriteCommand command(disk);
    int r = work();
    listedDir = noListing;  // the writes changed the directory
    if (r == 0 && disk.GetWriteError() != 0) r = -disk.GetWriteError();
    if (r != 0) {
        command.Finish(0);
        if (r == -EIO && disk.GetWriteError() != 0) r = -disk.GetWriteError();
        disk.ClearWriteError();
        reloadTables();
        return r;
    }
    if (!command.Finish(1)) {
        r = disk.GetWriteError() != 0 ? -disk.GetWriteError() : -EIO;
        disk.ReportFailedWrite();
        reloadTables();
        return r;
    }
    if (committed) committed();
    return 0;
}

// After writes that were forgotten the volume's tables in memory follow them:
// they are read again from the disk, as is everything kept here.
void TMountFs::reloadTables() {
    forgetTables();
    if (disk.GetDosType() == 'S') disk.Sparta_ReadBootSectors();
    listFor(0, "");
}

// What a write changed is read again; the image's new time is this program's own.
int TMountFs::changed(unsigned dirFirst) {
    dirs.erase(dirFirst);
    takeStamp();
    return 0;
}

// The entry of the open file's name in its directory as listed now: 1 with *e
// set, 0 for none, or minus an errno.
int TMountFs::listedFileEntry(const OpenFile& f, Entry* e) {
    Dir* d = listDir(f.dirFirst, f.dirName);
    if (d == nullptr) return -EIO;
    for (const Entry& listed : d->entries) {
        if (listed.compact == f.name.compact() && !listed.isDir()) {
            *e = listed;
            return 1;
        }
    }
    return 0;
}

// Replaces the file on the disk by the bytes held: the old one deleted and the
// new one stored in one transaction, after the room for it was found.
int TMountFs::storeFile(OpenFile& f) {
    if (f.gone) return 0;
    if (f.refused != 0) return f.refused;
    if (int r = refuseWrites()) return r;
    if (f.locked) return -EPERM;
    Entry old;
    int r = listedFileEntry(f, &old);
    if (r < 0) return r;
    const bool listed = r == 1;
    r = fits(f.bytes.size(), f.dirFirst, f.dirName, listed ? &old : nullptr);
    if (r != 0) return r;
    r = runWrite([&] {
        if (listed) {
            TFile* entry = listedFile(f.dirFirst, f.dirName, old);
            if (entry == nullptr || !disk.Volume().Delete(*entry)) return -EIO;
        }
        std::unique_ptr<TFile> written;
        return disk.Volume().CopyInBytes(f.bytes.data(), f.bytes.size(), f.name, &written) ? 0 : -EIO;
    });
    if (listed) sizes.erase(old.key(f.dirFirst));
    changed(f.dirFirst);
    if (r == 0) f.dirty = false;
    return r;
}

int TMountFs::deleteEntry(unsigned dirFirst, const std::string& dirName, const Entry& e) {
    int r = runWrite([&] {
        TFile* entry = listedFile(dirFirst, dirName, e);
        return entry != nullptr && disk.Volume().Delete(*entry) ? 0 : -EIO;
    });
    sizes.erase(e.key(dirFirst));
    changed(dirFirst);
    if (e.isDir()) dirs.erase(e.start);
    return r;
}

int TMountFs::Unlink(const std::string& path) {
    noticeOtherWriters();
    if (int r = refuseWrites()) return r;
    Place at;
    int r = resolve(path, &at);
    if (r != 0) return r;
    if (at.root || at.entry.isDir()) return -EISDIR;
    if (at.entry.locked()) return -EPERM;
    if (!disk.Volume().Has(vfWrite)) return -EROFS;
    r = deleteEntry(at.dirFirst, at.dirName, at.entry);
    if (r == 0) forgetOpen(std::to_string(at.dirFirst) + ":" + at.entry.compact);
    return r;
}

// A file still open when it is deleted keeps its bytes for its handles, under
// a key of its own, and is never written: a new file of its name is another.
void TMountFs::forgetOpen(const std::string& key) {
    OpenFile* f = moveOpen(key, key + ":gone:" + std::to_string(nextHandle++));
    if (f == nullptr) return;
    f->dirty = false;
    f->gone = true;
}

// The open file of key, with its handles, under the key to; null when none is open.
TMountFs::OpenFile* TMountFs::moveOpen(const std::string& key, const std::string& to) {
    auto found = files.find(key);
    if (found == files.end()) return nullptr;
    std::unique_ptr<OpenFile> f = std::move(found->second);
    files.erase(found);
    for (auto& h : handles) {
        if (h.second.key == key) h.second.key = to;
    }
    f->key = to;
    OpenFile* moved = f.get();
    files[to] = std::move(f);
    return moved;
}

int TMountFs::MakeDir(const std::string& path) {
    noticeOtherWriters();
    if (int r = refuseWrites()) return r;
    Place parent;
    std::string leaf;
    int r = resolveParent(path, &parent, &leaf);
    if (r != 0) return r;
    Place existing;
    if (resolve(path, &existing) == 0) return -EEXIST;
    if (!disk.Volume().Has(vfSubdirs)) return -EPERM;
    if ((r = CheckNewName(leaf)) != 0) return r;
    if ((r = fits(0, parent.dirFirst, parent.dirName, nullptr)) != 0) return r;
    const std::string name = atariNameOf(leaf.c_str()).compact();
    r = runWrite([&] { return disk.Volume().MakeDir(name.c_str()) ? 0 : -ENOSYS; });
    changed(parent.dirFirst);
    return r;
}

int TMountFs::RemoveDir(const std::string& path) {
    noticeOtherWriters();
    if (int r = refuseWrites()) return r;
    Place at;
    int r = resolve(path, &at);
    if (r != 0) return r;
    if (at.root) return -EBUSY;
    if (!at.entry.isDir()) return -ENOTDIR;
    if (at.entry.locked()) return -EPERM;
    Dir* d = listDir(at.entry.start, at.entry.compact);
    if (d == nullptr) return -EIO;
    if (!d->entries.empty()) return -ENOTEMPTY;
    const Entry dir = at.entry;
    r = runWrite([&] {
        TFile* entry = listedFile(at.dirFirst, at.dirName, dir);
        if (entry == nullptr) return -EIO;
        if (disk.Volume().RemoveDir(*entry)) return 0;
        // A file system that deletes an empty directory as a file does so.
        if (disk.Volume().Has(vfRemoveDirs)) return disk.Volume().Delete(*entry) ? 0 : -EIO;
        return -ENOSYS;
    });
    changed(at.dirFirst);
    dirs.erase(dir.start);
    return r;
}

int TMountFs::Rename(const std::string& from, const std::string& to, unsigned flags) {
    noticeOtherWriters();
    if (int r = refuseWrites()) return r;
    constexpr unsigned noReplace = 1;  // RENAME_NOREPLACE
    if (flags & ~noReplace) return -EINVAL;
    Place src;
    int r = resolve(from, &src);
    if (r != 0) return r;
    if (src.root) return -EBUSY;
    Place parent;
    std::string leaf;
    if ((r = resolveParent(to, &parent, &leaf)) != 0) return r;
    Place dst;
    const bool exists = resolve(to, &dst) == 0;
    if (exists && dst.dirFirst == src.dirFirst && dst.entry.num == src.entry.num && dst.entry.start == src.entry.start) {
        return 0;  // one entry by two spellings
    }
    if (exists && (flags & noReplace)) return -EEXIST;
    if ((r = CheckNewName(leaf)) != 0) return r;
    if (src.entry.locked() || (exists && dst.entry.locked())) return -EPERM;
    // The volume renames within a directory; a move to another one is a copy
    // and a delete, which mv makes of EXDEV.
    if (parent.dirFirst != src.dirFirst) return -EXDEV;
    if (exists && dst.entry.isDir() != src.entry.isDir()) return dst.entry.isDir() ? -EISDIR : -ENOTDIR;
    const TAtariName name = atariNameOf(leaf.c_str());
    const Entry moved = src.entry;
    const Entry replaced = dst.entry;
    if (exists && replaced.isDir()) {
        Dir* d = listDir(replaced.start, replaced.compact);
        if (d == nullptr) return -EIO;
        if (!d->entries.empty()) return -ENOTEMPTY;
    }
    r = runWrite([&] {
        if (exists) {
            TFile* old = listedFile(dst.dirFirst, dst.dirName, replaced);
            if (old == nullptr || !disk.Volume().Delete(*old)) return -EIO;
        }
        TFile* entry = listedFile(src.dirFirst, src.dirName, moved);
        if (entry == nullptr) return -EIO;
        return disk.Volume().Rename(*entry, name) ? 0 : -EXDEV;
    });
    sizes.erase(moved.key(src.dirFirst));
    if (exists) sizes.erase(replaced.key(dst.dirFirst));
    changed(src.dirFirst);
    if (r == 0 && !moved.isDir()) {
        // A file open under either name goes on under the new one: the one
        // replaced keeps its bytes for its handles, and the one renamed is
        // written under its new name.
        const std::string prefix = std::to_string(src.dirFirst) + ":";
        if (exists) forgetOpen(prefix + replaced.compact);
        if (OpenFile* f = moveOpen(prefix + moved.compact, prefix + name.compact())) f->name = name;
    }
    return r;
}

int TMountFs::Chmod(const std::string& path, mode_t mode) {
    noticeOtherWriters();
    if (int r = refuseWrites()) return r;
    Place at;
    int r = resolve(path, &at);
    if (r != 0) return r;
    if (at.root) return 0;
    const bool lock = (mode & 0222) == 0;
    const bool unlock = (mode & S_IWUSR) != 0;
    if ((lock && at.entry.locked()) || (!lock && !at.entry.locked()) || (!lock && !unlock)) return 0;
    const Entry e = at.entry;
    r = runWrite([&] {
        TFile* entry = listedFile(at.dirFirst, at.dirName, e);
        if (entry == nullptr) return -EIO;
        return disk.Volume().SetLocked(*entry, lock) ? 0 : -EPERM;
    });
    changed(at.dirFirst);
    // A file open now is written, or refused, as its lock now says.
    OpenFile* f = r == 0 ? openFileAt(std::to_string(at.dirFirst) + ":" + e.compact) : nullptr;
    if (f != nullptr) f->locked = lock;
    return r;
}

int TMountFs::Chown(const std::string& path, uid_t uid, gid_t gid) {
    noticeOtherWriters();
    Place at;
    int r = resolve(path, &at);
    if (r != 0) return r;
    const bool same = (uid == static_cast<uid_t>(-1) || uid == getuid()) &&
                      (gid == static_cast<gid_t>(-1) || gid == getgid());
    return same ? 0 : -EPERM;
}

// The disk keeps the times it keeps (SpartaDOS: of the last write); setting
// them is taken and changes nothing, as on file systems without times.
int TMountFs::SetTimes(const std::string& path) {
    noticeOtherWriters();
    if (int r = refuseWrites()) return r;
    Place at;
    return resolve(path, &at);
}
