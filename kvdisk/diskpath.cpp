/*
 * Turns paths and names from the command line into directories and entries of an open disk. The
 * disk holds one current listing: enterDirectory and relist replace it, and the matching functions
 * search whatever it holds at that moment. A caller therefore enters a directory first and looks
 * for names afterwards. Masks and stored names are both put in upper case before they are
 * compared.
 */
#include "kvdisk/diskpath.h"

#include <cctype>
#include <cstring>

#include "disk/atarinames.h"
#include "kvdisk/messages.h"
#include "kvdisk/text.h"

namespace {

// Full form (11 characters) of a name or mask, letters in upper case.
std::string upperFull(const std::string& name) {
    // Room for the 11 characters and the terminating null. The loop below passes over that null as
    // well, which toupper leaves as it is.
    char full[nameFieldLen + extFieldLen + 1];
    fullFName(name.c_str(), full);
    for (char& c : full) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return full;
}

// A stored field in upper case ("" for a null one), to compare with a mask of upperFull.
std::string upperField(const char* field) {
    std::string s = field != nullptr ? field : "";
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Entry f by a mask that upperFull gave, in either letter case.
bool nameMatches(const TFile& f, const std::string& fullMask) {
    return fieldsMatchMask(upperField(f.Name).c_str(), upperField(f.Extn).c_str(), fullMask.c_str());
}

std::vector<std::string> parts(const std::string& path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Empty parts are dropped, so "/UTILS//TOOLS/" gives UTILS and TOOLS. For "UTILS/TOOLS" start
    // goes 0, 6, 12 and the loop ends, as 12 is past the size of 11.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

TFile* subdirectory(TAtariDisk& disk, const std::string& name) {
    for (TFile* f : matchingEntries(disk, name)) {
        // A plain file of the same name is passed over, and the first directory that matches is
        // taken.
        if (f->State & fsSubDir) return f;
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<TAtariDisk> openImage(const std::string& path) {
    auto disk = std::make_unique<TAtariDisk>(path.c_str());
    if (!*disk) return nullptr;
    return disk;
}

const char* dosName(const TAtariDisk& disk) {
    return disk.Volume().Name();
}

bool relist(TAtariDisk& disk, const TDirPlace& place, int showDeleted) {
    // The name is set only for a subdirectory; the main directory, first 0, is listed without one.
    if (place.first != 0) disk.SetDirName(place.name.c_str());
    return disk.ReadDir(showDeleted, place.first) != 0;
}

bool enterDirectory(TAtariDisk& disk, const std::string& imageName, const std::string& path, int showDeleted,
                    TDirPlace& place) {
    place = TDirPlace{};
    const std::vector<std::string> names = parts(path);
    // Deleted entries are asked for only in the last directory of the path. For UTILS/TOOLS the
    // main directory and UTILS are listed without them, and TOOLS with showDeleted.
    bool ok = disk.ReadDir(names.empty() ? showDeleted : 0, 0) != 0;
    for (std::size_t i = 0; ok && i < names.size(); ++i) {
        // Refused because subdirectory would match a mask and silently take the first directory it
        // fits.
        if (hasWildcards(names[i])) {
            tell("%s: %s: a directory is named without wildcards", imageName.c_str(), path.c_str());
            return false;
        }
        TFile* dir = subdirectory(disk, names[i]);
        if (dir == nullptr) {
            std::string shown = place.path.empty() ? names[i] : place.path + "/" + names[i];
            tell("%s: no directory %s", imageName.c_str(), shown.c_str());
            return false;
        }
        // All that is needed from dir is copied into place before relist, which replaces the
        // listing that dir was found in.
        place.first = dir->Start;
        place.name = compactName(*dir);
        place.path += (place.path.empty() ? "" : "/") + entryName(*dir);
        ok = relist(disk, place, i + 1 == names.size() ? showDeleted : 0);
    }
    // place.path already includes the directory that failed, so the message names that one and not
    // the whole path asked for.
    if (!ok) {
        tell("%s: the directory %s cannot be read", imageName.c_str(),
             place.path.empty() ? "MAIN" : place.path.c_str());
    }
    return ok;
}

void splitName(const std::string& given, std::string& dir, std::string& name) {
    // The last slash divides, so "A/B/X.COM" gives "A/B" and "X.COM". A slash at the end leaves
    // name empty.
    std::size_t slash = given.rfind('/');
    if (slash == std::string::npos) {
        dir.clear();
        name = given;
    } else {
        dir = given.substr(0, slash);
        name = given.substr(slash + 1);
    }
}

bool hasWildcards(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

namespace {

std::vector<TFile*> entriesNamed(TAtariDisk& disk, const std::string& mask, bool deleted) {
    std::vector<TFile*> found;
    const std::string fullMask = upperFull(mask);
    TDirColl* listing = disk.GetDir();
    for (ccIndex i = 0; listing != nullptr && i < listing->getCount(); ++i) {
        TFile* f = listing->at(i);
        // The entry's deleted flag must equal the one asked for, so live and deleted entries are
        // never mixed in one result. The pointers are those of the current listing and are for use
        // before it is read again.
        if (((f->State & fsDeleted) != 0) == deleted && nameMatches(*f, fullMask)) found.push_back(f);
    }
    return found;
}

}  // namespace

std::vector<TFile*> matchingEntries(TAtariDisk& disk, const std::string& mask) {
    return entriesNamed(disk, mask, false);
}

std::vector<TFile*> matchingDeletedEntries(TAtariDisk& disk, const std::string& mask) {
    return entriesNamed(disk, mask, true);
}

std::string compactName(const TFile& f) {
    // Two more than the name and extension fields together: one for the dot and one for the
    // terminating null.
    char compact[nameFieldLen + extFieldLen + 2];
    std::string name = f.Name != nullptr ? f.Name : "";
    std::string ext = f.Extn != nullptr ? f.Extn : "";
    // resize pads a short field with blanks to its full width and cuts a longer one, so
    // compactFName gets fields of fixed length.
    name.resize(nameFieldLen, ' ');
    ext.resize(extFieldLen, ' ');
    compactFName(compact, name.c_str(), ext.c_str());
    return compact;
}

std::string entryName(const TFile& f) {
    return screenText(compactName(f));
}

std::string entryPath(const TDirPlace& place, const TFile& f) {
    return place.path.empty() ? entryName(f) : place.path + "/" + entryName(f);
}
