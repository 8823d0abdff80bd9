/*
 * Reads a directory into a sorted, owned list of entries and shows it in a list box that reports
 * to its owner by broadcast. TFileList::readDirectory gathers records through readEntries, adds
 * "..", sorts them and hands a new TFileCollection to the list box. compareRecs orders both that
 * sort and the collection's own inserts, so the two agree. Moving the focus or choosing an entry
 * then sends a pointer to the collection's record. The path helpers before it work on text alone,
 * except currentDirectory and isDirectory, which ask the system.
 */
#include "filelist.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "group.h"
#include "utf8.h"

// --- names and paths ------------------------------------------------------------

namespace {

int lower(char c) {
    // tolower is undefined for negative values other than EOF, and a plain char holding a UTF-8
    // byte may be negative.
    return std::tolower(static_cast<unsigned char>(c));
}

}  // namespace

bool isWild(const std::string& s) {
    return s.find_first_of("*?") != std::string::npos;
}

// Splits at slashes and keeps a stack of components: "/data" with "../x/./y" pushes data, pops it,
// then pushes x and y, giving "/x/y". A ".." at the root is dropped. Only the text is resolved, so
// symbolic links are not followed.
std::string absolutePath(const std::string& base, const std::string& path) {
    std::string whole = !path.empty() && path[0] == '/' ? path : base + "/" + path;
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= whole.size()) {
        std::size_t j = whole.find('/', i);
        if (j == std::string::npos) j = whole.size();
        std::string part = whole.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string& p : parts) {
        out += "/" + p;
    }
    return out.empty() ? "/" : out;
}

std::string dirPart(const std::string& path) {
    std::size_t p = path.rfind('/');
    // A slash at position 0 is the root itself, so "/a" gives "/" and not an empty string.
    if (p == std::string::npos || p == 0) {
        return "/";
    }
    return path.substr(0, p);
}

std::string namePart(const std::string& path) {
    std::size_t p = path.rfind('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string currentDirectory() {
    std::vector<char> buf(256);
    while (getcwd(buf.data(), buf.size()) == nullptr) {
        // Only ERANGE means the buffer was too small; other errors, or a buffer already beyond 1
        // MiB, fall back to the root.
        if (errno != ERANGE || buf.size() > (1u << 20)) {
            return "/";
        }
        buf.resize(buf.size() * 2);
    }
    std::string d = buf.data();
    return d.back() == '/' ? d : d + "/";
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// --- the collection -------------------------------------------------------------

namespace {

int rank(const TSearchRec* r) {
    if (r->name == "..") return 0;
    return r->directory ? 1 : 2;
}

int compareNames(const std::string& a, const std::string& b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int d = lower(a[i]) - lower(b[i]);
        if (d != 0) return d;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // Names that differ only in case, such as "README" and "Readme", still get a fixed order and
    // never compare equal.
    return a.compare(b);
}

int compareRecs(const TSearchRec& a, const TSearchRec& b) {
    int d = rank(&a) - rank(&b);
    return d != 0 ? d : compareNames(a.name, b.name);
}

}  // namespace

int TFileCollection::compare(void* key1, void* key2) const {
    return compareRecs(*static_cast<const TSearchRec*>(key1), *static_cast<const TSearchRec*>(key2));
}

void TFileCollection::freeItem(void* item) {
    // The cast is needed for the record's destructor to run and free its name.
    delete static_cast<TSearchRec*>(item);
}

// --- reading a directory --------------------------------------------------------

namespace {

// Entries of dir worth listing; at most `limit`. Unreadable: none, and error set to
// the errno that tells why.
std::vector<std::unique_ptr<TSearchRec>> readEntries(const std::string& dir, const std::string& wildCard,
                                                     std::size_t limit, int& error) {
    std::vector<std::unique_ptr<TSearchRec>> out;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        error = errno;
        return out;
    }
    while (out.size() < limit) {
        dirent* e = readdir(d);
        if (e == nullptr) break;
        // This also skips "." and ".."; readDirectory adds ".." itself.
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        // stat follows links, so a link to a directory lists as a directory and a dangling link is
        // left out. The path is joined without a separator, so dir must end with "/".
        if (stat((dir + e->d_name).c_str(), &st) != 0) continue;
        bool isDir = S_ISDIR(st.st_mode);
        if (!isDir && !(S_ISREG(st.st_mode) && wildMatchList(e->d_name, wildCard.c_str()))) continue;
        auto r = std::make_unique<TSearchRec>();
        r->name = e->d_name;
        r->directory = isDir;
        r->size = isDir ? 0 : static_cast<std::uint64_t>(st.st_size);
        r->time = st.st_mtime;
        out.push_back(std::move(r));
    }
    closedir(d);
    return out;
}

}  // namespace

TFileList::TFileList(const TRect& bounds, TScrollBar* aScrollBar) : TListBox(bounds, 1, aScrollBar) {
    pcText = true;
}

int TFileList::readDirectory(const std::string& aDir, const std::string& wildCard) {
    std::string dir = !aDir.empty() && aDir.back() == '/' ? aDir : aDir + "/";
    auto* coll = new TFileCollection(64, 64);
    int error = 0;
    // One place is kept back for "..": 16379 entries plus it make 16380, the collection's maximum.
    auto entries = readEntries(dir, wildCard, static_cast<std::size_t>(maxCollectionSize - 1), error);
    if (dir != "/") {
        auto up = std::make_unique<TSearchRec>();
        up->name = "..";
        up->directory = true;
        struct stat st {};
        if (stat((dir + "..").c_str(), &st) == 0) up->time = st.st_mtime;
        entries.push_back(std::move(up));
    }
    // Sorting first makes every insert an append.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return compareRecs(*a, *b) < 0; });
    for (auto& e : entries) {
        // The collection owns a record only once insert accepts it; a refused one stays with its
        // unique_ptr and is freed here.
        if (coll->insert(e.get()) >= 0) e.release();
    }
    newList(coll);
    return error;
}

// --- the view -------------------------------------------------------------------

TSearchRec* TFileList::focusedEntry() {
    return range > 0 && list() != nullptr ? list()->at(focused) : nullptr;
}

void TFileList::focusItem(short item) {
    // The base call comes first so that focusedEntry sees the new focus.
    TListBox::focusItem(item);
    if (TSearchRec* r = focusedEntry()) {
        message(owner, evBroadcast, cmFileFocused, r);
    }
}

void TFileList::selectItem(short item) {
    if (list() != nullptr && item >= 0 && item < range) {
        message(owner, evBroadcast, cmFileDoubleClicked, list()->at(item));
    }
}

void TFileList::getText(char* dest, short item, short maxLen) {
    *dest = '\0';
    TSearchRec* r = list() != nullptr ? list()->at(item) : nullptr;
    // A negative maxLen must stop here, as the cast below would turn it into a huge size.
    if (r == nullptr || maxLen <= 0) {
        return;
    }
    std::string s = r->directory ? r->name + "/" : r->name;
    std::size_t n = utf8::fitBytes(s, static_cast<std::size_t>(maxLen));
    std::memcpy(dest, s.data(), n);
    dest[n] = '\0';
}

void TFileList::handleEvent(TEvent& event) {
    // With an empty list, Enter goes on to the base class instead of being consumed.
    if (event.what == evKeyDown && event.keyDown.keyCode == kbEnter && range > 0) {
        selectItem(focused);
        clearEvent(event);
        return;
    }
    TListBox::handleEvent(event);
}
